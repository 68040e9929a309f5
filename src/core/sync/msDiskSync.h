// A book in a synced folder: what changed in its folder since this process
// last read or wrote it, and how that is brought into the open book so that
// nothing from either side is lost.
//
// Looking (LookAtDisk) reads and decides but changes nothing: a caller that
// must first take a snapshot of the book as it is on disk can look again
// afterwards. Bringing in (BringInDiskChanges) then changes the model:
//   - an item file changed on disk that the writer has not changed here is
//     reloaded;
//   - one changed on both sides keeps the writer's text, and the text from
//     disk becomes a new scene in Unused Material, "<title> (changed
//     elsewhere <time>)";
//   - one removed on disk is written again from memory at the next save;
//   - project.xml changed on disk replaces the outline when the writer's
//     outline has not changed since it was loaded or saved; otherwise the
//     writer's outline stays, and the items only the file from disk has join
//     Unused Material (after a snapshot, which the caller takes).
// Conflict copies that sync tools leave beside item files become items of
// Unused Material of their own (BringInConflictCopies).
#pragma once

#include "model/msProject.h"
#include "sync/msConflictCopies.h"
#include "sync/msDiskState.h"

#include <memory>
#include <string>
#include <vector>

namespace aq {

// What happened to project.xml.
enum TOutlineChange {
    ocNone,
    ocReload,     // changed elsewhere; nothing in the window's outline changed: take the file's
    ocMerge,      // changed on both sides: keep the window's, bring in what only the file has
    ocUnreadable, // changed elsewhere into something that cannot be read: keep the window's
    ocRemoved,    // removed elsewhere: written again from the window's
};

struct TFileSeen {
    std::string Relative;
    TFileStamp Stamp;
    std::string Bytes;
};

struct TItemSeen {
    TFileSeen File;
    std::string Id;
    bool Notes = false;
    TItemAction Action = iaNothing;
};

struct TDiskPlan {
    TOutlineChange Outline = ocNone;
    TFileSeen Structure;                  // project.xml as it is now
    std::string Unreadable;               // why, for ocUnreadable
    std::unique_ptr<TMsProject> DiskBook; // the book as its folder holds it, for ocReload and ocMerge
    std::vector<TItemSeen> Items;

    bool Empty() const { return Outline == ocNone && Items.empty(); }
    // A snapshot of the book as it is on disk must come first.
    bool NeedsSnapshot() const { return Outline == ocMerge; }
    // The model is replaced: nothing may point into it meanwhile.
    bool ReplacesBook() const { return Outline == ocReload; }
};

TDiskPlan LookAtDisk(TMsProject& book);

struct TDiskReport {
    std::vector<std::string> Reloaded; // titles
    struct TKept {
        std::string Title;     // the writer's item
        std::string Elsewhere; // the new scene holding the other version
    };
    std::vector<TKept> KeptBoth;
    std::vector<std::string> WrittenBack; // titles
    TOutlineChange Outline = ocNone;
    std::vector<std::string> BroughtIn; // items only the file from disk had
    std::string Unreadable;
    bool KeptInTrash = false; // a copy of the file from disk went into the trash
    std::vector<std::string> CopiesBrought;
    std::vector<std::string> StructureCopies; // conflict copies of project.xml, left as they are (paths)
    std::vector<std::string> OutlinesAside; // project.xml versions swapped out by a save (paths) // titles of
                                            // the items made from conflict copies
    // The writer should hear of it (KeptBoth, outline merges, conflict copies).
    bool Any() const;
};

// What the writer is told of a report, in one message (empty: nothing to
// tell); snapshot names the snapshot taken before an outline merge.
std::string DiskReportText(const TDiskReport& report, const std::string& snapshot);

// Versions another machine put in place between a save's check and its
// renames (TMsProject::TakeDisplaced): each becomes a "changed elsewhere"
// scene unless it holds what the item holds now.
void KeepDisplaced(TMsProject& book, const std::vector<TAtomicWriteBatch::TDisplaced>& displaced,
                   TDiskReport& report);

// Brings a plan into the book and records the files as they are now. The
// title time for versions kept from elsewhere is the file's own modification
// time. project.xml from disk that the next save writes over is copied into
// the trash when no snapshot of it was made (or it could not be read).
TDiskReport BringInDiskChanges(TMsProject& book, TDiskPlan& plan, bool snapshotMade);

// Makes each conflict copy an item of Unused Material titled "<item title>
// (conflict copy <date>)" (the date from its name, else from its file), a
// scene for texts and notes, a picture for pictures; the files stay until
// the caller has saved the book and removes them. Copies that cannot be read
// are left where they are. Adds the titles to report.CopiesBrought; returns
// the copies brought in.
std::vector<TFoundCopy> BringInConflictCopies(TMsProject& book, const std::vector<TFoundCopy>& copies,
                                              TDiskReport& report);

} // namespace aq
