// The levels and lights sub-pages of the processing page in the main window:
// opened by their menu buttons, rendering the document photo, applied,
// cancelled and left as the sub-page table says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "journal/log_manager.h"
#include "main_window_fixture.h"
#include "photo/format_preview.h"
#include "photo/gimp_levels_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_light_params_manager.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/frame_levels.h"
#include "photo/ui/levels_panel.h"
#include "photo/ui/lights_panel.h"
#include "recording_host.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::Settle;

// The window on the processing page with a sample photo marked.
class AdjustPagesTest : public test::MainWindowTest {
 protected:
  // Each helper can stop on a failed assertion, which only leaves that helper, so the checks of
  // HasFatalFailure keep the setup from going on with a window that is not ready.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenAndMark();
    if (HasFatalFailure()) return;
    // The next button moves from marking to the processing page; the later tests assume the editor
    // page, so its index is asserted here.
    form->ButtonNext2Click();
    ASSERT_EQ(form->PageControlMain()->currentIndex(), kPageEditor);
    // A copy of the cropped view before any adjustment, compared later to see that rendering
    // changed the view or that a cancel put it back exactly.
    before = form->ImageCropProject()->Bitmap().Image();
    ASSERT_FALSE(before.isNull());
  }

  QImage before;
};

TEST_F(AdjustPagesTest, LevelsOpenOnTheCutRenderAfterABurstAndApplyAtOnce) {
  // The levels frame is not created until its sub-page is first opened.
  EXPECT_EQ(form->LevelsPage()->Frame(), nullptr) << "made on first use";
  Child<QPushButton>("ButtonEditor4")->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorLevels);
  TFrameLevels* frame = form->LevelsPage()->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->y(), kLevelsFrameTop);
  ASSERT_NE(frame->LevelsTool(), nullptr);
  // The levels tool works on the cropper's destination bitmap, the cut, not the full source photo.
  EXPECT_EQ(frame->LevelsTool()->SourceBmp(), Project().Croper().DstBitmap());
  EXPECT_FALSE(Child<QPushButton>("ButtonLevelsUndo")->isEnabled());

  // Four quick clicks make a burst; the wait lasts until the frame has no render pending, bounded
  // by kHangMs.
  for (int i = 0; i < 4; ++i) frame->EditLowInput->UpClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->RenderIsPending(); }, test::kHangMs));
  // After the four clicks the project's first input minimum reads 4, and undo becomes enabled.
  EXPECT_EQ(Project().Effects().PhotoLevels.InputMinValues[0], 4);
  EXPECT_NE(form->ImageCropProject()->Bitmap().Image(), before) << "the cropped view follows";
  EXPECT_TRUE(Child<QPushButton>("ButtonLevelsUndo")->isEnabled());

  // "Применить" right after a change keeps that change too.
  frame->EditHighOutput->DownClick();
  // The save click comes straight after the down-click, before its render runs, and the output
  // maximum of 254 shows that the change was still kept.
  Child<QPushButton>("ButtonSaveLevels")->click();
  EXPECT_EQ(Project().Effects().PhotoLevels.OutputMaxValues[0], 254);
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);
  // Leaving the sub-page releases the levels tool, while the frame itself lives on.
  EXPECT_EQ(frame->LevelsTool(), nullptr) << "closed when the page is left";
  EXPECT_EQ(Journal(LogKind::Edit).back().Msg, "Редактирование фото: Настройка уровней");
  EXPECT_TRUE(Ctx().ModifiedProject);

  // Cancel restores; the frame is the same one.
  Child<QPushButton>("ButtonEditor4")->click();
  // Reopening reuses the same frame, which still shows the applied input minimum of 4.
  EXPECT_EQ(form->LevelsPage()->Frame(), frame);
  EXPECT_EQ(frame->EditLowInput->Value(), 4);
  // Reset all, then cancel: the project keeps the applied 4 and no render is left queued.
  frame->ButtonAllReset->click();
  Child<QPushButton>("ButtonCancelLevels")->click();
  EXPECT_FALSE(frame->RenderIsPending()) << "nothing left to render later";
  EXPECT_EQ(Project().Effects().PhotoLevels.InputMinValues[0], 4);

  // Leaving processing by a tab applies the open levels page.
  Child<QPushButton>("ButtonEditor4")->click();
  // With a reset levels page still open, switching the main tab applies it, so the levels end up
  // inactive and the tool is released.
  Child<QPushButton>("ButtonLevelsReset")->click();
  ClickTab(kPageLayout);
  EXPECT_FALSE(Project().Effects().PhotoLevels.IsActive());
  EXPECT_EQ(frame->LevelsTool(), nullptr);
}

TEST_F(AdjustPagesTest, LightsGaugesRenderAndCancelRestores) {
  Child<QPushButton>("ButtonEditor7_Shadows")->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorLights);
  EXPECT_EQ(form->LightsPage()->objectName(), "PageEditor5");
  Gauge* lighten = Child<Gauge>("GaugeLightenDarkAreas");
  // Clicking at three quarters of the gauge's width sets the light value to whatever the gauge
  // maps that column to, and the view changes.
  const int x = lighten->width() * 3 / 4;
  QTest::mouseClick(lighten, Qt::LeftButton, {}, QPoint(x, lighten->height() / 2));
  EXPECT_EQ(Project().Effects().PhotoLightParams.LightenDarkAreas, lighten->PositionAt(x));
  EXPECT_NE(form->ImageCropProject()->Bitmap().Image(), before);
  // Cancel makes the light parameters neutral again and the view matches the first snapshot
  // exactly.
  Child<QPushButton>("ButtonCancelLight")->click();
  EXPECT_TRUE(Project().Effects().PhotoLightParams.IsNeutral());
  EXPECT_EQ(form->ImageCropProject()->Bitmap().Image(), before);

  // Saved presets reach the box; applying records the journal.
  prompts.presetAnswers = {QStringLiteral("Мягкие тени")};
  Child<QPushButton>("ButtonEditor7_Shadows")->click();
  Child<QCheckBox>("CheckBoxContrastEnhancement")->click();
  form->LightsPage()->ButtonSaveLightsPreset->click();
  EXPECT_EQ(Child<QComboBox>("ComboBoxLightsPresets")->currentText(), "Мягкие тени");
  Child<QPushButton>("ButtonApplyLight")->click();
  // The checkbox click is applied, so contrast enhancement is stored as 1.
  EXPECT_EQ(Project().Effects().PhotoLightParams.ContrastEnhancement, 1);
  EXPECT_EQ(Journal(LogKind::Edit).back().Msg, "Редактирование фото: Коррекция теней");
}

}  // namespace
}  // namespace idsnap
