/*
 * Keeps a three-pane splitter (tree, writing area, notes) at the remembered side widths while the
 * writing area keeps at least WritingMinimum. Widths set by the writer's drags are passed to
 * Remember 600 ms after the last move. Each splitter resize queues one FitWritingArea, which
 * shrinks the notes pane first and then the tree until the writing area fits.
 */
#include "PaneWidths.h"

#include "base/QtEdge.h"

#include <QEvent>
#include <QSplitter>
#include <algorithm>

namespace {
// Used when a stored width is below SideMinimum, including a stored 0.
constexpr int DefaultTree = 260;
constexpr int DefaultNotes = 300;
} // namespace

TPaneWidths::TPaneWidths(QSplitter* splitter, std::function<void(int, int)> remember, QObject* parent)
    : QObject(parent), Splitter(splitter), Remember(std::move(remember)) {
    // A pane dragged to nothing is lost to the writer, and its width would be remembered.
    Splitter->setChildrenCollapsible(false);
    Splitter->widget(0)->setMinimumWidth(SideMinimum);
    Splitter->widget(1)->setMinimumWidth(WritingMinimum);
    Splitter->widget(2)->setMinimumWidth(SideMinimum);
    // Only the writing area takes the extra room when the window grows.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    Splitter->installEventFilter(this);
    SaveTimer.setSingleShot(true);
    SaveTimer.setInterval(600);
    // A drag sends many moves; the widths are remembered once it has ended.
    GuardedConnect(Splitter, &QSplitter::splitterMoved, this,
                   "Could not keep the pane widths:", [this] { SaveTimer.start(); });
    GuardedConnect(&SaveTimer, &QTimer::timeout, this, "Could not keep the pane widths:", [this] {
        const QList<int> sizes = Splitter->sizes();
        TreeWidth = sizes.value(0);
        // QSplitter reports 0 for a hidden pane, so the notes width is kept only while the notes
        // pane is shown.
        if (Splitter->widget(2)->isVisible()) NotesWidth = sizes.value(2);
        Remember(TreeWidth, NotesWidth);
    });
}

void TPaneWidths::SetStartWidths(int treeWidth, int notesWidth) {
    TreeWidth = treeWidth >= SideMinimum ? treeWidth : DefaultTree;
    NotesWidth = notesWidth >= SideMinimum ? notesWidth : DefaultNotes;
    FitWritingArea();
}

int TPaneWidths::WritingRoom() const {
    return Splitter->sizes().value(1);
}

bool TPaneWidths::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Splitter && event->type() == QEvent::Resize && !FitQueued) {
        // After the splitter has laid its panes out for the new size.
        FitQueued = true;
        Later(this, "Could not fit the panes:", [this] { FitWritingArea(); });
    }
    return QObject::eventFilter(watched, event);
}

void TPaneWidths::FitWritingArea() {
    FitQueued = false;
    const bool notesShown = Splitter->widget(2)->isVisible();
    const QList<int> now = Splitter->sizes();
    int room = 0;
    for (int i = 0; i < now.size(); ++i)
        if (i != 2 || notesShown) room += now[i];
    // Before the first layout the sizes are all 0, and nothing is set.
    if (room <= 0) return;
    int tree = TreeWidth, notes = notesShown ? NotesWidth : 0;
    // For example, with room 700, tree 260 and notes 300, the writing area has 140. If
    // WritingMinimum were 300 and SideMinimum 150, need would be 160: the notes pane gives 150,
    // the tree gives 10, and the sizes become 250, 300 and 150.
    int need = WritingMinimum - (room - tree - notes);
    if (need > 0 && notesShown) {
        const int take = std::clamp(notes - SideMinimum, 0, need);
        notes -= take;
        need -= take;
    }
    if (need > 0) tree -= std::clamp(tree - SideMinimum, 0, need);
    // A hidden notes pane keeps its own entry, so its width is not overwritten.
    Splitter->setSizes({tree, std::max(room - tree - notes, 0), notesShown ? notes : now.value(2)});
}
