/*
 * Puts the item chosen in the outline into the scene and notes panes and carries the writer's
 * typing back into the model. ShowNode commits whatever is pending, then loads the panes with
 * Loading set so the editors' change signals are ignored. A picture swaps the scene pane for an
 * image label, and a chapter, folder or root is shown as one text built by TCombinedView. Each
 * edit marks its pane pending and restarts a single-shot timer whose timeout, like any direct
 * call, runs CommitEdits. For a combined text, SceneEdited keeps the span of changed UTF-16 units
 * so only the touched items are split back, and a watch shared with the book's observer tells
 * these commits apart from other changes.
 */
#include "PanesController.h"

#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msWordTally.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>

using namespace aq;

namespace {

// Pictures are decoded with a cap, so a hostile file cannot claim gigabytes.
constexpr int PictureAllocationLimitMB = 256;
// Typing pauses this long before the text goes into the model.
constexpr int CommitDelayMs = 300;
// Margin on each side of the picture label; ShowPicture subtracts it twice on each axis from the
// room a picture may fill.
constexpr int PictureBorder = 6;

QString Caption(const std::string& text) {
    return Q(text);
}

// A pane without text of its own is both disabled and read-only, so nothing can be typed into it.
void SetBoxEnabled(TManuscriptMemo* editor, bool enabled) {
    editor->setEnabled(enabled);
    editor->setReadOnly(!enabled);
}

} // namespace

TPanesController::TPanesController(TMsProject& book, TWordTally& tally, const TPaneWidgets& panes,
                                   QObject* parent)
    : QObject(parent), Book(book), Tally(tally), W(panes), Active(panes.SceneMemo) {
    // Single-shot and restarted by every edit, so the commit runs once, after typing has paused
    // for the whole delay.
    CommitTimer.setSingleShot(true);
    CommitTimer.setInterval(CommitDelayMs);
    GuardedConnect(&CommitTimer, &QTimer::timeout, this,
                   "Could not keep your change:", [this] { CommitEdits(); });
    GuardedConnect(W.SceneMemo, &QTextEdit::textChanged, this,
                   "Could not keep your change:", [this] { SceneMemoChange(); });
    GuardedConnect(W.NotesMemo, &QTextEdit::textChanged, this,
                   "Could not keep your change:", [this] { NotesMemoChange(); });
    // Carries each change's position and sizes, which SceneEdited turns into the span of a
    // combined text that must be read back.
    connect(W.SceneMemo, &TManuscriptMemo::TextEdited, this, &TPanesController::SceneEdited);
    // Both panes are watched only for focus, to keep Active pointing at the one focused last.
    for (TManuscriptMemo* memo : {W.SceneMemo, W.NotesMemo})
        memo->installEventFilter(this);
    // The observer holds the watch weakly: once this controller is gone the lock fails and the
    // change is ignored. Changes made during this controller's own commit leave ChangedElsewhere
    // alone.
    Book.AddObserver([weak = std::weak_ptr<TModelWatch>(Watch)](const TMsChange&) {
        if (const auto watch = weak.lock(); watch && !watch->Committing) watch->ChangedElsewhere = true;
    });
    W.PictureImage->setAlignment(Qt::AlignCenter);
    W.PictureImage->setContentsMargins(PictureBorder, PictureBorder, PictureBorder, PictureBorder);
    // An explicit minimum lets the layout shrink the label below the size of the pixmap it holds.
    W.PictureImage->setMinimumSize(1, 1);
    W.PictureImage->hide();
}

bool TPanesController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == W.SceneMemo) Active = W.SceneMemo;
        if (watched == W.NotesMemo) Active = W.NotesMemo;
    }
    // The filter only observes; every event goes on to its target.
    return QObject::eventFilter(watched, event);
}

// ---- showing ---------------------------------------------------------------------

