// The shooting-parameter controls without their widgets: which values each
// control offers, their display texts, the control states filled from a
// parameter record and the record read back from them, and the log lines of
// a record. The windows copy a RemoteParamsView to and from their controls.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "remote/cam_defines.h"

namespace remote {

// Which values the parameter lists offer.
enum class AvailRemoteCamerasType : uint8_t { AllParameters, ConnectedCameraParameters };

// The parameters that have a list, in the lists' field order.
enum class RemoteParamKind : uint8_t {
  CompQuality,
  CompQualityPic2RAW,
  ImageSize,
  ImageSizePic2RAW,
  StrobeSetting,
  StrobeCompSetting,
  ImageMode,
  DriveMode,
  MLWeiMode,
  AFMode,
  AFDistance,
  AFFocusingPoint,
  AFAssistLight,
  WhiteBalanceSetting,
  Contrast,
  ColorGain,
  Sharpness,
  ColorSpace,
  ISO,
  ExposureComp,
  AV,
  TV,
  PhotoEffect,
  Beep
};
inline constexpr int kRemoteParamKinds = 24;

// The selectable ordinals per parameter; entry i of a list is the ordinal
// behind item i of its control.
struct CameraRemoteParamType {
  std::vector<int> CompQuality;
  std::vector<int> CompQualityPic2RAW;
  std::vector<int> ImageSize;
  std::vector<int> ImageSizePic2RAW;
  std::vector<int> StrobeSetting;
  std::vector<int> StrobeCompSetting;
  std::vector<int> ImageMode;
  std::vector<int> DriveMode;
  std::vector<int> MLWeiMode;
  std::vector<int> AFMode;
  std::vector<int> AFDistance;
  std::vector<int> AFFocusingPoint;
  std::vector<int> AFAssistLight;
  std::vector<int> WhiteBalanceSetting;
  std::vector<int> Contrast;
  std::vector<int> ColorGain;
  std::vector<int> Sharpness;
  std::vector<int> ColorSpace;
  std::vector<int> ISO;
  std::vector<int> ExposureComp;
  std::vector<int> AV;
  std::vector<int> TV;
  std::vector<int> PhotoEffect;
  std::vector<int> Beep;
  // The connected body's own texts of some ordinals (a half-stop body's).
  OwnValueTextsType OwnTexts;

  std::vector<int>& operator[](RemoteParamKind kind);
  const std::vector<int>& operator[](RemoteParamKind kind) const;
  bool operator==(const CameraRemoteParamType&) const = default;
};

// The highest ordinal of a parameter's enumeration.
int LastOrdinal(RemoteParamKind kind);
// Display texts by ordinal; entry 0 is "-" (never offered).
const QStringList& RemoteParamTexts(RemoteParamKind kind);
// The text of one ordinal; empty outside the enumeration.
QString RemoteParamText(RemoteParamKind kind, int ordinal);
// The camera offers this ordinal.
bool RemoteParamSupported(const RemoteReleaseAvailParametersType& supported, RemoteParamKind kind, int ordinal);

// The ordinal a record holds for a parameter, and the record with it set.
int RecordOrdinal(const RemoteReleaseParametersType& params, RemoteParamKind kind);
void SetRecordOrdinal(RemoteReleaseParametersType& params, RemoteParamKind kind, int ordinal);

// The lists: every ordinal from 1 to the last, or only those the camera
// offers, named by its own texts where it has them.
CameraRemoteParamType BuildParameterLists(AvailRemoteCamerasType mode,
                                          const RemoteReleaseAvailParametersType& supported,
                                          const OwnValueTextsType& ownTexts = {});
// The display texts of one list, in its order: the body's own where it has
// them, else the tables'.
QStringList ListTexts(const CameraRemoteParamType& lists, RemoteParamKind kind);
// The item of a list that stands for `ordinal`, -1 when the list lacks it.
// Lists are matched by ordinal, not text: two flash ordinals share a text.
int ItemOfOrdinal(const CameraRemoteParamType& lists, RemoteParamKind kind, int ordinal);
// The ordinal behind an item; 0 for no item or one outside the list.
int OrdinalOfItem(const CameraRemoteParamType& lists, RemoteParamKind kind, int item);

// The two parameters shown as check boxes rather than lists.
bool IsCheckBoxParam(RemoteParamKind kind);
// The ten combo boxes of the main window's settings page, which show "Авто"
// when disabled (in the order they are cleared).
const std::array<RemoteParamKind, 10>& MainWindowParams();

// One control of a parameter.
struct ParamControlState {
  QStringList items;  // a check box has none
  bool enabled = false;
  int selected = -1;     // the item shown; -1 none
  bool checked = false;  // check boxes
  // The items are "Авто" alone, not the list.
  bool autoOnly = false;
  bool operator==(const ParamControlState&) const = default;
};

// Everything the parameter controls of the main window and the three dialogs
// show, by value.
struct RemoteParamsView {
  std::array<ParamControlState, kRemoteParamKinds> controls;
  QString whiteBalanceKelvin;  // the edit's text
  bool whiteBalanceKelvinEnabled = false;
  // The white-balance shift dialog.
  bool whiteBalanceShiftEnabled = false;  // its button on the main window
  int amberBlue = 0;
  int greenMagenta = 0;
  // The picture-style dialog.
  bool pictureStyleEnabled = false;  // its button on the main window
  int pictureStyle = 0;              // the style list's item, -1 none
  int styleContrast = 0;
  int styleSharpness = 0;
  int styleSaturation = 0;
  int styleColorTone = 0;
  bool monochrome = false;
  int monochromeFilter = 0;  // item, -1 none
  int monochromeTone = 0;    // item, -1 none

