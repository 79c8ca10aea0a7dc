// The main window's way into the catalogue editor and the online services.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "main_window_fixture.h"
#include "photo/ui/format_catalogue_editor.h"
#include "photo/ui/format_picker.h"

namespace idsnap::test {
namespace {

class MainFormOnlineTest : public MainWindowTest {
 protected:
  // Runs `open` and, once the editor is up, `act` on it; the page it opened on.
  int RunEditor(const std::function<void()>& open, const std::function<void(TFormFormats&)>& act) {
    int page = -1;
    QTimer::singleShot(0, [&] {
      auto* editor = dynamic_cast<TFormFormats*>(QApplication::activeModalWidget());
      ASSERT_TRUE(editor);
      page = editor->PageControl->currentIndex();
      act(*editor);
    });
    open();
    return page;
  }
  int JournalRecords(LogKind kind) {
    TLogManager log(form->LogManager()->Folder());
    log.LoadAllRecords();
    int n = 0;
    for (const auto& record : log.List()) n += record->IdAction == kind;
    return n;
  }
};

TEST_F(MainFormOnlineTest, TheCatalogueButtonAndMenuItemOpenTheEditor) {
  const int formats = Ctx().FormatManager->GetCountFormats();
  ASSERT_GT(formats, 0);
  // "Отмена" changes nothing.
  EXPECT_EQ(RunEditor([&] { Child<QToolButton>("ButtonCatalog")->click(); },
                      [](TFormFormats& editor) {
                        editor.ButtonAdd->click();
                        editor.ButtonCancel->click();
                      }),
            0);
  EXPECT_EQ(Ctx().FormatManager->GetCountFormats(), formats);
  EXPECT_EQ(JournalRecords(LogKind::FormatsEditor), 0);

  // The menu item opens on "Дополнительно"; a save reaches the main window.
  EXPECT_EQ(RunEditor([&] { Child<QAction>("ItemFormatEditor")->trigger(); },
                      [](TFormFormats& editor) {
                        editor.ButtonAdd->click();
                        editor.ButtonSave->click();
                      }),
            2);
  EXPECT_EQ(Ctx().FormatManager->GetCountFormats(), formats + 1);
  EXPECT_EQ(Ctx().Format->Name, "Новый формат");
  EXPECT_EQ(JournalRecords(LogKind::FormatsEditor), 1);
}

// Another country's format is reached without typing anything: the editor's
// country box takes "США", "Паспорт" is picked and saved, and the window
// works in that country from then on, the choice on top of the recent list.
TEST_F(MainFormOnlineTest, AnotherCountrysFormatIsChosenWithoutTyping) {
  RunEditor([&] { Child<QToolButton>("ButtonCatalog")->click(); },
            [](TFormFormats& editor) {
              editor.ComboBoxCountry->setCurrentIndex(editor.ComboBoxCountry->findText("США"));
              const QList<QListWidgetItem*> found = editor.ListFormats->findItems("Паспорт", Qt::MatchExactly);
              EXPECT_EQ(found.size(), 1);
              if (!found.isEmpty()) editor.ListFormats->setCurrentItem(found[0]);
              editor.ButtonSave->click();
            });
  EXPECT_EQ(Ctx().ActiveCountry, "США");
  EXPECT_EQ(Ctx().Format->Name, "Паспорт");
  EXPECT_EQ(Ctx().Format->Category, "США");
  EXPECT_EQ(Ctx().Format->Units, unInch);
  EXPECT_EQ(Child<QToolButton>("ButtonFormat")->text(), "Паспорт");
  ASSERT_FALSE(Ctx().FormatManager->RecentFormats().empty());
  EXPECT_EQ(Ctx().FormatManager->RecentFormats().front().Format->Id, Ctx().Format->Id);
  const PickerList list = BuildPickerList(*Ctx().FormatManager, Ctx().ActiveCountry, "", 5);
  ASSERT_EQ(list.Rows.size(), Ctx().FormatManager->RecentFormats().size() + 3);  // the three formats of the USA
  EXPECT_EQ(list.Rows.back().Format->Category, "США");
}

TEST_F(MainFormOnlineTest, MenusHoldTheOnlineCommands) {
  EXPECT_TRUE(Child<QAction>("ItemFormatUpdate"));
  QMenu* help = Child<QMenu>("MenuHelp");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->title(), "Справка");
  EXPECT_TRUE(Child<QAction>("ItemCheckUpdates"));
}

TEST_F(MainFormOnlineTest, TheNewsTimerUnderAModalWindowWaits) {
  Ctx().Timer(EditorTimer::ShowNews)->stop();
  QDialog modal(form.get());
  modal.setModal(true);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  EXPECT_TRUE(form->ShowReviewRequest());  // no news check now
  EXPECT_TRUE(Ctx().Timer(EditorTimer::ShowNews)->isActive());
  EXPECT_FALSE(SettingsStore::Instance().ValueExists(kProductKey, "LastReviewDate"));
  modal.close();
  EXPECT_FALSE(form->ShowReviewRequest());  // the first start only stores the date
  EXPECT_TRUE(SettingsStore::Instance().ValueExists(kProductKey, "LastReviewDate"));
}

}  // namespace
}  // namespace idsnap::test
