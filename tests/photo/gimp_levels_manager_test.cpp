/*
 * Tests the levels manager that sits between a project's photo levels and a levels panel. A fake
 * panel exposes a real levels tool built on the project's cut and records each channel selection,
 * refresh request, history-button state and redraw the manager sends it. Each test begins a
 * session, drives changes through the tool followed by FormToLevels, and checks that the project's
 * effects, the rendered photo, the panel and the undo history agree. CancelLevels restores the
 * levels from before the session and SaveLevels keeps the last ones; both empty the history.
 */
#include "photo/gimp_levels_manager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "imaging/levels_engine.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The panel as the manager sees it: a real tool while "shown".
class FakeLevelsForm : public GimpLevelsForm {
 public:
  // Null stands for a closed panel, leaving the manager no tool to read from.
  std::unique_ptr<TGimpLevelsTool32> tool;
  int32_t channel = -1;
  std::vector<int32_t> updates;
  bool undoEnabled = false, redoEnabled = false;
  int shown = 0;

  TGimpLevelsTool32* LevelsTool() override { return tool.get(); }
  // Selecting a channel also switches the tool, so after an undo the tool's current low input is
  // the restored channel's value.
  void SelectChannel(int32_t c) override {
    channel = c;
    if (tool) tool->Set_prty_Channel(c);
  }
  void UpdateLevels(int32_t update) override { updates.push_back(update); }
  void SetHistoryButtons(bool undo, bool redo) override { undoEnabled = undo, redoEnabled = redo; }
  void ShowCroppedPhoto(const Bitmap32*) override { ++shown; }
};

class GimpLevelsManagerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    QImage picture(test::TestPicture("astronaut.png"));
    ASSERT_TRUE(picture.save(TempPath("photo.png")));
    project_.SetSrcFile(TempPath("photo.png"));
    format_.Units = unPixels;
    format_.W = 120, format_.H = 160, format_.BorderTop = 20, format_.BorderBottom = 40;
    project_.SetFormat(format_);
    TCropInfo marks;
    marks.LeftEye = {200, 100}, marks.RightEye = {250, 100};
    marks.TopBorder = 20, marks.BottomBorder = 120, marks.CenterX = 225;
    project_.SetPreviewCropInfo(marks);
    // Reading the final photo makes the cut, so the tool below is built on a bitmap that already
    // exists.
    ASSERT_NE(project_.FinalBitmap(), nullptr);
    form_.tool = std::make_unique<TGimpLevelsTool32>(project_.Croper().DstBitmap());
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  // A change on the panel, then the timer's render.
  void Change(int channel, int lowInput) {
    form_.tool->Set_prty_Channel(channel);
    form_.tool->Set_prty_Levels_Low_Input(lowInput);
    manager_.FormToLevels();
  }

  test::ScopedScreenInfo screen_;
  TIdsnapProject project_;
  TFormatInfo format_;
  FakeLevelsForm form_;
  // Declared after the project and the form: members are built in declaration order, so both exist
  // when the manager takes their addresses.
  TGimpLevelsManager manager_{&project_, &form_};
};

TEST_F(GimpLevelsManagerTest, BeginPastesTheProjectsLevelsIntoThePanel) {
  TGimpLevels& levels = project_.Effects().PhotoLevels;
  levels.ActiveChannel = 2;
  levels.InputMinValues[2] = 30;
  levels.InputGammaValues[0] = 1.4;
  manager_.BeginLevels();
  EXPECT_EQ(manager_.PreviousLevels, levels);
  EXPECT_EQ(manager_.ActiveLevels, levels);
  EXPECT_EQ(form_.channel, 2);
  EXPECT_EQ(form_.tool->Levels().f_low_input[2], 30);
  EXPECT_EQ(form_.tool->Levels().f_gamma[0], 1.4);
  EXPECT_EQ(form_.updates.back(), levels_update::All);
  // Beginning stores one snapshot, the starting levels, which nothing can undo past, so the undo
  // button stays off.
  EXPECT_EQ(manager_.History.GetSize(), 1);
  EXPECT_FALSE(form_.undoEnabled);
}

TEST_F(GimpLevelsManagerTest, ChangesRenderAndUndoRestoresThePanel) {
  manager_.BeginLevels();
  const Bitmap32 neutral = *project_.FinalBitmap();
  Change(0, 20);
  Change(1, 40);
  Change(3, 60);
  // Each FormToLevels renders and shows the cut once, so three changes give three redraws.
  EXPECT_EQ(form_.shown, 3);
  EXPECT_EQ(project_.Effects().PhotoLevels.InputMinValues[3], 60);
  EXPECT_EQ(project_.Effects().PhotoLevels.ActiveChannel, 3);
  EXPECT_NE(*project_.FinalBitmap(), neutral);

  manager_.Undo();  // the levels before the third change
  TGimpLevels expected;
  expected.ActiveChannel = 1;
  expected.InputMinValues[0] = 20;
  expected.InputMinValues[1] = 40;
  EXPECT_EQ(manager_.ActiveLevels, expected);
  EXPECT_EQ(project_.Effects().PhotoLevels, expected);
  EXPECT_EQ(form_.channel, 1);
  // Undo refills the whole tool, so channel 3's low input falls back to 0 and the tool's current
  // value is channel 1's 40.
  EXPECT_EQ(form_.tool->Levels().f_low_input[3], 0);
  EXPECT_EQ(form_.tool->prty_Levels_Low_Input(), 40);
  EXPECT_TRUE(form_.redoEnabled);
  manager_.Redo();
  EXPECT_EQ(project_.Effects().PhotoLevels.InputMinValues[3], 60);

  manager_.CancelLevels();
  // Cancelling restores the levels from before BeginLevels, neutral here, so the photo matches the
  // copy taken then.
  EXPECT_FALSE(project_.Effects().PhotoLevels.IsActive());
  EXPECT_EQ(*project_.FinalBitmap(), neutral);
  EXPECT_EQ(manager_.History.GetSize(), 0);

  manager_.BeginLevels();
  Change(2, 10);
  manager_.SaveLevels();
  EXPECT_EQ(project_.Effects().PhotoLevels.InputMinValues[2], 10);
  EXPECT_EQ(manager_.History.GetSize(), 0);
}

TEST_F(GimpLevelsManagerTest, ClosedPanelOrNoFormRecordsTheActiveLevels) {
  manager_.BeginLevels();
  // Changed on the manager rather than through the panel, so the project can only get 200 from
  // ActiveLevels itself.
  manager_.ActiveLevels.OutputMaxValues[0] = 200;
  form_.tool.reset();  // the panel was closed
  manager_.FormToLevels();
  EXPECT_EQ(project_.Effects().PhotoLevels.OutputMaxValues[0], 200);
  manager_.Undo();
  // Undo goes back to the snapshot taken at BeginLevels, whose output maximum is 255.
  EXPECT_EQ(project_.Effects().PhotoLevels.OutputMaxValues[0], 255);

  // Built with no project and no form, the manager takes every call and records no history.
  TGimpLevelsManager bare;
  bare.BeginLevels();
  bare.FormToLevels();
  bare.Undo();
  bare.CancelLevels();
  EXPECT_EQ(bare.History.GetSize(), 0);
}

}  // namespace
}  // namespace idsnap