void TPanesController::ForgetBook() {
    // Pending flags are dropped before ShowNode, because its opening CommitEdits would otherwise
    // write the panes into the book about to be replaced.
    CommitTimer.stop();
    ScenePending = NotesPending = false;
    ShowNode(nullptr);
}

void TPanesController::SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption,
                               const std::string* text) {
    label->setText(caption);
    // A null text shows an empty pane and disables it.
    memo->SetText(text ? *text : std::string());
    SetBoxEnabled(memo, text != nullptr);
}

void TPanesController::ShowNode(TMsNode* node) {
    // Runs before Shown changes, so pending text reaches the item it was typed for.
    CommitEdits();
    {
        // While Loading is set, the textChanged signals that loading causes mark nothing pending;
        // the rollback restores the flag even when loading throws.
        const QScopedValueRollback loading(Loading, true);
        W.SceneMemo->BeginUpdateStyle();
        W.NotesMemo->BeginUpdateStyle();
        Shown = node;
        CombinedShown = false;
        Combined.Clear();
        if (!node || node->Kind() != nkPicture) {
            W.PictureImage->hide();
            W.PictureImage->clear();
            W.SceneMemo->show();
        }
        // Every BeginUpdateStyle above needs its EndUpdateStyle, on the exception path too, before
        // the exception goes on.
        try {
            // A null node takes the nkRoot value, reaches default, and with no node leaves both
            // panes empty and disabled.
            switch (node ? node->Kind() : nkRoot) {
            case nkScene:
                SetPane(W.SceneMemo, W.SceneLabel, Caption(PathCaption(node)), &node->Text());
                SetPane(W.NotesMemo, W.NotesLabel, "Notes for this scene", &node->Notes());
                break;
            case nkNote:
                SetPane(W.SceneMemo, W.SceneLabel, Caption(PathCaption(node)), &node->Text());
                // A note has no notes of its own: the notes pane stays empty and disabled.
                SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
                break;
            case nkPicture:
                ShowPicture(node);
                SetPane(W.NotesMemo, W.NotesLabel, "Notes for this picture", &node->Notes());
                break;
            case nkPart:
                SetPane(W.SceneMemo, W.SceneLabel,
                        Caption(NodeCaption(node)) + "  (a part: a page of its own)", nullptr);
                SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
                break;
            default:
                if (node) {
                    ShowCombined(node);
                } else {
                    SetPane(W.SceneMemo, W.SceneLabel, "Scene", nullptr);
                    SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
                }
            }
        } catch (...) {
            W.SceneMemo->EndUpdateStyle();
            W.NotesMemo->EndUpdateStyle();
            throw;
        }
        W.SceneMemo->EndUpdateStyle();
        W.NotesMemo->EndUpdateStyle();
    }
    // Undo never reaches into another item.
    W.SceneMemo->ForgetUndo();
    W.NotesMemo->ForgetUndo();
    if (node && (node->Kind() == nkScene || node->Kind() == nkNote) && Trim(node->Text()) == "<-")
        W.SceneMemo->moveCursor(QTextCursor::End);
    Tally.SetShown(node);
    emit ShownChanged();
}

// Records each pane's selection and scroll, reloads, then clamps them to the new text. Example: a
// saved start of 300 and length 50 in a pane now holding 200 code points gives start 200 and
// length min(50, 0) = 0.
void TPanesController::ShowAgain() {
    struct TPlace {
        TManuscriptMemo* Memo;
        int Start, Length, Scroll;
    };
    TPlace places[2];
    int i = 0;
    for (TManuscriptMemo* memo : {W.SceneMemo, W.NotesMemo})
        places[i++] = {memo, memo->SelStart(), memo->SelLength(), memo->verticalScrollBar()->value()};
    ShowNode(Shown);
    for (const TPlace& place : places) {
        const int size = CodePointCount(place.Memo->Text());
        const int start = std::min(place.Start, size);
        place.Memo->SetSelection(start, std::min(place.Length, size - start));
        // A scroll value beyond the new range is clamped by the scroll bar itself.
        place.Memo->verticalScrollBar()->setValue(place.Scroll);
    }
}

