// The main window's menus and toolbar: built as the menu table says, with
// the captions, order and shortcuts the program has always had; their
// enabling when a menu opens; the skin items; the pages on the maker's site.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <set>

#include "editor/main_menu_table.h"
#include "editor/online_services.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/user_texts.h"
#include "main_window_fixture.h"

namespace idsnap::test {
namespace {

using MainMenuTest = MainWindowTest;

// The captions of a menu's items, separators left out, submenus by title.
QStringList Captions(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

// The table and the menus agree, row by row: kind, caption, name, shortcut.
void ExpectMenuFollowsTable(const QList<QAction*>& actions, const QString& parent) {
  const std::vector<const MenuRow*> rows = MenuRowsOf(parent);
  qsizetype at = 0;
  for (const MenuRow* row : rows) {
    SCOPED_TRACE(QStringLiteral("%1 / %2 (%3)").arg(parent, QLatin1String(row->name)).arg(row->order).toStdString());
    if (row->kind == MenuRowKind::SkinItems) {
      at += 7;
      continue;
    }
    ASSERT_LT(at, actions.size());
    const QAction* a = actions[at++];
    if (row->kind == MenuRowKind::Separator) {
      EXPECT_TRUE(a->isSeparator());
      continue;
    }
    EXPECT_EQ(a->text(), QString::fromUtf8(row->caption));
    EXPECT_EQ(a->shortcut(), QKeySequence::fromString(QLatin1String(row->shortcut), QKeySequence::PortableText));
    if (row->kind == MenuRowKind::Menu) {
      ASSERT_TRUE(a->menu());
      EXPECT_EQ(a->menu()->objectName(), QLatin1String(row->name));
      ExpectMenuFollowsTable(a->menu()->actions(), QLatin1String(row->name));
    } else {
      EXPECT_EQ(a->objectName(), QLatin1String(row->name));
    }
  }
  EXPECT_EQ(at, actions.size()) << parent.toStdString() << ": items outside the table";
}

TEST_F(MainMenuTest, MenusAreBuiltFromTheTableWithTheirCaptionsOrderAndShortcuts) {
  // Every row's parent is a menu of the table, and orders are unique in it.
  std::set<std::pair<QString, int>> places;
  for (const MenuRow& row : MainMenuRows()) {
    if (row.parent[0]) {
      const MenuRow* parent = FindMenuRow(QLatin1String(row.parent));
      ASSERT_TRUE(parent && parent->kind == MenuRowKind::Menu) << row.parent;
    }
    EXPECT_TRUE(places.insert({QLatin1String(row.parent), row.order}).second) << row.parent << " " << row.order;
  }
  ExpectMenuFollowsTable(form->menuBar()->actions(), QString());

  // The program's menus as users know them.
  const struct {
    const char* menu;
    QStringList captions;
  } menus[] = {
      {"MenuFile",
       {"Открыть фото", "Недавние файлы", "Управление  фотокамерой", "Управление веб-камерой", "Сохранить файл",
        "Передать во внешний редактор", "Быстрое сохранение фото", "Статистика заказов", "Журнал действий",
        "База клиентов", "Добавить клиента в базу", "Печать", "Выход"}},
      {"ItemQuickSave", {"BMP", "TIFF", "JPEG"}},
      {"MenuView", {"Формат", "Разметка", "Обработка", "Печать", "Панель инструментов", "Панель просмотра файлов"}},
      {"MenuSettings",
       {"Основные настройки", "Управление ценами", "Права доступа", "Редактор форматов", "Выбрать внешний редактор",
        "Калибровка монитора", "Полноэкранный просмотр", "Импорт костюмов из Photoshop", "Обновить форматы онлайн"}},
      {"MenuStyle",
       {"Стандартный", "Стиль Windows 7", "Нейтральный", "Элегантный", "Темный в стиле Office", "Синий в стиле Office",
        "Стиль Mac OS"}},
      {"MenuHelp",
       {"Справка", "Сайт программы", "Видеоучебник", "Техническая поддержка", "Предложить функцию",
        "Сообщить об ошибке", "Проверить обновления", "О программе"}},
      {"MenuTube",
       {"Базовый курс", "Замена фона", "Замена одежды", "Сравнение фото", "Форматы документов",
        "Передача снимков с камеры", "Подготовка фото для сайта ГосУслуги", "Пластическая коррекция"}},
  };
  for (const auto& m : menus) {
    QMenu* menu = Child<QMenu>(m.menu);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Captions(menu), m.captions) << m.menu;
  }
  QStringList bar;
  for (const QAction* a : form->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"Файл", "Вид", "Настройки", "Стиль", "Справка"}));

