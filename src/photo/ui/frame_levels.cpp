/*
 * Builds a levels panel with a histogram, an input bar with three marks, an output bar with two,
 * five number fields and three buttons. All of them drive one TGimpLevelsTool32, which FrameShow
 * creates and FrameClose drops. Mark drags, field edits and buttons write into the tool;
 * UpdateLevels then recomputes its transfers and redraws only the parts named by levels_update
 * flags. CanChange is lowered around updates made by the code so they do not re-enter the field
 * handlers. Each edit restarts TimerUpdateImage, whose firing calls manager_->FormToLevels, so a
 * burst of edits leads to one render.
 */
#include "photo/ui/frame_levels.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/ui/spin_edits.h"
#include "photo/gimp_levels_manager.h"

namespace idsnap {

namespace {

namespace lu = levels_update;

// These are the tool's slider indices, as used by SliderPos and prty_Active_Slider.
constexpr int kInputLow = 0, kInputGamma = 1, kInputHigh = 2, kOutputLow = 3, kOutputHigh = 4;

// Rounds in the current rounding mode, by default to nearest with ties to even, so 2.5 gives 2 and
// 3.5 gives 4.
int32_t RoundLevel(double v) { return int32_t(std::nearbyint(v)); }

// The value v of a mark at x on a bar of the given width.
double BarValue(int x, int barWidth) {
  // Removes a border at each end and maps what is left to 0 … 255: x at kLevelsBarBorder gives 0
  // and x at barWidth − kLevelsBarBorder gives 255. The result is not clamped, so x inside the
  // left border gives a negative value. A bar no wider than its two borders gives 0.
  const int b = barWidth - 2 * kLevelsBarBorder;
  return b > 0 ? double(x - kLevelsBarBorder) / b * 255 : 0;
}

uint32_t ButtonFace(const QWidget* w) { return w->palette().color(QPalette::Button).rgba(); }

// The strip of the marks, from y 12 down, cleared to the button face.
void ClearMarkStrip(Bitmap32& bar, uint32_t face) {
  // The rows above kLevelsColorBarHeight, where the colour bar lies, are left untouched.
  for (int y = kLevelsColorBarHeight; y < bar.Height(); ++y) std::fill_n(bar.ScanLine(y), bar.Width(), face);
}

void DrawAt(Bitmap32& target, const Bitmap32& bar, int x) {
  // Copies bar into target from column x, clipped on the right and to the shorter height; nothing
  // is copied once x reaches the target's width.
  for (int y = 0; y < std::min(bar.Height(), target.Height()); ++y) {
    const int n = std::min(bar.Width(), target.Width() - x);
    if (n > 0) std::copy_n(bar.ScanLine(y), n, target.ScanLine(y) + x);
  }
}

// As wide as the field's widest value in the skin's font, no wider.
void FitWidthToValues(QWidget* field) {
  // Only the horizontal policy is changed; the vertical policy is kept.
  field->setSizePolicy(QSizePolicy::Fixed, field->sizePolicy().verticalPolicy());
}

TsVnSpinEdit* LevelField(const char* name, QWidget* parent) {
  // The integer field spans 0 … 255 and starts at 0; callers set the high fields to 255
  // afterwards.
  auto* e = new TsVnSpinEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->SetMinValue(0);
  e->SetMaxValue(255);
  e->SetValue(0);
  FitWidthToValues(e);
  return e;
}

}  // namespace

// ---------------------------------------------------------------- LevelsImage

LevelsImage::LevelsImage(QWidget* parent) : QWidget(parent) {}

void LevelsImage::paintEvent(QPaintEvent*) {
  // Nothing is drawn until the bitmap has been given a size.
  if (bitmap_.Empty()) return;
  QPainter p(this);
  p.drawImage(0, 0, bitmap_.Image());
}

void LevelsImage::mousePressEvent(QMouseEvent* event) {
  // x is floored to a whole pixel in widget coordinates. FrameShow sizes the bar bitmaps to the
  // widget width, so these match bitmap columns.
  if (event->button() == Qt::LeftButton) emit Pressed(int(std::floor(event->position().x())));
}

void LevelsImage::mouseMoveEvent(QMouseEvent* event) {
  // Moves are reported only while the left button is held.
  if (event->buttons() & Qt::LeftButton) emit Moved(int(std::floor(event->position().x())));
}

void LevelsImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit Released();
}

