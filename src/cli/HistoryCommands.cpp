// aqtool's history commands: snapshots (a book's snapshots with their word
// counts), diff (the book now against a snapshot, word by word) and restore (a
// snapshot made into a new book).
#include "CliArgs.h"
#include "CliJson.h"
#include "Commands.h"

#include "history/msBookCompare.h"
#include "history/msSnapshotBook.h"
#include "history/msSnapshotList.h"
#include "history/msWordDiff.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msWordCounts.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <iostream>
#include <new>

using namespace aq;

namespace {

// ISO 8601 in local time with its offset from UTC: "2026-03-02T14:05:09+01:00".
QString IsoLocal(TSnapshotTime time) {
    const QDateTime local = SnapshotDateTime(time);
    // The offset comes in seconds and is turned into whole minutes, then split into hours and
    // minutes after the sign is taken. For example, +5:30 is 330 minutes and gives "+05:30", and
    // -3:30 is -210 minutes and gives "-03:30".
    const int offset = local.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? u'-' : u'+';
    return local.toString("yyyy-MM-ddThh:mm:ss") + sign +
           QStringLiteral("%1:%2")
               .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
               .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
}

// The whole list goes out as one JSON array on a single line. "words" is null when the entry has
// no count. "reason" is null unless the snapshot is damaged. "bytes" is written as a double, which
// keeps sizes exact up to 2^53.
void PrintSnapshotsJson(const std::vector<TSnapshotEntry>& entries) {
    QJsonArray list;
    for (const TSnapshotEntry& e : entries)
        list.append(QJsonObject{
            {"path", JsonString(e.Path)},
            {"time", IsoLocal(e.Time)},
            {"bytes", static_cast<double>(e.Bytes)},
            {"words", e.Words ? QJsonValue(*e.Words) : QJsonValue()},
            {"damaged", e.Damaged},
            {"reason", e.Damaged ? JsonString(e.Reason) : QJsonValue()},
        });
    std::cout << CompactJson(QJsonDocument(list)) << "\n";
}

void PrintSnapshotsText(const std::vector<TSnapshotEntry>& entries) {
    for (const TSnapshotEntry& e : entries) {
        std::cout << SnapshotDateTime(e.Time).toString("yyyy-MM-dd hh:mm:ss").toStdString() << "  "
                  << GroupedNumber(static_cast<int64_t>(e.Bytes)) << " bytes  ";
        // An entry without a word count shows its damage reason in the place of the count.
        if (e.Words)
            std::cout << GroupedNumber(*e.Words) << (*e.Words == 1 ? " word" : " words");
        else
            std::cout << "damaged (" << e.Reason << ")";
        std::cout << "  " << e.Path << "\n";
    }
}

// ---- diff ----------------------------------------------------------------------------

// The paragraphs that hold a change, each whole, under "@@ paragraph N @@"
// for the first of each run (N counted in the book as it is now).
std::string ChangedParagraphs(const TDiffPieces& pieces) {
    // Each line is one paragraph of the report. Number is the paragraph's place in the book as it
    // is now.
    struct TLine {
        std::string Text;
        bool Changed = false;
        int Number = 1;
    };
    // The report starts with paragraph 1 already open, so text before the first line feed has a
    // line to go into.
    std::vector<TLine> lines(1);
    int number = 1;
    for (const TDiffPiece& piece : pieces) {
        if (piece.Kind == dkSame) {
            const std::vector<std::string> parts = SplitAt(piece.Text, '\n');
            for (size_t i = 0; i < parts.size(); ++i) {
                // Each line feed in unchanged text opens the next paragraph of the book now.
                if (i > 0) lines.push_back({{}, false, ++number});
                lines.back().Text += parts[i];
            }
            continue;
        }
        // Changed text stays inside the current line even when it holds line feeds. A paragraph
        // break that was added or removed therefore shows as one joined line, with the break
        // inside the marks.
        lines.back().Text += piece.Kind == dkRemoved ? "[-" + piece.Text + "-]" : "{+" + piece.Text + "+}";
        lines.back().Changed = true;
        if (piece.Kind == dkAdded)
            for (char c : piece.Text)
                if (c == '\n') ++number;
    }
    std::string out;
    bool inRun = false;
    for (const TLine& line : lines) {
        if (!line.Changed) {
            inRun = false;
            continue;
        }
        if (!inRun) out += "@@ paragraph " + std::to_string(line.Number) + " @@\n";
        inRun = true;
        out += line.Text + "\n";
    }
    return out;
}

// What differs in one item, or nothing when it is the same.
std::string ItemReport(const TItemComparison& c) {
    // Only icChanged falls through to the detailed report below.
    switch (c.Change) {
    case icSame:
        return {};
    case icAdded:
        return "+++ added since the snapshot: " + PathCaption(c.Now) + "\n";
    case icRemoved:
        return "--- removed since the snapshot: " + PathCaption(c.Then) + "\n";
    case icChanged:
        break;
    }
    std::string out = "=== " + PathCaption(c.Now);
    if (c.Moved) out += "  (in the snapshot: " + PathCaption(c.Then) + ")";
    out += "\n";
    // The text and the notes are diffed apart, and the notes come under their own "(notes)" line.
    if (c.TextChanged) out += ChangedParagraphs(WordDiff(c.Then->Text(), c.Now->Text()));
    if (c.NotesChanged) out += "(notes)\n" + ChangedParagraphs(WordDiff(c.Then->Notes(), c.Now->Notes()));
    return out;
}

// The one item an id or path caption names, in the book now or else in the snapshot.
std::string ItemId(const TMsProject& now, const TMsProject& then, const std::string& item) {
    // The book now is searched first. A single match there wins, and several matches there are
    // refused without looking in the snapshot. The snapshot is searched only when the book now has
    // no match.
    for (const TMsProject* book : {&now, &then}) {
        const std::vector<const TMsNode*> named = ItemsNamed(*book, item);
        if (named.size() == 1) return named.front()->Id();
        if (named.size() > 1) {
            std::string ids;
            for (const TMsNode* n : named)
                ids += "\n  " + n->Id();
            throw EUsage(Quoted(item) + " names " + std::to_string(named.size()) +
                         " items; name one by its id:" + ids);
        }
    }
    throw EUsage("there is no item " + Quoted(item) + " in the book or in the snapshot");
}

int Diff(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {}, 2, 3);
    TMsProject now;
    // A book that cannot be read is turned into a usage error, so CmdDiff passes it on instead of
    // printing it and returning 2.
    try {
        ReadBook(now, args.Positional[0]);
    } catch (const std::exception& e) {
        throw EUsage(e.what());
    }
    // The snapshot object must outlive the "then" reference to its book, which the unique_ptr held
    // for the rest of the function ensures.
    const std::unique_ptr<TSnapshotBook> snapshot = TSnapshotBook::Open(args.Positional[1]);
    const TMsProject& then = snapshot->Book();
    std::string id;
    if (args.Positional.size() == 3) id = ItemId(now, then, args.Positional[2]);

