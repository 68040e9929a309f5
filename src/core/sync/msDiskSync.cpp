#include "msDiskSync.h"

#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "progress/msProgressFile.h"
#include "sync/msOutlineMerge.h"

#include <QDateTime>
#include <algorithm>
#include <climits>
#include <map>

namespace aq {

namespace {

const char* const StructureFile = "project.xml";

std::string LocalTime(int64_t nanoseconds, const char* format) {
    return QDateTime::fromMSecsSinceEpoch(nanoseconds / 1'000'000).toString(format).toStdString();
}

std::string TitleOf(const TMsNode* node) {
    return node && !Trim(node->Title()).empty() ? node->Title() : "(untitled)";
}

// Whether an item the writer changed here is missing from the outline on
// disk: replacing the outline would take the change away with it.
bool ChangedItemMissing(TMsProject& book, const TMsProject& disk) {
    bool missing = false;
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            if ((n->TextChanged() || n->NotesChanged()) && !disk.FindById(n->Id()) && n != book.Root() &&
                !book.IsFixedRoot(n))
                missing = true;
        });
    return missing;
}

void LookAtOutline(TMsProject& book, TDiskPlan& plan) {
    const TDiskChange change =
        book.DiskState().Look(book.Folder(), StructureFile, plan.Structure.Stamp, plan.Structure.Bytes);
    plan.Structure.Relative = StructureFile;
    if (change == dcSame) return;
    if (change == dcRemoved) {
        plan.Outline = ocRemoved;
        return;
    }
    // The window's own outline, put there by a save that failed after it.
    if (plan.Structure.Bytes == book.StructureXml()) {
        book.DiskState().Record(StructureFile, plan.Structure.Stamp, plan.Structure.Bytes);
        return;
    }
    auto disk = std::make_unique<TMsProject>();
    try {
        disk->LoadFromFolder(book.Folder());
    } catch (const std::exception& e) {
        plan.Outline = ocUnreadable;
        plan.Unreadable = e.what();
        return;
    }
    plan.Outline = book.Modified() || ChangedItemMissing(book, *disk) ? ocMerge : ocReload;
    plan.DiskBook = std::move(disk);
}

void LookAtItems(TMsProject& book, TDiskPlan& plan) {
    for (TMsNode* root : {book.Research(), book.Unused(), book.Root()})
        ForEachNode(root, [&](TMsNode* n) {
            if (n == book.Root()) return;
            for (const bool notes : {false, true}) {
                TItemSeen seen;
                seen.File.Relative = TMsProject::ItemFile(n, notes);
                const TDiskChange change = book.DiskState().Look(book.Folder(), seen.File.Relative,
                                                                 seen.File.Stamp, seen.File.Bytes);
                if (change == dcSame) continue;
                const std::string& text = notes ? n->Notes() : n->Text();
                seen.Action = ItemActionFor(change, notes ? n->NotesChanged() : n->TextChanged());
                // A text that was empty needs no file to come back; a file that
                // holds the item's text already (a save of this window finished
                // from its journal) is no other version.
                if ((seen.Action == iaWriteBack && text.empty()) ||
                    (seen.Action == iaKeepBoth && NormaliseLineEndings(seen.File.Bytes) == text))
                    seen.Action = iaNothing;
                seen.Id = n->Id();
                seen.Notes = notes;
                plan.Items.push_back(std::move(seen));
            }
        });
}

// A version kept beside the writer's repeats words the book already has, and
// Unused Material counts towards today's words: the day's baseline moves with
// it, so that today's count and the record of the day do not take it for
// writing. A book without a day yet starts one from its count when asked.
void KeepOutOfToday(TMsProject& book, const std::string& text) {
    const int64_t words = CountWords(text);
    if (words == 0 || book.Day().empty()) return;
    book.StartDay(book.Day(), int32_t(std::min<int64_t>(INT32_MAX, int64_t(book.DayWords()) + words)));
}

// The other version of an item's text or notes, as a scene of its own.
std::string KeepElsewhereVersion(TMsProject& book, const TMsNode* node, bool notes, const std::string& bytes,
                                 int64_t modifiedNs) {
    const std::string title =
        TitleOf(node) + " (changed elsewhere " + LocalTime(modifiedNs, "yyyy-MM-dd hh:mm") + ")";
    TMsNode* scene = book.Unused()->AddScene(title, -1);
    if (notes) {
        scene->SetText(std::string());
        scene->SetNotes(bytes);
    } else {
        scene->SetText(bytes);
        KeepOutOfToday(book, bytes);
    }
    return scene->Title();
}

