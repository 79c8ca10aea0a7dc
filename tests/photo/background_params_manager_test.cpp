/*
 * Tests for the background-replacement settings manager. The fixture builds a real project with a
 * grey photo and fixed face marks, so the corner colour the manager proposes can be predicted. A
 * fake form lets the manager's control reads and writes, preset selection, history buttons and
 * previews be checked directly. BackgroundPanel tests drive the real widgets by clicks and canned
 * dialog answers from ScopedPrompts. The last test saves presets to a temporary folder, reloads
 * them, and checks the XML layout and how out-of-range, missing or truncated data is read.
 */
#include "photo/background_params_manager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/project_file.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/skin_manager.h"
#include "photo/background_layer.h"
#include "photo/idsnap_project.h"
#include "photo/ui/background_panel.h"
#include "test_support.h"

namespace idsnap {
namespace {

// TColor keeps red in its low byte, as the swatch test's conversion shows, so this is red 0x5A,
// green 0x96, blue 0xDC. ColorToPixel turns it into an opaque 0xFFRRGGBB pixel.
constexpr TColor kBlue = 0xDC965A;

// A project cut from a picture of plain grey 200 with a dark block below its
// middle, in pixel units and well inside the picture.
class BackgroundProjectTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Settings are reset before and after each test so that one test's stored choices do not reach
    // the next.
    ResetApplicationSettings();
    QImage picture(200, 240, QImage::Format_ARGB32);
    picture.fill(QColor(200, 200, 200));
    // The dark block spans columns 70–129 and runs to the bottom edge. The crop's corners fall
    // outside it, so every corner stays grey 200 (0xC8C8C8).
    for (int y = 60; y < 240; ++y)
      for (int x = 70; x < 130; ++x) picture.setPixel(x, y, qRgb(40, 30, 20));
    ASSERT_TRUE(picture.save(TempPath("photo.png")));
    project_.SetSrcFile(TempPath("photo.png"));
    ASSERT_TRUE(project_.ErrorsLoad().isEmpty());
    TFormatInfo format;
    format.Units = unPixels;
    // The head takes 120 − 20 − 40 = 60 px of the format.
    format.W = 100, format.H = 120, format.BorderTop = 20, format.BorderBottom = 40;
    project_.SetFormat(format);
    TCropInfo marks;
    marks.LeftEye = {80, 100}, marks.RightEye = {120, 100};
    // Under the default two-point rule the scale is (160 − 60) / 60 ≈ 1.667. The crop runs from
    // about (17, 27) to (183, 227), which is inside the 200 × 240 picture.
    marks.TopBorder = 60, marks.BottomBorder = 160, marks.CenterX = 100;
    project_.SetPreviewCropInfo(marks);
    // A null final bitmap would mean the crop failed; the background tests below need its pixels.
    ASSERT_NE(project_.FinalBitmap(), nullptr);
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  TBackgroundParams& Project() { return project_.Effects().BackgroundParams; }
  // The layer made by hand: one opaque pixel.
  void HandMadeLayer() {
    TBackgroundParams p;
    p.Enabled = true;
    p.HandMade = true;
    p.ReplaceColor = 0xC8C8C8;
    // The final bitmap is built before the background layer is dereferenced. The assertion stops
    // the helper if that build fails.
    Project().Assign(p);
    ASSERT_NE(project_.FinalBitmap(), nullptr);
    Bitmap32& layer = *Project().BackgroundBitmap();
    // The layer is cleared to fully transparent and one pixel at (3, 4) is made opaque. Tests can
    // then tell a recoloured hand-made shape apart from a rebuilt layer.
    layer.Clear(0);
    layer.SetPixel(3, 4, 0xFF000000u);
  }

  test::ScopedScreenInfo screen_;
  test::ScopedPrompts prompts_;
  TIdsnapProject project_;
};

// Stands in for the panel: it returns whatever the test puts in `controls` and records every value
// the manager writes back.
class FakeBackgroundForm : public BackgroundParamsForm {
 public:
  BackgroundParamsFormState controls;
  int32_t preset = -1;
  bool undoEnabled = false, redoEnabled = false;
  Bitmap32 lastShown;

