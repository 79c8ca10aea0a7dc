// The levels panel: channel box, histogram of the cropped photo, input and
// output bars with draggable marks, number fields changed only by their
// arrows, resets and the automatic stretch. Every change redraws only the
// panel; the photo is rendered by the manager once a burst of changes is
// over (TimerUpdateImage). The tool, colour bar and histogram exist only
// while the panel is shown (FrameShow to FrameClose).
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "foundation/bitmap32.h"
#include "imaging/levels_engine.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace idsnap {

class TGimpLevelsManager;
class TsVnDecimalSpinEdit;
class TsVnSpinEdit;

// Width of the bars and the histogram; the marks sit kLevelsBarBorder in.
inline constexpr int kLevelsBarWidth = 267;
inline constexpr int kLevelsBarHeight = 20;
inline constexpr int kLevelsBarBorder = 3;
inline constexpr int kLevelsColorBarHeight = 12;
inline constexpr int kLevelsHistogramHeight = 110;
inline constexpr int kLevelsTimerMs = 100;
inline constexpr double kLevelsGammaMin = 0.01;
inline constexpr double kLevelsGammaMax = 10.0;

// A picture shown at its own size; mouse presses, moves and releases of the
// left button are passed on as x positions.
class LevelsImage : public QWidget {
  Q_OBJECT
 public:
  explicit LevelsImage(QWidget* parent = nullptr);
  Bitmap32& Bitmap() { return bitmap_; }
  const Bitmap32& Bitmap() const { return bitmap_; }

 signals:
  void Pressed(int x);
  void Moved(int x);
  void Released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Bitmap32 bitmap_;
};

class TFrameLevels : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameLevels(QWidget* parent = nullptr);
  ~TFrameLevels() override;

  // The manager the timer renders through (may be null).
  void SetManager(TGimpLevelsManager* manager) { manager_ = manager; }

  // The panel is shown on a copy of the cropped photo before any adjustment:
  // channel 0, a fresh tool, colour bar and logarithmic histogram.
  void FrameShow(const Bitmap32& croppedPhoto);
  // Frees the tool, colour bar and histogram; a pending render is dropped.
  void FrameClose();
  // Redraws what the flags of levels_update name; nothing without a tool.
  void UpdateLevels(int32_t Update);

  // "Применить": a pending render runs now. "Отмена": it is dropped.
  void RenderPending();
  void DropPending();
  bool RenderIsPending() const { return TimerUpdateImage.isActive(); }

  TGimpLevelsTool32* LevelsTool() const { return FLevelsTool.get(); }
  TGimpColorBar32* ColorBar() const { return FColorBar.get(); }
  TGimpHistogram32* Histogram() const { return FHistogram.get(); }

  // The channel box shows channel and the panel changes to it.
  void SelectChannel(int32_t channel);

  QComboBox* ComboBoxChannel = nullptr;
  LevelsImage* ImageHistogram = nullptr;
  LevelsImage* ImageInputBar = nullptr;
  LevelsImage* ImageOutputBar = nullptr;
  QPushButton* ButtonAllReset = nullptr;
  QPushButton* ButtonAuto = nullptr;
  QPushButton* ButtonResetChannel = nullptr;
  TsVnSpinEdit* EditLowInput = nullptr;
  TsVnSpinEdit* EditHighInput = nullptr;
  TsVnSpinEdit* EditLowOutput = nullptr;
  TsVnSpinEdit* EditHighOutput = nullptr;
  TsVnDecimalSpinEdit* EditGammaValue = nullptr;
  QTimer TimerUpdateImage;

 private:
  // The channel the bars and marks show.
  int32_t DisplayedChannel() const;
  void DrawHistogram();
  void InputPressed(int x);
  void InputMoved(int x);
  void OutputPressed(int x);
  void OutputMoved(int x);
  void MarkReleased();
  // A mark at x of a bar of the given width sets its value.
  void ApplyInput(int x);
  void ApplyOutput(int x);
  void InputFieldChanged(TsVnSpinEdit* sender);
  void GammaFieldChanged();
  void OutputFieldChanged(TsVnSpinEdit* sender);
  void ChannelChanged();
  void AfterButton();
  void RestartTimer();
  void TimerFired();
  // The user left a number field (or pressed Enter): it shows the value
  // the tool took from it.
  void FieldLeft();

  bool Drawing = false;
  bool CanChange = true;
  Bitmap32 InputColorBarBmp;
  Bitmap32 OutputColorBarBmp;
  std::unique_ptr<TGimpLevelsTool32> FLevelsTool;
  std::unique_ptr<TGimpColorBar32> FColorBar;
  std::unique_ptr<TGimpHistogram32> FHistogram;
  TGimpLevelsManager* manager_ = nullptr;
};

}  // namespace idsnap
