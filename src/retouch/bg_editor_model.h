// What the manual background window decides without its widgets: its
// stored values and what "Применить" writes into the project.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/bitmap32.h"

namespace idsnap {
class SettingsStore;
class TIdsnapProject;
}  // namespace idsnap

namespace idsnap::retouch {

// The two tools by their stored number (INST).
enum class BgTool : int32_t { Paint = 1, Erase = 2 };

struct BgEditorSettings {
  static constexpr int32_t kMinSize = 5, kMaxSize = 180, kDefaultSize = 60;
  static constexpr int32_t kMaxHardness = 20, kDefaultHardness = 20;

  int32_t size = kDefaultSize;          // GBS
  int32_t hardness = kDefaultHardness;  // GHS
  BgTool tool = BgTool::Paint;          // INST
};

inline const QString kFormBgEditorName = QStringLiteral("FormBgEditor");

// Gauges clamped to their ranges (they size the tip); 2 is the erase tool,
// any other number the paint tool.
BgEditorSettings LoadBgEditorSettings(SettingsStore& store);
void SaveBgEditorSettings(SettingsStore& store, const BgEditorSettings& settings);

// The brush colour of a tool: the background's new colour opaque, or the
// eraser (black, alpha 0).
uint32_t BgToolColor(BgTool tool, uint32_t newColor);

// The layer the window starts with: a copy of the project's background
// picture, or a transparent picture of `viewSize` when there is none.
Bitmap32 StartBackgroundLayer(TIdsnapProject& project, QSize viewSize);

// "Применить": the background replacement on and hand-made, its picture a
// copy of `layer`.
void ApplyBackgroundLayer(TIdsnapProject& project, const Bitmap32& layer);

}  // namespace idsnap::retouch
