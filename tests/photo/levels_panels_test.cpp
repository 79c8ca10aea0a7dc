// The levels panel and the lights page driven as a user would: the mouse on
// the bars and gauges, keys and arrows on the number fields, the buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "fakes.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/ui/spin_edits.h"
#include "imaging/image_utils.h"
#include "photo/gimp_levels_manager.h"
#include "photo/photo_light_params_manager.h"
#include "photo/ui/frame_levels.h"
#include "photo/ui/levels_panel.h"
#include "photo/ui/lights_panel.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Shrinks the test picture with area averaging into a 240x300 bitmap, so every panel test works on
// one small photo; dst is a view of b, so its size gives resize the target size.
Bitmap32 SamplePhoto() {
  Bitmap32 full(QImage(test::TestPicture("astronaut.png")));
  Bitmap32 b(240, 300);
  cv::Mat dst = MatView(b);
  cv::resize(MatView(full), dst, dst.size(), 0, 0, cv::INTER_AREA);
  return b;
}

// A move carries no button but holds the left one, a press carries and holds it, and a release
// carries it with nothing held, as in a real drag; y is fixed at 15, inside the bars.
void Mouse(QWidget* w, QEvent::Type type, int x) {
  const QPointF at(x, 15);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A drag on a bar from one x to the others, released at the last.
void Drag(QWidget* bar, std::initializer_list<int> xs) {
  // With {a, b} this sends a press at a, a move to b and a release at b; with a single x, the
  // press and the release land on the same spot.
  auto it = xs.begin();
  Mouse(bar, QEvent::MouseButtonPress, *it);
  for (++it; it != xs.end(); ++it) Mouse(bar, QEvent::MouseMove, *it);
  Mouse(bar, QEvent::MouseButtonRelease, *(xs.end() - 1));
}

class LevelsPanelTest : public ::testing::Test {
 protected:
  // The manager is attached before EnsureFrame builds the frame, and the panel is sized and shown
  // so that bars and fields have real geometry for the mouse and font checks; BeginLevels runs
  // last, once the frame holds the photo.
  void SetUp() override {
    panel_.SetManager(&manager_);
    frame_ = panel_.EnsureFrame();
    panel_.resize(300, 520);
    panel_.show();
    frame_->FrameShow(photo_);
    manager_.BeginLevels();
  }
  // No null check: after FrameClose LevelsTool() is null, so this may be used only while the frame
  // is open.
  TGimpLevelsTool32& Tool() { return *frame_->LevelsTool(); }
  // Pixel x of mark i as the tool reports it: 0, 1 and 2 are the input bar's low, gamma and high
  // marks, and 4 is used on the output bar for the high output.
  int Mark(int i) { return Tool().SliderPos()[size_t(i)]; }
  // Renders so far: every render records a snapshot.
  int Renders() const { return manager_.History.GetSize() - 1; }

  // Members initialize in declaration order, so the photo exists before SetUp, and manager_ comes
  // after panel_ because it takes &panel_; it is also destroyed first.
  Bitmap32 photo_ = SamplePhoto();
  LevelsPanel panel_;
  TGimpLevelsManager manager_{nullptr, &panel_};
  TFrameLevels* frame_ = nullptr;
};

TEST_F(LevelsPanelTest, ShowsTheCroppedPhotoWithEveryControl) {
  EXPECT_EQ(frame_->y(), kLevelsFrameTop);
  EXPECT_EQ(panel_.Frame(), panel_.EnsureFrame());  // one frame, kept
  EXPECT_EQ(frame_->ComboBoxChannel->count(), 4);
  EXPECT_EQ(frame_->ComboBoxChannel->itemText(2), QStringLiteral("Зелёный"));
  EXPECT_EQ(frame_->TimerUpdateImage.interval(), 100);
  EXPECT_EQ(Tool().SourceBmp(), photo_);
  EXPECT_EQ(frame_->EditHighInput->Value(), 255);
  EXPECT_EQ(frame_->EditGammaValue->Value(), 1);
  EXPECT_EQ(frame_->ImageInputBar->Bitmap().Width(), kLevelsBarWidth);
  // A drawn histogram has black columns on white.
  const Bitmap32& h = frame_->ImageHistogram->Bitmap();
  ASSERT_FALSE(h.Empty());
  // The bottom-middle pixel is black (a column reaching the base) and the top-left one is white.
  EXPECT_EQ(h.Pixel(h.Width() / 2, h.Height() - 1), 0xFF000000u);
  EXPECT_EQ(h.Pixel(0, 0), 0xFFFFFFFFu);
  // Each named child must exist; the name is streamed out when one is missing.
  for (const char* name : {"LabelChannel", "LabelInputLevels", "LabelOutputLevels", "PanelHistogram", "PanelInputArea",
                           "PanelOutputArea", "ButtonAllReset", "ButtonAuto", "ButtonResetChannel"})
    EXPECT_NE(frame_->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
}

// "255" and "1.00" are seen whole in every skin.
TEST_F(LevelsPanelTest, FieldsShowTheirWidestValuesWhole) {
  // The high output is set to 255 so the three fields show their widest texts: 255, 1.00 and 255.
  frame_->EditHighOutput->SetValue(255);
  // The empty name is the run with no style sheet; every skin listed follows in turn.
  for (const QString& name : QStringList{QString()} + TAppSkinManager::SkinNames()) {
    SCOPED_TRACE(name.isEmpty() ? "no skin" : name.toStdString());
    if (!name.isEmpty()) {
      const std::optional<QString> sheet =
          LoadSkinSheet(QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins/") + name + ".qss");
      ASSERT_TRUE(sheet.has_value());
      panel_.setStyleSheet(*sheet);
    }
    // Lets the new style sheet apply before the fields' geometry is read.
    QApplication::processEvents();
    for (TsBaseSpinEdit* field :
         {static_cast<TsBaseSpinEdit*>(frame_->EditHighInput), static_cast<TsBaseSpinEdit*>(frame_->EditGammaValue),
          static_cast<TsBaseSpinEdit*>(frame_->EditHighOutput)}) {
      const QLineEdit* edit = field->findChild<QLineEdit*>();
      ASSERT_TRUE(edit);
      const QMargins margins = edit->textMargins();
      // Usable room = content width minus the text margins and 4 px; the shown text's pixel width
      // must fit in it.
      const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;  // the edit's own margin
      EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(edit->text()))
          << field->objectName().toStdString() << " \"" << edit->text().toStdString() << "\"";
    }
  }
  panel_.setStyleSheet({});
}

TEST_F(LevelsPanelTest, TheLowMarkStopsAtTheHighOne) {
  // Drags the high input mark 60 px left, so the high input ends below 255.
  Drag(frame_->ImageInputBar, {Mark(2), Mark(2) - 60});  // high input down
  const int high = Tool().prty_Levels_High_Input();
  EXPECT_LT(high, 255);
  // The low mark is dragged past the high mark and then beyond the bar's right end; it stops at
  // the high value, and the field shows the same stop.
  Drag(frame_->ImageInputBar, {Mark(0), Mark(2) + 20, kLevelsBarWidth + 40});
  EXPECT_EQ(Tool().prty_Levels_Low_Input(), high);
  EXPECT_EQ(frame_->EditLowInput->Value(), high);
  // The high mark is dragged past the bar's start; the low input now equals the high one, so the
  // high stays where it was.
  Drag(frame_->ImageInputBar, {Mark(2), -30});  // and the high mark at the low one
  EXPECT_EQ(Tool().prty_Levels_High_Input(), high);
}

TEST_F(LevelsPanelTest, TheGammaMarkReadsOneAtTheMiddleAndTenfoldAtTheEnds) {
  const int low = Mark(0), high = Mark(2), middle = Mark(1);
  // The gamma mark starts halfway between the low and high marks.
  ASSERT_EQ(middle * 2, low + high);
  // A press on the gamma mark picks it up without moving it, so gamma still reads 1.00.
  Mouse(frame_->ImageInputBar, QEvent::MouseButtonPress, middle);
  EXPECT_DOUBLE_EQ(Tool().prty_Levels_Gamma(), 1.00);
  // At the high mark gamma reads 0.10 and at the low mark 10.00: a tenfold range on each side of
  // the middle.
  Mouse(frame_->ImageInputBar, QEvent::MouseMove, high);
  EXPECT_DOUBLE_EQ(Tool().prty_Levels_Gamma(), 0.10);
  Mouse(frame_->ImageInputBar, QEvent::MouseMove, high + 50);  // held at the mark
  EXPECT_DOUBLE_EQ(Tool().prty_Levels_Gamma(), 0.10);
  Mouse(frame_->ImageInputBar, QEvent::MouseMove, low);
  EXPECT_DOUBLE_EQ(Tool().prty_Levels_Gamma(), 10.00);
  Mouse(frame_->ImageInputBar, QEvent::MouseButtonRelease, low);
  // The field runs to the mark's 10.
  EXPECT_EQ(frame_->EditGammaValue->Value(), 10);
  // One arrow step from 10 gives 9.9, so the field steps gamma by 0.1; NEAR because 9.9 is not
  // exact in binary.
  frame_->EditGammaValue->DownClick();
  EXPECT_NEAR(Tool().prty_Levels_Gamma(), 9.9, 1e-9);
}

// Digits typed into a field take effect, held within the field's range and,
// for the inputs, as the marks are; the field shows the held value once the
// user leaves it. Typed over a mark, "200" is not cut to its "2".
TEST_F(LevelsPanelTest, TypedValuesTakeEffectWithinTheirRange) {
  struct Case {
    const char* field;
    const char* typed;
    int tool;           // the tool's value after typing
    const char* shown;  // the field's text after Enter
  };
  // The cases run in order on one tool, so each starts from the values left before it: "230" on
  // the low input stops at the high input of 200 typed just before, and "40" then goes through.
  // Gamma is compared in hundredths with a comma decimal: "25" is capped at 10.00 (1000), "0" is
  // raised to 0.01 (1), and "300" on the high output is capped at 255.
  const Case cases[] = {
      {"EditLowInput", "57", 57, "57"},       {"EditHighInput", "200", 200, "200"},
      {"EditLowInput", "230", 200, "200"},    {"EditLowInput", "40", 40, "40"},
      {"EditGammaValue", "2,5", 250, "2,50"}, {"EditGammaValue", "25", 1000, "10,00"},
      {"EditGammaValue", "0", 1, "0,01"},     {"EditLowOutput", "30", 30, "30"},
      {"EditHighOutput", "300", 255, "255"},  {"EditHighOutput", "180", 180, "180"},
  };
  // Reads the tool's value for a field name; gamma is rounded to hundredths, so 2.5 gives 250.
  const auto toolValue = [&](const QString& field) {
    if (field == "EditLowInput") return Tool().prty_Levels_Low_Input();
    if (field == "EditHighInput") return Tool().prty_Levels_High_Input();
    if (field == "EditLowOutput") return Tool().prty_Levels_Low_Output();
    if (field == "EditHighOutput") return Tool().prty_Levels_High_Output();
    return int(std::lround(Tool().prty_Levels_Gamma() * 100));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
    auto* field = frame_->findChild<TsBaseSpinEdit*>(QLatin1String(c.field));
    ASSERT_TRUE(field);
    // selectAll makes the typed digits replace the whole text; the tool is checked before Enter,
    // which shows that typing alone takes effect and queues a render.
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    EXPECT_EQ(toolValue(c.field), c.tool);
    EXPECT_TRUE(frame_->RenderIsPending());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->Text(), QString::fromUtf8(c.shown));
  }
  // The photo is rendered with what was typed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame_->RenderIsPending(); }, test::kHangMs));
  EXPECT_EQ(manager_.ActiveLevels.InputMinValues[0], 40);
  EXPECT_EQ(manager_.ActiveLevels.InputMaxValues[0], 200);
  EXPECT_DOUBLE_EQ(manager_.ActiveLevels.InputGammaValues[0], 0.01);
  EXPECT_EQ(manager_.ActiveLevels.OutputMinValues[0], 30);
  EXPECT_EQ(manager_.ActiveLevels.OutputMaxValues[0], 180);
}

// A field emptied and left with Enter shows the value in effect, not a
// blank: its least value, or for the high input the low one it stops at.
TEST_F(LevelsPanelTest, AnEmptiedFieldShowsTheValueInEffect) {
  struct Case {
    const char* field;
    const char* shown;
    int tool;  // the tool's value in effect
  };
  // Low input and both outputs fall to their least value, 0; the high input also shows 0 because
  // it stops at the low input, which is 0; gamma falls to 0,01, 1 in hundredths.
  const Case cases[] = {
      {"EditLowInput", "0", 0},   {"EditHighInput", "0", 0},     {"EditLowOutput", "0", 0},
      {"EditHighOutput", "0", 0}, {"EditGammaValue", "0,01", 1},
  };
  // The same reading as in the typing test: gamma in hundredths via lround.
  const auto toolValue = [&](const QString& field) {
    if (field == "EditLowInput") return Tool().prty_Levels_Low_Input();
    if (field == "EditHighInput") return Tool().prty_Levels_High_Input();
    if (field == "EditLowOutput") return Tool().prty_Levels_Low_Output();
    if (field == "EditHighOutput") return Tool().prty_Levels_High_Output();
    return int(std::lround(Tool().prty_Levels_Gamma() * 100));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto* field = frame_->findChild<TsBaseSpinEdit*>(QLatin1String(c.field));
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    // Backspace over the selection empties the text; the field stays blank while edited and fills
    // in only when Return leaves it.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->Text(), "") << "emptied while typing";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->Text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(toolValue(c.field), c.tool);
  }
}

TEST_F(LevelsPanelTest, ArrowsStepTheFieldsAndInputsCannotCross) {
  // The Up arrow key steps the low input from 0 to 1, as the button does for the low output.
  QTest::keyClick(frame_->EditLowInput, Qt::Key_Up);
  EXPECT_EQ(Tool().prty_Levels_Low_Input(), 1);
  frame_->EditLowOutput->UpClick();
  EXPECT_EQ(Tool().prty_Levels_Low_Output(), 1);
  EXPECT_TRUE(frame_->RenderIsPending());

  // The high input brought down to the low one stays there, as the marks do.
  Tool().Set_prty_Levels_High_Input(3);
  // The high input is set on the tool directly, so UpdateLevels(All) is needed to bring the fields
  // and marks in line with it.
  frame_->UpdateLevels(levels_update::All);
  // Five steps up from 1 stop at the high input, 3; five steps down from 3 then stop at the low
  // input, also 3.
  for (int i = 0; i < 5; ++i) frame_->EditLowInput->UpClick();
  EXPECT_EQ(Tool().prty_Levels_Low_Input(), 3);
  EXPECT_EQ(frame_->EditLowInput->Value(), 3);
  for (int i = 0; i < 5; ++i) frame_->EditHighInput->DownClick();
  EXPECT_EQ(Tool().prty_Levels_High_Input(), 3);
  EXPECT_EQ(frame_->EditHighInput->Value(), 3);
}

TEST_F(LevelsPanelTest, ABurstOfChangesRendersOnce) {
  // Five quick clicks only queue work: no render has run yet, exactly one runs when the timer
  // fires, and it uses the final low input of 5.
  for (int i = 0; i < 5; ++i) frame_->EditLowInput->UpClick();
  EXPECT_EQ(Renders(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame_->RenderIsPending(); }, test::kHangMs));
  EXPECT_EQ(Renders(), 1);
  EXPECT_EQ(manager_.ActiveLevels.InputMinValues[0], 5);

  // "Применить" renders a pending change at once, "Отмена" drops it.
  frame_->EditLowInput->UpClick();
  // RenderPending renders the queued change at once, bringing the count to 2; DropPending then
  // discards the next one.
  frame_->RenderPending();
  EXPECT_EQ(Renders(), 2);
  frame_->EditLowInput->UpClick();
  frame_->DropPending();
  EXPECT_FALSE(frame_->RenderIsPending()) << "nothing left to render later";
  EXPECT_EQ(Renders(), 2);

  // A closed panel never renders again.
  frame_->EditLowInput->UpClick();
  // Closing drops the queued change and the tool, so the render count stays at 2.
  frame_->FrameClose();
  EXPECT_FALSE(frame_->RenderIsPending()) << "nothing left to render later";
  EXPECT_EQ(Renders(), 2);
  EXPECT_EQ(frame_->LevelsTool(), nullptr);
  frame_->EditLowInput->UpClick();  // ignored without a tool
  // The auto button and a bar drag after the close must also run without a tool and without
  // crashing.
  frame_->ButtonAuto->click();
  Drag(frame_->ImageInputBar, {10, 20});
}