// ---------------------------------------------------------------- TFrameLevels

TFrameLevels::TFrameLevels(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameLevels"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 0, 4, 0);

  auto* channelRow = new QHBoxLayout();
  auto* labelChannel = new QLabel(QStringLiteral("Канал:"), this);
  labelChannel->setObjectName(QStringLiteral("LabelChannel"));
  ComboBoxChannel = new QComboBox(this);
  ComboBoxChannel->setObjectName(QStringLiteral("ComboBoxChannel"));
  ComboBoxChannel->addItems(
      {QStringLiteral("Яркость"), QStringLiteral("Красный"), QStringLiteral("Зелёный"), QStringLiteral("Синий")});
  channelRow->addWidget(labelChannel);
  channelRow->addWidget(ComboBoxChannel, 1);
  box->addLayout(channelRow);

  auto* labelInput = new QLabel(QStringLiteral("Уровни на входе:"), this);
  labelInput->setObjectName(QStringLiteral("LabelInputLevels"));
  box->addWidget(labelInput);

  auto panel = [this](const char* name, int height) {
    auto* f = new QFrame(this);
    f->setObjectName(QLatin1String(name));
    f->setFixedSize(kLevelsBarWidth, height);
    return f;
  };
  QFrame* panelHistogram = panel("PanelHistogram", kLevelsHistogramHeight);
  panelHistogram->setFrameShape(QFrame::StyledPanel);
  ImageHistogram = new LevelsImage(panelHistogram);
  ImageHistogram->setObjectName(QStringLiteral("ImageHistogram"));
  // The histogram image is inset 5 px horizontally and 4 px vertically inside its framed panel.
  ImageHistogram->setGeometry(5, 4, kLevelsBarWidth - 10, kLevelsHistogramHeight - 8);
  box->addWidget(panelHistogram);

  QFrame* panelInput = panel("PanelInputArea", kLevelsBarHeight);
  ImageInputBar = new LevelsImage(panelInput);
  ImageInputBar->setObjectName(QStringLiteral("ImageInputBar"));
  ImageInputBar->setGeometry(0, 0, kLevelsBarWidth, kLevelsBarHeight);
  box->addWidget(panelInput);

  auto* inputRow = new QHBoxLayout();
  EditLowInput = LevelField("EditLowInput", this);
  EditHighInput = LevelField("EditHighInput", this);
  // The high input field starts at 255, matching a neutral range of 0 … 255.
  EditHighInput->SetValue(255);
  EditGammaValue = new TsVnDecimalSpinEdit(this);
  EditGammaValue->setObjectName(QStringLiteral("EditGammaValue"));
  EditGammaValue->SetDecimalPlaces(2);
  EditGammaValue->SetMinValue(kLevelsGammaMin);
  EditGammaValue->SetMaxValue(kLevelsGammaMax);
  // Gamma steps by 0.1 and shows two decimals, within kLevelsGammaMin … kLevelsGammaMax.
  EditGammaValue->SetIncrement(0.1L);
  EditGammaValue->SetValue(1);
  FitWidthToValues(EditGammaValue);
  inputRow->addWidget(EditLowInput);
  inputRow->addStretch(1);
  inputRow->addWidget(EditGammaValue);
  inputRow->addStretch(1);
  inputRow->addWidget(EditHighInput);
  box->addLayout(inputRow);

  auto* labelOutput = new QLabel(QStringLiteral("Уровни на выходе:"), this);
  labelOutput->setObjectName(QStringLiteral("LabelOutputLevels"));
  box->addWidget(labelOutput);
  QFrame* panelOutput = panel("PanelOutputArea", kLevelsBarHeight);
  ImageOutputBar = new LevelsImage(panelOutput);
  ImageOutputBar->setObjectName(QStringLiteral("ImageOutputBar"));
  ImageOutputBar->setGeometry(0, 0, kLevelsBarWidth, kLevelsBarHeight);
  box->addWidget(panelOutput);

  auto* outputRow = new QHBoxLayout();
  EditLowOutput = LevelField("EditLowOutput", this);
  EditHighOutput = LevelField("EditHighOutput", this);
  EditHighOutput->SetValue(255);
  outputRow->addWidget(EditLowOutput);
  outputRow->addStretch(1);
  outputRow->addWidget(EditHighOutput);
  box->addLayout(outputRow);

  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  ButtonAllReset = button("ButtonAllReset", QStringLiteral("Сброс уровней"));
  ButtonAuto = button("ButtonAuto", QStringLiteral("Авто уровни"));
  ButtonResetChannel = button("ButtonResetChannel", QStringLiteral("Сбросить канал"));
  auto* buttons = new QGridLayout();
  buttons->addWidget(ButtonAllReset, 0, 0);
  buttons->addWidget(ButtonAuto, 0, 1);
  buttons->addWidget(ButtonResetChannel, 1, 0, 1, 2);
  box->addLayout(buttons);

  // The bar bitmaps, 12 pixels high; sized when the panel is shown.
  InputColorBarBmp.SetSize(kLevelsBarWidth - 2 * kLevelsBarBorder, kLevelsColorBarHeight);
  OutputColorBarBmp.SetSize(kLevelsBarWidth - 2 * kLevelsBarBorder, kLevelsColorBarHeight);

  TimerUpdateImage.setObjectName(QStringLiteral("TimerUpdateImage"));
  TimerUpdateImage.setInterval(kLevelsTimerMs);
  // The timer repeats, but TimerFired stops it, so each start leads to at most one render.
  connect(&TimerUpdateImage, &QTimer::timeout, this, [this] { TimerFired(); });

  // Leaving any field runs FieldLeft, which refills emptied fields and shows the tool's values.
  for (TsBaseSpinEdit* field : std::initializer_list<TsBaseSpinEdit*>{EditLowInput, EditHighInput, EditGammaValue,
                                                                      EditLowOutput, EditHighOutput})
    connect(field, &QAbstractSpinBox::editingFinished, this, [this] { FieldLeft(); });

  connect(ComboBoxChannel, &QComboBox::currentIndexChanged, this, [this] { ChannelChanged(); });
  connect(ImageInputBar, &LevelsImage::Pressed, this, [this](int x) { InputPressed(x); });
  connect(ImageInputBar, &LevelsImage::Moved, this, [this](int x) { InputMoved(x); });
  connect(ImageInputBar, &LevelsImage::Released, this, [this] { MarkReleased(); });
  connect(ImageOutputBar, &LevelsImage::Pressed, this, [this](int x) { OutputPressed(x); });
  connect(ImageOutputBar, &LevelsImage::Moved, this, [this](int x) { OutputMoved(x); });
  connect(ImageOutputBar, &LevelsImage::Released, this, [this] { MarkReleased(); });
  // Change is handled while values are typed and stepped; each handler reads the field and writes
  // the tool.
  connect(EditLowInput, &TsBaseSpinEdit::Change, this, [this] { InputFieldChanged(EditLowInput); });
  connect(EditHighInput, &TsBaseSpinEdit::Change, this, [this] { InputFieldChanged(EditHighInput); });
  connect(EditGammaValue, &TsBaseSpinEdit::Change, this, [this] { GammaFieldChanged(); });
  connect(EditLowOutput, &TsBaseSpinEdit::Change, this, [this] { OutputFieldChanged(EditLowOutput); });
  connect(EditHighOutput, &TsBaseSpinEdit::Change, this, [this] { OutputFieldChanged(EditHighOutput); });
  connect(ButtonResetChannel, &QPushButton::clicked, this, [this] {
    // Until FrameShow has created a tool, the buttons do nothing.
    if (!FLevelsTool) return;
    FLevelsTool->gimp_levels_channel_reset();
    AfterButton();
  });
  connect(ButtonAllReset, &QPushButton::clicked, this, [this] {
    if (!FLevelsTool) return;
    FLevelsTool->gimp_levels_tool_reset();
    AfterButton();
  });
  connect(ButtonAuto, &QPushButton::clicked, this, [this] {
    // Auto levels also needs the histogram, from which the tool stretches the range.
    if (!FLevelsTool || !FHistogram) return;
    FLevelsTool->gimp_levels_stretch(*FHistogram);
    AfterButton();
  });
}