std::string KeepElsewhereVersion(TMsProject& book, const TMsNode* node, const TItemSeen& seen) {
    return KeepElsewhereVersion(book, node, seen.Notes, seen.File.Bytes, seen.File.Stamp.ModifiedNs);
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

void BringInItem(TMsProject& book, const TItemSeen& seen, TDiskReport& report) {
    TMsNode* node = book.FindById(seen.Id);
    if (!node) return;
    switch (seen.Action) {
    case iaReload:
        book.TakeFromDisk(node, seen.Notes, seen.File.Bytes);
        report.Reloaded.push_back(TitleOf(node));
        break;
    case iaKeepBoth:
        report.KeptBoth.push_back({TitleOf(node), KeepElsewhereVersion(book, node, seen)});
        break;
    case iaWriteBack:
        book.MarkUnsaved(node, seen.Notes);
        report.WrittenBack.push_back(TitleOf(node));
        break;
    case iaNothing:
        break;
    }
    book.DiskState().Record(seen.File.Relative, seen.File.Stamp, seen.File.Bytes);
}

// The outline from disk replaces the window's; what the writer changed in
// texts here goes back into the items that carry it.
void ReloadOutline(TMsProject& book, TDiskPlan& plan, TDiskReport& report) {
    struct TMine {
        std::string Text, Notes;
        bool TextChanged, NotesChanged;
    };
    std::map<std::string, TMine> mine;
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            mine[n->Id()] = {n->Text(), n->Notes(), n->TextChanged(), n->NotesChanged()};
        });
    // The book from disk knows its files as it read them: a file changed again
    // since shows at the next look.
    book.ReplaceContentWith(*plan.DiskBook);
    for (const TItemSeen& seen : plan.Items) {
        TMsNode* node = book.FindById(seen.Id);
        if (!node) continue;
        const TMine& was = mine[seen.Id];
        if (seen.Action == iaKeepBoth) {
            report.KeptBoth.push_back({TitleOf(node), KeepElsewhereVersion(book, node, seen)});
        } else if (seen.Action == iaWriteBack) {
            if (seen.Notes)
                node->SetNotes(was.Notes);
            else
                node->SetText(was.Text);
            report.WrittenBack.push_back(TitleOf(node));
        } else if (seen.Action == iaReload) {
            report.Reloaded.push_back(TitleOf(node));
        }
    }
    // Texts changed here whose files did not change elsewhere: the writer's.
    for (const auto& [id, was] : mine) {
        TMsNode* node = book.FindById(id);
        if (!node) continue;
        if (was.TextChanged) node->SetText(was.Text);
        if (was.NotesChanged) node->SetNotes(was.Notes);
    }
}

} // namespace

bool TDiskReport::Any() const {
    return !KeptBoth.empty() || Outline == ocMerge || Outline == ocUnreadable || !CopiesBrought.empty();
}

TDiskPlan LookAtDisk(TMsProject& book) {
    TDiskPlan plan;
    if (book.Folder().empty()) return plan;
    LookAtOutline(book, plan);
    LookAtItems(book, plan);
    return plan;
}

TDiskReport BringInDiskChanges(TMsProject& book, TDiskPlan& plan, bool snapshotMade) {
    TDiskReport report;
    report.Outline = plan.Outline;
    if (plan.Outline == ocReload) {
        ReloadOutline(book, plan, report);
        return report;
    }
    for (const TItemSeen& seen : plan.Items)
        BringInItem(book, seen, report);
    if (plan.Outline == ocMerge) report.BroughtIn = BringInItemsOnlyOnDisk(book, *plan.DiskBook);
    if (plan.Outline == ocUnreadable) report.Unreadable = plan.Unreadable;
    // The file from disk is about to be written over: without a snapshot of
    // it, a copy goes into the trash.
    if ((plan.Outline == ocMerge && !snapshotMade) || plan.Outline == ocUnreadable) {
        try {
            CopyIntoTrash(book.Folder(), StructureFile, plan.Structure.Bytes);
            report.KeptInTrash = true;
        } catch (const std::exception&) {
            report.KeptInTrash = false;
        }
    }
    // The window's outline is written over the file from disk at the next
    // save, as the check before it expects.
    if (plan.Outline != ocNone) {
        book.DiskState().Record(StructureFile, plan.Structure.Stamp, plan.Structure.Bytes);
        book.Changed(true);
    }
    return report;
}

