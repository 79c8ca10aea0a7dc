#include "editor/main_window_settings.h"

#include <exception>

#include "editor/editor_context.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "photo/format_manager.h"
#include "photo/types.h"

namespace idsnap {

void LoadAppSettings(EditorContext* MainForm) { LoadAppSettings(SettingsStore::Instance(), MainForm); }

void LoadAppSettings(SettingsStore& Store, EditorContext* MainForm) {
  if (!MainForm) return;
  try {
    const std::optional<QString> country = Store.ReadString(kProductKey, kAppCountry);
    MainForm->ActiveCountry = (country && !country->trimmed().isEmpty()) ? *country : kDefaultFormatCountry;

    const std::optional<int32_t> id = Store.ReadInteger(kProductKey, kAppFmtId);
    if (!id || !MainForm->FormatManager || !MainForm->Format) return;
    const TFormatInfo* stored = MainForm->FormatManager->GetFormat(*id);
    if (!stored) return;
    TFormatInfo& format = *MainForm->Format;
    format.Assing(stored);
    // Floats are kept as doubles; the format holds them as 32-bit floats.
    if (auto v = Store.ReadDouble(kProductKey, kAppFmtW)) format.W = float(*v);
    if (auto v = Store.ReadDouble(kProductKey, kAppFmtH)) format.H = float(*v);
    if (auto v = Store.ReadDouble(kProductKey, kAppFmtBT)) format.BorderTop = float(*v);
    if (auto v = Store.ReadDouble(kProductKey, kAppFmtBB)) format.BorderBottom = float(*v);
    if (auto v = Store.ReadDouble(kProductKey, kAppFmtFS)) format.FrontSize = float(*v);
    if (auto v = Store.ReadInteger(kProductKey, kAppFmtCT)) format.CornerType = *v;
    if (auto v = Store.ReadBool(kProductKey, kAppFmtGS)) format.Grayscale = *v;
    MainForm->UpdateFormat();
  } catch (const std::exception&) {
    // Only an allocation fails here (the store never throws); reading changes nothing stored.
  }
}

void SaveAppSettings(const EditorContext* MainForm) { SaveAppSettings(SettingsStore::Instance(), MainForm); }

void SaveAppSettings(SettingsStore& Store, const EditorContext* MainForm) {
  if (!MainForm) return;
  try {
    SettingsStore::Batch batch(Store);
    batch.WriteString(kProductKey, kAppCountry, MainForm->ActiveCountry);
    // Without the data folder the catalogue never loaded and the format in
    // hand is not the one remembered: that one stays.
    const TFormatInfo* format = MainForm->DataFolderMissing() ? nullptr : MainForm->Format.get();
    if (format) {
      batch.WriteInteger(kProductKey, kAppFmtId, format->Id);
      batch.WriteDouble(kProductKey, kAppFmtW, format->W);
      batch.WriteDouble(kProductKey, kAppFmtH, format->H);
      batch.WriteDouble(kProductKey, kAppFmtBT, format->BorderTop);
      batch.WriteDouble(kProductKey, kAppFmtBB, format->BorderBottom);
      batch.WriteDouble(kProductKey, kAppFmtFS, format->FrontSize);
      batch.WriteInteger(kProductKey, kAppFmtCT, format->CornerType);
      batch.WriteBool(kProductKey, kAppFmtGS, format->Grayscale);
    }
    batch.Commit();
  } catch (const std::exception&) {
    // Only an allocation fails here, before the batch commits: the stored values stay whole.
  }
}

}  // namespace idsnap