    bool differs = false;
    for (const TItemComparison& c : CompareBooks(then, now)) {
        // An item removed since the snapshot has no Now node, so its snapshot node gives the id.
        const TMsNode* node = c.Now ? c.Now : c.Then;
        // With an item named, only the comparison for that one id is reported.
        if (!id.empty() && node->Id() != id) continue;
        const std::string report = ItemReport(c);
        if (report.empty()) continue;
        differs = true;
        std::cout << report;
    }
    // The result is 1 when anything was reported and 0 when the two are the same, as diff's exit
    // codes are.
    return differs ? 1 : 0;
}

} // namespace

int CmdSnapshots(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {"--json"}, 1, 1);
    // The trailing separator is dropped so the base name is taken from the book folder itself and
    // not from an empty last part.
    const std::string book = ExcludeTrailingSeparator(args.Positional[0]);
    const std::string base = ProjectBaseName(book);
    if (base.empty()) throw EUsage("BOOK must name a book folder");
    TAppSettings settings;
    settings.Load();
    const std::string folder = settings.BackupFolderInUse();
    std::vector<TSnapshotEntry> entries = ListBookSnapshots(folder, base);

    // Word counts are kept between runs in the settings folder. Fill returns true when a kept
    // count applies. Otherwise the snapshot is counted now and the count recorded.
    TSnapshotCounts counts(settings.SettingsFolder());
    counts.Load();
    bool counted = false;
    for (TSnapshotEntry& entry : entries) {
        if (counts.Fill(entry)) continue;
        CountSnapshot(entry);
        counts.Record(entry);
        counted = true;
    }
    // The counts are saved only when something new was counted. If the save fails, it is a
    // warning, and the list is still printed.
    if (counted) {
        try {
            counts.Save(base, entries);
        } catch (const std::exception& e) {
            std::cerr << "aqtool snapshots: the word counts could not be kept for next time: " << e.what()
                      << "\n";
        }
    }

    if (args.Has("--json"))
        PrintSnapshotsJson(entries);
    else if (entries.empty())
        std::cout << "No snapshots of " << Quoted(base) << " in " << Quoted(folder) << ".\n";
    else
        PrintSnapshotsText(entries);
    return 0;
}

int CmdDiff(const TWords& words) {
    // 1 says that something differs: every failure is 2, as diff's own.
    try {
        return Diff(words);
    } catch (const EUsage&) {
        // Usage errors go on to the caller unchanged, so they are not made into exit code 2.
        throw;
    } catch (const std::bad_alloc&) {
        std::cerr << "aqtool diff: Not enough memory to compare the book with the snapshot\n";
    } catch (const std::exception& e) {
        std::cerr << "aqtool diff: " << e.what() << "\n";
    }
    return 2;
}

int CmdRestore(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {}, 2, 2);
    // The target is checked before the snapshot is opened, so a bad target fails before any
    // snapshot is read.
    const std::string target = NewBookPath(args.Positional[1]);
    CheckNewBookPath(target);
    // The opened snapshot lives only until the end of this statement.
    TSnapshotBook::Open(args.Positional[0])->RestoreTo(target);
    std::cout << target << "\n";
    return 0;
}
