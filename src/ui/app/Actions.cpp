/*
 * Creates the main window's commands as QActions from one table. Each action gets the object name
 * listed for its TActionId and is added both to its menu and to the owner widget. MenuTable lists
 * the menus with their captions, keys and separators. BuildMainMenus walks that table and stores
 * each action at its id's slot in TActions, then puts the generated Text Colour and Highlight
 * submenus into the Format menu above Centre. ColourAction and HighlightAction turn a colour table
 * index into a command id, which works only because those ids are consecutive in the enum.
 */
#include "Actions.h"

#include "markup/msMarkup.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <vector>

using namespace aq;

namespace {

using enum TActionId;

// Object names, in the order of TActionId.
const char* const Names[] = {"NewItem",
                             "OpenItem",
                             "SaveItem",
                             "BackupNowItem",
                             "ImportItem",
                             "MenuExport",
                             "NotesDocItem",
                             "QuitItem",
                             "UndoItem",
                             "RedoItem",
                             "MenuCut",
                             "MenuCopy",
                             "MenuCopyPlain",
                             "MenuPaste",
                             "MenuFind",
                             "IndentItem",
                             "OutdentItem",
                             "IndentFirstItem",
                             "NoIndentItem",
                             "SpellingItem",
                             "CheckDocItem",
                             "StartSpeakingItem",
                             "StopSpeakingItem",
                             "SettingsItem",
                             "ItalicItem",
                             "BoldItem",
                             "UnderlineItem",
                             "ColourRedItem",
                             "ColourBlueItem",
                             "ColourGreenItem",
                             "ColourOrangeItem",
                             "ColourPurpleItem",
                             "NoColourItem",
                             "HighlightYellowItem",
                             "HighlightGreenItem",
                             "HighlightPinkItem",
                             "HighlightBlueItem",
                             "HighlightOrangeItem",
                             "NoHighlightItem",
                             "CentreItem",
                             "ShowMarksItem",
                             "ShowNotesItem",
                             "ZoomInItem",
                             "ZoomOutItem",
                             "ActualSizeItem",
                             "FocusModeItem",
                             "TypewriterItem",
                             "FadeOthersItem",
                             "ExpandAllItem",
                             "CollapseAllItem",
                             "AddChapterItem",
                             "AddSceneItem",
                             "AddPartItem",
                             "AddNoteItem",
                             "AddFolderItem",
                             "AddPictureItem",
                             "DuplicateItem",
                             "RenameItem",
                             "DeleteItem",
                             "ProgressItem",
                             "HistoryItem",
                             "ItemHistoryItem",
                             "CheckDoubleItem",
                             "CheckSingleItem",
                             "TidyItem",
                             "HelpItem",
                             "AboutItem"};
// The assert only checks the count. The order still has to match TActionId by hand, since AddItem
// looks up the name by the id's numeric value.
static_assert(std::size(Names) == size_t(Count));

// Rows are aggregates: fields left out keep their defaults, so {BackupNowItem, "Back Up Now"} has
// no keys and is not checkable.
struct TItem {
    TActionId Id; // Count: a separator
    const char* Caption = "";
    std::vector<QKeySequence> Keys = {};
    bool Checkable = false;
    const char* SeparatorName = nullptr; // a separator others hide with its items
};

// Name becomes the menu's object name, and BuildMainMenus also compares it with "FormatMenu" to
// know where the colour submenus go.
struct TMenu {
    const char* Name;
    const char* Caption;
    std::vector<TItem> Items;
};

// Only Id is given, so this row has no caption and no separator name.
const TItem Separator{Count};

// The Mac's Command is Ctrl here and Option is Alt. Chords the Linux desktops
// keep for themselves (Ctrl+Alt+arrows switch workspaces) are moved to free ones.
std::vector<TMenu> MenuTable() {
    // Each string is parsed by QKeySequence in its portable form, so "Ctrl+Shift+;" becomes one
    // chord.
    const auto K = [](const char* keys) { return QKeySequence(QString::fromLatin1(keys)); };
    // The table has no colour or highlight rows, since AddColourMenus adds those. SpellingSep is
    // the only named separator. Zoom In lists two sequences, and setShortcuts makes the first of
    // them the primary one.
    return {
        {"FileMenu",
         "&File",
         {{NewItem, "New Book...", {K("Ctrl+N")}},
          {OpenItem, "Open Book...", {K("Ctrl+O")}},
          {SaveItem, "Save Now", {K("Ctrl+S")}},
          Separator,
          {BackupNowItem, "Back Up Now"},
          Separator,
          {ImportItem, "Import Word Document..."},
          {MenuExport, "E&xport Manuscript..."},
          {NotesDocItem, "Export Notes..."},
          Separator,
          {QuitItem, "Quit", {K("Ctrl+Q")}}}},
        {"EditMenu",
         "&Edit",
         {{UndoItem, "Undo", {K("Ctrl+Z")}},
          {RedoItem, "Redo", {K("Ctrl+Shift+Z")}},
          Separator,
          {MenuCut, "Cut", {K("Ctrl+X")}},
          {MenuCopy, "Copy", {K("Ctrl+C")}},
          {MenuCopyPlain, "Copy as Plain Text", {K("Ctrl+Shift+C")}},
          {MenuPaste, "Paste", {K("Ctrl+V")}},
          Separator,
          {MenuFind, "Find and Replace...", {K("Ctrl+F")}},
          Separator,
          {IndentItem, "Indent", {K("Ctrl+]")}},
          {OutdentItem, "Outdent", {K("Ctrl+[")}},
          {IndentFirstItem, "Indent First Line", {K("Ctrl+Alt+]")}},
          {NoIndentItem, "Unindent First Line", {K("Ctrl+Alt+[")}},
          {Count, "", {}, false, "SpellingSep"},
          {SpellingItem, "Show Spelling and Grammar", {K("Ctrl+Shift+;")}},
          {CheckDocItem, "Check Document Now", {K("Ctrl+;")}},
          {StartSpeakingItem, "Start Speaking"},
          {StopSpeakingItem, "Stop Speaking"},
          Separator,
          {SettingsItem, "Settings...", {K("Ctrl+,")}}}},
        {"FormatMenu",
         "F&ormat",
         {{ItalicItem, "Italic", {K("Ctrl+I")}},
          {BoldItem, "Bold", {K("Ctrl+B")}},
          {UnderlineItem, "Underline", {K("Ctrl+U")}},
          Separator,
          {CentreItem, "Centre", {K("Ctrl+E")}}}},
        {"ViewMenu",
         "&View",
         {{ShowMarksItem, "Show Formatting Marks", {K("Ctrl+Shift+I")}, true},
          {ShowNotesItem, "Show Notes", {K("Ctrl+Shift+N")}, true},
          Separator,
          {ZoomInItem, "Zoom In", {K("Ctrl+="), K("Ctrl+Shift+=")}},
          {ZoomOutItem, "Zoom Out", {K("Ctrl+-")}},
          {ActualSizeItem, "Actual Size", {K("Ctrl+0")}},
          Separator,
          {FocusModeItem, "Focus Mode", {K("F11")}, true},
          {TypewriterItem, "Typewriter Scrolling", {}, true},
          {FadeOthersItem, "Fade Other Paragraphs", {}, true},
          Separator,
          {ExpandAllItem, "Expand All", {K("Ctrl+Alt+.")}},
          {CollapseAllItem, "Collapse All", {K("Ctrl+Alt+,")}}}},
        {"BookMenu",
         "&Book",
         {{AddChapterItem, "Add Chapter"},
          {AddSceneItem, "Add Scene"},
          {AddPartItem, "Add Part"},
          Separator,
          {AddNoteItem, "Add Research Note"},
          {AddFolderItem, "Add Research Folder"},
          {AddPictureItem, "Add Picture..."},
          Separator,
          {DuplicateItem, "Duplicate", {K("Ctrl+D")}},
          {RenameItem, "Rename..."},
          {DeleteItem, "Delete..."},
          Separator,
          {ProgressItem, "Progress..."},
          {HistoryItem, "History..."},
          {ItemHistoryItem, "History of This Item..."}}},
        {"TextToolsMenu",
         "&Text Tools",
         {{CheckDoubleItem, "Check Double Speech Marks"},
          {CheckSingleItem, "Check Single Speech Marks"},
          Separator,
          {TidyItem, "Tidy Spaces..."}}},
        {"HelpMenu", "&Help", {{HelpItem, "Alderquill Help"}, Separator, {AboutItem, "About Alderquill"}}},
    };
}

// item.Id must not be Count, because Names has no entry there; BuildMainMenus handles separators
// before it calls this. The action is parented to owner and is also added to owner's own actions,
// besides the menu's.
QAction* AddItem(QMenu* menu, QWidget* owner, const TItem& item) {
    auto* action = new QAction(QString::fromUtf8(item.Caption), owner);
    action->setObjectName(Names[size_t(item.Id)]);
    // An empty Keys gives an action with no shortcut.
    action->setShortcuts(QList<QKeySequence>(item.Keys.begin(), item.Keys.end()));
    action->setCheckable(item.Checkable);
    // Each action starts disabled until the code that runs the command enables it.
    action->setEnabled(false);
    menu->addAction(action);
    owner->addAction(action);
    return action;
}

// The colour and highlight menus come from the colour tables, in their order.
std::vector<std::pair<TActionId, QAction*>> AddColourMenus(QMenu* format, QWidget* owner, QAction* before) {
    std::vector<std::pair<TActionId, QAction*>> added;
    // Text Colour is built first and then Highlight. Both are inserted before the same action, so
    // they appear in that order above it, followed by one separator.
    for (bool highlight : {false, true}) {
        QMenu* sub = new QMenu(highlight ? "Highlight" : "Text Colour", format);
        sub->setObjectName(highlight ? "HighlightMenu" : "ColourMenu");
        // Index 0 is left out of this loop because it is the none row added after the separator.
        // The id comes from ColourAction or HighlightAction, so index 2 gives ColourBlueItem or
        // HighlightGreenItem.
        for (int i = 1; i <= ColourCount; ++i) {
            QString word = QString::fromLatin1(highlight ? HighlightNames[i] : TextColourNames[i]);
            // Only the first character is raised, and the rest of the table's name keeps its case.
            word[0] = word[0].toUpper();
            const TActionId id = highlight ? HighlightAction(i) : ColourAction(i);
            std::vector<QKeySequence> keys;
            // Only the first text colour and the first highlight get keys.
            if (id == ColourRedItem) keys = {QKeySequence("Ctrl+Shift+R")};
            if (id == HighlightYellowItem) keys = {QKeySequence("Ctrl+Shift+H")};
            // AddItem takes a const char*, so caption has to hold the UTF-8 bytes until AddItem
            // has built its own QString from them within this iteration.
            const QByteArray caption = word.toUtf8();
            QAction* a = AddItem(sub, owner, {id, caption.constData(), keys});
            // The action's data carries the table index (1..ColourCount here, 0 for the none row),
            // so one handler can serve every row.
            a->setData(i);
            added.emplace_back(id, a);
        }
        sub->addSeparator();
        const TActionId none = highlight ? NoHighlightItem : NoColourItem;
        QAction* a = AddItem(sub, owner, {none, highlight ? "No Highlight" : "No Colour"});
        a->setData(0);
        added.emplace_back(none, a);
        format->insertMenu(before, sub);
    }
    format->insertSeparator(before);
    return added;
}

} // namespace

