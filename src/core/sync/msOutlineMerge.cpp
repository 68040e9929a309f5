/*
 * Copies into the open book the items that the outline read from disk has and the book lacks,
 * taking their text, notes, picture name, export flag and file fingerprints. TMerge holds both
 * books and walks the disk outline, searching below items the book already has and copying each
 * missing item together with its missing descendants. Titles records each copied item in the order
 * it was added, and BringInItemsOnlyOnDisk returns that list after walking the disk book's three
 * roots.
 */
#include "msOutlineMerge.h"

#include "model/msProject.h"

namespace aq {

namespace {

class TMerge {
public:
    TMerge(TMsProject& book, TMsProject& disk) : Book(book), Disk(disk) {}

    // Looks for missing items below a node of disk that book has.
    void Below(const TMsNode* node) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const TMsNode* child = node->GetChild(i);
            // An item the book already has is not copied, but its subtree is still searched,
            // because items below it may be missing.
            if (Book.FindById(child->Id()))
                Below(child);
            else
                BringIn(child, Book.Unused());
        }
    }

    std::vector<std::string> Titles;

private:
    void BringIn(const TMsNode* from, TMsNode* parent) {
        const TMsNodeKind kind = from->Kind() == nkPart ? nkChapter : from->Kind();
        // The parent may be a copied item, and Unused Material is the fallback when MayHold
        // refuses the kind.
        if (!MayHold(parent->Kind(), kind)) parent = Book.Unused();
        TMsNode* added = Book.AddItemWithId(parent, kind, from->Id(), from->Title(), from->ImageName());
        added->SetIncludeInExport(from->IncludeInExport());
        // The fingerprint of the text file and of the notes file is taken over only where disk
        // recorded one.
        for (const bool notes : {false, true})
            if (const TDiskState::TKnown* known = Disk.DiskState().Known(TMsProject::ItemFile(from, notes)))
                Book.DiskState().Adopt(TMsProject::ItemFile(from, notes), *known);
        added->SetText(from->Text());
        added->SetNotes(from->Notes());
        Titles.push_back(from->Title());
        for (int i = 0; i < from->GetChildCount(); ++i) {
            const TMsNode* child = from->GetChild(i);
            // A child the book already holds elsewhere is not copied again; only its missing
            // descendants are.
            if (Book.FindById(child->Id()))
                Below(child);
            else
                BringIn(child, added);
        }
    }

    TMsProject& Book;
    TMsProject& Disk;
};

} // namespace

std::vector<std::string> BringInItemsOnlyOnDisk(TMsProject& book, TMsProject& disk) {
    TMerge merge(book, disk);
    for (const TMsNode* root : {disk.Root(), disk.Research(), disk.Unused()})
        merge.Below(root);
    return merge.Titles;
}

} // namespace aq
