/*
 * Builds the main window's menu bar from one table of menus and items. Each item becomes a
 * disabled QAction named after the item, with its caption, shortcuts and checkability. The action
 * is added both to its menu and to the owner widget, so its shortcut works while the menu is
 * closed, and it is filed in the returned name map. The Format menu then gets Text Colour and
 * Highlight submenus, generated from the colour name tables and placed before Centre. Settings,
 * About and Quit get menu roles so Qt can move them to the platform's usual places.
 */
#include "MainMenus.h"

#include "markup/msMarkup.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace {

// One menu command; Keys default to none and Checkable to false, so most rows give only a name and
// a caption.
struct TItem {
    const char* Name; // object name; "-" is a separator
    const char* Caption;
    std::vector<QKeySequence> Keys = {};
    bool Checkable = false;
};

// One top-level menu: its object name, its caption with the & mnemonic, and its rows in display
// order.
struct TMenu {
    const char* Name;
    const char* Caption;
    std::vector<TItem> Items;
};

// The Mac's Command is Ctrl here and Option is Alt. Chords the Linux desktops
// keep for themselves (Ctrl+Alt+arrows switch workspaces) are moved to free ones.
std::vector<TMenu> MenuTable() {
    // K turns Qt's portable key text such as "Ctrl+N" into a shortcut. A row whose caption is "-"
    // but whose name is real, like SpellingSep, becomes a separator that can be found by that
    // name.
    const auto K = [](const char* keys) { return QKeySequence(QString::fromLatin1(keys)); };
    return {
        {"FileMenu",
         "&File",
         {{"NewItem", "New Book...", {K("Ctrl+N")}},
          {"OpenItem", "Open Book...", {K("Ctrl+O")}},
          {"SaveItem", "Save Now", {K("Ctrl+S")}},
          {"-", ""},
          {"BackupNowItem", "Back Up Now"},
          {"-", ""},
          {"ImportItem", "Import Word Document..."},
          {"MenuExport", "E&xport Manuscript..."},
          {"NotesDocItem", "Export Notes..."},
          {"-", ""},
          {"QuitItem", "Quit", {K("Ctrl+Q")}}}},
        {"EditMenu",
         "&Edit",
         {{"UndoItem", "Undo", {K("Ctrl+Z")}},
          {"RedoItem", "Redo", {K("Ctrl+Shift+Z")}},
          {"-", ""},
          {"MenuCut", "Cut", {K("Ctrl+X")}},
          {"MenuCopy", "Copy", {K("Ctrl+C")}},
          {"MenuCopyPlain", "Copy as Plain Text", {K("Ctrl+Shift+C")}},
          {"MenuPaste", "Paste", {K("Ctrl+V")}},
          {"-", ""},
          {"MenuFind", "Find and Replace...", {K("Ctrl+F")}},
          {"-", ""},
          {"IndentItem", "Indent", {K("Ctrl+]")}},
          {"OutdentItem", "Outdent", {K("Ctrl+[")}},
          {"IndentFirstItem", "Indent First Line", {K("Ctrl+Alt+]")}},
          {"NoIndentItem", "Unindent First Line", {K("Ctrl+Alt+[")}},
          {"SpellingSep", "-"},
          {"SpellingItem", "Show Spelling and Grammar", {K("Ctrl+Shift+;")}},
          {"CheckDocItem", "Check Document Now", {K("Ctrl+;")}},
          {"StartSpeakingItem", "Start Speaking"},
          {"StopSpeakingItem", "Stop Speaking"},
          {"-", ""},
          {"SettingsItem", "Settings...", {K("Ctrl+,")}}}},
        {"FormatMenu",
         "F&ormat",
         {{"ItalicItem", "Italic", {K("Ctrl+I")}},
          {"BoldItem", "Bold", {K("Ctrl+B")}},
          {"UnderlineItem", "Underline", {K("Ctrl+U")}},
          {"-", ""},
          {"CentreItem", "Centre", {K("Ctrl+E")}}}},
        {"ViewMenu",
         "&View",
         {{"ShowMarksItem", "Show Formatting Marks", {K("Ctrl+Shift+I")}, true},
          {"ShowNotesItem", "Show Notes", {K("Ctrl+Shift+N")}, true},
          {"-", ""},
          {"ZoomInItem", "Zoom In", {K("Ctrl+="), K("Ctrl+Shift+=")}},
          {"ZoomOutItem", "Zoom Out", {K("Ctrl+-")}},
          {"ActualSizeItem", "Actual Size", {K("Ctrl+0")}},
          {"-", ""},
          {"ExpandAllItem", "Expand All", {K("Ctrl+Alt+.")}},
          {"CollapseAllItem", "Collapse All", {K("Ctrl+Alt+,")}}}},
        {"BookMenu",
         "&Book",
         {{"AddChapterItem", "Add Chapter"},
          {"AddSceneItem", "Add Scene"},
          {"AddPartItem", "Add Part"},
          {"-", ""},
          {"AddNoteItem", "Add Research Note"},
          {"AddFolderItem", "Add Research Folder"},
          {"AddPictureItem", "Add Picture..."},
          {"-", ""},
          {"DuplicateItem", "Duplicate", {K("Ctrl+D")}},
          {"RenameItem", "Rename..."},
          {"DeleteItem", "Delete..."}}},
        {"TextToolsMenu",
         "&Text Tools",
         {{"CheckDoubleItem", "Check Double Speech Marks"},
          {"CheckSingleItem", "Check Single Speech Marks"},
          {"-", ""},
          {"TidyItem", "Tidy Spaces..."}}},
        {"HelpMenu",
         "&Help",
         {{"HelpItem", "Alderquill Help"}, {"-", ""}, {"AboutItem", "About Alderquill"}}},
    };
}