// This relies on ColourRedItem..ColourPurpleItem being consecutive and in table order: index 3
// gives ColourRedItem + 2, ColourGreenItem. Any index outside 1..ColourCount, 0 included, gives
// NoColourItem.
TActionId ColourAction(int index) {
    return index >= 1 && index <= ColourCount ? TActionId(int(ColourRedItem) + index - 1) : NoColourItem;
}

// The same mapping applies from HighlightYellowItem, with NoHighlightItem as the fallback.
TActionId HighlightAction(int index) {
    return index >= 1 && index <= ColourCount ? TActionId(int(HighlightYellowItem) + index - 1)
                                              : NoHighlightItem;
}

// Menus appear on the bar in table order, and each action lands at its id's slot. A slot that no
// row fills stays nullptr from the zero-initialised array.
TActions BuildMainMenus(QMenuBar* bar, QWidget* owner) {
    TActions actions;
    for (const TMenu& m : MenuTable()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.Caption));
        menu->setObjectName(m.Name);
        for (const TItem& item : m.Items) {
            // Separators take no slot in TActions.
            if (item.Id == Count) {
                QAction* sep = menu->addSeparator();
                if (item.SeparatorName) sep->setObjectName(item.SeparatorName);
                continue;
            }
            actions.Items[size_t(item.Id)] = AddItem(menu, owner, item);
        }
        // By this point every row of the Format menu has been added, so actions[CentreItem] is set
        // and the colour submenus go directly above Centre.
        if (std::string(m.Name) == "FormatMenu")
            for (const auto& [id, action] : AddColourMenus(menu, owner, actions[CentreItem]))
                actions.Items[size_t(id)] = action;
    }
    // On macOS these roles let Qt move Settings, About and Quit into the application menu.
    actions[SettingsItem]->setMenuRole(QAction::PreferencesRole);
    actions[AboutItem]->setMenuRole(QAction::AboutRole);
    actions[QuitItem]->setMenuRole(QAction::QuitRole);
    return actions;
}