  BackgroundParamsFormState ReadControls() const override { return controls; }
  void WriteControls(const BackgroundParamsFormState& state) override { controls = state; }
  void SelectPreset(int32_t index) override { preset = index; }
  void SetHistoryButtons(bool undo, bool redo) override { undoEnabled = undo, redoEnabled = redo; }
  // A null photo is stored as an empty bitmap, so a later Pixel call never reads a stale preview.
  void ShowCroppedPhoto(const Bitmap32* photo) override { lastShown = photo ? *photo : Bitmap32(); }
};

using BackgroundParamsManagerTest = BackgroundProjectTest;

TEST_F(BackgroundParamsManagerTest, OpeningProposesTheCornerColourAndAChangeReplaces) {
  FakeBackgroundForm form;
  TBackgroundParamsManager manager(&project_, &form);
  manager.BeginBackgroundParams();
  EXPECT_EQ(form.controls.ReplaceColor, 0xC8C8C8u) << "grey 200 from the corners";
  EXPECT_EQ(form.preset, 0);
  EXPECT_FALSE(form.undoEnabled);
  form.controls.NewColor = kBlue;
  manager.FormToBackgroundParams(ChangeSender::Gauge);
  EXPECT_TRUE(Project().Enabled);
  EXPECT_EQ(Project().ReplaceColor, 0xC8C8C8u);
  // Pixel (0, 0) is a grey corner, so after replacement it shows the new colour.
  EXPECT_EQ(form.lastShown.Pixel(0, 0), ColorToPixel(kBlue));
  EXPECT_TRUE(form.undoEnabled);
  manager.Undo();
  EXPECT_FALSE(Project().Enabled);
  // Only the RGB bits are compared, so the undone preview is checked without depending on its
  // alpha.
  EXPECT_EQ(form.lastShown.Pixel(0, 0) & 0xFFFFFFu, 0xC8C8C8u);
  manager.Redo();
  EXPECT_TRUE(Project().Enabled);
  // Cancel drops the session's changes and leaves replacement off.
  manager.CancelBackgroundParams();
  EXPECT_FALSE(Project().Enabled);
  // Opened again with replacement on, the replace colour stays.
  form.controls.ReplaceColor = 0x010203;
  // A check-box change after the cancel switches replacement on again with the typed replace
  // colour. That state is what gets saved.
  manager.FormToBackgroundParams(ChangeSender::CheckBox);
  manager.SaveBackgroundParams();
  manager.BeginBackgroundParams();
  EXPECT_EQ(form.controls.ReplaceColor, 0x010203u);
  // None of these steps should open a dialog or message.
  EXPECT_EQ(prompts_.CallCount(), 0);
}

// The page on the manager, driven as a user would.
class BackgroundPanelTest : public BackgroundProjectTest {
 protected:
  void SetUp() override {
    BackgroundProjectTest::SetUp();
    TBackgroundParams preset;
    preset.Name = QStringLiteral("Синий");
    preset.NewColor = kBlue;
    preset.StepTone = 20;
    preset.ReplaceColor = 0xC8C8C8;
    manager_.List.push_back(std::make_unique<TBackgroundParams>());
    manager_.List.back()->Assign(preset);
    panel_.SetManager(&manager_);
    panel_.OnShowCroppedPhoto = [this](const Bitmap32* photo) { shown_ = photo ? *photo : Bitmap32(); };
    panel_.resize(320, 560);
    panel_.show();
  }
  void Open() {
    manager_.BeginBackgroundParams();
    panel_.FillPresets();
  }
  void ClickGauge(Gauge* g, double fraction) {
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(int(g->width() * fraction), g->height() / 2));
  }

  BackgroundPanel panel_;
  // Declared after panel_, so it is constructed after and destroyed before the panel it points to.
  TBackgroundParamsManager manager_{&project_, &panel_};
  Bitmap32 shown_;
};

