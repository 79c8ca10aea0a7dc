/*
 * Holds the plastic editor's state apart from its widgets: the stored gauges, the tool texts, and
 * the deformation of the shown picture. ApplyStartParams or ResetAll set FSrc and the picture,
 * then UpdateMask, UpdateBrush and UpdateParams build the brushes and set the field's scale.
 * Deform strokes place a brush map through remapper_ from FSrc into the picture, on mouse moves
 * and, for zoom and twirl, on timer ticks; restore strokes paint a given source back through
 * BrushUndo. FModNewParams marks painting since the last bake, so the next UpdateParams copies the
 * picture into FSrc and starts a fresh field.
 */
#include "retouch/plastic_editor_model.h"

#include <algorithm>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/settings_store.h"
#include "retouch/stroke_painter.h"

namespace idsnap::retouch {

PlasticToolTexts PlasticTexts(PlasticTool tool) {
  static const QString twirl =
      QStringLiteral("Используйте инструмент для\r\nповорота частей изображения\r\nв нужном направлении...");
  switch (tool) {
    case PlasticTool::ZoomDown:
      return {QStringLiteral("Увеличение фрагмента:"),
              QStringLiteral("Используйте инструмент для\r\nувеличения частей фото")};
    case PlasticTool::ZoomUp:
      return {QStringLiteral("Уменьшение фрагмента:"),
              QStringLiteral("Используйте инструмент для\r\nуменьшения частей фото")};
    case PlasticTool::RotateLeft:
      return {QStringLiteral("Искривление влево:"), twirl};
    case PlasticTool::RotateRight:
      return {QStringLiteral("Искривление вправо:"), twirl};
    case PlasticTool::Warp:
      return {QStringLiteral("Изменение формы:"),
              QStringLiteral("Используйте этот инструмент\r\nдля сдвига фрагментов фото.\r\nНажмите и тащите...")};
    case PlasticTool::Restore:
      return {
          QStringLiteral("Для восстановления исходного:"),
          QStringLiteral("Проведите кистью отмены для возврата\r\nнужных фрагментов фотографии\r\nк исходному виду.")};
  }
  return {};
}

namespace {
const QString kPDL = QStringLiteral("PDL_P"), kGBS = QStringLiteral("GBS_P"), kGHS = QStringLiteral("GHS_P"),
              kGOS = QStringLiteral("GOS_P"), kGEF = QStringLiteral("GEF_P"), kINST = QStringLiteral("INST_P");
using S = PlasticEditorSettings;
}  // namespace

PlasticEditorSettings LoadPlasticEditorSettings(SettingsStore& store) {
  PlasticEditorSettings s;
  SettingsKey key(store);
  // The key is opened without creating it; when it is absent every field keeps its default.
  if (!key.OpenKey(kProductKey, false)) return s;
  const QString n = kFormPlasticEditorName;
  if (auto v = key.ReadBool(n + kPDL)) s.showFrame = *v;
  // Each gauge is clamped because size sets the side of the brush maps; a stored 500 loads as 100.
  if (auto v = key.ReadInteger(n + kGBS)) s.size = std::clamp(*v, S::kMinSize, S::kMaxSize);
  if (auto v = key.ReadInteger(n + kGHS)) s.hardness = std::clamp(*v, S::kMinHardness, S::kMaxHardness);
  if (auto v = key.ReadInteger(n + kGOS)) s.opacity = std::clamp(*v, S::kMinOpacity, S::kMaxOpacity);
  if (auto v = key.ReadInteger(n + kGEF)) s.effect = std::clamp(*v, S::kMinEffect, S::kMaxEffect);
  // Stored 5, 6 and anything else outside 1..4 all load as Warp, so the restore brush is never the
  // starting tool.
  if (auto v = key.ReadInteger(n + kINST)) s.tool = *v >= 1 && *v <= 4 ? PlasticTool(*v) : PlasticTool::Warp;
  return s;
}

void SavePlasticEditorSettings(SettingsStore& store, const PlasticEditorSettings& s) {
  SettingsKey key(store);
  if (!key.OpenKey(kProductKey, true)) return;
  const QString n = kFormPlasticEditorName;
  key.WriteBool(n + kPDL, s.showFrame);
  key.WriteInteger(n + kGBS, s.size);
  key.WriteInteger(n + kGHS, s.hardness);
  key.WriteInteger(n + kGOS, s.opacity);
  key.WriteInteger(n + kGEF, s.effect);
  key.WriteInteger(n + kINST, s.tool == PlasticTool::Restore ? int32_t(PlasticTool::Warp) : int32_t(s.tool));
}

namespace {

// Opaque, with the outermost pixel frame transparent, nearest resampler.
Bitmap32 PreparedBase(const Bitmap32& photo) {
  Bitmap32 b = photo;
  b.DrawMode = dmBlend;
  b.Resampler = ResamplerKind::Draft;
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b.ScanLine(y);
    const bool edge = y == 0 || y == h - 1;
    for (int x = 0; x < w; ++x) {
      const bool outer = edge || x == 0 || x == w - 1;
      // Inner pixels get full alpha, while the one-pixel border keeps its colour with zero alpha;
      // a 3x3 photo ends with only its centre opaque.
      row[x] = outer ? row[x] & 0x00FFFFFFu : row[x] | 0xFF000000u;
    }
  }
  return b;
}

}  // namespace

