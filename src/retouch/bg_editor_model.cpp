/*
 * Loads and stores the manual background editor's brush size, hardness and tool through a settings
 * key, and moves the background picture between the project and the editor's working layer.
 * StartBackgroundLayer gives the layer the editor paints on. ApplyBackgroundLayer writes that
 * layer back into the project while keeping the project picture's own draw mode and resampler.
 */
#include "retouch/bg_editor_model.h"

#include <algorithm>

#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "retouch/brush_engine.h"

namespace idsnap::retouch {

namespace {
const QString kGBS = QStringLiteral("GBS"), kGHS = QStringLiteral("GHS"), kINST = QStringLiteral("INST");
using S = BgEditorSettings;
}  // namespace

BgEditorSettings LoadBgEditorSettings(SettingsStore& store) {
  BgEditorSettings s;
  SettingsKey key(store);
  // Without the product key every field keeps its default. Each value is also read on its own, so
  // a missing one keeps its default while the others still load.
  if (!key.OpenKey(kProductKey, false)) return s;
  const QString n = kFormBgEditorName;
  // Example: a stored 200 gives 180, and a stored 2 gives 5.
  if (auto v = key.ReadInteger(n + kGBS)) s.size = std::clamp(*v, S::kMinSize, S::kMaxSize);
  if (auto v = key.ReadInteger(n + kGHS)) s.hardness = std::clamp(*v, 0, S::kMaxHardness);
  if (auto v = key.ReadInteger(n + kINST)) s.tool = *v == 2 ? BgTool::Erase : BgTool::Paint;
  return s;
}

void SaveBgEditorSettings(SettingsStore& store, const BgEditorSettings& s) {
  SettingsKey key(store);
  if (!key.OpenKey(kProductKey, true)) return;
  const QString n = kFormBgEditorName;
  key.WriteInteger(n + kGBS, s.size);
  key.WriteInteger(n + kGHS, s.hardness);
  key.WriteInteger(n + kINST, int32_t(s.tool));
}

uint32_t BgToolColor(BgTool tool, uint32_t newColor) {
  // Alpha 0 is what TPaintLayerBrush::Paint takes as the eraser, so the erase tool's colour makes
  // that brush lower the alpha instead of painting.
  return tool == BgTool::Erase ? 0x00000000u : Color32FromTColor(newColor);
}

Bitmap32 StartBackgroundLayer(TIdsnapProject& project, QSize viewSize) {
  const Bitmap32* background = project.Effects().BackgroundParams.BackgroundBitmap();
  Bitmap32 layer;
  if (background && !background->Empty()) {
    layer = *background;
  } else if (viewSize.width() > 0 && viewSize.height() > 0) {
    layer.SetSize(viewSize.width(), viewSize.height());
    layer.Clear(kTransparentBlack);
  }
  layer.DrawMode = dmBlend;
  layer.Resampler = ResamplerKind::Draft;
  return layer;
}

void ApplyBackgroundLayer(TIdsnapProject& project, const Bitmap32& layer) {
  TBackgroundParams& params = project.Effects().BackgroundParams;
  params.Enabled = true;
  params.HandMade = true;
  // The layer copy carries the blend mode and draft resampler set by StartBackgroundLayer, so the
  // picture's own two modes are saved first and put back after it. Without a picture, only the two
  // flags change.
  if (Bitmap32* picture = params.BackgroundBitmap()) {
    const DrawMode mode = picture->DrawMode;
    const ResamplerKind resampler = picture->Resampler;
    *picture = layer;
    picture->DrawMode = mode;
    picture->Resampler = resampler;
  }
}

}  // namespace idsnap::retouch