TEST_F(BackgroundPanelTest, ControlsRangesAndSwatches) {
  Open();
  const struct {
    Gauge* g;
    int min, max, value;
  } gauges[] = {
      {panel_.GaugeStepColor, 2, 100, 40}, {panel_.GaugeStepTone, 2, 100, 40}, {panel_.GaugeDepthBg, 0, 10, 2}};
  for (const auto& c : gauges) {
    EXPECT_EQ(c.g->MinValue(), c.min) << c.g->objectName().toStdString();
    EXPECT_EQ(c.g->MaxValue(), c.max);
    EXPECT_EQ(c.g->Progress(), c.value);
    EXPECT_EQ(c.g->Tag(), kBackgroundGaugeTag);
  }
  // Five swatches, in the panel's order. The last two are the colours that later tests expect in
  // previews.
  const TColor swatches[] = {0xFFFFFF, 0xE6E6E6, 0xF5E1CD, 0xDC965A, 0x3C3CDC};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(panel_.ShapeColor[i]->BrushColor(), swatches[i]);
  EXPECT_TRUE(panel_.ButtonEditBackground->isEnabled());
  EXPECT_EQ(panel_.ComboBoxPresetsBg->currentText(), kUserPresetName);
  // The dropper starts from the replace colour proposed from the corners.
  EXPECT_EQ(panel_.DropperTag(), 0xC8C8C8u);

  // The colour button asks the colour chooser; a cancel changes nothing.
  prompts_.colorAnswers = {std::nullopt, QColor(1, 2, 3)};
  panel_.ButtonBgColor->click();
  EXPECT_FALSE(Project().Enabled);
  panel_.ButtonBgColor->click();
  ASSERT_EQ(prompts_.colorDialogs.size(), 2u);
  // The first dialog offers this colour.
  EXPECT_EQ(prompts_.colorDialogs[0], QColor(255, 128, 0));
  // QColor(1, 2, 3) is stored with red in the low byte and previewed as pixel 0xFF010203.
  EXPECT_EQ(Project().NewColor, 0x030201u);
  EXPECT_TRUE(Project().Enabled);
  EXPECT_EQ(shown_.Pixel(0, 0), 0xFF010203u);

  // The dropper: a picked pixel becomes the replace colour and releases it.
  QSignalSpy toggled(&panel_, &BackgroundPanel::DropperToggled);
  panel_.ButtonBgDropper->click();
  EXPECT_TRUE(panel_.DropperDown());
  panel_.PickColor(0x102030);
  EXPECT_FALSE(panel_.DropperDown());
  // One toggle on the click and one on the pick that releases the dropper.
  EXPECT_EQ(toggled.count(), 2);
  EXPECT_EQ(Project().ReplaceColor, 0x102030u);
}

TEST_F(BackgroundPanelTest, EverySwatchShowsItsColourInEverySkin) {
  for (const QString& name : TAppSkinManager::SkinNames()) {
    SCOPED_TRACE(name.toStdString());
    const std::optional<QString> sheet =
        LoadSkinSheet(QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins/") + name + ".qss");
    ASSERT_TRUE(sheet.has_value());
    panel_.setStyleSheet(*sheet);
    for (ColorShape* shape : panel_.ShapeColor) {
      const QImage shot = shape->grab().toImage();
      const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
      const TColor c = shape->BrushColor();
      // The swatch's TColor is unpacked low byte first, into red, green and blue, to compare with
      // the grabbed centre pixel.
      EXPECT_EQ(centre, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)))
          << shape->objectName().toStdString();
    }
  }
  // The style sheet is cleared so that no skin stays on the panel.
  panel_.setStyleSheet({});
}