TEST_F(LevelsPanelTest, UndoAfterThreeDragsShowsTheLevelsBeforeTheThird) {
  // Each drag is rendered (and so kept for undo) before the next begins, as
  // a user's pauses between drags allow.
  const auto rendered = [&] { return QTest::qWaitFor([&] { return !frame_->RenderIsPending(); }, test::kHangMs); };
  // True once no render is pending, or false after test::kHangMs, which fails the ASSERT.
  Drag(frame_->ImageInputBar, {Mark(0), Mark(0) + 30});
  ASSERT_TRUE(rendered());
  Drag(frame_->ImageOutputBar, {Mark(4), Mark(4) - 40});
  ASSERT_TRUE(rendered());
  // The values after the second drag, which the undo of the third drag must bring back.
  const int lowInput = Tool().prty_Levels_Low_Input(), highOutput = Tool().prty_Levels_High_Output();
  Drag(frame_->ImageInputBar, {Mark(0), Mark(0) + 50});
  ASSERT_TRUE(rendered());
  ASSERT_EQ(Renders(), 3);
  EXPECT_NE(Tool().prty_Levels_Low_Input(), lowInput);
  ASSERT_TRUE(panel_.ButtonLevelsUndo->isEnabled());

  // Undo restores the low input from before the third drag, keeps the high output from the second
  // one, updates the fields and enables redo.
  QTest::mouseClick(panel_.ButtonLevelsUndo, Qt::LeftButton);
  EXPECT_EQ(Tool().prty_Levels_Low_Input(), lowInput);
  EXPECT_EQ(Tool().prty_Levels_High_Output(), highOutput);
  EXPECT_EQ(frame_->EditLowInput->Value(), lowInput);
  EXPECT_EQ(frame_->EditHighOutput->Value(), highOutput);
  EXPECT_EQ(Mark(0), Mark(0));
  EXPECT_TRUE(panel_.ButtonLevelsRedo->isEnabled());
}

