// The main window's menu bar and toolbar buttons, built from the menu table,
// with the rules that enable their items each time a menu opens.
#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "editor/main_menu_table.h"
#include "editor/ui/main_form.h"
#include "foundation/prompts.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"

namespace idsnap {

// The camera program below the program folder (main_form_camera.cpp).
QString CameraProgramPath();

namespace {

// The row an action was built from, as its index in the table.
const char* const kRowProperty = "menuRow";

// Gets the row's position in the table by pointer subtraction, so the row must point into the
// array that MainMenuRows() returns. This index is the value stored on each action under
// kRowProperty.
int RowIndex(const MenuRow* row) { return int(row - MainMenuRows().data()); }

// Reverses RowIndex. It reads the index stored on the action and returns the row, or null when the
// action has no index or the index falls outside the table. Actions that carry no row are
// therefore skipped by the enabling code rather than misread.
const MenuRow* RowOf(const QAction* action) {
  const QVariant index = action->property(kRowProperty);
  if (!index.isValid()) return nullptr;
  const int i = index.toInt();
  return i >= 0 && size_t(i) < MainMenuRows().size() ? &MainMenuRows()[size_t(i)] : nullptr;
}

}  // namespace

// Collects the facts the enable rules test, and reads them again on every call. They are: a
// project whose source bitmap is not empty, finished markup, a non-empty site address, and a
// camera program that is an executable file. With no context, the photo and markup facts read
// false.
MenuEnableState TMainForm::CurrentMenuState() const {
  MenuEnableState state;
  state.photo = context_ && context_->IdsnapProject && !context_->IdsnapProject->SrcBitmap().Empty();
  state.markupFinished = context_ && context_->Workflow().MarkupFinished();
  state.site = !texts::SiteUrl().isEmpty();
  const QFileInfo camera(CameraProgramPath());
  state.cameraProgram = camera.isFile() && camera.isExecutable();
  return state;
}

// Each top-level row, meaning the rows MenuRowsOf returns for an empty parent name, becomes a menu
// bar entry. The entry's object name is the row name, because FillMenu looks up the entry's
// children by that name. The panel and page items are looked up only after every menu is filled,
// since findChild searches all descendants of the form.
void TMainForm::BuildMenu() {
  for (const MenuRow* row : MenuRowsOf(QString())) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(row->caption));
    menu->setObjectName(QLatin1String(row->name));
    // The submenu's own action carries its row index, so the parent menu's ApplyMenuEnabling
    // applies this row's rule to the whole submenu entry.
    menu->menuAction()->setProperty(kRowProperty, RowIndex(row));
    FillMenu(menu);
  }
  // The table is expected to hold rows named ItemPanel1 and ItemPanel2, and items named ItemPage1
  // up to the size of FItemPages. The two panel pointers are used below without a check.
  FItemPanel1 = findChild<QAction*>(QStringLiteral("ItemPanel1"));
  FItemPanel2 = findChild<QAction*>(QStringLiteral("ItemPanel2"));
  for (size_t i = 0; i < FItemPages.size(); ++i)
    FItemPages[i] = findChild<QAction*>(QStringLiteral("ItemPage%1").arg(i + 1));
  FItemPanel1->setChecked(true);
  FItemPanel2->setChecked(true);
  BuildOnlineItems();
}

// Adds, in table order, the rows whose parent is this menu's object name. A Menu row creates a
// submenu and recurses with that submenu's name. Every action created here is tagged with its row
// index, so ApplyMenuEnabling can find the action's rule.
void TMainForm::FillMenu(QMenu* menu) {
  for (const MenuRow* row : MenuRowsOf(menu->objectName())) {
    switch (row->kind) {
      case MenuRowKind::Separator:
        menu->addSeparator();
        break;
      case MenuRowKind::Menu: {
        QMenu* sub = menu->addMenu(QString::fromUtf8(row->caption));
        sub->setObjectName(QLatin1String(row->name));
        sub->menuAction()->setProperty(kRowProperty, RowIndex(row));
        FillMenu(sub);
        break;
      }
      case MenuRowKind::SkinItems: {
        // The toolbar's skin menu and this one share their items.
        int number = 0;
        // The skin popup's own QAction objects are added here too, since one QAction can sit in
        // several menus. Each is renamed to the row name plus a 1-based number, so a row named X
        // gives X1, X2 and so on. Each is tagged with this row so its check mark can follow the
        // current skin.
        for (QAction* skin : FPopupMenuSkins->actions()) {
          skin->setObjectName(QLatin1String(row->name) + QString::number(++number));
          skin->setProperty(kRowProperty, RowIndex(row));
          menu->addAction(skin);
        }
        break;
      }
      case MenuRowKind::Item: {
        QAction* item = menu->addAction(QString::fromUtf8(row->caption));
        item->setObjectName(QLatin1String(row->name));
        item->setProperty(kRowProperty, RowIndex(row));
        // An empty shortcut text in the table means no shortcut. Portable text parses the same way
        // on every platform.
        if (row->shortcut[0])
          item->setShortcut(QKeySequence::fromString(QLatin1String(row->shortcut), QKeySequence::PortableText));
        item->setCheckable(row->checkable);
        // The lambda keeps a pointer into the static table, not a copy of the row. The item is
        // passed as the sender so handlers that depend on the caller can tell where the command
        // came from.
        connect(item, &QAction::triggered, this,
                [this, row, item] { RunMenuCommand(row->command, row->arg, row->page, item); });
        break;
      }
    }
  }
  // Enabling is applied once now and again each time the menu is about to show. The state it
  // depends on (photo, markup, site, camera) can change between openings.
  ApplyMenuEnabling(menu);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyMenuEnabling(menu); });
}