TEST_F(BackgroundPanelTest, OverAHandMadeLayerOnlyAColourIsFreeOfTheQuestion) {
  HandMadeLayer();
  Open();
  // A swatch asks nothing and keeps the hand-made shape in its colour.
  QTest::mouseClick(panel_.ShapeColor[4], Qt::LeftButton);
  EXPECT_EQ(prompts_.messages.size(), 0u);
  EXPECT_TRUE(manager_.ActiveParams.HandMade);
  // The one opaque pixel of the hand-made layer takes swatch 4's colour, 0x3C3CDC, previewed as
  // 0xFFDC3C3C.
  EXPECT_EQ(shown_.Pixel(3, 4), 0xFFDC3C3Cu);
  EXPECT_EQ(shown_.Pixel(0, 0) & 0xFFFFFFu, 0xC8C8C8u) << "the shape is not rebuilt";

  // A gauge asks; No restores the controls and changes nothing.
  const int records = manager_.History.GetSize();
  prompts_.messageAnswers = {MsgResult::No};
  // Nine tenths of the way along a 2–100 gauge lands far from its current 40, so any change would
  // be seen.
  ClickGauge(panel_.GaugeStepTone, 0.9);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, kMsgResetHandMadeBackground);
  EXPECT_EQ(prompts_.messages[0].flags, (MsgFlags{MsgButtons::YesNo, MsgIcon::Question}));
  EXPECT_EQ(panel_.GaugeStepTone->Progress(), 40);
  EXPECT_EQ(Project().StepTone, 40);
  EXPECT_EQ(manager_.History.GetSize(), records);

  // Yes rebuilds the layer from the photo.
  prompts_.messageAnswers = {MsgResult::Yes};
  ClickGauge(panel_.GaugeStepTone, 0.9);
  EXPECT_FALSE(manager_.ActiveParams.HandMade);
  // The rebuilt layer now covers the grey corner as well.
  EXPECT_EQ(shown_.Pixel(0, 0), 0xFFDC3C3Cu);
  EXPECT_EQ(manager_.History.GetSize(), records + 1);
}

TEST_F(BackgroundPanelTest, APresetSwitchesOnAndTheResetSwitchesOff) {
  Open();
  // Index 0 is the single preset added in SetUp.
  panel_.ComboBoxPresetsBg->setCurrentIndex(0);
  EXPECT_TRUE(Project().Enabled);
  EXPECT_EQ(Project().NewColor, kBlue);
  EXPECT_EQ(panel_.GaugeStepTone->Progress(), 20);
  EXPECT_EQ(panel_.ComboBoxPresetsBg->currentIndex(), 0);
  EXPECT_EQ(shown_.Pixel(0, 0), ColorToPixel(kBlue));

  // The full fill box is written without its handler and applied by a click.
  panel_.CheckBoxAutoBg->click();
  EXPECT_EQ(Project().Method, bmFull);
  EXPECT_EQ(panel_.ComboBoxPresetsBg->currentText(), kUserPresetName);

  // Reset switches replacement off and unticks the full-fill box, and the preview returns to the
  // grey corner.
  QTest::mouseClick(panel_.ButtonResetBg, Qt::LeftButton);
  EXPECT_FALSE(Project().Enabled);
  EXPECT_FALSE(panel_.CheckBoxAutoBg->isChecked());
  EXPECT_EQ(panel_.ComboBoxPresetsBg->currentText(), kUserPresetName);
  EXPECT_EQ(shown_.Pixel(0, 0) & 0xFFFFFFu, 0xC8C8C8u);
  // Undo brings back the state from before the reset, including the full method.
  QTest::mouseClick(panel_.ButtonUndoBg, Qt::LeftButton);
  EXPECT_TRUE(panel_.CheckBoxAutoBg->isChecked());
  EXPECT_EQ(Project().Method, bmFull);

  // A saved preset is stored switched on.
  prompts_.presetAnswers = {QStringLiteral("Мой")};
  panel_.ButtonSaveAutoBg->click();
  ASSERT_EQ(manager_.List.size(), 2u);
  // A preset saved from the panel keeps Enabled, unlike presets reloaded from disk.
  EXPECT_TRUE(manager_.List[1]->Enabled);
  EXPECT_EQ(panel_.ComboBoxPresetsBg->currentText(), QStringLiteral("Мой"));
}

class BackgroundPresetsTest : public test::TempDirTest {
 protected:
  QString Folder() const { return TempPath("data"); }
  QString File() const { return Folder() + "/Backgrounds.data"; }
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(Folder()));
  }
};