  const std::pair<const char*, QKeySequence> shortcuts[] = {
      {"ItemOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},        {"ItemSave", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"ItemPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},       {"ItemClose", QKeySequence(Qt::ALT | Qt::Key_F4)},
      {"ItemSettings1", QKeySequence(Qt::CTRL | Qt::Key_Q)},   {"ItemFormatEditor", QKeySequence(Qt::CTRL | Qt::Key_F)},
      {"ItemCalibration", QKeySequence(Qt::CTRL | Qt::Key_K)}, {"ItemHelp", QKeySequence(Qt::Key_F1)},
  };
  for (const auto& [name, key] : shortcuts) EXPECT_EQ(Child<QAction>(name)->shortcut(), key) << name;

  // The toolbar's nine buttons, in their design order.
  const char* buttons[] = {"ButtonOpen",  "ButtonSave", "ButtonPrint", "ButtonRecents", "ButtonInfo",
                           "ButtonSkins", "ButtonHelp", "ButtonTube",  "ButtonSite"};
  for (int i = 0; i < pbCount; ++i) EXPECT_EQ(form->PanelButton(PanelButtonId(i))->objectName(), buttons[i]);
  EXPECT_EQ(form->PanelButton(pbInfo)->toolTip(), "Правила съёмки");
  EXPECT_EQ(form->PanelButton(pbSkins)->menu(), Child<QMenu>("PopupMenuSkins"));
}

// The rules applied when "Файл" and "Настройки" open, with no photo, an
// unmarked one and a marked one.
TEST_F(MainMenuTest, MenusEnableTheirItemsByThePhotoAndItsMarkup) {
  QMenu* file = Child<QMenu>("MenuFile");
  QMenu* settings = Child<QMenu>("MenuSettings");
  ASSERT_TRUE(file && settings);
  const char* photoItems[] = {"ItemSave", "ItemExEditor", "ItemFullScreen"};
  const char* markedItems[] = {"ItemPrint", "ItemSaveToBase"};
  auto check = [&](bool photo, bool marked, const char* state) {
    emit file->aboutToShow();
    emit settings->aboutToShow();
    for (const char* name : photoItems) EXPECT_EQ(Child<QAction>(name)->isEnabled(), photo) << name << " " << state;
    EXPECT_EQ(Child<QMenu>("ItemQuickSave")->menuAction()->isEnabled(), photo) << state;
    for (const char* name : markedItems) EXPECT_EQ(Child<QAction>(name)->isEnabled(), marked) << name << " " << state;
    for (const char* name : {"ItemOpen", "ItemRecents", "ItemWebCamera", "ItemStatistic1", "ItemClientBase",
                             "ItemClose", "ItemSettings1", "ItemFormatEditor", "ItemCalibration", "ItemImportCast"})
      EXPECT_TRUE(Child<QAction>(name)->isEnabled()) << name << " " << state;
  };
  check(false, false, "no photo");
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  ASSERT_NE(Markup().CropStep(), csFinish);
  check(true, false, "unmarked photo");
  OpenAndMark();
  check(true, true, "marked photo");

  // A rule that changed while the menu was closed shows at the next opening.
  Child<QAction>("ItemPrint")->setEnabled(false);
  emit file->aboutToShow();
  EXPECT_TRUE(Child<QAction>("ItemPrint")->isEnabled());
}