// Sets each tagged action's enabled state from its row's rule and a fresh state, and leaves
// untagged actions alone. A skin item is checked when its data equals the skin manager's index.
// That index is -1 without a manager, so no skin item is checked then. A ViewMenu row is not
// enabled here; its presence makes MenuViewClick refresh the menu after the loop.
void TMainForm::ApplyMenuEnabling(QMenu* menu) {
  const MenuEnableState state = CurrentMenuState();
  const int skin = context_ && context_->AppSkinManager ? context_->AppSkinManager->SkinIndex() : -1;
  bool viewMenu = false;
  for (QAction* action : menu->actions()) {
    const MenuRow* row = RowOf(action);
    if (!row) continue;
    if (row->enable == MenuEnable::ViewMenu) {
      viewMenu = true;
      continue;
    }
    action->setEnabled(MenuRuleEnables(row->enable, state));
    if (row->kind == MenuRowKind::SkinItems) action->setChecked(action->data().toInt() == skin);
  }
  // MenuViewClick runs only when the context and the main page control exist. When FillMenu calls
  // this before those are set, the call is skipped.
  if (viewMenu && context_ && FPageControlMain) MenuViewClick();
}

// Pairs toolbar rows with panel buttons by position and stops at the shorter list. Enabling is set
// once, from the state at the time of this call, and is not refreshed on clicks. The skin button
// opens the shared skin popup at once instead of getting a click handler.
void TMainForm::ConnectPanelButtons() {
  const MenuEnableState state = CurrentMenuState();
  const auto rows = ToolbarRows();
  for (size_t i = 0; i < rows.size() && i < panelButtons_.size(); ++i) {
    const ToolbarRow& row = rows[i];
    QToolButton* button = panelButtons_[i];
    button->setEnabled(MenuRuleEnables(row.enable, state));
    if (row.command == MenuCommand::SkinMenu) {
      button->setMenu(FPopupMenuSkins);
      button->setPopupMode(QToolButton::InstantPopup);
      continue;
    }
    connect(button, &QToolButton::clicked, this,
            [this, &row, button] { RunMenuCommand(row.command, row.arg, row.page, button); });
  }
}

// The single dispatch point for menu items and toolbar buttons; arg and page come from the table
// row. The sender is passed on to handlers that behave differently depending on the caller. For
// example, ButtonCatalogClick opens its main page only when the sender is FButtonCatalog.
void TMainForm::RunMenuCommand(MenuCommand command, int arg, const char* page, QObject* sender) {
  switch (command) {
    case MenuCommand::None:
      break;
    case MenuCommand::WebCamera:
      ItemWebCameraClick();
      break;
    case MenuCommand::OpenPhoto:
      ButtonOpenFile2Click(sender);
      break;
    case MenuCommand::Recents:
      ItemRecentsClick();
      break;
    case MenuCommand::Camera:
      ItemCanonClick();
      break;
    case MenuCommand::SavePhoto:
      SaveProjectImage(arg);
      break;
    case MenuCommand::OutsideEditor:
      ButtonEditor6Click();
      break;
    case MenuCommand::Statistics:
      // Arg 1 opens the journal page; any other value opens the orders page.
      ItemStatistic1Click(arg == 1);
      break;
    case MenuCommand::ClientBase:
      ItemClientBaseClick();
      break;
    case MenuCommand::SaveToBase:
      ItemSaveToBaseClick();
      break;
    case MenuCommand::PrintSheet:
      ButtonPrintPageClick();
      break;
    case MenuCommand::Close:
      close();
      break;
    case MenuCommand::ViewPage:
      ItemPageClick(arg);
      break;
    case MenuCommand::ToolbarPanel:
      ItemPanel1Click();
      break;
    case MenuCommand::BrowserPanel:
      ItemPanel2Click();
      break;
    case MenuCommand::Settings:
      // Arg 1 selects the prices page and 2 the access page; any other value, 0 included, selects
      // the main page.
      ItemSettings1Click(arg == 1 ? SettingsPage::Prices : arg == 2 ? SettingsPage::Access : SettingsPage::Main);
      break;
    case MenuCommand::FormatEditor:
      ButtonCatalogClick(sender);
      break;
    case MenuCommand::SelectEditor:
      ItemSelectEditorClick();
      break;
    case MenuCommand::Calibration:
      ItemCalibrationClick();
      break;
    case MenuCommand::FullScreen:
      ItemFullScreenClick();
      break;
    case MenuCommand::ImportCast:
      ItemImportCastClick();
      break;
    case MenuCommand::FormatUpdate:
      ItemFormatUpdateClick(sender);
      break;
    case MenuCommand::Help:
      ItemHelpClick();
      break;
    case MenuCommand::SitePage: {
      // The site may be gone since the menu opened: nothing then.
      const QString address = MenuPageAddress(page);
      // MenuPageAddress maps the row's page text to an address. An empty result opens nothing.
      if (!address.isEmpty()) ShellOpen(address);
      break;
    }
    case MenuCommand::CheckUpdates:
      ItemCheckUpdatesClick();
      break;
    case MenuCommand::About:
      Prompts::Current().ShowAbout();
      break;
    case MenuCommand::HomeAdvice:
      ButtonInfoClick();
      break;
    case MenuCommand::SkinMenu:
      // Opens the same popup the skin button shows, and does nothing if that button slot is null.
      if (QToolButton* skins = panelButtons_[pbSkins]) skins->showMenu();
      break;
  }
}

}  // namespace idsnap
