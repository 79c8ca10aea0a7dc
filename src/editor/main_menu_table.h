// The main window's menu bar and toolbar as one table: every item with its
// caption, object name, parent menu, place, shortcut, command and enabling
// rule. The window builds its menus and its nine toolbar buttons from these
// rows and runs a row's command through TMainForm::RunMenuCommand; nothing
// here knows a widget.
//
// To add an item: a row in kMainMenuRows (main_menu_table.cpp) under its
// parent menu's object name with an order between its neighbours', a
// MenuCommand for its handler and the case that calls it in
// TMainForm::RunMenuCommand (main_form_menus.cpp).
#pragma once

#include <QString>
#include <span>
#include <vector>

namespace idsnap {

enum class MenuRowKind {
  Item,       // a command
  Menu,       // a menu of the menu bar or a submenu
  Separator,  // a line between items
  SkinItems,  // the seven skin items of the skin menu, ticked by the current skin
};

// What an item runs; `arg` and `page` of its row complete it.
enum class MenuCommand {
  None,           // menus, separators, items whose window has not landed
  OpenPhoto,      // the open dialog, sent by the item or button
  Recents,        // the recent files window
  Camera,         // the camera program
  WebCamera,      // the web camera window
  SavePhoto,      // arg: the save dialog's picture type to preselect, -1 the last one
  OutsideEditor,  // the photo to the outside editor
  Statistics,     // arg: 0 the orders page, 1 the journal page
  ClientBase,     // the client base window
  SaveToBase,     // the photo into the client base
  PrintSheet,     // the print sheet through the print dialog
  Close,          // the window closes
  ViewPage,       // arg: the workflow page
  ToolbarPanel,   // the toolbar shown or hidden
  BrowserPanel,   // the file browser shown or hidden
  Settings,       // arg: 0 the main page, 1 the prices, 2 the access rights
  FormatEditor,   // the format catalogue editor
  SelectEditor,   // the choice of the outside editor
  Calibration,    // the monitor calibration
  FullScreen,     // the picture of the page shown, full screen
  ImportCast,     // the costume import
  FormatUpdate,   // the formats update, shown
  Help,           // the program's own help pages
  SitePage,       // page: on the maker's site ("" its root)
  CheckUpdates,   // the program update window
  About,          // the about window
  HomeAdvice,     // the advice on taking document photos at home
  SkinMenu,       // the skin menu dropped down from the button
};

// When an item is enabled; menus apply the rules each time they open.
enum class MenuEnable {
  Always,
  Photo,          // a photo is loaded
  MarkedPhoto,    // a photo whose markup is finished
  SitePage,       // the build names the maker's site
  CameraProgram,  // the camera program is installed and runnable
  ViewMenu,       // the view menu's own rule (TMainForm::MenuViewClick)
};

struct MenuRow {
  const char* parent;  // the object name of its menu; "" the menu bar
  int order;           // place among the rows of the same parent
  MenuRowKind kind;
  const char* name;      // object name
  const char* caption;   // UTF-8
  const char* shortcut;  // portable text ("Ctrl+O"); "" none
  MenuCommand command;
  int arg;
  const char* page;  // SitePage: the page on the maker's site, "" the root
  MenuEnable enable;
  bool checkable;
};

// A toolbar button: its object name, hint and what it runs (PanelButtonId order).
struct ToolbarRow {
  const char* name;
  const char* hint;
  MenuCommand command;
  int arg;
  const char* page;
  MenuEnable enable;
  const char* themeIcon;
};

// The whole menu, in no particular order; MenuRowsOf gives a menu's rows in
// their order.
std::span<const MenuRow> MainMenuRows();
std::vector<const MenuRow*> MenuRowsOf(const QString& parent);
const MenuRow* FindMenuRow(const QString& name);
// The nine toolbar buttons, in PanelButtonId order.
std::span<const ToolbarRow> ToolbarRows();

// What the enabling rules look at.
struct MenuEnableState {
  bool photo = false;
  bool markupFinished = false;
  bool site = false;
  bool cameraProgram = false;
};
// The rule's answer; ViewMenu answers true (the view menu decides itself).
bool MenuRuleEnables(MenuEnable rule, const MenuEnableState& state);
// The address a SitePage command opens: the page on the build's site, empty
// without a site.
QString MenuPageAddress(const char* page);

}  // namespace idsnap