// "Стиль" and the toolbar's skin menu share the seven items: Tag 0, 4, 1, 2,
// 3, 5, 6; the current skin is ticked, and an item chooses its skin.
TEST_F(MainMenuTest, SkinItemsAreTickedByTheCurrentSkin) {
  QMenu* style = Child<QMenu>("MenuStyle");
  QMenu* popup = Child<QMenu>("PopupMenuSkins");
  ASSERT_TRUE(style && popup);
  const QList<QAction*> items = style->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_EQ(popup->actions(), items);
  const int tags[] = {0, 4, 1, 2, 3, 5, 6};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(items[i]->data().toInt(), tags[i]) << i;
    EXPECT_EQ(items[i]->objectName(), QStringLiteral("ItemSkin%1").arg(i + 1));
  }
  const QString built = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Skins/");
  ASSERT_TRUE(QDir().mkpath(SkinsFolder()));
  for (const QString& name : QDir(built).entryList({"*.qss"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(built + name, SkinsFolder() + name));
  TAppSkinManager& skins = *Ctx().AppSkinManager;
  for (int tag : {4, 0, 6, 3}) {
    skins.SetSkinIndex(tag);
    emit style->aboutToShow();
    for (QAction* item : items) EXPECT_EQ(item->isChecked(), item->data().toInt() == tag) << tag;
  }
  items[5]->trigger();  // "Синий в стиле Office"
  EXPECT_EQ(skins.SkinIndex(), 5);
  emit popup->aboutToShow();
  EXPECT_TRUE(items[5]->isChecked());
}

// A build with the maker's site: the help menu's and the toolbar's pages.
class SitePagesTest : public MainWindowTest {
 protected:
  texts::SiteUrlOverride site{QStringLiteral("https://example.test/idsnap/")};
  ScopedDesktop desktop;
};

TEST_F(SitePagesTest, PagesOpenOnTheSite) {
  const QString root = QStringLiteral("https://example.test/idsnap/");
  const std::pair<const char*, QString> pages[] = {
      {"ItemSite", ""},
      {"ItemTube1", "tube-base.php"},
      {"ItemTube2", "tube01.php"},
      {"ItemTube3", "tube02.php"},
      {"ItemTube4", "tube03.php"},
      {"ItemTube5", "tube04.php"},
      {"ItemTube6", "remote-video.php"},
      {"ItemTube7", "video-gosuslugi.php"},
      {"ItemTube8", "plastic-correction-video.php"},
      {"ItemSupport", "support.php"},
      {"ItemFeature", kPageFeature},
      {"ItemBugReport", "support.php"},
  };
  emit Child<QMenu>("MenuHelp")->aboutToShow();
  emit Child<QMenu>("MenuTube")->aboutToShow();
  EXPECT_TRUE(Child<QMenu>("MenuTube")->menuAction()->isEnabled());
  for (const auto& [name, page] : pages) {
    QAction* item = Child<QAction>(name);
    ASSERT_TRUE(item->isEnabled()) << name;
    desktop.opened.clear();
    item->trigger();
    EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl(root + page)}) << name;
  }
  desktop.opened.clear();
  ASSERT_TRUE(form->PanelButton(pbTube)->isEnabled());
  form->PanelButton(pbTube)->click();
  ASSERT_TRUE(form->PanelButton(pbSite)->isEnabled());
  form->PanelButton(pbSite)->click();
  EXPECT_EQ(desktop.opened, (std::vector<QUrl>{QUrl(root + "tube-base.php"), QUrl(root)}));
}

// A build without a site: the page items and buttons are disabled, and a
// page item triggered anyway opens nothing.
class NoSitePagesTest : public MainWindowTest {
 protected:
  texts::SiteUrlOverride site{QString()};
  ScopedDesktop desktop;
};

TEST_F(NoSitePagesTest, PageItemsAreDisabled) {
  emit Child<QMenu>("MenuHelp")->aboutToShow();
  EXPECT_FALSE(Child<QMenu>("MenuTube")->menuAction()->isEnabled());
  for (const char* name : {"ItemSite", "ItemSupport", "ItemFeature", "ItemBugReport"})
    EXPECT_FALSE(Child<QAction>(name)->isEnabled()) << name;
  EXPECT_FALSE(form->PanelButton(pbTube)->isEnabled());
  EXPECT_FALSE(form->PanelButton(pbSite)->isEnabled());
  // The help pages of the program folder and the rest of the menu stay.
  for (const char* name : {"ItemHelp", "ItemCheckUpdates", "ItemAbout"})
    EXPECT_TRUE(Child<QAction>(name)->isEnabled()) << name;
  form->RunMenuCommand(MenuCommand::SitePage, 0, "feature.php", nullptr);
  EXPECT_TRUE(desktop.opened.empty());
}

}  // namespace
}  // namespace idsnap::test
