// aqtool: Alderquill's jobs on a book folder from a terminal.
// Exit codes: 0 done, 1 the job failed (the reason is on standard error),
// 2 the command was called wrongly. check answers 1 when it found places.
#include "CliArgs.h"
#include "Commands.h"

#include <QCoreApplication>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace {

// One row of the command table. main runs the row whose Name equals the first word after the
// program name; Run gets the words after that name, and its return value becomes the exit code.
// Task finishes the sentence printed when memory runs out, so it reads as a verb phrase after
// "to".
struct TCommand {
    const char* Name;
    const char* Usage;
    const char* Summary;
    const char* Task; // what "Not enough memory to ..." could not do
    int (*Run)(const TWords&);
};

// The help lists the commands in this order. main looks a name up by walking the table from the
// top, so if two rows shared a name only the first could ever run.
const TCommand Commands[] = {
    {"new", "new PATH [--author NAME]", "create a new book: Chapter 1 holding Scene 1", "create the book",
     CmdNew},
    {"info", "info PATH [--json]", "title, author, items by kind, word counts and load warnings",
     "read the book", CmdInfo},
    {"import-text", "import-text PATH TEXTFILE [--title T] [--author A] [--literal]",
     "a new book from a plain-text draft; --literal keeps _word_, *word* and **word** as they are instead "
     "of italic and bold",
     "import the draft", CmdImportText},
    {"import-docx", "import-docx FILE.docx [PATH] [--blank-lines]",
     "a new book from a Word document (beside it unless PATH is given); --blank-lines starts a new "
     "scene at each empty paragraph",
     "import the document", CmdImportDocx},
    {"runs", "runs [FILE]",
     "each line of markup (standard input without FILE) as a JSON array of its formatted runs",
     "read the markup", CmdRuns},
    {"plain", "plain PATH", "the manuscript's text without markup, chapter by chapter", "read the book",
     CmdPlain},
    {"backup", "backup PATH [--folder DIR] [--keep N]",
     "a checked zip snapshot of the book, then older snapshots pruned; prints its path", "make the backup",
     CmdBackup},
    {"verify", "verify FILE.zip", "reads every entry of a snapshot to its end, checking sizes and CRCs",
     "check the snapshot", CmdVerify},
    {"snapshots", "snapshots BOOK [--json]",
     "the book's snapshots in the backup folder, newest first: time, size and the book's words then",
     "list the snapshots", CmdSnapshots},
    {"diff", "diff BOOK SNAPSHOT.zip [ITEM]",
     "the book now against a snapshot, word by word as [-removed-]{+added+}, for every item or the one "
     "ITEM names (its id or its path as the outline shows it); exit 0 when nothing differs, 1 when "
     "something does, 2 when the call or the snapshot is wrong",
     "compare the book with the snapshot", CmdDiff},
    {"restore", "restore SNAPSHOT.zip NEWPATH",
     "a new book at NEWPATH (\".aqproj\" added unless present) holding the snapshot's files; never over "
     "anything there",
     "restore the snapshot", CmdRestore},
    {"export",
     "export BOOK OUT.docx|OUT.pdf|OUT.epub [--paper a4|letter] [--title-page] [--colours] [--captions] "
     "[--notes]",
     "the ticked chapters and scenes as a Word, PDF or EPUB manuscript, or with --notes their notes, with "
     "the book's export settings (the options add to them); prints the document's path",
     "export the document", CmdExport},
    {"search", "search PATH TEXT [--regex] [--whole] [--case] [--notes] [--titles]",
     "every match in the book, one line each (where it is and a snippet), then the count", "search the book",
     CmdSearch},
    {"replace", "replace PATH FIND REPLACEMENT [--regex] [--whole] [--case] [--notes] [--titles] [--force]",
     "a snapshot first when more than one item changes, then every match replaced and the book saved; "
     "prints how many places changed (with --regex, $1..$9 and ${n} insert groups)",
     "replace in the book", CmdReplace},
    {"check", "check BOOK [--single]",
     "the places in the story where double speech marks (single with --single) look unbalanced, with an "
     "extract of each; exit 1 when there are some",
     "check the book", CmdCheck},
    {"tidy", "tidy BOOK [--kinds double,trailing,leading] [--force]",
     "a snapshot of the book, then double, trailing and leading spaces removed from the story (the kinds "
     "named, all three without --kinds); prints how many places changed",
     "tidy the book", CmdTidy},
    {"goal", "goal BOOK [--daily N] [--target WORDS] [--deadline YYYY-MM-DD|none] [--force]",
     "sets the writing goals given (0 clears the daily goal or the target, none the deadline); prints "
     "the goals in force",
     "set the goals", CmdGoal},
    {"stats", "stats BOOK [--json] [--days N]",
     "today's words, the streak, the week, the month, the total against the target and the last N days "
     "(30 unless given)",
     "read the progress", CmdStats},
};