void TPanesController::ShowPicture(TMsNode* node) {
    // The scene pane is emptied, disabled and hidden; the picture label takes its place.
    W.SceneMemo->SetText({});
    SetBoxEnabled(W.SceneMemo, false);
    W.SceneMemo->hide();
    QImageReader reader(Q(node->ImageFile()));
    reader.setAutoTransform(true);
    // A static setting, in megabytes, so it holds for every QImageReader in the process, not only
    // this one.
    QImageReader::setAllocationLimit(PictureAllocationLimitMB);
    // An empty file name gives a null image without any reading, and so the can't-be-shown
    // caption.
    const QImage image = node->ImageFile().empty() ? QImage() : reader.read();
    QString caption = Caption(PathCaption(node));
    if (image.isNull()) {
        W.PictureImage->clear();
        caption += "  (this picture can't be shown)";
    } else {
        // Scaled to fit below the caption, never enlarged beyond its own size.
        const QSize room =
            W.ScenePanel->size() -
            QSize(2 * PictureBorder + 8, W.SceneLabel->sizeHint().height() + 2 * PictureBorder + 16);
        QPixmap pixmap = QPixmap::fromImage(image);
        // Only a larger picture is scaled, keeping its aspect ratio; expandedTo keeps the target
        // at least 1×1 when the panel is tiny.
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap =
                pixmap.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        W.PictureImage->setPixmap(pixmap);
    }
    W.PictureImage->show();
    W.SceneLabel->setText(caption);
}

void TPanesController::ShowCombined(TMsNode* node) {
    const QString path = Caption(PathCaption(node)), name = Caption(NodeCaption(node));
    QString filled, empty;
    switch (node->Kind()) {
    case nkRoot:
        filled = "Story  (all chapters)";
        empty = "Story  (no chapters yet: use Book > Add Chapter)";
        break;
    case nkResearch:
        filled = name + "  (all notes)";
        empty = name + "  (no notes yet: use Book > Add Research Note)";
        break;
    case nkUnused:
        filled = name + "  (everything in it)";
        empty = name + "  (empty: drag scenes or chapters here to keep them out of the book)";
        break;
    case nkFolder:
        filled = path + "  (all its notes)";
        empty = path + "  (no notes yet: use Book > Add Research Note)";
        break;
    default:
        filled = path + "  (all its scenes)";
        empty = path + "  (no scenes yet: use Book > Add Scene)";
    }
    // When Build finds nothing to combine, the pane shows the kind's empty caption, disabled.
    const bool found = Combined.Build(node);
    QString problem;
    if (found)
        if (const TMsNode* divided = Combined.ItemWithDivider())
            problem = name + "  (can't be shown together: \"" + Caption(NodeCaption(divided)) +
                      "\" contains a divider line)";
    // Both the empty case and a divider inside an item leave the pane disabled, with no combined
    // contents kept.
    if (!found || !problem.isEmpty()) {
        Combined.Clear();
        SetPane(W.SceneMemo, W.SceneLabel, problem.isEmpty() ? empty : problem, nullptr);
    } else {
        const std::string text = Combined.Text();
        SetPane(W.SceneMemo, W.SceneLabel, filled, &text);
        CombinedShown = true;
        // The freshly built text is the baseline for edit tracking and matches the model, so the
        // elsewhere flag is cleared.
        ForgetEdits();
        Watch->ChangedElsewhere = false;
    }
    // The root gets no editable notes; a chapter's or folder's own notes stay editable beside the
    // combined text.
    if (node->Kind() == nkRoot)
        SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
    else
        SetPane(W.NotesMemo, W.NotesLabel,
                node->Kind() == nkChapter ? "Notes for this chapter" : "Notes for this folder",
                &node->Notes());
}

// ---- edits -----------------------------------------------------------------------