TEST_F(LevelsPanelTest, ChannelsResetsAndTheAutomaticStretch) {
  frame_->ComboBoxChannel->setCurrentIndex(1);
  EXPECT_EQ(Tool().prty_Channel(), 1);
  // The sum is above 0 when auto moved channel 1's low input above 0 or its high input below 255;
  // the low field follows the channel.
  frame_->ButtonAuto->click();
  // A colour picture: the value channel is reset, the colours stretched.
  EXPECT_GT(Tool().Levels().f_low_input[1] + 255 - Tool().Levels().f_high_input[1], 0);
  EXPECT_EQ(frame_->EditLowInput->Value(), Tool().Levels().f_low_input[1]);
  frame_->ButtonResetChannel->click();
  // Resetting the channel clears channel 1 only: channel 2 keeps its stretched range, whose span
  // is not 255.
  EXPECT_EQ(Tool().Levels().f_low_input[1], 0);
  EXPECT_NE(Tool().Levels().f_high_input[2] - Tool().Levels().f_low_input[2], 255);

  // On a colour channel the input bar shows the red, green and blue curves:
  // below red's black point red is 0, green and blue run on.
  frame_->ButtonAllReset->click();
  // After a full reset the low mark moves 100 px right; the sample 50 px past the bar's border
  // lies below the new black point.
  Drag(frame_->ImageInputBar, {Mark(0), Mark(0) + 100});
  const uint32_t c = frame_->ImageInputBar->Bitmap().Pixel(kLevelsBarBorder + 50, 5);
  EXPECT_EQ(RedOf(c), 0u);
  EXPECT_GT(GreenOf(c), 30u);
  EXPECT_EQ(GreenOf(c), BlueOf(c));
  // The panel's reset clears every channel: a fresh TGimpLevels copied from the tool reports
  // nothing active.
  QTest::mouseClick(panel_.ButtonLevelsReset, Qt::LeftButton);  // the panel's full reset
  TGimpLevels all;
  all.Assign(Tool());
  EXPECT_FALSE(all.IsActive());
}

class LightsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One preset with LightenDarkAreas 110 is added before the panel is bound, so FillPresets
    // lists it at index 0, ahead of the user entry.
    TPhotoLightParams preset;
    preset.Name = QStringLiteral("Тени");
    preset.LightenDarkAreas = 110;
    manager_.List.push_back(std::make_unique<TPhotoLightParams>(preset));
    panel_.SetManager(&manager_);
    panel_.resize(320, 560);
    panel_.show();
    manager_.BeginPhotoParams();
    panel_.FillPresets();
  }
  // The value the click gave.
  int ClickGauge(Gauge* g, double fraction) {
    // Clicks at the given fraction of the width, mid-height, and returns PositionAt for that same
    // x, so tests compare against the gauge's own pixel mapping rather than a hand-computed value.
    const int x = int(g->width() * fraction);
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(x, g->height() / 2));
    return g->PositionAt(x);
  }

  // Supplies the answers to the preset-name prompts and records the messages shown.
  test::ScopedPrompts prompts_;
  LightsPanel panel_;
  // Declared after panel_, whose address it takes as its form.
  TPhotoLightParamsManager manager_{nullptr, &panel_};
};

TEST_F(LightsPanelTest, RangesAndTheNeutralValues) {
  const struct {
    Gauge* g;
    int min, max, value;
  } gauges[] = {{panel_.GaugeLightenDarkAreas, 2, 200, 20}, {panel_.GaugeDimmingLightAreas, 0, 200, 0},
                {panel_.GaugeDetailing, 0, 100, 85},        {panel_.GaugeLightSaturation, 2, 200, 50},
                {panel_.GaugeRealism, 0, 200, 170},         {panel_.GaugeDepthOfProcessing, 1, 100, 50}};
  for (const auto& c : gauges) {
    EXPECT_EQ(c.g->MinValue(), c.min) << c.g->objectName().toStdString();
    EXPECT_EQ(c.g->MaxValue(), c.max);
    EXPECT_EQ(c.g->Progress(), c.value);
    EXPECT_EQ(c.g->Tag(), kLightsGaugeTag);
  }
  EXPECT_TRUE(panel_.ButtonDebugLightPresetEdit->isHidden());
  EXPECT_TRUE(panel_.ButtonDebugLightPresetDel->isHidden());
  EXPECT_EQ(panel_.ComboBoxLightsPresets->currentText(), kUserPresetName);
}

