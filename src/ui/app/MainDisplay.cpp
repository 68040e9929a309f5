// What the panes show for the item chosen in the outline, and how edits in
// them flow back into the book: a scene's text and notes, a picture, a part,
// or a chapter, folder or root as one combined text.
#include "MainUnit.h"

#include "IdleClose.h"
#include "OutlineTree.h"
#include "UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "markup/msMarkup.h"
#include "model/msText.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QScrollBar>

namespace {
// Pictures are decoded with a cap, so a hostile file cannot claim gigabytes.
constexpr int PictureAllocationLimitMB = 256;
} // namespace

// Rebuilds the outline from the book, asking for select to be chosen, then refreshes the panes for
// whatever the tree really selected, so panes and tree agree after any change to the book's shape.
void TMainForm::RebuildTree(const TMsNode* select) {
    Tree->Rebuild(*Book, select);
    ShowNode(Tree->SelectedNode());
}

// A selection event for the item already shown only refreshes the command states; reloading it
// through ShowNode would refill the panes and drop their undo history.
void TMainForm::TreeSelectionChanged() {
    TMsNode* selected = Tree->SelectedNode();
    if (selected == ShownNode)
        UpdateBookCommands();
    else
        ShowNode(selected);
}

std::vector<TMsNode*> TMainForm::GetSelectedNodes() const {
    return Tree->GetSelectedNodes();
}

// A null text leaves the pane empty and disabled; that is how parts, the root, and a picture's
// scene pane are shown.
void TMainForm::SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption,
                        const std::string* text) {
    label->setText(caption);
    memo->SetText(text ? *text : std::string());
    SetBoxEnabled(memo, text != nullptr);
}

// Loading stays true while the panes are filled, so SceneMemoChange and NotesMemoChange ignore the
// text set here. The catch puts the flag and both style updates back before rethrowing, so a
// failure never leaves the editors muted.
void TMainForm::ShowNode(TMsNode* node) {
    Loading = true;
    SceneMemo->BeginUpdateStyle();
    NotesMemo->BeginUpdateStyle();
    ShownNode = node;
    CombinedShown = false;
    Combined.Clear();
    // Only a picture keeps the picture label; every other kind, and no item at all, brings the
    // scene memo back.
    if (!node || node->Kind() != nkPicture) {
        PictureImage->hide();
        PictureImage->clear();
        SceneMemo->show();
    }
    try {
        // No item is switched on as nkRoot, but the default branch checks node again, so null
        // shows two empty, disabled panes instead of a combined view.
        switch (node ? node->Kind() : nkRoot) {
        case nkScene:
            SetPane(SceneMemo, SceneLabel, PathCaption(node), &node->Text());
            SetPane(NotesMemo, NotesLabel, "Notes for this scene", &node->Notes());
            break;
        case nkNote:
            SetPane(SceneMemo, SceneLabel, PathCaption(node), &node->Text());
            SetPane(NotesMemo, NotesLabel, "Notes", nullptr);
            break;
        case nkPicture:
            ShowPicture(node);
            SetPane(NotesMemo, NotesLabel, "Notes for this picture", &node->Notes());
            break;
        case nkPart:
            SetPane(SceneMemo, SceneLabel, NodeCaption(node) + "  (a part: a page of its own)", nullptr);
            SetPane(NotesMemo, NotesLabel, "Notes", nullptr);
            break;
        default:
            if (node) {
                ShowCombined(node);
            } else {
                SetPane(SceneMemo, SceneLabel, "Scene", nullptr);
                SetPane(NotesMemo, NotesLabel, "Notes", nullptr);
            }
        }
    } catch (...) {
        Loading = false;
        SceneMemo->EndUpdateStyle();
        NotesMemo->EndUpdateStyle();
        throw;
    }
    Loading = false;
    SceneMemo->EndUpdateStyle();
    NotesMemo->EndUpdateStyle();
    // Undo never reaches into another item.
    SceneMemo->ForgetUndo();
    NotesMemo->ForgetUndo();
    // A scene or note whose whole text trims to "<-" opens with the caret at its end rather than
    // at its start.
    if (node && (node->Kind() == nkScene || node->Kind() == nkNote) && Trim(node->Text()) == "<-")
        SceneMemo->moveCursor(QTextCursor::End);
    UpdateBookCommands();
    ShowWordCounts();
}

// The scene memo is emptied, disabled and hidden so the picture takes its place; the reader
// applies the file's own orientation. An empty file name reads nothing and is captioned as a
// picture that can't be shown.
void TMainForm::ShowPicture(TMsNode* node) {
    SceneMemo->SetText({});
    SetBoxEnabled(SceneMemo, false);
    SceneMemo->hide();
    QImageReader reader(Q(node->ImageFile()));
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(PictureAllocationLimitMB);
    const QImage image = node->ImageFile().empty() ? QImage() : reader.read();
    QString caption = PathCaption(node);
    if (image.isNull()) {
        PictureImage->clear();
        caption += "  (this picture can't be shown)";
    } else {
        // Scaled to fit, never enlarged beyond its own size.
        const QSize room = ScenePanel->size() - QSize(12, 40);
        QPixmap pixmap = QPixmap::fromImage(image);
        // The room is the panel less 12 by 40 pixels. A picture larger than that in either
        // direction is shrunk with its aspect kept, e.g. 2000x1000 into 800x600 of room gives
        // 800x400; expandedTo keeps the target at least 1x1 when the panel is smaller than the
        // margin.
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap =
                pixmap.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        PictureImage->setPixmap(pixmap);
    }
    PictureImage->show();
    SceneLabel->setText(caption);
}