void TPanesController::SceneMemoChange() {
    // Loading marks the change as the panes' own, and with nothing shown there is no item to write
    // into.
    if (Loading || !Shown) return;
    ScenePending = true;
    // Restarting postpones the commit: with a 300 ms delay, keys at 0, 200 and 400 ms commit at
    // 700 ms.
    CommitTimer.start();
    emit EditPending();
}

void TPanesController::NotesMemoChange() {
    if (Loading || !Shown) return;
    NotesPending = true;
    CommitTimer.start();
    emit EditPending();
}

void TPanesController::CommitEdits() {
    // Stopped first, so a commit forced by a command isn't repeated when the timer would have
    // fired.
    CommitTimer.stop();
    if (!Shown) {
        ScenePending = NotesPending = false;
        return;
    }
    // While set, the observer treats model changes as this commit's own and leaves
    // ChangedElsewhere as it is.
    const QScopedValueRollback committing(Watch->Committing, true);
    if (NotesPending) {
        NotesPending = false;
        Shown->SetNotes(W.NotesMemo->Text());
    }
    if (ScenePending) {
        ScenePending = false;
        // Kinds with no own text in the scene pane get nothing written here, though WordsChanged
        // is still emitted.
        if (CombinedShown)
            CombinedChanged();
        else if (Shown->Kind() == nkScene || Shown->Kind() == nkNote)
            Shown->SetText(W.SceneMemo->Text());
        emit WordsChanged();
    }
}

// Follows every change of the scene pane's text while a combined text is shown,
// so that the commit knows which items to read back.
void TPanesController::SceneEdited(int start, int removed, int added) {
    // Example: with Length 100, an edit at 40 removing 5 and adding 8 gives Lo 40, Tail 55, Length
    // 103; a later edit at 10 adding 2 gives Lo 10, Tail min(55, 93) = 55, Length 105. The first
    // Lo units and the last Tail units stay untouched.
    if (Loading || !CombinedShown) return;
    const int before = Edits.Length;
    // A change reaching past the known length can't be placed, so the next commit splits the whole
    // text.
    if (start < 0 || removed < 0 || added < 0 || start + removed > before) {
        Edits.Lost = true;
        return;
    }
    const int tail = before - start - removed;
    Edits.Lo = Edits.Any ? std::min(Edits.Lo, start) : start;
    Edits.Tail = Edits.Any ? std::min(Edits.Tail, tail) : tail;
    Edits.Any = true;
    Edits.Length = before - removed + added;
}

// The editor holds what the view accepted last.
void TPanesController::ForgetEdits() {
    // Length starts as the accepted text's length in UTF-16 units, the baseline SceneEdited counts
    // from.
    Edits = TEditSpan();
    Edits.Length = Combined.TextLength16();
}

// The whole text split back: after a change that could not be followed, or when
// the view's positions cannot be trusted.
bool TPanesController::SplitWhole(TStringArray& parts) {
    const std::string text = W.SceneMemo->Text();
    ++Commits.Whole;
    Commits.ItemsRead += Combined.GetCount();
    // characterCount includes the document's closing paragraph separator, hence the minus one.
    Commits.UnitsRead += W.SceneMemo->document()->characterCount() - 1;
    return Combined.Split(text, parts);
}