void PlasticEditorModel::ApplyStartParams(const Bitmap32& photo) {
  FSrc = PreparedBase(photo);
  picture_ = FSrc;
  FreshTransformation();
  UpdateMask();
  UpdateBrush();
}

void PlasticEditorModel::FreshTransformation() {
  // Scale.X is read as 16.16 fixed point, so 65536 becomes 1.0; the new field starts with the old
  // strength until UpdateParams sets it.
  const double scale = remapper_.Scale.X / 65536.0;
  remapper_ = TRemapTransformation(FSrc.Width(), FSrc.Height());
  remapper_.SetScale(scale, scale);
}

void PlasticEditorModel::UpdateMask() {
  // Opacity and hardness are percent gauges mapped to 0..1, so hardness 10 gives feather 0.1; the
  // restore tip gets hardness / 5 in integer division, so 10 gives 2.
  FGenericBrush.SetPressure(float(Settings.opacity) / 100.0f);
  FGenericBrush.SetPinch(0);
  FGenericBrush.SetFeather(float(Settings.hardness) / 100.0f);
  FMask = BuildBrushTip(Settings.size, Settings.hardness / 5, ProgramFolder);
}

void PlasticEditorModel::UpdateBrush() {
  // Row 0 serves the left button and row 1 the right; column 0 (warp and restore) has no
  // procedure, so its maps hold only the brush weights.
  static constexpr TTransformProc kProcs[2][4] = {
      {nullptr, &ScaleRadiusDown, &RotateAngleAdd, &ModulateRadiusSin},
      {nullptr, &ScaleRadiusUp, &RotateAngleSub, &ModulateRadiusSinPositive},
  };
  int column = 0;
  switch (Settings.tool) {
    case PlasticTool::ZoomDown:
    case PlasticTool::ZoomUp:
      column = 1;
      break;
    case PlasticTool::RotateLeft:
    case PlasticTool::RotateRight:
      column = 2;
      break;
    default:
      column = 0;
  }
  const bool zoom = column == 1;
  // The map side is twice the size gauge: size 60 gives 120x120 maps and 14400 reserved slots in
  // FTempMap.
  const int side = 2 * Settings.size;
  for (int i = 0; i < 2; ++i) {
    FCurrentBrush[size_t(i)] = BuildBrushMap(
        side, side, [this](float x, float y) { return FGenericBrush.Weight(x, y); }, kProcs[i][column],
        zoom ? kZoomParam : kOtherParam);
  }
  FTempMap.reserve(size_t(side) * size_t(side));
}

bool PlasticEditorModel::UpdateParams() {
  const PlasticTool tool = Settings.tool;
  // Alpha reset: the view shows the picture opaque whichever tool.
  for (int y = 0; y < picture_.Height(); ++y) {
    uint32_t* row = picture_.ScanLine(y);
    for (int x = 0; x < picture_.Width(); ++x) row[x] |= 0xFF000000u;
  }
  // Restore always bakes: the painted picture becomes the new FSrc, and the timer stops.
  if (tool == PlasticTool::Restore) {
    picture_.DrawMode = dmOpaque;
    FSrc = picture_;
    // A new base always starts a fresh field: the old one would warp the
    // warped picture again.
    FreshTransformation();
    timerRunning_ = false;
  } else {
    picture_.DrawMode = dmBlend;
    // The picture is baked only when something was painted since the last bake; otherwise the
    // field keeps its strokes and only its scale changes.
    if (FModNewParams) {
      FSrc = picture_;
      FreshTransformation();
    }
    // Effect 100 gives scale 1.0; ZoomUp and RotateRight negate it, so effect 150 on ZoomUp sets
    // -1.5 on both axes.
    const double s = double(Settings.effect) / 100.0;
    const bool negative = tool == PlasticTool::ZoomUp || tool == PlasticTool::RotateRight;
    remapper_.SetScale(negative ? -s : s, negative ? -s : s);
    // Only zoom and twirl need the timer, which keeps placing the brush while the button is held
    // still.
    timerRunning_ = tool != PlasticTool::Warp;
  }
  FModNewParams = false;
  return timerRunning_;
}

QPoint PlasticEditorModel::HalfMap() const {
  const TBrushMap& m = FCurrentBrush[FBrushMode];
  return {m.Width / 2, m.Height / 2};
}

