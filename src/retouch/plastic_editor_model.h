// What the plastic editor does without its widgets: the deformation of the
// view picture by the warp, zoom and twirl brushes through one deformation
// field, the restore brush, the bake when a parameter changes, and the
// window's stored values.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

#include "retouch/brush_engine.h"
#include "retouch/vector_map.h"

namespace idsnap {
class SettingsStore;
}

namespace idsnap::retouch {

// The tool buttons by their stored number (INST_P); the restore brush is
// stored as the warp tool.
enum class PlasticTool : int32_t {
  ZoomDown = 1,     // BrushPlastZoomDOWN "Пластика увеличение"
  ZoomUp = 2,       // BrushPlastZoomUP "Пластика уменьшение"
  RotateLeft = 3,   // BrushPlastRotateLeft
  RotateRight = 4,  // BrushPlastRotateRight
  Warp = 5,         // BrushPlastic "Деформация"
  Restore = 6,      // Undos "Кисть отмены"
};

// The mouse button that drags.
enum TBrushToolMode { btmLeft, btmRight };

enum class PlasticButton { Left, Right, Middle };

struct PlasticToolTexts {
  QString whatThis, plana;
};
PlasticToolTexts PlasticTexts(PlasticTool tool);

struct PlasticEditorSettings {
  static constexpr int32_t kMinSize = 5, kMaxSize = 100, kDefaultSize = 60;
  static constexpr int32_t kMinHardness = 1, kMaxHardness = 100, kDefaultHardness = 10;
  static constexpr int32_t kMinOpacity = 1, kMaxOpacity = 100, kDefaultOpacity = 100;
  static constexpr int32_t kMinEffect = 5, kMaxEffect = 300, kDefaultEffect = 100;

  bool showFrame = true;                 // PDL_P
  int32_t size = kDefaultSize;           // GBS_P
  int32_t hardness = kDefaultHardness;   // GHS_P
  int32_t opacity = kDefaultOpacity;     // GOS_P
  int32_t effect = kDefaultEffect;       // GEF_P
  PlasticTool tool = PlasticTool::Warp;  // INST_P
};

inline const QString kFormPlasticEditorName = QStringLiteral("FormPlasticEditor");

// Gauges clamped to their ranges (they size the brush maps); a tool number
// other than 1..4 is the warp tool.
PlasticEditorSettings LoadPlasticEditorSettings(SettingsStore& store);
void SavePlasticEditorSettings(SettingsStore& store, const PlasticEditorSettings& settings);

class PlasticEditorModel {
 public:
  // The parameter of the zoom and twirl procedures.
  static constexpr float kZoomParam = 0.8f, kOtherParam = 0.2f;

  // `picture`: the picture shown (the view's), not owned.
  explicit PlasticEditorModel(Bitmap32& picture) : picture_(picture) {}
  PlasticEditorModel(const PlasticEditorModel&) = delete;
  PlasticEditorModel& operator=(const PlasticEditorModel&) = delete;

  // Starts on a copy of `photo`, made opaque with its outermost pixel frame
  // transparent; the view picture is a copy of it.
  void ApplyStartParams(const Bitmap32& photo);

  // The brush settings; call UpdateMask / UpdateBrush / UpdateParams after.
  PlasticEditorSettings Settings;
  QString ProgramFolder;  // where the restore tip's pictures are

  // Weights and the restore tip from the gauges.
  void UpdateMask();
  // Both brush maps of the tool (not for the restore brush).
  void UpdateBrush();
  // Tool and strength: bakes the strokes so far when anything was painted
  // since the last bake, sets the field's scale. Returns whether the
  // zoom-and-twirl timer runs.
  bool UpdateParams();

  // The deformation mouse set.
  void DeformPress(PlasticButton button, QPoint point, bool doubleClick = false);
  // Returns the area re-rendered (empty for none).
  QRect DeformMove(bool buttonDown, QPoint point);
  void DeformRelease();
  // The timer: while a button is held, place the brush again where it was.
  QRect UpdateTimerTick();
  QRect DrawMappedBrush(QPoint pos);

  // The restore brush paints `source` (the project's photo) back.
  QRect RestorePress(PlasticButton button, QPoint point, const Bitmap32& source);
  QRect RestoreMove(bool leftDown, QPoint point);
  void RestoreRelease();

  // "Сбросить все" after the yes: back to `source`.
  void ResetAll(const Bitmap32& source);

  // The picture shown.
  Bitmap32& Picture() { return picture_; }
  const Bitmap32& Picture() const { return picture_; }
  const Bitmap32& Src() const { return FSrc; }
  const TRemapTransformation& Remapper() const { return remapper_; }
  const TBrushMap& CurrentBrush(TBrushToolMode mode) const { return FCurrentBrush[mode]; }
  const Bitmap32& RestoreTip() const { return FMask; }
  TGenericBrush& GenericBrush() { return FGenericBrush; }

  bool MouseDown() const { return FMouseDown; }
  bool Modified() const { return FModified; }
  void SetModified(bool m) { FModified = m; }
  bool ModNewParams() const { return FModNewParams; }
  TBrushToolMode BrushMode() const { return FBrushMode; }
  QPoint LastPos() const { return FLastPos; }
  TFixedPoint LastDelta() const { return FLastDelta; }
  bool TimerRunning() const { return timerRunning_; }

 private:
  void FreshTransformation();
  QPoint HalfMap() const;

  Bitmap32 FSrc;
  Bitmap32& picture_;
  TRemapTransformation remapper_;
  TGenericBrush FGenericBrush;
  std::array<TBrushMap, 2> FCurrentBrush;
  TBrushToolMode FBrushMode = btmLeft;
  std::vector<TFixedPoint> FTempMap;
  bool FMouseDown = false;
  QPoint FLastPos;
  TFixedPoint FLastDelta;
  Bitmap32 FMask;
  bool FModified = false;
  bool FModNewParams = false;
  QPoint FPoint001;
  TPatternBrush BrushUndo;
  BitmapSource pictureView_{&picture_};  // after picture_
  BitmapSource patternView_;
  bool restoring_ = false;
  bool timerRunning_ = true;
};

}  // namespace idsnap::retouch