// Only the items the edits touched are read back and split. Sets whole when the
// edits cannot be placed, for the caller to split the whole text instead.
bool TPanesController::SplitEdited(TStringArray& parts, int& first, bool& whole) {
    // A pane length other than the tracked one means a change was missed, so the whole text is
    // split.
    const int length = W.SceneMemo->document()->characterCount() - 1;
    const int shown = Combined.TextLength16();
    whole = Edits.Lost || !Combined.FollowsEdits() || length != Edits.Length;
    if (whole) return false;
    // Both ends count in the accepted text. Example: shown 100, Lo 40, Tail 55 gives the range 40
    // to 45.
    const int from = Edits.Lo, to = shown - Edits.Tail;
    whole = from < 0 || to < from || to > shown;
    if (whole) return false;
    int last = -1;
    Combined.ItemsCovering16(from, to, first, last);
    whole = first < 0;
    if (whole) return false;
    const int start = Combined.ItemStart16(first);
    // The slice grows or shrinks by the length change. Example: covering items spanning 30 to 60,
    // with the pane at 103 against 100 shown, reads 33 units from 30.
    const int units = Combined.ItemEnd16(last) - start + (length - shown);
    const std::string slice = W.SceneMemo->TextRange16(start, units);
    ++Commits.Partial;
    Commits.ItemsRead += last - first + 1;
    Commits.UnitsRead += units;
    return Combined.SplitSlice(slice, first, last, parts);
}

void TPanesController::CombinedChanged() {
    if (!Edits.Any && !Edits.Lost) return; // styling only: the text is as accepted
    TStringArray parts;
    int first = 0;
    // A model changed elsewhere forces the whole split and skips the partial one.
    bool whole = Watch->ChangedElsewhere;
    bool split = whole ? false : SplitEdited(parts, first, whole);
    if (whole) {
        first = 0;
        split = SplitWhole(parts);
    }
    // A split that fails puts the last accepted text back.
    if (!split) {
        RestoreCombined();
        return;
    }
    // An item changed elsewhere since it was shown must not get the old text
    // back: it keeps what it holds, the writer's edits of the other items still
    // go in, and the view is then shown afresh. Only an item being written needs
    // the comparison, unless the model was changed by someone else.
    bool stale = Watch->ChangedElsewhere && Combined.IsStale();
    // Each changed item is compared with the text it had when shown; a differing item is skipped
    // and marks the view stale, while the others are written.
    for (int i : Combined.ChangedParts(parts, first)) {
        TMsNode* item = Combined.GetItem(i);
        if (TCombinedView::ItemText(item) != Combined.ShownParts()[size_t(i)])
            stale = true;
        else
            item->SetText(parts[size_t(i - first)]);
    }
    if (stale) {
        // Reloads everything from the model, keeping carets, selections and scroll.
        ShowAgain();
        emit Status("The text changed elsewhere; it is shown afresh.");
        return;
    }
    // The written parts become the new accepted text, and tracking starts over from it.
    Combined.AcceptSlice(first, parts);
    ForgetEdits();
    Watch->ChangedElsewhere = false;
}

// A divider or picture line was changed, or two items merged: the last good
// text goes back as a whole; nothing reaches the book.
void TPanesController::RestoreCombined() {
    // The caret is kept in code points and clamped to the restored text below.
    const int caret = W.SceneMemo->SelStart();
    const std::string good = Combined.ShownText();
    {
        const QScopedValueRollback loading(Loading, true);
        // Replaced under Loading, so the restore itself marks nothing pending.
        W.SceneMemo->ReplaceText(good);
    }
    W.SceneMemo->SetSelection(std::min(caret, CodePointCount(good)), 0);
    // Undo is dropped so it can't bring back the text just refused.
    W.SceneMemo->ForgetUndo();
    ForgetEdits();
    emit Status("The divider and picture lines between scenes can't be changed");
}

bool TPanesController::LocateInCombined(int caret, TMsNode*& item, int& offset) {
    item = nullptr;
    offset = 0;
    if (!CombinedShown) return false;
    // Committed first, so the accepted text Locate reads matches what the pane holds.
    CommitEdits();
    int index = -1;
    if (!Combined.Locate(Combined.ShownText(), caret, index, offset)) return false;
    item = Combined.GetItem(index);
    return true;
}

TMsNode* TPanesController::FirstCombinedItem() const {
    // Null when no combined view is shown or it holds no items.
    return CombinedShown && Combined.GetCount() > 0 ? Combined.GetItem(0) : nullptr;
}
