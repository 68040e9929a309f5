// How the two pane editors look and where they stand: the zoom (with its
// commands' limits), the book's font, line spacing and paper, the scene's
// first-line indent at that zoom, the formatting marks, the notes pane with
// its show-and-hide button, and a scroll position kept across a rewrite.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QToolButton;
class QWidget;
class TActions;
class TManuscriptMemo;

namespace aq {
class TAppSettings;
class TMsProject;
} // namespace aq

struct TViewParts {
    aq::TMsProject& Book;
    aq::TAppSettings& Settings;
    const TActions& Menu;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    QWidget& ScenePanel;
    QWidget& NotesPanel;
    // Writes the settings after a change (reporting a failure itself).
    std::function<void()> SaveSettings;
    // Whether the editors show the dark page (null: never).
    std::function<bool()> DarkPage = {};
};

class TViewSettingsController : public QObject {
    Q_OBJECT
public:
    TViewSettingsController(const TViewParts& parts, QObject* parent);

    // ---- the view stays where it was ----
    void KeepScroll(TManuscriptMemo* memo, int top);
    void KeepScrollLater();

    // ---- zoom and appearance ----
    // The zoom as a share of the book's size on screen: 100 % zoom shows 1.25 times.
    double ScreenPercent() const;
    void SetZoom(int percent);
    void ZoomInItemClick();
    void ZoomOutItemClick();
    void ActualSizeItemClick() { SetZoom(100); }
    // Fonts, line spacing and paper of both editors, from the open book (or the defaults).
    void ApplyAppearance();
    void ApplySceneIndent();

    // ---- marks and notes ----
    void ShowMarksItemClick();
    void ShowNotesItemClick();
    void ApplyShowNotes();
    // The small button at the top right of the notes pane (or of the scene pane
    // while the notes are hidden) that shows or hides the notes.
    QToolButton* NotesToggle() const { return Toggle; }

signals:
    // The zoom shown (on the icon bar's label).
    void ZoomShown(int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceNotesToggle();

    TViewParts P;
    QToolButton* Toggle;
    QPointer<TManuscriptMemo> KeepScrollMemo;
    int KeepScrollTop = -1;
};