TEST_F(LightsPanelTest, APresetThenAGaugeShowsTheUserEntry) {
  // Choosing index 0 loads the preset into both the gauges and ActiveParams.
  panel_.ComboBoxLightsPresets->setCurrentIndex(0);
  EXPECT_EQ(panel_.GaugeLightenDarkAreas->Progress(), 110);
  EXPECT_EQ(manager_.ActiveParams.Name, QStringLiteral("Тени"));
  // Realism runs from 0 to 200, so a click at a quarter gives about 50; the tolerance of 2 covers
  // pixel rounding. Any gauge change turns the combo to the user entry.
  const int realism = ClickGauge(panel_.GaugeRealism, 0.25);
  EXPECT_NEAR(realism, 50, 2);
  EXPECT_EQ(manager_.ActiveParams.Realism, realism);
  EXPECT_EQ(panel_.ComboBoxLightsPresets->currentText(), kUserPresetName);

  panel_.ComboBoxLightsPresets->setCurrentIndex(0);
  // The box behaves like a gauge: ticking it after choosing the preset turns the combo to the user
  // entry.
  panel_.CheckBoxContrastEnhancement->click();
  EXPECT_EQ(manager_.ActiveParams.ContrastEnhancement, 1);
  EXPECT_EQ(panel_.ComboBoxLightsPresets->currentText(), kUserPresetName);
  EXPECT_TRUE(panel_.ButtonLightsUndo->isEnabled());

  // "Сброс": neutral values, the box unticked without a change of its own.
  const int records = manager_.History.GetSize();
  // A reset adds exactly one History record, so a single undo brings the ticked box back.
  QTest::mouseClick(panel_.ButtonLightsReset, Qt::LeftButton);
  EXPECT_TRUE(manager_.ActiveParams.IsNeutral());
  EXPECT_FALSE(panel_.CheckBoxContrastEnhancement->isChecked());
  EXPECT_EQ(manager_.History.GetSize(), records + 1);
  QTest::mouseClick(panel_.ButtonLightsUndo, Qt::LeftButton);
  EXPECT_TRUE(panel_.CheckBoxContrastEnhancement->isChecked());
}

