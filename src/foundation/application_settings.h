// The program settings every subsystem reads, kept under the product key of
// the settings store, and the small helpers for one string value there.
//
// Settings are read once at start (InitApplicationSettings, before any
// window) and written at exit (FinalizeApplicationSettings, after every
// window is gone) and when the settings window saves; windows change the
// fields of ApplicationSettings() in place. A failed read leaves the
// defaults; a failed write is told (the settings window, the exit).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/photo_params.h"
#include "foundation/settings_store.h"

namespace idsnap {

inline const QString kCompanyName = QStringLiteral("Orvel Software");
inline const QString kProductName = QStringLiteral("Idsnap");
// "Software\Orvel Software\Idsnap"
inline const QString kProductKey = QStringLiteral("Software\\Orvel Software\\Idsnap");

// "Software\" + company + "\" + product.
QString ProductKeyPath(const QString& Company, const QString& Product);

// Opens, creating when missing, "Software\<Company>\<Product>" in the
// registry object; false for a null object or when the key cannot be made.
bool OpenProductKey(SettingsKey* Registry, const QString& Product, const QString& Company);
// The same for the fixed product key.
bool OpenProgramKey(SettingsKey* Registry);

// One string value of the product key (created when missing). Failures are
// swallowed.
void WriteProductString(const QString& Value, const QString& Name);
void WriteProductString(SettingsStore& Store, const QString& Value, const QString& Name);
// The string under Name in the product key; "0" when it, or the key, is
// missing (or holds no string).
QString ReadProductString(const QString& Name);
QString ReadProductString(SettingsStore& Store, const QString& Name);

class TApplicationSettings {
 public:
  static constexpr int32_t kMaxRecentsCountMax = 999;
  static constexpr int32_t kDpiHigh = 600;
  static constexpr int32_t kDpiLow = 300;

  // Defaults (Clear); UseImageProfile starts False.
  TApplicationSettings();

  // The defaults of every field except UseImageProfile, which stays.
  void Clear();

  // Reads every stored value into its field; absent values (and values of
  // the wrong type) leave the field unchanged. Nothing is read when the
  // product key does not exist. Never throws.
  void LoadAppSettings();
  void LoadAppSettings(SettingsStore& Store);
  // Writes every value (the calibration as six integers) in one write,
  // changed or not. Failures are swallowed.
  void SaveAppSettings() const;
  void SaveAppSettings(SettingsStore& Store) const;

  bool SpaceMarkers = false;           // "ST_SpaceMarkers"
  int32_t MaxRecentsCount = 5;         // "ST_MaxRecCount", read clamped to 0..999
  bool FaceDetect = false;             // "ST_Face"
  bool StartCropAfterOpen = false;     // "ST_AutoCrop"
  bool EditorLinearResampler = false;  // "ST_Linear"
  QString ExternalPhotoEditor;         // "ST_Editor"
  int32_t ExternalPhotoEditorCmd = 0;  // "ST_EditorCmd", hand-off action 1..4 last used
  bool AutoAlignPrint = false;         // "ST_AutoAlignPrint"
  bool LayoutDarkMode = true;          // "ST_Dark"
  bool LayoutShowInfo = true;          // "ST_LayoutInfo"
  int32_t LayoutEyeScale = 300;        // "ST_LayoutScale"
  bool CheckAutoUpdate = true;         // "ST_AutoFormat"
  bool AutoRotatePhoto = true;         // "ST_AutoRotate"
  bool PhotoBorder = false;            // "ST_PhotoBorder"
  bool UseImageProfile = false;        // "ST_UseImageColorProfile"; Clear keeps it
  int32_t IndexPreviewPhoto = 1;       // "ST_PreviewIndex"
  int32_t GlobalDPI = 600;             // "ST_DPI": 600 or 300, any other stored number reads as 600
  float PriceBurnCD = 0;               // "ST_Price1" (double)
  float PriceSavePage = 0;             // "ST_Price2" (double)
  float PriceSavePhoto = 0;            // "ST_Price3" (double)
  // Monitor calibration: "ST_CalibBr", "ST_CalibC", "ST_CalibGm", "ST_CalibR",
  // "ST_CalibG", "ST_CalibB" (brightness, contrast, gamma, red, green, blue;
  // read clamped to 0..100). The other fields are not stored.
  TPhotoParams CalibrationParams;
};

// The global settings: made (and loaded from the process-wide store) on
// first use.
TApplicationSettings& ApplicationSettings();
// Start of a program: a fresh global object loaded from the store.
void InitApplicationSettings();
// End of a program: saves the global object (when one exists) and frees it.
// A settings write of the shut-down the disk refused (this one or any since
// the last one told) is logged and told in one message; not told with
// tellFailure false (the main window told the exit's refusals while it was
// up).
void FinalizeApplicationSettings(bool tellFailure = true);
// Frees the global object without saving (tests); the next use loads anew.
void ResetApplicationSettings();

}  // namespace idsnap