TEST_F(BackgroundPresetsTest, RoundTripLayoutAndWildValues) {
  TBackgroundParamsManager m;
  m.LoadFromFolder(Folder());
  QStringList names;
  m.GetParamsNames(names);
  // With no file, only the user-preset entry is listed.
  EXPECT_EQ(names, QStringList{kUserPresetName}) << "no file";

  m.ActiveParams.NewColor = kBlue;
  // A value with the top bit set must come back unchanged through the integer text in the file.
  m.ActiveParams.ReplaceColor = 0x80000005;  // a system colour survives
  m.ActiveParams.Method = bmFull;
  m.ActiveParams.StepColor = 7;
  m.ActiveParams.StepTone = 99;
  m.ActiveParams.DepthBorder = 10;
  // HandMade is set only to show that it is not written.
  m.ActiveParams.HandMade = true;
  m.SaveActiveParams(QStringLiteral("Синий"));
  m.ActiveParams.Clear();
  m.SaveActiveParams(QStringLiteral("Обычный"));
  m.SaveToFolder(Folder());

  TBackgroundParamsManager loaded;
  loaded.LoadFromFolder(Folder());
  ASSERT_EQ(loaded.List.size(), 2u);
  const TBackgroundParams& p = *loaded.List[0];
  EXPECT_EQ(p.Name, QStringLiteral("Синий"));
  EXPECT_EQ(p.NewColor, kBlue);
  EXPECT_EQ(p.ReplaceColor, 0x80000005u);
  EXPECT_EQ(p.Method, bmFull);
  EXPECT_EQ(p.StepColor, 7);
  EXPECT_EQ(p.StepTone, 99);
  EXPECT_EQ(p.DepthBorder, 10);
  EXPECT_FALSE(p.Enabled) << "not stored";
  EXPECT_FALSE(p.HandMade) << "not stored";
  // The second preset was saved after Clear. Selecting it switches replacement on, with
  // DepthBorder back at 2.
  loaded.SelectParams(1);
  EXPECT_TRUE(loaded.ActiveParams.Enabled);
  EXPECT_EQ(loaded.ActiveParams.DepthBorder, 2);

  TProjectFile f;
  f.SetFileName(File());
  f.OpenFile(true);
  const TElementDocXML* root = f.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), QStringLiteral("DataBase"));
  const TElementDocXML* params = root->Element(0);
  EXPECT_EQ(params->Name(), QStringLiteral("Params"));
  QStringList keys;
  for (const auto& e : params->Elements()) keys << e->Name();
  // Only these seven fields are written, in this order. Enabled and HandMade are absent.
  EXPECT_EQ(keys, (QStringList{"Name", "NewColor", "ReplaceColor", "Method", "StepColor", "StepTone", "DepthBorder"}));
  // Colours are written as decimal integers.
  EXPECT_EQ(params->Element(1)->Text(), QString::number(kBlue));
  f.CloseFile();

  // Wild values read as the nearest valid ones; missing ones as defaults.
  {
    TProjectFile w;
    w.SetFileName(File());
    w.OpenFile(false);
    TElementDocXML* r = w.AddElementXML(QStringLiteral("DataBase"));
    TElementDocXML* e = w.AddElementXML(QStringLiteral("Params"), r);
    w.WriteString(e, QStringLiteral("Name"), QStringLiteral("Дикий"));
    w.WriteInteger(e, QStringLiteral("Method"), 5);
    w.WriteInteger(e, QStringLiteral("StepColor"), 0);
    w.WriteInteger(e, QStringLiteral("StepTone"), 1000);
    w.WriteInteger(e, QStringLiteral("DepthBorder"), -4);
    w.FlushXML();
    w.CloseFile();
  }
  loaded.LoadFromFolder(Folder());
  ASSERT_EQ(loaded.List.size(), 1u);
  const TBackgroundParams& wild = *loaded.List[0];
  // Each wild value is pulled to the nearest end of its range. Method 5 becomes bmFull, StepColor
  // 0 becomes 2, StepTone 1000 becomes 100, and DepthBorder −4 becomes 0, matching the gauge
  // ranges. The absent NewColor takes the class default.
  EXPECT_EQ(wild.Method, bmFull);
  EXPECT_EQ(wild.StepColor, 2);
  EXPECT_EQ(wild.StepTone, 100);
  EXPECT_EQ(wild.DepthBorder, 0);
  EXPECT_EQ(wild.NewColor, TBackgroundParams::kNewColor);

  QFile damaged(File());
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  // Cutting the file in half leaves broken XML. Loading must still return, keeping at most the one
  // preset.
  damaged.resize(damaged.size() / 2);
  damaged.close();
  loaded.LoadFromFolder(Folder());
  EXPECT_LE(loaded.List.size(), 1u);
}

}  // namespace
}  // namespace idsnap
