// The background sub-page of the processing page in the main window: opened
// by its menu button on the sample photo, replacing the backdrop in the
// cropped view, the dropper picking from it, applied through the sub-page
// table, and its presets saved when the window goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/ui/layered_image_view.h"
#include "journal/log_manager.h"
#include "main_window_fixture.h"
#include "photo/background_layer.h"
#include "photo/background_params_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/background_panel.h"
#include "photo/ui/crop_markup.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::Settle;

// The window on the processing page with a sample photo marked.
class BackgroundPageTest : public test::MainWindowTest {
 protected:
  // Same setup as the levels tests, stopping early on a fatal failure in any helper.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenAndMark();
    if (HasFatalFailure()) return;
    form->ButtonNext2Click();
    ASSERT_EQ(form->PageControlMain()->currentIndex(), kPageEditor);
  }
  // The panel edits these project parameters in place, so the tests read them directly.
  TBackgroundParams& Params() { return Project().Effects().BackgroundParams; }
  QPushButton* OpenButton() { return form->findChild<QPushButton*>(QStringLiteral("ButtonEditor2")); }
  // Reloads every journal record from the log manager before counting, so records written since
  // the last load are included.
  size_t EditRecords() {
    form->Context().LogManager->LoadAllRecords();
    size_t n = 0;
    // The comparison yields a bool, which adds 1 for each edit record.
    for (const auto& r : form->Context().LogManager->List()) n += r->IdAction == LogKind::Edit;
    return n;
  }
};

TEST_F(BackgroundPageTest, ASwatchReplacesTheBackdropAndApplyKeepsIt) {
  ASSERT_TRUE(OpenButton()->isEnabled());
  OpenButton()->click();
  ASSERT_EQ(form->PageControlEditor()->currentIndex(), kEditorBackground);
  BackgroundPanel* panel = form->BackgroundPage();
  ASSERT_EQ(form->PageControlEditor()->currentWidget(), panel);
  EXPECT_EQ(panel->objectName(), QStringLiteral("PageEditor3"));
  // On opening, the dropper tag holds the colour detected from the cut.
  EXPECT_EQ(panel->DropperTag(), DetectBackgroundColor(Project().Croper().DstBitmap()));

  // Clicking a swatch turns replacement on; the test reads column 0 at a third of the height and
  // expects the swatch colour there.
  QTest::mouseClick(panel->ShapeColor[3], Qt::LeftButton);
  EXPECT_TRUE(Params().Enabled);
  const Bitmap32& shown = form->ImageCropProject()->Bitmap();
  EXPECT_EQ(shown.Pixel(0, shown.Height() / 3), ColorToPixel(0xDC965A));

  // Applying returns to the sub-page menu and adds exactly one edit record to the journal.
  const size_t records = EditRecords();
  panel->ButtonSaveBg->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);
  EXPECT_EQ(EditRecords(), records + 1);
  EXPECT_TRUE(Params().Enabled);

  // Cancel puts back what the page found.
  OpenButton()->click();
  // Reset turns replacement off; cancel restores the state the page found when it was opened.
  QTest::mouseClick(panel->ButtonResetBg, Qt::LeftButton);
  EXPECT_FALSE(Params().Enabled);
  panel->ButtonCancelBg->click();
  EXPECT_TRUE(Params().Enabled);
}

TEST_F(BackgroundPageTest, TheDropperPicksAPixelOfTheCut) {
  OpenButton()->click();
  BackgroundPanel* panel = form->BackgroundPage();
  panel->ButtonBgDropper->click();
  ASSERT_TRUE(panel->DropperDown());
  LayeredImageView* view = form->ImageCropProject();
  // The bitmap point is mapped to the control and rounded, then mapped back, so the expected pixel
  // is the one the click really hit.
  const QPoint at = view->BitmapToControl(QPointF(10.5, 20.5)).toPoint();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  const QPointF picked = view->ControlToBitmap(QPointF(at));
  const uint32_t pixel = Project().Croper().DstBitmap().Pixel(int(picked.x()), int(picked.y()));
  EXPECT_FALSE(panel->DropperDown());
  // The picked colour is packed with red in the low byte, green in the next, and blue in the
  // third.
  EXPECT_EQ(Params().ReplaceColor, RedOf(pixel) | (GreenOf(pixel) << 8) | (BlueOf(pixel) << 16));
  EXPECT_TRUE(Params().Enabled);
  // Released, a click picks nothing.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->BitmapToControl(QPointF(300, 300)).toPoint());
  EXPECT_EQ(Params().ReplaceColor, RedOf(pixel) | (GreenOf(pixel) << 8) | (BlueOf(pixel) << 16));
}

TEST_F(BackgroundPageTest, PresetsAreSavedWhenTheWindowGoes) {
  OpenButton()->click();
  prompts.presetAnswers = {QStringLiteral("Синий")};
  form->BackgroundPage()->ButtonSaveAutoBg->click();
  // The data folder is read before the window is destroyed; destroying it saves the presets, and a
  // new manager loads exactly the one saved.
  const QString data = form->Context().DataFolder();
  ASSERT_FALSE(data.isEmpty());
  form.reset();
  TBackgroundParamsManager loaded;
  loaded.LoadFromFolder(data);
  ASSERT_EQ(loaded.List.size(), 1u);
  EXPECT_EQ(loaded.List[0]->Name, QStringLiteral("Синий"));
}

}  // namespace
}  // namespace idsnap