// Text wrapped at 79 columns, each line indented by `indent`. A command's
// summary is indented by 22, so that help2man reads it with the usage line
// above as one tagged paragraph of the manual page (a description on the line
// after its tag needs at least 20 spaces before it).
void PrintWrapped(std::ostream& out, const std::string& text, size_t indent) {
    // Words are split at single spaces, so two spaces in a row give an empty word, which is still
    // printed as a separator. A line breaks only before a word that would pass column 79. Example
    // with indent 22: at column 75, a five-letter word needs 75 + 1 + 5 = 81 columns, so it goes
    // on a new line after 22 spaces.
    const size_t width = 79;
    size_t column = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const size_t length = end - start;
        // The test column > indent stops a break before the first word of a line. A word longer
        // than the width is printed whole, past column 79, and no empty line appears before it.
        if (column > indent && column + 1 + length > width) {
            out << "\n";
            column = 0;
        }
        if (column == 0) {
            out << std::string(indent, ' ');
            column = indent;
        } else {
            out << ' ';
            ++column;
        }
        out << text.substr(start, length);
        column += length;
        // After the last word, end is text.size(), so start becomes size + 1 and the loop stops.
        // Empty text prints only the newline.
        start = end + 1;
    }
    out << "\n";
}

// main prints this to standard output when help is asked for, and to standard error beside exit
// code 2 when the call was wrong.
void PrintHelp(std::ostream& out) {
    out << "Usage: aqtool COMMAND [ARGUMENTS]\n"
           "  or:  aqtool COMMAND --help\n"
           "  or:  aqtool --help | --version\n"
           "Alderquill's jobs on a book folder, from a terminal.\n\nCommands:\n";
    for (const TCommand& c : Commands) {
        out << "  " << c.Usage << "\n";
        PrintWrapped(out, c.Summary, 22);
    }
    out << "\n";
    PrintWrapped(out,
                 "Exit status: 0 done, 1 the job failed (check: there are places to look at; diff: something "
                 "differs), 2 wrong usage.",
                 0);
    // These two options are recognised only as the word right after the program name; after a
    // command, "--version" is refused or passed on by that command.
    out << "\nOptions:\n"
           "      --help          show this help; after a COMMAND, that command's usage\n"
           "      --version       show aqtool's version\n";
}

// Here the summary starts at column 0, because no tagged paragraph follows the usage line.
void PrintCommandHelp(std::ostream& out, const TCommand& command) {
    out << "Usage: aqtool " << command.Usage << "\n";
    PrintWrapped(out, command.Summary, 0);
}

// "--help" anywhere among a command's options asks for its usage; after "--"
// it is an argument like any other (a text to search for, say).
bool AsksForHelp(const TWords& words) {
    // A "--help" before "--" counts even where it would be an option's value. For example,
    // "import-text BOOK draft.txt --title --help" shows the usage and never uses "--help" as the
    // title.
    for (const std::string& w : words) {
        if (w == "--") return false;
        if (w == "--help") return true;
    }
    return false;
}

} // namespace

// Checks run in this order: no command, general help, version, then the table. A command's own
// "--help" is looked at before it runs, so asking for help never touches a book.
int main(int argc, char** argv) {
    QCoreApplication::setApplicationName("aqtool");
    // With no command at all, the help goes to standard error and the exit code is 2, as for any
    // wrong call.
    if (argc < 2) {
        PrintHelp(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    // "-h" and "help" count only here. After a command name, only "--help" asks for help.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(std::cout);
        return 0;
    }
    if (name == "--version") {
        // AQ_VERSION must expand to a string literal, because it is joined to the literals beside
        // it at compile time.
        std::cout << "aqtool " AQ_VERSION "\n";
        return 0;
    }
    for (const TCommand& command : Commands) {
        if (name != command.Name) continue;
        // The program name and the command name are left out, so ParseArgs sees only the command's
        // own words.
        TWords words(argv + 2, argv + argc);
        if (AsksForHelp(words)) {
            PrintCommandHelp(std::cout, command);
            return 0;
        }
        // The catch order matters. EUsage and std::bad_alloc both derive from std::exception, so
        // catching std::exception first would turn a usage mistake into exit 1 with no usage line,
        // and lose the memory message.
        try {
            return command.Run(words);
        } catch (const EUsage& e) {
            std::cerr << "aqtool " << command.Name << ": " << e.what() << "\nusage: aqtool " << command.Usage
                      << "\n";
            return 2;
        } catch (const std::bad_alloc&) {
            std::cerr << "aqtool " << command.Name << ": Not enough memory to " << command.Task << "\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << "aqtool " << command.Name << ": " << e.what() << "\n";
            return 1;
        }
    }
    // A name found in no row falls through the loop to here.
    std::cerr << "aqtool: unknown command \"" << name << "\"\n";
    PrintHelp(std::cerr);
    return 2;
}
