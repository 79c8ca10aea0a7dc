/*
 * Reads and writes the main window's remembered country and current format through a
 * SettingsStore; the overloads without a store use the program-wide instance. Loading starts from
 * the catalogue's entry for the stored Id and lays the stored sizes over a copy of it. Saving
 * gathers all values in one batch that is committed at the end.
 */
#include "editor/main_window_settings.h"

#include <cmath>
#include <exception>

#include "editor/editor_context.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "photo/crop_core.h"
#include "photo/format_manager.h"
#include "photo/types.h"

namespace idsnap {

QString LoadAppSettings(EditorContext* MainForm) { return LoadAppSettings(SettingsStore::Instance(), MainForm); }

QString LoadAppSettings(SettingsStore& Store, EditorContext* MainForm) {
  if (!MainForm) return {};
  try {
    const std::optional<QString> country = Store.ReadString(kProductKey, kAppCountry);
    // A missing or whitespace-only country falls back to kDefaultFormatCountry; a usable one is
    // kept as stored, untrimmed.
    MainForm->ActiveCountry = (country && !country->trimmed().isEmpty()) ? *country : kDefaultFormatCountry;

    const std::optional<int32_t> id = Store.ReadInteger(kProductKey, kAppFmtId);
    // The country is already set when these early returns happen: a missing Id, or a window
    // without catalogue or format, leaves the format alone, skips UpdateFormat and reports
    // nothing.
    if (!id || !MainForm->FormatManager || !MainForm->Format) return {};
    const TFormatInfo* stored = MainForm->FormatManager->GetFormat(*id);
    if (!stored) return {};
    // Works on a copy, so the catalogue's own entry keeps its values; the stored values overlay
    // only this copy.
    TFormatInfo format = *stored;
    QString refused;
    // Floats are kept as doubles; the format holds them as 32-bit floats.
    const auto readLength = [&](const QString& name, float& field) {
      const std::optional<double> v = Store.ReadDouble(kProductKey, name);
      if (!v) return;
      // Only the first refused value is reported. NaN is refused because no limit can bound it,
      // while any other number goes on to CheckFormatLimits.
      if (std::isnan(*v) && refused.isEmpty()) refused = kMsgStoredFormatRefused.arg(name, QString::number(*v));
      // A refused value is still copied into the field; the copy is then never assigned, so it
      // does no harm.
      field = float(*v);
    };
    readLength(kAppFmtW, format.W);
    readLength(kAppFmtH, format.H);
    readLength(kAppFmtBT, format.BorderTop);
    readLength(kAppFmtBB, format.BorderBottom);
    readLength(kAppFmtFS, format.FrontSize);
    if (auto v = Store.ReadInteger(kProductKey, kAppFmtCT)) {
      // Corner types 0 to 5 are accepted; a stored 7, for example, gives the message with the
      // value's name and 7, and the default format is taken.
      if ((*v < 0 || *v > 5) && refused.isEmpty()) refused = kMsgStoredFormatRefused.arg(kAppFmtCT).arg(*v);
      format.CornerType = *v;
    }
    if (auto v = Store.ReadBool(kProductKey, kAppFmtGS)) format.Grayscale = *v;
    // With every value usable the copy is bounded and assigned; otherwise the default format of
    // the default country replaces it, whatever country was stored.
    if (refused.isEmpty()) {
      CheckFormatLimits(&format);
      MainForm->Format->Assing(&format);
    } else {
      MainForm->Format->Assing(MainForm->FormatManager->GetDefaultFormat(kDefaultFormatCountry));
    }
    // UpdateFormat runs after either branch, so the window shows whichever format was assigned.
    MainForm->UpdateFormat();
    return refused;
  } catch (const std::exception&) {
    // Only an allocation fails here (the store never throws); reading changes nothing stored.
  }
  return {};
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
    // With no format only the country is written, and the Id and sizes stored by an earlier run
    // remain as they were.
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
