/*
 * Checks two main-window commands that open modal costume windows. The first is the editor button
 * that opens the costume-fitting window and brings its result back into the project photo. The
 * second is the settings menu item that opens the costume import window. Each test arms a
 * zero-delay single-shot timer before the click, because the modal window runs its own event loop.
 * The timer's lambda fires inside that loop, inspects the window and closes it, and the click
 * returns only after that.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "foundation/ui/layered_image_view.h"
#include "main_window_fixture.h"
#include "retouch/costume_layer.h"
#include "retouch/ui/form_casting.h"
#include "retouch/ui/form_import_cast.h"

namespace idsnap {
namespace {

class ClothesCommandsTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    test::MainWindowTest::SetUp();
    // The shipped library in this program folder.
    const QString built = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Clothes/");
    // Only folders one level below Clothes are walked, and only the files directly inside each of
    // them are copied into the temporary program folder.
    for (const QString& category : QDir(built).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString target = TempPath("program") + "/Clothes/" + category + "/";
      ASSERT_TRUE(QDir().mkpath(target));
      for (const QString& name : QDir(built + category).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(built + category + "/" + name, target + name));
    }
  }
};

TEST_F(ClothesCommandsTest, TheClothesButtonOpensTheFittedWindowAndItsApplyComesBack) {
  OpenAndMark();
  form->ButtonNext2Click();
  QPushButton* button = Child<QPushButton>("ButtonEditor5");
  ASSERT_TRUE(button->isEnabled());
  const Bitmap32 source = Project().SrcBitmap();
  bool seen = false;
  // An ASSERT inside the lambda only leaves the lambda, so a missing window leaves seen false and
  // is caught after the click.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<retouch::TFormCasting*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    seen = true;
    EXPECT_EQ(window->windowTitle(), "Замена одежды");
    EXPECT_EQ(window->Image32()->Tag(), 1) << "fitted";
    EXPECT_EQ(window->Image32()->Bitmap().Resampler, ResamplerKind::Draft);
    EXPECT_EQ(window->ComboBoxCasting()->currentText(), "Мужская штатская");
    ASSERT_GE(window->ViewerCasting()->count(), 1);
    window->ViewerCasting()->setCurrentRow(0);
    window->SelectButton()->click();
    EXPECT_TRUE(window->CastingLayer());
    // Saving closes the window, and the checks below expect exactly one Edit journal record and a
    // changed source bitmap afterwards.
    window->ButtonSave()->click();
  });
  button->click();
  ASSERT_TRUE(seen);
  EXPECT_NE(Project().SrcBitmap(), source) << "the costume came back in the photo";
  const std::vector<TLogRecord> edits = Journal(LogKind::Edit);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].Msg, "Редактирование фото: Замена одежды");
}

TEST_F(ClothesCommandsTest, TheSettingsItemOpensTheImport) {
  QAction* item = form->findChild<QAction*>(QStringLiteral("ItemImportCast"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), "Импорт костюмов из Photoshop");
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<retouch::TFormImportCast*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    seen = true;
    EXPECT_EQ(window->windowTitle(), "Импорт шаблонов");
    EXPECT_EQ(window->ComboBoxCategory()->itemText(1), "Женская штатская");
    window->reject();
  });
  item->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace idsnap