  ParamControlState& operator[](RemoteParamKind kind) { return controls[static_cast<int>(kind)]; }
  const ParamControlState& operator[](RemoteParamKind kind) const { return controls[static_cast<int>(kind)]; }
};

// The list building of the controls: every control cleared and filled with
// its list's texts, enabled only while shooting is possible (`takePicEnabled`)
// and its list holds an item (a check box: two); the picture-style and
// white-balance-shift buttons by the camera's support; then the quality rule.
void FillParameterLists(RemoteParamsView& view, const CameraRemoteParamType& lists,
                        const RemoteReleaseAvailParametersType& supported, bool takePicEnabled);
// The second picture's size and quality are enabled exactly when the quality
// shows "RAW" (when both hold items); a disabled one shows nothing.
void ComboBoxQualityChange(RemoteParamsView& view, const CameraRemoteParamType& lists);
// The Kelvin edit is enabled exactly when the white balance shows "Kelvin".
void ComboBoxWhiteBalanceChange(RemoteParamsView& view, const CameraRemoteParamType& lists);
// Each disabled main-window list shows "Авто" alone, selected.
void UpdateSettings(RemoteParamsView& view);
// The record into the controls (then UpdateSettings).
void ShowRemoteParams(RemoteParamsView& view, const CameraRemoteParamType& lists,
                      const RemoteReleaseParametersType& params);
// The controls into a record: a disabled or unselected control gives 0.
RemoteReleaseParametersType ReadRemoteParams(const RemoteParamsView& view, const CameraRemoteParamType& lists);

// The settings a camera did not take, by the names the user sees, in list
// order: those asked for (`asked`, a value other than 0) that differ from
// what the camera held when last read (`lastRead`: the user changed them)
// and that the camera, read after the write (`camera`), holds otherwise. A
// setting the camera does not report (0) is not told.
QStringList RefusedParamNames(const RemoteReleaseParametersType& lastRead, const RemoteReleaseParametersType& asked,
                              const RemoteReleaseParametersType& camera);

// "Logs remote parameters", then one line per field ("CompQuality          = 3").
QStringList LogRemoteParams(const RemoteReleaseParametersType& params);

// The zoom bars after reading the camera's zoom capability.
struct ZoomBarState {
  int maximum = 0;
  int position = 0;
  int tickInterval = 0;
  QString label;
};
ZoomBarState ZoomBarFromCapability(const RemoteZoomCapabilityType& capability);

}  // namespace remote