void PlasticEditorModel::DeformPress(PlasticButton button, QPoint point, bool doubleClick) {
  // Only the two dragging buttons hold the brush down.
  if (button == PlasticButton::Middle) return;
  // A double click sets the brush mode and position but leaves the button up, so later moves and
  // ticks place nothing.
  if (!doubleClick) FMouseDown = true;
  FBrushMode = button == PlasticButton::Left ? btmLeft : btmRight;
  // The stored point is the map's top-left corner: with a 120x120 map, a press at (200,150) stores
  // (140,90).
  FLastPos = point - HalfMap();
  // The delta is cleared so the first warp placement carries no movement from an earlier stroke.
  FLastDelta = {};
  FModified = true;
  FModNewParams = true;
}

QRect PlasticEditorModel::DeformMove(bool buttonDown, QPoint point) {
  if (!buttonDown || !FMouseDown) return {};
  const QRect r = DrawMappedBrush(point - HalfMap());
  FModified = true;
  FModNewParams = true;
  return r;
}

void PlasticEditorModel::DeformRelease() { FMouseDown = false; }

QRect PlasticEditorModel::UpdateTimerTick() {
  if (!FMouseDown || !timerRunning_) return {};
  return DrawMappedBrush(FLastPos);
}

QRect PlasticEditorModel::DrawMappedBrush(QPoint pos) {
  const TBrushMap& map = FCurrentBrush[FBrushMode];
  TFixedPoint factors{kFixedOne, kFixedOne};
  if (Settings.tool == PlasticTool::Warp) {
    // Half the movement since the last placement plus half the last one: the
    // push follows the drag smoothly.
    factors = {int32_t(std::clamp<int64_t>(Round(((int64_t(FLastPos.x() - pos.x()) << 16) + FLastDelta.X) * 0.5),
                                           INT32_MIN, INT32_MAX)),
               int32_t(std::clamp<int64_t>(Round(((int64_t(FLastPos.y() - pos.y()) << 16) + FLastDelta.Y) * 0.5),
                                           INT32_MIN, INT32_MAX))};
    // Example: the last corner x is 100, the new x is 104 and the last delta is 0, giving
    // (-4·65536 + 0)·0.5 = -131072, a push of -2.0. The clamp keeps a large sum inside int32, and
    // the stored delta feeds the next placement.
    FLastDelta = factors;
  }
  const QRect r = PlaceBrushMap(remapper_, map, pos, factors, FSrc, picture_, FTempMap);
  FLastPos = pos;
  return r;
}

QRect PlasticEditorModel::RestorePress(PlasticButton button, QPoint point, const Bitmap32& source) {
  if (button != PlasticButton::Left) return {};
  FPoint001 = point;
  // patternView_ is given the address of `source`, so the source must stay alive until
  // RestoreRelease resets it.
  patternView_.Reset(&source);
  BrushUndo.SetPatternView(&patternView_);
  // The opacity percent becomes a byte, so 100 gives 255.
  BrushUndo.SetOpacity(uint8_t(std::clamp(Round(double(Settings.opacity) / 100 * 255), 0, 255)));
  BrushUndo.SetMask(FMask);
  BrushUndo.SetSourceView(&pictureView_);
  BrushUndo.SetBlendFunc(&DefaultBrushBlend);
  BrushUndo.Paint(picture_, point.x(), point.y(), point.x(), point.y());
  restoring_ = true;
  FModified = true;
  FModNewParams = true;
  return QRect(point.x() - BrushUndo.HalfWidth(), point.y() - BrushUndo.HalfHeight(), FMask.Width() + 1,
               FMask.Height() + 1);
}

QRect PlasticEditorModel::RestoreMove(bool leftDown, QPoint point) {
  if (!leftDown || !restoring_) return {};
  QRect area;
  // Dabs fall every size / 4 pixels along the path (every 15 pixels for size 60), and FPoint001
  // keeps the last dab, so short moves add up.
  FPoint001 = StrokeLineDabs(FPoint001, point, double(Settings.size) / 4, [&](QPoint p) {
    BrushUndo.Paint(picture_, p.x(), p.y(), p.x(), p.y());
    area |= QRect(p.x() - BrushUndo.HalfWidth(), p.y() - BrushUndo.HalfHeight(), FMask.Width() + 1, FMask.Height() + 1);
  });
  FModified = true;
  return area;
}

void PlasticEditorModel::RestoreRelease() {
  restoring_ = false;
  BrushUndo.SetPatternView(nullptr);
  patternView_.Reset(nullptr);
}

void PlasticEditorModel::ResetAll(const Bitmap32& source) {
  FSrc = PreparedBase(source);
  picture_ = FSrc;
  FreshTransformation();
  // UpdateParams sets the scale and the timer state from the gauges; FModified is cleared last, so
  // the reset leaves the editor unmodified.
  UpdateParams();
  FModified = false;
}

}  // namespace idsnap::retouch