// The caption pair is picked by kind before building; chapters and any kind not listed take the
// "all its scenes" pair. A failed Build shows the empty caption; a built view with an item
// containing a divider line is dropped, and its caption names that item.
void TMainForm::ShowCombined(TMsNode* node) {
    QString filled, empty;
    switch (node->Kind()) {
    case nkRoot:
        filled = "Story  (all chapters)";
        empty = "Story  (no chapters yet: use Book > Add Chapter)";
        break;
    case nkResearch:
        filled = NodeCaption(node) + "  (all notes)";
        empty = NodeCaption(node) + "  (no notes yet: use Book > Add Research Note)";
        break;
    case nkUnused:
        filled = NodeCaption(node) + "  (everything in it)";
        empty = NodeCaption(node) + "  (empty: drag scenes or chapters here to keep them out of the book)";
        break;
    case nkFolder:
        filled = PathCaption(node) + "  (all its notes)";
        empty = PathCaption(node) + "  (no notes yet: use Book > Add Research Note)";
        break;
    default:
        filled = PathCaption(node) + "  (all its scenes)";
        empty = PathCaption(node) + "  (no scenes yet: use Book > Add Scene)";
    }
    const bool found = Combined.Build(node);
    QString problem;
    if (found)
        if (const TMsNode* divided = Combined.ItemWithDivider())
            problem = NodeCaption(node) + "  (can't be shown together: \"" + NodeCaption(divided) +
                      "\" contains a divider line)";
    if (!found || !problem.isEmpty()) {
        Combined.Clear();
        SetPane(SceneMemo, SceneLabel, problem.isEmpty() ? empty : problem, nullptr);
    } else {
        // CombinedText holds the text as shown; CombinedChanged restores it when an edit can't be
        // split back into items.
        CombinedText = Combined.Text();
        SetPane(SceneMemo, SceneLabel, filled, &CombinedText);
        CombinedShown = true;
    }
    // The root has no notes of its own; any other combined kind edits its own notes, and only
    // chapters get "chapter" in the caption.
    if (node->Kind() == nkRoot)
        SetPane(NotesMemo, NotesLabel, "Notes", nullptr);
    else
        SetPane(NotesMemo, NotesLabel,
                node->Kind() == nkChapter ? "Notes for this chapter" : "Notes for this folder",
                &node->Notes());
}

// Edits to a combined view go through CombinedChanged; otherwise only scenes and notes write their
// text back, since other kinds show a disabled scene pane.
void TMainForm::SceneMemoChange() {
    if (Loading || !ShownNode) return;
    Idle->Touch();
    if (CombinedShown) {
        CombinedChanged();
    } else if (ShownNode->Kind() == nkScene || ShownNode->Kind() == nkNote) {
        ShownNode->SetText(SceneMemo->Text());
        TextEdited(ShownNode);
        DisplayWordCounts();
    }
}

void TMainForm::NotesMemoChange() {
    if (Loading || !ShownNode) return;
    Idle->Touch();
    ShownNode->SetNotes(NotesMemo->Text());
}

// Split cuts the edited text into one part per item. When that works and nothing is stale, only
// the parts that ChangedParts reports are written and marked by TextEdited, and AcceptParts makes
// the new parts the baseline for the next comparison. A stale view is rebuilt, and the caret is
// clamped to the new text's length in code points.
void TMainForm::CombinedChanged() {
    const std::string text = SceneMemo->Text();
    TStringArray parts;
    if (Combined.Split(text, parts)) {
        // An item changed elsewhere since the view was built must not get the
        // old text back: show the view afresh instead of writing.
        if (Combined.IsStale()) {
            const int caret = SceneMemo->SelStart();
            ShowNode(ShownNode);
            SceneMemo->SetSelection(std::min(caret, CodePointCount(CombinedText)), 0);
            SetStatus(1, "The text changed elsewhere; it is shown afresh.");
            return;
        }
        for (int i : Combined.ChangedParts(parts)) {
            Combined.GetItem(i)->SetText(parts[size_t(i)]);
            TextEdited(Combined.GetItem(i));
        }
        Combined.AcceptParts(parts);
        CombinedText = text;
        DisplayWordCounts();
        return;
    }
    // A divider or picture line was changed, or two items merged: put the last
    // good text back as a whole; nothing reaches the book.
    const int caret = SceneMemo->SelStart();
    // Loading is raised around the restore so ReplaceText's change signal does not re-enter this
    // method; undo is then cleared so the rejected edit can't be redone.
    Loading = true;
    SceneMemo->ReplaceText(CombinedText);
    Loading = false;
    SceneMemo->SetSelection(std::min(caret, CodePointCount(CombinedText)), 0);
    SceneMemo->ForgetUndo();
    SetStatus(1, "The divider and picture lines between scenes can't be changed");
}

// An action is enabled only when its state allows it and its name is in BuiltCommands; names with
// no action are skipped. Fixed items can't be renamed or deleted, rename also needs at most one
// selected item, and only chapters, scenes and notes can be duplicated.
void TMainForm::UpdateBookCommands() {
    const auto enable = [this](const char* name, bool state) {
        if (QAction* action = Actions.value(name)) action->setEnabled(state && BuiltCommands.contains(name));
    };
    const bool movable = ShownNode && !IsFixed(*Book, ShownNode);
    enable("RenameItem", movable && Tree->SelectedCount() <= 1);
    enable("DeleteItem", movable);
    const bool copyable = ShownNode && (ShownNode->Kind() == nkChapter || ShownNode->Kind() == nkScene ||
                                        ShownNode->Kind() == nkNote);
    enable("DuplicateItem", copyable);
}

void TMainForm::ExpandAllClick() {
    if (NeedBook()) Tree->ExpandAllItems();
}

void TMainForm::CollapseAllClick() {
    if (NeedBook()) Tree->CollapseAllItems();
}
