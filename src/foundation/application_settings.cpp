#include "foundation/application_settings.h"

#include <QMutex>
#include <cmath>

#include "foundation/failure_texts.h"
#include "foundation/numerics.h"

namespace idsnap {

QString ProductKeyPath(const QString& Company, const QString& Product) {
  return QStringLiteral("Software\\") + Company + QLatin1Char('\\') + Product;
}

bool OpenProductKey(SettingsKey* Registry, const QString& Product, const QString& Company) {
  if (!Registry) return false;
  try {
    return Registry->OpenKey(ProductKeyPath(Company, Product), true);
  } catch (...) {
    return false;
  }
}

bool OpenProgramKey(SettingsKey* Registry) { return OpenProductKey(Registry, kProductName, kCompanyName); }

void WriteProductString(SettingsStore& Store, const QString& Value, const QString& Name) {
  try {
    Store.WriteString(kProductKey, Name, Value);
  } catch (...) {
    // Only an allocation fails here (the store never throws), before the write.
  }
}

void WriteProductString(const QString& Value, const QString& Name) {
  WriteProductString(SettingsStore::Instance(), Value, Name);
}

QString ReadProductString(SettingsStore& Store, const QString& Name) {
  try {
    if (auto v = Store.ReadString(kProductKey, Name)) return *v;
  } catch (...) {
    // Only an allocation fails here; reading changes nothing stored.
  }
  return QStringLiteral("0");
}

QString ReadProductString(const QString& Name) { return ReadProductString(SettingsStore::Instance(), Name); }

// --- TApplicationSettings ---------------------------------------------------

namespace {

// Value names of the calibration, in the order brightness, contrast, gamma,
// red, green, blue.
struct CalibrationValue {
  const char* name;
  int32_t TPhotoParams::*field;
};
constexpr CalibrationValue kCalibration[] = {
    {"ST_CalibBr", &TPhotoParams::Brightness}, {"ST_CalibC", &TPhotoParams::Contrast},
    {"ST_CalibGm", &TPhotoParams::Gamma},      {"ST_CalibR", &TPhotoParams::IntensityR},
    {"ST_CalibG", &TPhotoParams::IntensityG},  {"ST_CalibB", &TPhotoParams::IntensityB},
};

}  // namespace

TApplicationSettings::TApplicationSettings() { Clear(); }

void TApplicationSettings::Clear() {
  // UseImageProfile is set only at creation.
  SpaceMarkers = false;
  MaxRecentsCount = 5;
  FaceDetect = false;
  StartCropAfterOpen = false;
  EditorLinearResampler = false;
  ExternalPhotoEditor.clear();
  ExternalPhotoEditorCmd = 0;
  AutoAlignPrint = false;
  LayoutDarkMode = true;
  LayoutShowInfo = true;
  LayoutEyeScale = 300;
  CheckAutoUpdate = true;
  AutoRotatePhoto = true;
  PhotoBorder = false;
  IndexPreviewPhoto = 1;
  GlobalDPI = kDpiHigh;
  PriceBurnCD = 0;
  PriceSavePage = 0;
  PriceSavePhoto = 0;
  CalibrationParams.Clear();
}

void TApplicationSettings::LoadAppSettings() { LoadAppSettings(SettingsStore::Instance()); }

void TApplicationSettings::LoadAppSettings(SettingsStore& Store) {
  try {
    const QString& key = kProductKey;
    if (!Store.KeyExists(key)) return;
    auto readBool = [&](const char* name, bool& field) {
      if (auto v = Store.ReadBool(key, QLatin1String(name))) field = *v;
    };
    auto readInt = [&](const char* name, int32_t& field) {
      if (auto v = Store.ReadInteger(key, QLatin1String(name))) field = *v;
    };
    // Prices feed sums and charts: a stored NaN or infinity stays unread.
    auto readPrice = [&](const char* name, float& field) {
      if (auto v = Store.ReadDouble(key, QLatin1String(name)); v && std::isfinite(float(*v))) field = float(*v);
    };

    readBool("ST_SpaceMarkers", SpaceMarkers);
    if (auto v = Store.ReadInteger(key, QStringLiteral("ST_MaxRecCount")))
      MaxRecentsCount = EnsureRange<int32_t>(*v, 0, kMaxRecentsCountMax);
    readBool("ST_Face", FaceDetect);
    readBool("ST_AutoCrop", StartCropAfterOpen);
    readBool("ST_Linear", EditorLinearResampler);
    if (auto v = Store.ReadString(key, QStringLiteral("ST_Editor"))) ExternalPhotoEditor = *v;
    readInt("ST_EditorCmd", ExternalPhotoEditorCmd);
    readBool("ST_AutoAlignPrint", AutoAlignPrint);
    readBool("ST_Dark", LayoutDarkMode);
    readBool("ST_LayoutInfo", LayoutShowInfo);
    readInt("ST_LayoutScale", LayoutEyeScale);
    readBool("ST_AutoFormat", CheckAutoUpdate);
    readBool("ST_AutoRotate", AutoRotatePhoto);
    readBool("ST_PhotoBorder", PhotoBorder);
    readBool("ST_UseImageColorProfile", UseImageProfile);
    readInt("ST_PreviewIndex", IndexPreviewPhoto);
    if (auto v = Store.ReadInteger(key, QStringLiteral("ST_DPI"))) GlobalDPI = *v == kDpiLow ? kDpiLow : kDpiHigh;
    readPrice("ST_Price1", PriceBurnCD);
    readPrice("ST_Price2", PriceSavePage);
    readPrice("ST_Price3", PriceSavePhoto);
    // The calibration window's gauges run 0..100 and gamma divides by the
    // value: a stored number outside that range is pulled back into it.
    for (const CalibrationValue& c : kCalibration)
      if (auto v = Store.ReadInteger(key, QLatin1String(c.name)))
        CalibrationParams.*c.field = EnsureRange<int32_t>(*v, TPhotoParams::kLevelMin, TPhotoParams::kLevelMax);
  } catch (...) {
    // Only an allocation fails here; reading changes nothing stored, and defaults stand.
  }
}

void TApplicationSettings::SaveAppSettings() const { SaveAppSettings(SettingsStore::Instance()); }

void TApplicationSettings::SaveAppSettings(SettingsStore& Store) const {
  try {
    const QString& key = kProductKey;
    SettingsStore::Batch batch(Store);
    auto writeBool = [&](const char* name, bool v) { batch.WriteBool(key, QLatin1String(name), v); };
    auto writeInt = [&](const char* name, int32_t v) { batch.WriteInteger(key, QLatin1String(name), v); };
    auto writePrice = [&](const char* name, float v) { batch.WriteDouble(key, QLatin1String(name), double(v)); };

    writeBool("ST_SpaceMarkers", SpaceMarkers);
    writeInt("ST_MaxRecCount", MaxRecentsCount);
    writeBool("ST_Face", FaceDetect);
    writeBool("ST_AutoCrop", StartCropAfterOpen);
    writeBool("ST_Linear", EditorLinearResampler);
    batch.WriteString(key, QStringLiteral("ST_Editor"), ExternalPhotoEditor);
    writeInt("ST_EditorCmd", ExternalPhotoEditorCmd);
    writeBool("ST_AutoAlignPrint", AutoAlignPrint);
    writeBool("ST_Dark", LayoutDarkMode);
    writeBool("ST_LayoutInfo", LayoutShowInfo);
    writeInt("ST_LayoutScale", LayoutEyeScale);
    writeBool("ST_AutoFormat", CheckAutoUpdate);
    writeBool("ST_AutoRotate", AutoRotatePhoto);
    writeBool("ST_PhotoBorder", PhotoBorder);
    writeBool("ST_UseImageColorProfile", UseImageProfile);
    writeInt("ST_PreviewIndex", IndexPreviewPhoto);
    writeInt("ST_DPI", GlobalDPI);
    writePrice("ST_Price1", PriceBurnCD);
    writePrice("ST_Price2", PriceSavePage);
    writePrice("ST_Price3", PriceSavePhoto);
    for (const CalibrationValue& c : kCalibration) writeInt(c.name, CalibrationParams.*c.field);
    batch.Commit();
  } catch (...) {
    // Only an allocation fails here, before the batch commits: the stored settings stay whole.
  }
}

// --- The global object ----------------------------------------------------------

namespace {

struct GlobalSettings {
  QMutex mutex;
  std::unique_ptr<TApplicationSettings> instance;
};

GlobalSettings& Global() {
  static GlobalSettings g;
  return g;
}

}  // namespace

TApplicationSettings& ApplicationSettings() {
  GlobalSettings& g = Global();
  QMutexLocker lock(&g.mutex);
  if (!g.instance) {
    g.instance = std::make_unique<TApplicationSettings>();
    g.instance->LoadAppSettings();
  }
  return *g.instance;
}

void InitApplicationSettings() {
  auto fresh = std::make_unique<TApplicationSettings>();
  fresh->LoadAppSettings();
  GlobalSettings& g = Global();
  QMutexLocker lock(&g.mutex);
  g.instance = std::move(fresh);
}

void FinalizeApplicationSettings(bool tellFailure) {
  std::unique_ptr<TApplicationSettings> last;
  {
    GlobalSettings& g = Global();
    QMutexLocker lock(&g.mutex);
    last = std::move(g.instance);
  }
  if (last) last->SaveAppSettings();
  const auto failed = SettingsStore::Instance().TakeWriteFailure();
  if (failed && tellFailure) ShowWriteFailed(failed->path, failed->failure);
}

void ResetApplicationSettings() {
  std::unique_ptr<TApplicationSettings> old;
  GlobalSettings& g = Global();
  QMutexLocker lock(&g.mutex);
  old = std::move(g.instance);
}

}  // namespace idsnap
