// How the three panes share the window's width: the writing pane keeps at
// least 320 pixels and the side panes at least 120. When the window narrows,
// the notes pane gives way first, then the outline; when it widens, the side
// panes keep their widths and the writing pane takes the rest. No pane can be
// dragged away, and the widths the writer drags to are remembered.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QSplitter;
class QWidget;

class TPaneWidths : public QObject {
    Q_OBJECT
public:
    static constexpr int WritingMinimum = 320;
    static constexpr int SideMinimum = 120;

    // remember(treeWidth, notesWidth) stores the dragged widths, once a drag has ended.
    TPaneWidths(QSplitter* splitter, std::function<void(int, int)> remember, QObject* parent = nullptr);

    // The widths to start with (0: the window's own default).
    void SetStartWidths(int treeWidth, int notesWidth);
    // The width left for the writing pane.
    int WritingRoom() const;
    // Lays the panes out for the splitter's width: the side panes at the widths
    // the writer chose, narrowed (the notes pane first, then the outline) as
    // far as the writing pane needs.
    void FitWritingArea();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSplitter* Splitter;
    std::function<void(int, int)> Remember;
    QTimer SaveTimer;
    bool FitQueued = false;
    int TreeWidth = 0; // what the writer chose, kept while the window is too narrow for it
    int NotesWidth = 0;
};
