// The newer-PowerShot wrapper over the PR-SDK: the device list merged after
// the CD-SDK cameras, connection, the camera's PTP datasets (parsed here and
// checked against the size the SDK returned), release control with the
// probing of the values the camera lists, shooting parameters, zoom, live
// view and camera settings. The card operations are not offered by this SDK.
// Tested results raise ECamException through PRSDKCheck.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "remote/cam_defines.h"
#include "remote/sdk/pr_api.h"

namespace remote {

// The PTP DeviceInfo dataset (little-endian; strings are a count byte of
// UTF-16 units that includes the terminating zero).
struct PtpDeviceInfo {
  uint16_t StandardVersion = 0;
  uint32_t VendorExtensionID = 0;
  uint16_t VendorExtensionVersion = 0;
  QString VendorExtensionDesc;
  uint16_t FunctionalMode = 0;
  QList<uint16_t> OperationsSupported;
  QList<uint16_t> EventsSupported;
  QList<uint16_t> DevicePropertiesSupported;
  QList<uint16_t> CaptureFormats;
  QList<uint16_t> ImageFormats;
  QString Manufacturer;
  QString Model;
  QString DeviceVersion;
  QString SerialNumber;
};

enum class PtpForm : uint8_t { None = 0, Range = 1, Enumeration = 2 };

// The PTP DevicePropDesc dataset of a property whose values are `width`
// bytes wide (1, 2 or 4); the dataset's data type must agree.
struct PtpDevicePropDesc {
  uint16_t PropertyCode = 0;
  uint16_t DataType = 0;
  uint8_t GetSet = 0;
  uint32_t FactoryDefault = 0;
  uint32_t CurrentValue = 0;
  PtpForm Form = PtpForm::None;
  uint32_t RangeMinimum = 0, RangeMaximum = 0, RangeStep = 0;
  QList<uint32_t> Values;  // the enumeration form
};

// Both raise ECamException for a dataset that ends early, holds a count or
// string longer than what is left, or a value of another width; nothing is
// read outside [data, data + size).
PtpDeviceInfo ParsePtpDeviceInfo(const uint8_t* data, size_t size);
PtpDevicePropDesc ParsePtpDevicePropDesc(const uint8_t* data, size_t size, int width);

// One camera of the PR-SDK's device list: the entry as the SDK returned it
// (handed back to PR_CreateCameraObject) and its model name.
struct PRCameraEntry {
  prDeviceInfoTable Device{};
  QString ModelName;
};
// The device list as returned (size: the bytes the SDK says it wrote). Raises
// ECamException when the count does not fit the bytes or a model name does
// not end inside its entry.
std::vector<PRCameraEntry> ParsePRDeviceList(const uint8_t* data, size_t size);

// The PowerShot list: CD cameras first, then the PR cameras; a CD camera
// whose name the PR-SDK also lists is served by the PR-SDK and leaves the CD
// part. `OldCameras` holds the CD driver's own indices of the CD cameras kept.
struct PRCameraListType {
  std::vector<PRCameraEntry> Entries;
  std::vector<int> OldCameras;
};
// The facade's registry holds it for all its components.
PRCameraListType& PRCameraList();

// The merge of the PR names after the CD names: CameraList holds the CD names
// on entry and the PowerShot list on return; the result is the CD driver's
// indices of the CD names kept.
std::vector<int> MergePowerShotNames(QStringList& CameraList, const QStringList& prNames);

// The 24 capability flags of the camera's device information.
struct CameraDeviceInfoType {
  bool RemoteSupported = false;
  bool ViewfinderSupported = false;
  bool ZoomSupported = false;
  bool AfLockUnlockSupported = false;
  bool CompQualitySupported = false;
  bool ImageSizeSupported = false;
  bool StrobeSettingSupported = false;
  bool StrobeCompSettingSupported = false;
  bool ImageModeSupported = false;
  bool DriveModeSupported = false;
  bool MLWeiModeSupported = false;
  bool AFDistanceSupported = false;
  bool AFFocusingPointSupported = false;
  bool AFAssistLightSupported = false;
  bool WhiteBalanceSettingSupported = false;
  bool ContrastSupported = false;
  bool ColorGainSupported = false;
  bool SharpnessSupported = false;
  bool ISOSupported = false;
  bool AvSupported = false;
  bool TvSupported = false;
  bool ExposureCompensationSupported = false;
  bool PhotoEffectSupported = false;
  bool BeepSupported = false;
};

// The three operation flags always; the property flags too with `properties`.
CameraDeviceInfoType CapabilitiesOf(const PtpDeviceInfo& info, bool properties);

class TPRSDK {
 public:
  TPRSDK() = default;
  ~TPRSDK();
  TPRSDK(const TPRSDK&) = delete;
  TPRSDK& operator=(const TPRSDK&) = delete;

  // Picture data come in chunks of at most this many bytes.
  static constexpr prUInt32 kTransferBlockSize = 100000;

  uint32_t mInstanceNumber = 0;
  // Probe progress in percent (the facade queues it for its handler).
  std::function<void(int32_t)> onProbeProgress_;

  void InitCommunications();
  // CameraList holds the CD cameras on entry and the PowerShot list on return.
  void EnumerateCameras(QStringList& CameraList);
  ConnectInfoType Connect(prSetEventCB EventCallback, int32_t ConnectToCamera, int32_t InstanceNumber);
  void Disconnect();
  void FinilizeCommunications();
  void SetTimeInCamera(const QDateTime& TimeToSet);
  uint32_t GetBodyID();
  QString GetFirmwareVersion();
  void FormatCameraCard();
  void SetOwnerName(const QString& OwnerName);
  void ExtendShutdownTimer();

  bool RemoteSupported() const { return mCameraDeviceInfo.RemoteSupported; }
  RemoteFuncType RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                             bool ProbeRemoteParameters, const QString& CacheRemoteParamDir);
  void RemoteEnd();
  int32_t RemoteGetNumberOfAvailableShots();
  void RemoteTakePicture();
  // The picture the record announced, handed to ProgressCallback in chunks.
  void RemoteGetPicture(const prSetEventCBType& PicData, prGetFileDataCB ProgressCallback, int32_t InstanceNumber);
  RemoteReleaseParametersType RemoteGetRemoteParams();
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam);
  RemoteZoomCapabilityType RemoteGetZoomPos();
  void RemoteSetZoomPos(int32_t ZoomPos);
  void RemoteAFLock(bool AFLock);
  void RemoteStartViewfinder(prViewFinderCB Viewfindercallback, int32_t InstanceNumber);
  void RemoteStopViewfinder();
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput);
  void RemoteActivateViewfinderAuto();

  ImageListType OpenCameraCollection();
  void CloseCameraCollection();
  void GetPicture();
  void DeletePicture();

  const ConnectInfoType& CameraInfo() const { return mCameraInfo; }
  const CameraDeviceInfoType& DeviceInfo() const { return mCameraDeviceInfo; }

 private:
  void ReportProbeProgress(int32_t Percent);
  PtpDeviceInfo ReadDeviceInfo();
  PtpDevicePropDesc ReadPropDesc(prUInt16 property);
  // Reads or writes a property of its width; the SDK's result.
  prResponse Read(prUInt16 property, uint32_t* value);
  prResponse Write(prUInt16 property, uint32_t value);
  void ReadChecked(prUInt16 property, int size, void* buffer);

  prHandle mCameraHandle = 0;
  ConnectInfoType mCameraInfo;
  CameraDeviceInfoType mCameraDeviceInfo;
};

}  // namespace remote
