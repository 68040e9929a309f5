// The main window's commands: one typed id per command, and the menus built
// from one table of captions and keys. Commands start disabled; the controller
// that runs a command enables it.
#pragma once

#include <QString>
#include <array>

class QAction;
class QMenuBar;
class QWidget;

enum class TActionId {
    // File
    NewItem,
    OpenItem,
    SaveItem,
    BackupNowItem,
    ImportItem,
    MenuExport,
    NotesDocItem,
    QuitItem,
    // Edit
    UndoItem,
    RedoItem,
    MenuCut,
    MenuCopy,
    MenuCopyPlain,
    MenuPaste,
    MenuFind,
    IndentItem,
    OutdentItem,
    IndentFirstItem,
    NoIndentItem,
    SpellingItem,
    CheckDocItem,
    StartSpeakingItem,
    StopSpeakingItem,
    SettingsItem,
    // Format: the colours and highlights in the order of the colour tables
    ItalicItem,
    BoldItem,
    UnderlineItem,
    ColourRedItem,
    ColourBlueItem,
    ColourGreenItem,
    ColourOrangeItem,
    ColourPurpleItem,
    NoColourItem,
    HighlightYellowItem,
    HighlightGreenItem,
    HighlightPinkItem,
    HighlightBlueItem,
    HighlightOrangeItem,
    NoHighlightItem,
    CentreItem,
    // View
    ShowMarksItem,
    ShowNotesItem,
    ZoomInItem,
    ZoomOutItem,
    ActualSizeItem,
    FocusModeItem,
    TypewriterItem,
    FadeOthersItem,
    ExpandAllItem,
    CollapseAllItem,
    // Book
    AddChapterItem,
    AddSceneItem,
    AddPartItem,
    AddNoteItem,
    AddFolderItem,
    AddPictureItem,
    DuplicateItem,
    RenameItem,
    DeleteItem,
    ProgressItem,
    HistoryItem,
    ItemHistoryItem,
    // Text Tools
    CheckDoubleItem,
    CheckSingleItem,
    TidyItem,
    // Help
    HelpItem,
    AboutItem,
    Count
};

// The text colour (1..5) or highlight (1..5) command of a colour table index;
// 0 gives "No Colour" / "No Highlight".
TActionId ColourAction(int index);
TActionId HighlightAction(int index);

class TActions {
public:
    QAction* operator[](TActionId id) const { return Items[size_t(id)]; }
    const auto& All() const { return Items; }

private:
    friend TActions BuildMainMenus(QMenuBar* bar, QWidget* owner);
    std::array<QAction*, size_t(TActionId::Count)> Items{};
};

// Builds the menus into the bar; the actions belong to owner.
TActions BuildMainMenus(QMenuBar* bar, QWidget* owner);
