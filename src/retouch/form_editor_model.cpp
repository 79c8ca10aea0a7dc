/*
 * Keeps the retouch window's logic that needs no widgets: a table of the nine tools built once and
 * looked up by tool number, the mapping between zoom bar positions and zoom percents, and loading
 * and saving the window's values in the settings store. Each value is stored under "FormEditor"
 * plus a short suffix, so load and save must use the same suffixes.
 */
#include "retouch/form_editor_model.h"

#include <algorithm>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/settings_store.h"

namespace idsnap::retouch {

// Built on the first call; the entries must stay in the order of the tool numbers, because
// ToolInfo finds an entry by its number minus one.
const std::array<RetouchToolInfo, 9>& RetouchTools() {
  static const QString kEffectHint = QStringLiteral(
      "Установите нужный нажим кисти\r\nдля настройки силы эффекта.\r\nПроведите кистью по нужным деталям.");
  static const QString kPaintHint = QStringLiteral(
      "Используйте кисть окраски для\r\nзакрашивания деталей нужным цветом.\r\nПриближайте фото для большей точности.");
  static const std::array<RetouchToolInfo, 9> tools{{
      {RetouchTool::Paint, QStringLiteral("Brush01"), QStringLiteral("Кисть \r\nокраски"),
       QStringLiteral("Для закраски деталей:"), kPaintHint},
      {RetouchTool::CloneStamp, QStringLiteral("ButtonCloneBrush"), QStringLiteral("Штамп"),
       QStringLiteral("Для ретуши (напр., удаления родинки):"),
       QStringLiteral("Выберите часть изображения с нажатой\r\nклавишей ALT. После проведите мышью\r\nпо "
                      "фрагменту, который требуется заменить.")},
      {RetouchTool::Burn, QStringLiteral("ButtonBurnBrush1"), QStringLiteral("Кисть затемнения"),
       QStringLiteral("Для затемнения деталей:"), kEffectHint},
      {RetouchTool::Dodge, QStringLiteral("ButtonBurnBrush2"), QStringLiteral("Кисть осветления"),
       QStringLiteral("Для осветления деталей:"), kEffectHint},
      {RetouchTool::Blur, QStringLiteral("Brush03"), QStringLiteral("Кисть \r\nразмытия"),
       QStringLiteral("Для размытия деталей:"), kEffectHint},
      {RetouchTool::Sharpen, QStringLiteral("Brush04"), QStringLiteral("Кисть \r\nрезкости"),
       QStringLiteral("Для повышения резкости:"),
       QStringLiteral("Установите нужный нажим кисти\r\nдля настройки силы эффекта.\r\nОбычно применяется для "
                      "области глаз.")},
      {RetouchTool::RedEye, QStringLiteral("SatBrush"), QStringLiteral("Красный\r\nглаз"),
       QStringLiteral("Устранить эффект красных глаз:"),
       QStringLiteral("Установите нужный размер кисти\r\nи проведите по области зрачка\r\nдля устранения эффекта.")},
      {RetouchTool::Contrast, QStringLiteral("Brush07"), QStringLiteral("Кисть \r\nконтраста"),
       QStringLiteral("Для повышения контраста:"), kEffectHint},
      {RetouchTool::Restore, QStringLiteral("Undos"), QStringLiteral("Кисть отмены"),
       QStringLiteral("Для восстановления исходного:"),
       QStringLiteral("Проведите кистью отмены для возврата\r\nнужных фрагментов фотографии\r\nк исходному виду.")},
  }};
  return tools;
}

// Only numbers 1..9 have an entry: Paint (1) is index 0 and Restore (9) is index 8.
const RetouchToolInfo& ToolInfo(RetouchTool tool) { return RetouchTools()[size_t(int(tool) - 1)]; }

// Each positive position adds 20 percent above 100, so 20 gives 500. Other positions give 5
// percent per step above −20, so −10 gives 50 and 0 gives 100. Position −20 would give 0, which is
// raised to 1.
double ZoomPercentFromBar(int position) {
  if (position > 0) return 100 + 400.0 / 20 * position;
  const double percent = 100.0 / 20 * (position + 20);
  return percent == 0 ? 1 : percent;
}

// The inverse of ZoomPercentFromBar, rounded to a whole position: 300 percent gives 10, 50 gives
// −10, and 1 gives −19.8, which rounds to −20.
int BarFromZoomPercent(double percent) {
  if (percent > 100) return Round((percent - 100) / 400 * 20);
  return Round(percent / 100 * 20 - 20);
}

QString ZoomLabel(double percent) { return QString::number(percent, 'f', 0) + QStringLiteral("%"); }

namespace {
const QString kPDL = QStringLiteral("PDL"), kBRCL = QStringLiteral("BRCL"), kGBS = QStringLiteral("GBS"),
              kGHS = QStringLiteral("GHS"), kGOS = QStringLiteral("GOS"), kINST = QStringLiteral("INST");
}  // namespace

FormEditorSettings LoadFormEditorSettings(SettingsStore& store) {
  FormEditorSettings s;
  SettingsKey key(store);
  // The key is opened without being created; when it cannot be opened, every value keeps its
  // default.
  if (!key.OpenKey(kProductKey, false)) return s;
  const QString n = kFormEditorName;
  if (auto v = key.ReadBool(n + kPDL)) s.showFrame = *v;
  // Only the low 24 bits are kept, so any high byte the store holds is dropped.
  if (auto v = key.ReadInteger(n + kBRCL)) s.brushColor = uint32_t(*v) & 0xFFFFFF;
  if (auto v = key.ReadInteger(n + kGBS))
    s.size = std::clamp(*v, FormEditorSettings::kMinSize, FormEditorSettings::kMaxSize);
  if (auto v = key.ReadInteger(n + kGHS)) s.hardness = std::clamp(*v, 0, FormEditorSettings::kMaxHardness);
  if (auto v = key.ReadInteger(n + kGOS))
    s.opacity = std::clamp(*v, FormEditorSettings::kMinOpacity, FormEditorSettings::kMaxOpacity);
  // Number 1 is also skipped, which changes nothing because the default tool is already the paint
  // tool.
  if (auto v = key.ReadInteger(n + kINST); v && *v >= 2 && *v <= 9) s.tool = RetouchTool(*v);
  return s;
}

void SaveFormEditorSettings(SettingsStore& store, const FormEditorSettings& s) {
  SettingsKey key(store);
  // The key may be created here; when it cannot be opened, nothing is written and no failure is
  // reported.
  if (!key.OpenKey(kProductKey, true)) return;
  const QString n = kFormEditorName;
  key.WriteBool(n + kPDL, s.showFrame);
  key.WriteInteger(n + kBRCL, int32_t(s.brushColor));
  key.WriteInteger(n + kGBS, s.size);
  key.WriteInteger(n + kGHS, s.hardness);
  key.WriteInteger(n + kGOS, s.opacity);
  key.WriteInteger(n + kINST, int32_t(s.tool));
}

}  // namespace idsnap::retouch
