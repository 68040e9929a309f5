#include "PanesController.h"

#include "QtEdge.h"
#include "UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msOutline.h"
#include "lifecycle/msWordTally.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QScopedValueRollback>

namespace {

// Pictures are decoded with a cap, so a hostile file cannot claim gigabytes.
constexpr int PictureAllocationLimitMB = 256;
// Typing pauses this long before the text goes into the model.
constexpr int CommitDelayMs = 300;
constexpr int PictureBorder = 6;

QString Caption(const std::string& text) {
    return Q(text);
}

void SetBoxEnabled(TManuscriptMemo* editor, bool enabled) {
    editor->setEnabled(enabled);
    editor->setReadOnly(!enabled);
}

} // namespace

TPanesController::TPanesController(TMsProject& book, TWordTally& tally, const TPaneWidgets& panes,
                                   QObject* parent)
    : QObject(parent), Book(book), Tally(tally), W(panes), Active(panes.SceneMemo) {
    CommitTimer.setSingleShot(true);
    CommitTimer.setInterval(CommitDelayMs);
    GuardedConnect(&CommitTimer, &QTimer::timeout, this, "Could not keep your change:", [this] { CommitEdits(); });
    GuardedConnect(W.SceneMemo, &QTextEdit::textChanged, this, "Could not keep your change:",
                   [this] { SceneMemoChange(); });
    GuardedConnect(W.NotesMemo, &QTextEdit::textChanged, this, "Could not keep your change:",
                   [this] { NotesMemoChange(); });
    for (TManuscriptMemo* memo : {W.SceneMemo, W.NotesMemo})
        memo->installEventFilter(this);
    W.PictureImage->setAlignment(Qt::AlignCenter);
    W.PictureImage->setContentsMargins(PictureBorder, PictureBorder, PictureBorder, PictureBorder);
    W.PictureImage->setMinimumSize(1, 1);
    W.PictureImage->hide();
}

bool TPanesController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == W.SceneMemo) Active = W.SceneMemo;
        if (watched == W.NotesMemo) Active = W.NotesMemo;
    }
    return QObject::eventFilter(watched, event);
}

// ---- showing ---------------------------------------------------------------------

void TPanesController::ForgetBook() {
    CommitTimer.stop();
    ScenePending = NotesPending = false;
    ShowNode(nullptr);
}

void TPanesController::SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption,
                               const std::string* text) {
    label->setText(caption);
    memo->SetText(text ? *text : std::string());
    SetBoxEnabled(memo, text != nullptr);
}