void KeepDisplaced(TMsProject& book, const std::vector<TAtomicWriteBatch::TDisplaced>& displaced,
                   TDiskReport& report) {
    const std::string prefix = book.Folder() + "/";
    for (const auto& version : displaced) {
        const std::string relative = version.Target.substr(std::min(prefix.size(), version.Target.size()));
        if (relative == StructureFile) {
            report.OutlinesAside.push_back(version.Target + ".elsewhere");
            continue;
        }
        const bool notes = relative.rfind("notes/", 0) == 0;
        const std::string file = ExtractFileName(relative);
        const TMsNode* node = book.FindById(file.substr(0, file.size() - ExtractFileExt(file).size()));
        if (!node || NormaliseLineEndings(version.Bytes) == (notes ? node->Notes() : node->Text())) continue;
        report.KeptBoth.push_back(
            {TitleOf(node), KeepElsewhereVersion(book, node, notes, version.Bytes, version.ModifiedNs)});
    }
}

std::string DiskReportText(const TDiskReport& report, const std::string& snapshot) {
    std::vector<std::string> parts;
    for (const TDiskReport::TKept& kept : report.KeptBoth)
        parts.push_back(Quoted(kept.Title) +
                        " was changed elsewhere while you were changing it here. Your version "
                        "stays in " +
                        Quoted(kept.Title) + "; the other is in Unused Material as " +
                        Quoted(kept.Elsewhere) + ".");
    if (report.Outline == ocMerge) {
        std::string text = "The book's outline was changed elsewhere while you were changing it here. ";
        if (!snapshot.empty())
            text +=
                "A backup of the book as it was on disk was made first (" + ExtractFileName(snapshot) + "). ";
        else if (report.KeptInTrash)
            text += "No backup could be made, so the outline from disk was put into the book's trash. ";
        text += "Your outline is kept";
        text += report.BroughtIn.empty() ? "."
                                         : ", and what was added elsewhere is in Unused Material: " +
                                               Joined(report.BroughtIn, ", ") + ".";
        parts.push_back(text);
    }
    if (report.Outline == ocUnreadable)
        parts.push_back("The book's outline was changed elsewhere into something that cannot be read:\n" +
                        report.Unreadable + "\nYour outline is kept" +
                        (report.KeptInTrash ? "; the file from disk was put into the book's trash." : "."));
    if (!report.CopiesBrought.empty())
        parts.push_back("A sync tool kept other versions of some items; they are now in Unused Material:\n" +
                        Joined(report.CopiesBrought, "\n"));
    for (const std::string& path : report.StructureCopies)
        parts.push_back("A sync tool left a conflict copy of the book's outline; it is kept as it is:\n" +
                        path);
    for (const std::string& path : report.OutlinesAside)
        parts.push_back(
            "The book's outline was changed elsewhere while it was being saved; that version is kept "
            "as it is:\n" +
            path);
    return Joined(parts, "\n\n");
}

std::vector<TFoundCopy> BringInConflictCopies(TMsProject& book, const std::vector<TFoundCopy>& copies,
                                              TDiskReport& report) {
    std::vector<TFoundCopy> brought;
    for (const TFoundCopy& copy : copies) {
        const std::string path = book.Folder() + "/" + copy.Relative;
        const TFileStamp stamp = StampOf(path);
        const std::string date =
            copy.Name.Date.empty() ? LocalTime(stamp.ModifiedNs, "yyyy-MM-dd") : copy.Name.Date;
        const std::string title = TitleOf(book.FindById(copy.Id)) + " (conflict copy " + date + ")";
        try {
            TMsNode* item = nullptr;
            if (copy.Subfolder == "pictures") {
                item = book.AddPicture(title, path, -1, book.Unused());
            } else {
                const std::string bytes = ReadFileBytes(path);
                item = book.Unused()->AddScene(title, -1);
                if (copy.Subfolder == "notes") {
                    item->SetText(std::string());
                    item->SetNotes(bytes);
                } else {
                    item->SetText(bytes);
                    KeepOutOfToday(book, bytes);
                }
            }
            report.CopiesBrought.push_back(item->Title());
            brought.push_back(copy);
        } catch (const std::exception&) {
            // Unreadable now (a sync tool still writing it): left for the next look.
        }
    }
    return brought;
}

} // namespace aq