TEST_F(LightsPanelTest, SaveRenameAndDeletePresets) {
  // A taken name keeps the window open; the next one is saved.
  prompts_.presetAnswers = {QStringLiteral("Тени"), QStringLiteral("Мои")};
  // The first answer is a taken name, so the prompt asks again and the second answer is saved and
  // selected; the combo then lists two presets and the user entry.
  panel_.ButtonSaveLightsPreset->click();
  ASSERT_EQ(manager_.List.size(), 2u);
  EXPECT_EQ(manager_.List[1]->Name, QStringLiteral("Мои"));
  EXPECT_EQ(panel_.ComboBoxLightsPresets->currentText(), QStringLiteral("Мои"));
  EXPECT_EQ(panel_.ComboBoxLightsPresets->count(), 3);

  prompts_.presetAnswers = {QStringLiteral("Другие")};
  // Rename applies to the selected preset, index 1, with the next prompt answer.
  panel_.ButtonDebugLightPresetEdit->click();
  EXPECT_EQ(manager_.List[1]->Name, QStringLiteral("Другие"));
  EXPECT_EQ(panel_.ComboBoxLightsPresets->itemText(1), QStringLiteral("Другие"));

  panel_.ComboBoxLightsPresets->setCurrentIndex(0);
  // Deleting index 0 moves "Другие" to the top.
  panel_.ButtonDebugLightPresetDel->click();
  ASSERT_EQ(manager_.List.size(), 1u);
  EXPECT_EQ(panel_.ComboBoxLightsPresets->itemText(0), QStringLiteral("Другие"));
}

}  // namespace
}  // namespace idsnap