void TPanesController::ShowNode(TMsNode* node) {
    CommitEdits();
    {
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
        try {
            switch (node ? node->Kind() : nkRoot) {
            case nkScene:
                SetPane(W.SceneMemo, W.SceneLabel, Caption(PathCaption(node)), &node->Text());
                SetPane(W.NotesMemo, W.NotesLabel, "Notes for this scene", &node->Notes());
                break;
            case nkNote:
                SetPane(W.SceneMemo, W.SceneLabel, Caption(PathCaption(node)), &node->Text());
                SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
                break;
            case nkPicture:
                ShowPicture(node);
                SetPane(W.NotesMemo, W.NotesLabel, "Notes for this picture", &node->Notes());
                break;
            case nkPart:
                SetPane(W.SceneMemo, W.SceneLabel, Caption(NodeCaption(node)) + "  (a part: a page of its own)",
                        nullptr);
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

void TPanesController::ShowPicture(TMsNode* node) {
    W.SceneMemo->SetText({});
    SetBoxEnabled(W.SceneMemo, false);
    W.SceneMemo->hide();
    QImageReader reader(Q(node->ImageFile()));
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(PictureAllocationLimitMB);
    const QImage image = node->ImageFile().empty() ? QImage() : reader.read();
    QString caption = Caption(PathCaption(node));
    if (image.isNull()) {
        W.PictureImage->clear();
        caption += "  (this picture can't be shown)";
    } else {
        // Scaled to fit below the caption, never enlarged beyond its own size.
        const QSize room =
            W.ScenePanel->size() - QSize(2 * PictureBorder + 8, W.SceneLabel->sizeHint().height() + 2 * PictureBorder + 16);
        QPixmap pixmap = QPixmap::fromImage(image);
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
    const bool found = Combined.Build(node);
    QString problem;
    if (found)
        if (const TMsNode* divided = Combined.ItemWithDivider())
            problem = name + "  (can't be shown together: \"" + Caption(NodeCaption(divided)) +
                      "\" contains a divider line)";
    if (!found || !problem.isEmpty()) {
        Combined.Clear();
        SetPane(W.SceneMemo, W.SceneLabel, problem.isEmpty() ? empty : problem, nullptr);
    } else {
        CombinedText = Combined.Text();
        SetPane(W.SceneMemo, W.SceneLabel, filled, &CombinedText);
        CombinedShown = true;
    }
    if (node->Kind() == nkRoot)
        SetPane(W.NotesMemo, W.NotesLabel, "Notes", nullptr);
    else
        SetPane(W.NotesMemo, W.NotesLabel,
                node->Kind() == nkChapter ? "Notes for this chapter" : "Notes for this folder", &node->Notes());
}

// ---- edits -----------------------------------------------------------------------

void TPanesController::SceneMemoChange() {
    if (Loading || !Shown) return;
    ScenePending = true;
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
    CommitTimer.stop();
    if (!Shown) {
        ScenePending = NotesPending = false;
        return;
    }
    if (NotesPending) {
        NotesPending = false;
        Shown->SetNotes(W.NotesMemo->Text());
    }
    if (ScenePending) {
        ScenePending = false;
        if (CombinedShown)
            CombinedChanged();
        else if (Shown->Kind() == nkScene || Shown->Kind() == nkNote)
            Shown->SetText(W.SceneMemo->Text());
        emit WordsChanged();
    }
}

void TPanesController::CombinedChanged() {
    const std::string text = W.SceneMemo->Text();
    TStringArray parts;
    if (!Combined.Split(text, parts)) {
        RestoreCombined();
        return;
    }
    // An item changed elsewhere since the view was built must not get the old
    // text back: show the view afresh instead of writing.
    if (Combined.IsStale()) {
        const int caret = W.SceneMemo->SelStart();
        ShowNode(Shown);
        W.SceneMemo->SetSelection(std::min(caret, CodePointCount(CombinedText)), 0);
        emit Status("The text changed elsewhere; it is shown afresh.");
        return;
    }
    for (int i : Combined.ChangedParts(parts))
        Combined.GetItem(i)->SetText(parts[size_t(i)]);
    Combined.AcceptParts(parts);
    CombinedText = text;
}

// A divider or picture line was changed, or two items merged: the last good
// text goes back as a whole; nothing reaches the book.
void TPanesController::RestoreCombined() {
    const int caret = W.SceneMemo->SelStart();
    {
        const QScopedValueRollback loading(Loading, true);
        W.SceneMemo->ReplaceText(CombinedText);
    }
    W.SceneMemo->SetSelection(std::min(caret, CodePointCount(CombinedText)), 0);
    W.SceneMemo->ForgetUndo();
    emit Status("The divider and picture lines between scenes can't be changed");
}

bool TPanesController::LocateInCombined(int caret, TMsNode*& item, int& offset) {
    item = nullptr;
    offset = 0;
    if (!CombinedShown) return false;
    CommitEdits();
    int index = -1;
    if (!Combined.Locate(CombinedText, caret, index, offset)) return false;
    item = Combined.GetItem(index);
    return true;
}

TMsNode* TPanesController::FirstCombinedItem() const {
    return CombinedShown && Combined.GetCount() > 0 ? Combined.GetItem(0) : nullptr;
}
