// aqtool: Alderquill's jobs on a book folder from a terminal.
// Exit codes: 0 done, 1 the job failed (the reason is on standard error),
// 2 the command was called wrongly.
#include "Commands.h"
#include "cliArgs.h"

#include <QCoreApplication>
#include <cstring>
#include <exception>
#include <iostream>

namespace {

// One row per subcommand. Name must match argv[1] exactly. Usage and Summary feed the help text,
// and Usage is printed again after a usage error. Run gets the words after the command name and
// returns the exit code.
struct TCommand {
    const char* Name;
    const char* Usage;
    const char* Summary;
    int (*Run)(const TWords&);
};

// Help lists the commands in this order, and lookup runs the first row whose Name matches, so a
// repeated name would never run.
const TCommand Commands[] = {
    {"new", "new PATH [--author NAME]", "create a new book: Chapter 1 holding Scene 1", CmdNew},
    {"info", "info PATH [--json]", "title, author, items by kind, word counts and load warnings", CmdInfo},
    {"import-text", "import-text PATH TEXTFILE [--title T] [--author A]",
     "a new book from a plain-text draft", CmdImportText},
    {"runs", "runs [FILE]",
     "each line of markup (standard input without FILE) as a JSON array of its formatted runs", CmdRuns},
    {"plain", "plain PATH", "the manuscript's text without markup, chapter by chapter", CmdPlain},
    {"backup", "backup PATH [--folder DIR] [--keep N]",
     "a checked zip snapshot of the book, then older snapshots pruned; prints its path", CmdBackup},
    {"verify", "verify FILE.zip", "reads every entry of a snapshot to its end, checking sizes and CRCs",
     CmdVerify},
    {"export", "export BOOK OUT.docx|OUT.pdf [--paper a4|letter] [--title-page] [--colours] [--captions]",
     "the ticked chapters and scenes as a Word or PDF manuscript, with the book's export settings (the "
     "options "
     "add to them); prints the document's path",
     CmdExport},
};

void PrintHelp(std::ostream& out) {
    out << "usage: aqtool COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const TCommand& c : Commands)
        out << "  " << c.Usage << "\n      " << c.Summary << "\n";
    out << "\nExit codes: 0 done, 1 the job failed, 2 wrong usage.\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName("aqtool");
    // With no command at all, help goes to standard error with exit 2; an explicit help request
    // below goes to standard output with exit 0.
    if (argc < 2) {
        PrintHelp(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(std::cout);
        return 0;
    }
    for (const TCommand& command : Commands) {
        if (name != command.Name) continue;
        // Skips the program and command names: "aqtool info book --json" gives {"book", "--json"}.
        TWords words(argv + 2, argv + argc);
        try {
            return command.Run(words);
        } catch (const EUsage& e) {
            std::cerr << "aqtool " << command.Name << ": " << e.what() << "\nusage: aqtool " << command.Usage
                      << "\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "aqtool " << command.Name << ": " << e.what() << "\n";
            return 1;
        }
    }
    // Reached only when no row's Name matched.
    std::cerr << "aqtool: unknown command \"" << name << "\"\n";
    PrintHelp(std::cerr);
    return 2;
}