// The action is owned by owner, not by the menu. Adding it to owner as well keeps its shortcut
// live outside the menu. A second item with the same name would replace the first in actions.
QAction* AddItem(QMenu* menu, QWidget* owner, const TItem& item, TActions& actions) {
    auto* action = new QAction(QString::fromUtf8(item.Caption), owner);
    action->setObjectName(item.Name);
    QList<QKeySequence> keys(item.Keys.begin(), item.Keys.end());
    action->setShortcuts(keys);
    action->setCheckable(item.Checkable);
    action->setEnabled(false);
    menu->addAction(action);
    owner->addAction(action);
    actions.insert(item.Name, action);
    return action;
}

// The colour and highlight menus come from the colour tables, in their order.
void AddColourMenus(QMenu* format, QWidget* owner, TActions& actions) {
    // Colour indices run from 1 to ColourCount, and each action carries its index as data while
    // the "No" entry carries 0. Names come from the capitalised table word, e.g. a word "x" gives
    // "ColourXItem" or "HighlightXItem". Only the first colour and the first highlight get
    // shortcuts.
    QAction* centre = actions.value("CentreItem");
    for (bool highlight : {false, true}) {
        QMenu* sub = new QMenu(highlight ? "Highlight" : "Text Colour", format);
        sub->setObjectName(highlight ? "HighlightMenu" : "ColourMenu");
        for (int i = 1; i <= ColourCount; ++i) {
            QString word = QString::fromLatin1(highlight ? HighlightNames[i] : TextColourNames[i]);
            word[0] = word[0].toUpper();
            const QString name = (highlight ? "Highlight" : "Colour") + word + "Item";
            std::vector<QKeySequence> keys;
            if (!highlight && i == 1) keys = {QKeySequence("Ctrl+Shift+R")};
            if (highlight && i == 1) keys = {QKeySequence("Ctrl+Shift+H")};
            // These std::string copies keep the texts alive while AddItem reads them through
            // TItem's char pointers.
            const std::string caption = word.toStdString(), objectName = name.toStdString();
            QAction* a = AddItem(sub, owner, {objectName.c_str(), caption.c_str(), keys}, actions);
            a->setData(i);
        }
        sub->addSeparator();
        const char* noneName = highlight ? "NoHighlightItem" : "NoColourItem";
        AddItem(sub, owner, {noneName, highlight ? "No Highlight" : "No Colour"}, actions)->setData(0);
        format->insertMenu(centre, sub);
    }
    // Each submenu was inserted before Centre, so the Format menu ends with Text Colour,
    // Highlight, a separator, then Centre.
    format->insertSeparator(centre);
}

} // namespace

// A row is a separator when either its name or its caption is "-". The three role calls rely on
// SettingsItem, AboutItem and QuitItem being in the table, as they are.
TActions BuildMainMenus(QMenuBar* bar, QWidget* owner) {
    TActions actions;
    for (const TMenu& m : MenuTable()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.Caption));
        menu->setObjectName(m.Name);
        for (const TItem& item : m.Items) {
            if (std::string(item.Name) == "-" || std::string(item.Caption) == "-") {
                QAction* sep = menu->addSeparator();
                if (std::string(item.Name) != "-") sep->setObjectName(item.Name);
                continue;
            }
            AddItem(menu, owner, item, actions);
        }
        if (std::string(m.Name) == "FormatMenu") AddColourMenus(menu, owner, actions);
    }
    actions.value("SettingsItem")->setMenuRole(QAction::PreferencesRole);
    actions.value("AboutItem")->setMenuRole(QAction::AboutRole);
    actions.value("QuitItem")->setMenuRole(QAction::QuitRole);
    return actions;
}