TFrameLevels::~TFrameLevels() { TimerUpdateImage.stop(); }

void TFrameLevels::FrameShow(const Bitmap32& croppedPhoto) {
  // A pending render is dropped before the tool is replaced.
  TimerUpdateImage.stop();
  // A local Bitmap32 value of the photo feeds both the tool and the histogram.
  const Bitmap32 copy = croppedPhoto;
  // The bitmaps are sized to the widgets' actual widths now that the panel is laid out; the colour
  // bars lose one border at each end.
  ImageInputBar->Bitmap().SetSize(ImageInputBar->width(), kLevelsBarHeight);
  ImageOutputBar->Bitmap().SetSize(ImageOutputBar->width(), kLevelsBarHeight);
  InputColorBarBmp.SetSize(ImageInputBar->width() - 2 * kLevelsBarBorder, kLevelsColorBarHeight);
  OutputColorBarBmp.SetSize(ImageOutputBar->width() - 2 * kLevelsBarBorder, kLevelsColorBarHeight);
  ImageHistogram->Bitmap().SetSize(ImageHistogram->width(), ImageHistogram->height());

  // CanChange is lowered so that setting index 0 does not run ChannelChanged against the old tool
  // or a missing one.
  CanChange = false;
  ComboBoxChannel->setCurrentIndex(0);
  CanChange = true;
  FLevelsTool = std::make_unique<TGimpLevelsTool32>(copy);
  FLevelsTool->Set_prty_Channel(0);
  FColorBar = std::make_unique<TGimpColorBar32>();
  FHistogram = std::make_unique<TGimpHistogram32>();
  FHistogram->Set_prty_LineColor(0xFF000000u);
  FHistogram->Set_prty_scale(GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
  // The histogram is calculated once per show, from the same photo the tool uses.
  FHistogram->gimp_histogram_calculate(copy);
  DrawHistogram();
  // The full update fills every field and draws both bars and all the marks.
  UpdateLevels(lu::All);
}

void TFrameLevels::FrameClose() {
  // A render after this point would read a freed tool.
  TimerUpdateImage.stop();
  // Drawing is cleared so that a Moved arriving after close is ignored.
  Drawing = false;
  FLevelsTool.reset();
  FColorBar.reset();
  FHistogram.reset();
}

int32_t TFrameLevels::DisplayedChannel() const {
  // Requires a tool. In colour mode the tool's channel is returned as it is; otherwise channel 1
  // gives 4 and any other channel gives 0.
  const int32_t channel = FLevelsTool->prty_Channel();
  if (FLevelsTool->prty_Color()) return channel;
  return channel == 1 ? 4 : 0;
}

void TFrameLevels::DrawHistogram() {
  if (!FHistogram) return;
  Bitmap32& map = FHistogram->prty_HistogramMap();
  const Bitmap32& target = ImageHistogram->Bitmap();
  // The histogram map is resized to the widget's bitmap when they differ, so it is drawn at
  // display size.
  if (map.Width() != target.Width() || map.Height() != target.Height()) map.SetSize(target.Width(), target.Height());
  // Without a tool, channel 0 is drawn.
  FHistogram->gimp_histogram_view_expose(FLevelsTool ? DisplayedChannel() : 0);
  // The drawn map is assigned into the widget's bitmap before the repaint.
  ImageHistogram->Bitmap() = map;
  ImageHistogram->update();
}

void TFrameLevels::UpdateLevels(int32_t Update) {
  if (!FLevelsTool) return;
  const int32_t channel = DisplayedChannel();
  // Transfers are always recomputed first, so the curves and marks drawn below read the current
  // levels.
  FLevelsTool->gimp_levels_calculate_transfers();

  // The fields are set with CanChange lowered so their Change signals do not re-enter the field
  // handlers. Only the fields whose bits are set in Update are rewritten.
  CanChange = false;
  if (Update & lu::LowInput) EditLowInput->SetValue(FLevelsTool->prty_Levels_Low_Input());
  if (Update & lu::Gamma) EditGammaValue->SetValue(FLevelsTool->prty_Levels_Gamma());
  if (Update & lu::HighInput) EditHighInput->SetValue(FLevelsTool->prty_Levels_High_Input());
  if (Update & lu::LowOutput) EditLowOutput->SetValue(FLevelsTool->prty_Levels_Low_Output());
  if (Update & lu::HighOutput) EditHighOutput->SetValue(FLevelsTool->prty_Levels_High_Output());
  CanChange = true;

  const uint32_t face = ButtonFace(this);
  Bitmap32& input = ImageInputBar->Bitmap();
  Bitmap32& output = ImageOutputBar->Bitmap();
  FColorBar->Set_prty_Channel(channel);
  if (Update & lu::InputBar) {
    input.Clear(face);
    const auto& curves = FLevelsTool->Levels().f_input;
    // The value channel shows its own curve in grey; a colour channel the
    // red, green and blue curves together.
    if (channel == 0)
      FColorBar->gimp_color_bar_set_buffers(curves[0], curves[0], curves[0]);
    else
      FColorBar->gimp_color_bar_set_buffers(curves[3], curves[2], curves[1]);
    // The curves are drawn into the narrower colour bar bitmap, then copied in at the border
    // offset.
    FColorBar->gimp_color_bar_expose(InputColorBarBmp);
    DrawAt(input, InputColorBarBmp, kLevelsBarBorder);
  }
  if (Update & lu::OutputBar) {
    output.Clear(face);
    // In this branch only the channel is set before the output bar is drawn; no buffers are given.
    FColorBar->Set_prty_Channel(channel);
    FColorBar->gimp_color_bar_expose(OutputColorBarBmp);
    DrawAt(output, OutputColorBarBmp, kLevelsBarBorder);
  }
  if (Update & lu::InputMarks) {
    // The mark strip below the colour bar is cleared and redrawn; the colour bar rows above stay.
    ClearMarkStrip(input, face);
    FLevelsTool->levels_input_area_expose(input, kLevelsBarBorder);
  }
  if (Update & lu::OutputMarks) {
    ClearMarkStrip(output, face);
    FLevelsTool->levels_output_area_expose(output, kLevelsBarBorder);
  }
  // Both bars are repainted on every call, whatever the flags.
  ImageInputBar->update();
  ImageOutputBar->update();
}

void TFrameLevels::SelectChannel(int32_t channel) {
  // Choosing the index that is already current emits no signal from the combo, so the change is
  // run directly.
  if (ComboBoxChannel->currentIndex() == channel)
    ChannelChanged();
  else
    ComboBoxChannel->setCurrentIndex(channel);  // runs the change
}

void TFrameLevels::ChannelChanged() {
  if (!CanChange || !FLevelsTool) return;
  // An index of −1, from an empty combo, becomes channel 0.
  FLevelsTool->Set_prty_Channel(std::max(0, ComboBoxChannel->currentIndex()));
  // The levels are redrawn before the histogram, which then shows the new displayed channel.
  UpdateLevels(lu::All);
  DrawHistogram();
}

// --- The marks

void TFrameLevels::InputPressed(int x) {
  if (!FLevelsTool) return;
  const auto& pos = FLevelsTool->SliderPos();
  // Picks the nearest of the three marks. Ties keep the earlier one in the order low, gamma, high:
  // for example, x 100 with marks at 0, 100 and 100 picks gamma.
  int nearest = kInputLow;
  for (int i : {kInputGamma, kInputHigh})
    if (std::abs(x - pos[size_t(i)]) < std::abs(x - pos[size_t(nearest)])) nearest = i;
  FLevelsTool->Set_prty_Active_Slider(nearest);
  // The value is applied on press, so a click without a drag moves the mark too; Drawing then lets
  // the moves continue.
  ApplyInput(x);
  Drawing = true;
}

void TFrameLevels::InputMoved(int x) {
  if (Drawing && FLevelsTool) ApplyInput(x);
}

void TFrameLevels::OutputPressed(int x) {
  if (!FLevelsTool) return;
  const auto& pos = FLevelsTool->SliderPos();
  // High output wins only when it is strictly nearer; a tie picks low output.
  const int nearest = std::abs(x - pos[kOutputHigh]) < std::abs(x - pos[kOutputLow]) ? kOutputHigh : kOutputLow;
  FLevelsTool->Set_prty_Active_Slider(nearest);
  ApplyOutput(x);
  Drawing = true;
}

void TFrameLevels::OutputMoved(int x) {
  if (Drawing && FLevelsTool) ApplyOutput(x);
}

void TFrameLevels::MarkReleased() {
  // A release without a press on a bar does nothing. After a drag, the fields, which were left
  // alone while dragging, are refreshed and a render is scheduled.
  if (!Drawing) return;
  Drawing = false;
  UpdateLevels(lu::All);
  RestartTimer();
}

void TFrameLevels::ApplyInput(int x) {
  TGimpLevelsTool32& tool = *FLevelsTool;
  const double v = BarValue(x, ImageInputBar->Bitmap().Width());
  switch (tool.prty_Active_Slider()) {
    case kInputLow:
      // Low is held between 0 and the current high, and high between the current low and 255, so
      // the input marks never cross.
      tool.Set_prty_Levels_Low_Input(std::clamp(RoundLevel(v), 0, tool.prty_Levels_High_Input()));
      break;
    case kInputHigh:
      tool.Set_prty_Levels_High_Input(std::clamp(RoundLevel(v), tool.prty_Levels_Low_Input(), 255));
      break;
    case kInputGamma: {
      const auto& pos = tool.SliderPos();
      const int low = pos[kInputLow], high = pos[kInputHigh];
      // half is half the distance between the low and high marks, in the same units as x. With x
      // clamped between them, gamma is 10 raised to −(offset from the midpoint ÷ half): the
      // midpoint gives 1, the high mark 0.1 and the low mark 10. For example, low 10, high 210 and
      // x 160 give half 100, offset 50 and gamma 0.316, rounded to 0.32.
      const double half = (high - low) / 2.0;
      // Both input marks on one point leave no range to read a gamma from.
      if (half <= 0) break;
      const double at = std::clamp(x, low, high);
      const double gamma = 1 / std::pow(10.0, (at - (low + half)) / half);
      tool.Set_prty_Levels_Gamma(std::nearbyint(gamma * 100) / 100);
      break;
    }
    default:
      break;
  }
  // While dragging, only the input bar and marks are redrawn; the fields wait for the release.
  UpdateLevels(lu::InputBar | lu::InputMarks);
}

void TFrameLevels::ApplyOutput(int x) {
  TGimpLevelsTool32& tool = *FLevelsTool;
  // Output values are held only to 0 … 255, not against each other.
  const int32_t v = std::clamp(RoundLevel(BarValue(x, ImageOutputBar->Bitmap().Width())), 0, 255);
  if (tool.prty_Active_Slider() == kOutputHigh)
    tool.Set_prty_Levels_High_Output(v);
  else
    tool.Set_prty_Levels_Low_Output(v);
  // Moving an output mark redraws only the output marks.
  UpdateLevels(lu::OutputMarks);
}

// --- The number fields

// A typed value takes effect as it is typed, held within the field's range
// and, for the inputs, as the marks are, so low input never passes high
// input. A step shows the held value at once; typed text stays as typed
// until the user leaves the field, so "200" can be typed over a low mark at
// 50 without its "2" being replaced.

void TFrameLevels::InputFieldChanged(TsVnSpinEdit* sender) {
  if (!CanChange || !FLevelsTool) return;
  TGimpLevelsTool32& tool = *FLevelsTool;
  int32_t flags = lu::InputBar | lu::InputMarks;
  // CheckValue applies the field's own limits first; then low input is held at most high input,
  // and high input at least low input.
  const int32_t asked = sender->CheckValue(sender->Value());
  int32_t v = 0;
  if (sender == EditLowInput) {
    v = std::clamp(asked, 0, tool.prty_Levels_High_Input());
    tool.Set_prty_Levels_Low_Input(v);
  } else {
    v = std::clamp(asked, tool.prty_Levels_Low_Input(), 255);
    tool.Set_prty_Levels_High_Input(v);
  }
  // The field is rewritten only when the held value differs and the change was not typed. For
  // example, stepping low up to 101 against a high of 100 sets the field back to 100.
  if (v != sender->Value() && !sender->Typed()) flags |= sender == EditLowInput ? lu::LowInput : lu::HighInput;
  UpdateLevels(flags);
  RestartTimer();
}

void TFrameLevels::GammaFieldChanged() {
  if (!CanChange || !FLevelsTool) return;
  // Gamma is held only by the field's range, not by the marks.
  const long double gamma = EditGammaValue->CheckValue(EditGammaValue->Value());
  FLevelsTool->Set_prty_Levels_Gamma(double(gamma));
  int32_t flags = lu::InputBar | lu::InputMarks;
  if (gamma != EditGammaValue->Value() && !EditGammaValue->Typed()) flags |= lu::Gamma;
  UpdateLevels(flags);
  RestartTimer();
}

void TFrameLevels::OutputFieldChanged(TsVnSpinEdit* sender) {
  if (!CanChange || !FLevelsTool) return;
  // The output fields are held by their own range only; low output is not checked against high
  // output.
  const int32_t v = sender->CheckValue(sender->Value());
  if (sender == EditLowOutput)
    FLevelsTool->Set_prty_Levels_Low_Output(v);
  else
    FLevelsTool->Set_prty_Levels_High_Output(v);
  int32_t flags = lu::OutputMarks;
  if (v != sender->Value() && !sender->Typed()) flags |= sender == EditLowOutput ? lu::LowOutput : lu::HighOutput;
  UpdateLevels(flags);
  RestartTimer();
}

void TFrameLevels::FieldLeft() {
  if (!FLevelsTool) return;
  // An emptied field reads as its least value, so showing a value equal to
  // that would change nothing: it is given its text here.
  CanChange = false;
  const TGimpLevelsTool32& tool = *FLevelsTool;
  // Gamma is not in the list; only the four integer fields are refilled.
  const std::pair<TsVnSpinEdit*, int32_t> fields[] = {{EditLowInput, tool.prty_Levels_Low_Input()},
                                                      {EditHighInput, tool.prty_Levels_High_Input()},
                                                      {EditLowOutput, tool.prty_Levels_Low_Output()},
                                                      {EditHighOutput, tool.prty_Levels_High_Output()}};
  for (const auto& [field, value] : fields)
    if (field->Text().isEmpty()) field->SetText(QString::number(value));
  CanChange = true;
  // All five fields then show the tool's values, which replaces text that was left as typed.
  UpdateLevels(lu::LowInput | lu::Gamma | lu::HighInput | lu::LowOutput | lu::HighOutput);
}

// --- Rendering

void TFrameLevels::AfterButton() {
  // A button may change every level of the channel, so everything is redrawn.
  UpdateLevels(lu::All);
  RestartTimer();
}

// Starting an active timer restarts its interval, so each edit postpones the render.
void TFrameLevels::RestartTimer() { TimerUpdateImage.start(); }

void TFrameLevels::TimerFired() {
  // Nothing is rendered without a manager or a tool, for example after FrameClose.
  TimerUpdateImage.stop();
  if (manager_ && FLevelsTool) manager_->FormToLevels();
}

void TFrameLevels::RenderPending() {
  // Runs a scheduled render at once; does nothing when none is pending.
  if (TimerUpdateImage.isActive()) TimerFired();
}

// Drops a scheduled render without running it.
void TFrameLevels::DropPending() { TimerUpdateImage.stop(); }

}  // namespace idsnap
