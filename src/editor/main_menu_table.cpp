/*
 * Holds the main menu bar and the toolbar as two constant tables and answers queries over them:
 * MenuRowsOf gathers one menu's rows by the parent's object name and sorts them by order,
 * FindMenuRow looks a row up by object name, and the toolbar table is handed out whole. A row
 * belongs to a menu only through the text of its parent field, so a submenu such as the quick-save
 * formats or the video lessons is a Menu row whose name its children give as parent.
 * MenuRuleEnables turns a row's enabling rule into a yes or no from the state the caller passes,
 * and MenuPageAddress turns a row's page into the address to open. Nothing is built or changed at
 * run time; every call reads the same static arrays.
 */
#include "editor/main_menu_table.h"

#include <algorithm>
#include <array>

#include "foundation/user_texts.h"

namespace idsnap {

namespace {

using K = MenuRowKind;
using C = MenuCommand;
using E = MenuEnable;

// Orders leave gaps, so an item can go between two others without renumbering.
const MenuRow kMainMenuRows[] = {
    {"", 10, K::Menu, "MenuFile", "Файл", "", C::None, 0, "", E::Always, false},
    {"", 20, K::Menu, "MenuView", "Вид", "", C::None, 0, "", E::Always, false},
    {"", 30, K::Menu, "MenuSettings", "Настройки", "", C::None, 0, "", E::Always, false},
    {"", 40, K::Menu, "MenuStyle", "Стиль", "", C::None, 0, "", E::Always, false},
    {"", 50, K::Menu, "MenuHelp", "Справка", "", C::None, 0, "", E::Always, false},

    {"MenuFile", 10, K::Item, "ItemOpen", "Открыть фото", "Ctrl+O", C::OpenPhoto, 0, "", E::Always, false},
    {"MenuFile", 20, K::Item, "ItemRecents", "Недавние файлы", "", C::Recents, 0, "", E::Always, false},
    // Two blanks, as the item has always read.
    {"MenuFile", 30, K::Item, "ItemCanon", "Управление  фотокамерой", "", C::Camera, 0, "", E::CameraProgram, false},
    {"MenuFile", 40, K::Item, "ItemWebCamera", "Управление веб-камерой", "", C::WebCamera, 0, "", E::Always, false},
    {"MenuFile", 45, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuFile", 50, K::Item, "ItemSave", "Сохранить файл", "Ctrl+S", C::SavePhoto, -1, "", E::Photo, false},
    {"MenuFile", 60, K::Item, "ItemExEditor", "Передать во внешний редактор", "", C::OutsideEditor, 0, "", E::Photo,
     false},
    {"MenuFile", 70, K::Menu, "ItemQuickSave", "Быстрое сохранение фото", "", C::None, 0, "", E::Photo, false},
    {"MenuFile", 75, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuFile", 80, K::Item, "ItemStatistic1", "Статистика заказов", "", C::Statistics, 0, "", E::Always, false},
    {"MenuFile", 90, K::Item, "ItemStatistic2", "Журнал действий", "", C::Statistics, 1, "", E::Always, false},
    {"MenuFile", 95, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuFile", 100, K::Item, "ItemClientBase", "База клиентов", "", C::ClientBase, 0, "", E::Always, false},
    {"MenuFile", 110, K::Item, "ItemSaveToBase", "Добавить клиента в базу", "", C::SaveToBase, 0, "", E::MarkedPhoto,
     false},
    {"MenuFile", 115, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuFile", 120, K::Item, "ItemPrint", "Печать", "Ctrl+P", C::PrintSheet, 0, "", E::MarkedPhoto, false},
    {"MenuFile", 125, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuFile", 130, K::Item, "ItemClose", "Выход", "Alt+F4", C::Close, 0, "", E::Always, false},

    // The save dialog's types: 3 BMP, 2 TIFF, 0 JPEG.
    {"ItemQuickSave", 10, K::Item, "ItemQuickSaveBMP", "BMP", "", C::SavePhoto, 3, "", E::Always, false},
    {"ItemQuickSave", 20, K::Item, "ItemQuickSaveTIFF", "TIFF", "", C::SavePhoto, 2, "", E::Always, false},
    {"ItemQuickSave", 30, K::Item, "ItemQuickSaveJPEG", "JPEG", "", C::SavePhoto, 0, "", E::Always, false},

    {"MenuView", 10, K::Item, "ItemPage1", "Формат", "", C::ViewPage, 0, "", E::ViewMenu, true},
    {"MenuView", 20, K::Item, "ItemPage2", "Разметка", "", C::ViewPage, 1, "", E::ViewMenu, true},
    {"MenuView", 30, K::Item, "ItemPage3", "Обработка", "", C::ViewPage, 2, "", E::ViewMenu, true},
    {"MenuView", 40, K::Item, "ItemPage4", "Печать", "", C::ViewPage, 3, "", E::ViewMenu, true},
    {"MenuView", 45, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuView", 50, K::Item, "ItemPanel1", "Панель инструментов", "", C::ToolbarPanel, 0, "", E::ViewMenu, true},
    {"MenuView", 60, K::Item, "ItemPanel2", "Панель просмотра файлов", "", C::BrowserPanel, 0, "", E::ViewMenu, true},

    {"MenuSettings", 10, K::Item, "ItemSettings1", "Основные настройки", "Ctrl+Q", C::Settings, 0, "", E::Always,
     false},
    {"MenuSettings", 20, K::Item, "ItemSettings2", "Управление ценами", "", C::Settings, 1, "", E::Always, false},
    {"MenuSettings", 30, K::Item, "ItemSettings3", "Права доступа", "", C::Settings, 2, "", E::Always, false},
    {"MenuSettings", 35, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuSettings", 40, K::Item, "ItemFormatEditor", "Редактор форматов", "Ctrl+F", C::FormatEditor, 0, "", E::Always,
     false},
    {"MenuSettings", 50, K::Item, "ItemSelectEditor", "Выбрать внешний редактор", "", C::SelectEditor, 0, "", E::Always,
     false},
    {"MenuSettings", 60, K::Item, "ItemCalibration", "Калибровка монитора", "Ctrl+K", C::Calibration, 0, "", E::Always,
     false},
    {"MenuSettings", 70, K::Item, "ItemFullScreen", "Полноэкранный просмотр", "", C::FullScreen, 0, "", E::Photo,
     false},
    {"MenuSettings", 75, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuSettings", 80, K::Item, "ItemImportCast", "Импорт костюмов из Photoshop", "", C::ImportCast, 0, "", E::Always,
     false},
    {"MenuSettings", 90, K::Item, "ItemFormatUpdate", "Обновить форматы онлайн", "", C::FormatUpdate, 0, "", E::Always,
     false},

    {"MenuStyle", 10, K::SkinItems, "ItemSkin", "", "", C::None, 0, "", E::Always, true},

    {"MenuHelp", 10, K::Item, "ItemHelp", "Справка", "F1", C::Help, 0, "", E::Always, false},
    {"MenuHelp", 15, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuHelp", 20, K::Item, "ItemSite", "Сайт программы", "", C::SitePage, 0, "", E::SitePage, false},
    {"MenuHelp", 30, K::Menu, "MenuTube", "Видеоучебник", "", C::None, 0, "", E::SitePage, false},
    {"MenuHelp", 40, K::Item, "ItemSupport", "Техническая поддержка", "", C::SitePage, 0, "support.php", E::SitePage,
     false},
    // The same feedback page as the review window's (kPageFeature).
    {"MenuHelp", 50, K::Item, "ItemFeature", "Предложить функцию", "", C::SitePage, 0, "feature.php", E::SitePage,
     false},
    {"MenuHelp", 60, K::Item, "ItemBugReport", "Сообщить об ошибке", "", C::SitePage, 0, "support.php", E::SitePage,
     false},
    {"MenuHelp", 65, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuHelp", 70, K::Item, "ItemCheckUpdates", "Проверить обновления", "", C::CheckUpdates, 0, "", E::Always, false},
    {"MenuHelp", 75, K::Separator, "", "", "", C::None, 0, "", E::Always, false},
    {"MenuHelp", 80, K::Item, "ItemAbout", "О программе", "", C::About, 0, "", E::Always, false},

    {"MenuTube", 10, K::Item, "ItemTube1", "Базовый курс", "", C::SitePage, 0, "tube-base.php", E::SitePage, false},
    {"MenuTube", 20, K::Item, "ItemTube2", "Замена фона", "", C::SitePage, 0, "tube01.php", E::SitePage, false},
    {"MenuTube", 30, K::Item, "ItemTube3", "Замена одежды", "", C::SitePage, 0, "tube02.php", E::SitePage, false},
    {"MenuTube", 40, K::Item, "ItemTube4", "Сравнение фото", "", C::SitePage, 0, "tube03.php", E::SitePage, false},
    {"MenuTube", 50, K::Item, "ItemTube5", "Форматы документов", "", C::SitePage, 0, "tube04.php", E::SitePage, false},
    {"MenuTube", 60, K::Item, "ItemTube6", "Передача снимков с камеры", "", C::SitePage, 0, "remote-video.php",
     E::SitePage, false},
    {"MenuTube", 70, K::Item, "ItemTube7", "Подготовка фото для сайта ГосУслуги", "", C::SitePage, 0,
     "video-gosuslugi.php", E::SitePage, false},
    {"MenuTube", 80, K::Item, "ItemTube8", "Пластическая коррекция", "", C::SitePage, 0, "plastic-correction-video.php",
     E::SitePage, false},
};

// Buttons are taken in array order, which the header ties to PanelButtonId, so a button is added
// or moved only together with that enumeration. Every button except the two site ones is enabled
// always, the save button included, while its menu item needs a loaded photo; its SavePhoto
// argument -1 preselects the last picture type, as the menu item does.
const ToolbarRow kToolbarRows[] = {
    {"ButtonOpen", "Открыть фото", C::OpenPhoto, 0, "", E::Always, "document-open"},
    {"ButtonSave", "Сохранить файл", C::SavePhoto, -1, "", E::Always, "document-save"},
    {"ButtonPrint", "Печать", C::PrintSheet, 0, "", E::Always, "document-print"},
    {"ButtonRecents", "Недавние файлы", C::Recents, 0, "", E::Always, "document-open-recent"},
    {"ButtonInfo", "Правила съёмки", C::HomeAdvice, 0, "", E::Always, "dialog-information"},
    {"ButtonSkins", "Оформление", C::SkinMenu, 0, "", E::Always, "preferences-desktop-theme"},
    {"ButtonHelp", "Справка", C::Help, 0, "", E::Always, "help-contents"},
    {"ButtonTube", "Базовый курс", C::SitePage, 0, "tube-base.php", E::SitePage, "media-playback-start"},
    {"ButtonSite", "Сайт программы", C::SitePage, 0, "", E::SitePage, "applications-internet"},
};

}  // namespace

// The span covers the whole array in declaration order, parents and children mixed; a menu's
// layout comes from MenuRowsOf instead.
std::span<const MenuRow> MainMenuRows() { return kMainMenuRows; }

// Returns pointers into the static table, so they stay valid for the whole run. The parent is
// compared as Latin-1 text against the QString, so object names must stay plain ASCII, as all of
// them are here. An unknown parent gives an empty vector; "" gives the five menus of the menu bar.
std::vector<const MenuRow*> MenuRowsOf(const QString& parent) {
  std::vector<const MenuRow*> rows;
  for (const MenuRow& row : kMainMenuRows)
    if (QLatin1String(row.parent) == parent) rows.push_back(&row);
  // The sort is stable, so rows that share an order keep the order in which they are written; for
  // MenuFile the rows come out 10, 20, 30, 40, then the separator at 45, then 50 and so on.
  std::stable_sort(rows.begin(), rows.end(), [](const MenuRow* a, const MenuRow* b) { return a->order < b->order; });
  return rows;
}

// Linear search over every row, menus and submenus included, so "MenuTube" finds its Menu row.
// Separators have an empty name, and the first-character test skips them, so an empty name never
// matches one.
const MenuRow* FindMenuRow(const QString& name) {
  for (const MenuRow& row : kMainMenuRows)
    if (row.name[0] && QLatin1String(row.name) == name) return &row;
  // Null when no named row matches, an empty name included.
  return nullptr;
}

// The nine buttons, in array order.
std::span<const ToolbarRow> ToolbarRows() { return kToolbarRows; }

// Keeps no state of its own: each answer comes only from the rule and the flags the caller filled
// in.
bool MenuRuleEnables(MenuEnable rule, const MenuEnableState& state) {
  switch (rule) {
    case MenuEnable::Always:
    case MenuEnable::ViewMenu:
      return true;
    case MenuEnable::Photo:
      return state.photo;
    case MenuEnable::MarkedPhoto:
      // Both flags must hold, so a photo that is loaded but not yet marked up keeps printing and
      // adding the client to the base disabled.
      return state.photo && state.markupFinished;
    case MenuEnable::SitePage:
      return state.site;
    case MenuEnable::CameraProgram:
      return state.cameraProgram;
  }
  // Reached only for a value outside the enumeration, since every case returns; such an item is
  // disabled.
  return false;
}

// A null page and an empty page both mean the site's root, so the site item and button, whose page
// is "", open the root, while the support and bug-report items both open support.php.
QString MenuPageAddress(const char* page) {
  return page && page[0] ? texts::SitePage(QString::fromUtf8(page)) : texts::SiteUrl();
}

}  // namespace idsnap
