// What the retouch window decides without its widgets: the tool table, the
// zoom bar's formulas and the window's stored values.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace idsnap {
class SettingsStore;
}

namespace idsnap::retouch {

// Tools by their stored number (INST).
enum class RetouchTool : int32_t {
  Paint = 1,
  CloneStamp = 2,
  Burn = 3,
  Dodge = 4,
  Blur = 5,
  Sharpen = 6,
  RedEye = 7,
  Contrast = 8,
  Restore = 9,
};

struct RetouchToolInfo {
  RetouchTool tool;
  QString button;  // the button's name
  QString caption;
  QString whatThis;
  QString plana;
};

// In the order of their numbers.
const std::array<RetouchToolInfo, 9>& RetouchTools();
const RetouchToolInfo& ToolInfo(RetouchTool tool);

// The saturation the red-eye tool paints with.
inline constexpr int32_t kRedEyeSaturation = -240;

// Zoom bar: positions −20..20 against percents (1..500).
double ZoomPercentFromBar(int position);
int BarFromZoomPercent(double percent);
// "N%" without decimals.
QString ZoomLabel(double percent);
inline constexpr double kZoomStep = 0.85;
inline constexpr double kZoomMin = 0.01;
inline constexpr double kZoomMax = 5;
inline constexpr double kFitShare = 0.95;

// The window's values in the settings store, "FormEditor" + suffix in the
// product key.
struct FormEditorSettings {
  static constexpr int32_t kMinSize = 5, kMaxSize = 180, kDefaultSize = 60;
  static constexpr int32_t kMaxHardness = 20, kDefaultHardness = 10;
  static constexpr int32_t kMinOpacity = 1, kMaxOpacity = 255;

  bool showFrame = true;                  // PDL
  uint32_t brushColor = 0xFFFFFF;         // BRCL, $00BBGGRR
  int32_t size = kDefaultSize;            // GBS
  int32_t hardness = kDefaultHardness;    // GHS
  int32_t opacity = kMaxOpacity;          // GOS
  RetouchTool tool = RetouchTool::Paint;  // INST
};

inline const QString kFormEditorName = QStringLiteral("FormEditor");

// Missing values keep their defaults; sizes are clamped to the gauges'
// ranges (they size allocations); a tool number other than 2..9 is the paint tool.
FormEditorSettings LoadFormEditorSettings(SettingsStore& store);
void SaveFormEditorSettings(SettingsStore& store, const FormEditorSettings& settings);

}  // namespace idsnap::retouch
