// The EOS camera wrapper: enumeration and connection, remote start with the
// probing of the values the camera accepts (kept in the supported-values
// cache), the shooting parameters, camera settings, the download lists that
// the EOS driver's object handler fills, the card collection, shutter, bulb,
// movie and the live-view controls. Every SDK call goes through the bound
// entry points; tested results raise ECamException through EDSDKCheck.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "remote/cam_defines.h"
#include "remote/eds_ref.h"
#include "remote/sdk/eds_api.h"

namespace remote {

enum class FileTransferType : uint8_t { FileTransferNotUsed, FileTransferFromCameraMemory, FileTransferFromCameraCard };

// The EOS driver's handlers, registered on every camera the wrapper connects,
// each with the context pointer to the wrapper's mInstanceNumber.
struct EdsEventHandlers {
  EdsObjectEventHandler object = nullptr;
  EdsPropertyEventHandler property = nullptr;
  EdsStateEventHandler state = nullptr;
  EdsProgressCallback progress = nullptr;
};
void InstallEdsEventHandlers(const EdsEventHandlers& handlers);

// The camera references of the last enumeration, in the order of its names
// (the facade's registry holds it and frees it with its last instance).
std::vector<EdsCameraRef>& EDCameraList();
void ClearEDCameraList();

// The camera's focus information (property 0x104), 4120 bytes: picture
// rectangle (x, y, width, height), the number of points, 128 points of
// eight words (valid, selected, just-focus, rectangle, one reserved) and the
// execution mode, all 32-bit little-endian. Fewer bytes read as zeros; a
// count beyond the points fills them all.
constexpr int kFocusPointWords = 8;
constexpr int kFocusInfoWords = 4 + 1 + 128 * kFocusPointWords + 1;
static_assert(kFocusInfoWords * 4 == 4120);
AFFocusInfoType FocusInfoFromBytes(const QByteArray& bytes);

// An owner name as the body keeps it: the printable ASCII bytes of the
// text, or empty with the characters a body does not take in *refused.
QByteArray OwnerNameBytes(const QString& text, QString* refused);
// The longest owner name a body keeps, in bytes: its field holds 32 with the
// closing zero.
constexpr qsizetype kOwnerNameMaxBytes = 31;
// The refusal of a longer name, with the limit.
ECamException OwnerNameTooLong();

class TEDSDK {
 public:
  TEDSDK();
  ~TEDSDK();
  TEDSDK(const TEDSDK&) = delete;
  TEDSDK& operator=(const TEDSDK&) = delete;

  // The facade's index; its address is every handler's context.
  uint32_t mInstanceNumber = 0;
  EdsCameraRef mCameraDevice = nullptr;
  std::atomic<FileTransferType> mTypeOfFileTransfer{FileTransferType::FileTransferNotUsed};
  QString lastItemName_;
  // Probe progress in percent (the facade queues it for its handler).
  std::function<void(int32_t)> onProbeProgress_;

  void InitCommunications();
  void EnumerateCameras(QStringList& CameraList);
  ConnectInfoType Connect(void* EventCallback, int32_t ConnectToCamera, int32_t InstanceNumber);
  void Disconnect();
  void FinilizeCommunications();
  void ExtendShutdownTimer();
  void SetOwnerName(const QString& NameOfOwner);
  void SetTimeInCamera(const QDateTime& TimeToSet);
  QString GetBodyID();
  QString GetFirmwareVersion();
  void FormatCameraCard();

  bool RemoteSupported() const { return true; }
  RemoteFuncType RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                             bool ProbeRemoteParameters, const QString& CacheRemoteParamDir,
                             void* RemoteEventCallback = nullptr, int32_t InstanceNumber = 0);
  void RemoteEnd() {}
  int32_t RemoteGetNumberOfAvailableShots();
  void RemoteTakePicture(int32_t InstanceNumber = 0);
  void RemotePressShutter(RemoteShutterButtonType ShutterButton);
  void RemoteBULBMode(bool ActivateBULB);
  void RemoteStartMovieRecording();
  void RemoteEndMovieRecording();
  RemoteReleaseParametersType RemoteGetRemoteParams();
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam);
  // Reads the body's aperture, shutter and compensation lists again (a new
  // lens offers others): its own texts in `capability`, and its supported
  // flags of the three where the remote start probed them.
  void RemoteReadStopLists(RemoteFuncType& capability);
  int32_t RemoteGetZoomPos();
  void RemoteSetZoomPos(int32_t ZoomPos);
  void RemoteAFLock(bool AFLock);

  // Called by the EOS driver's object handler, possibly on an SDK thread; the
  // lists take over the reference.
  void AddPictureToDownload(EdsDirectoryItemRef Picture);
  void AddMovieToDownload(EdsDirectoryItemRef Movie);
  void AddCFPictureToDownload(EdsDirectoryItemRef Picture);
  // A full picture is saved whole under FileName, or EShotNotSaved carries
  // its bytes: the disk refused them, they came cut, or FileName is empty
  // (the caller holds earlier shots and keeps their order).
  void RemoteGetPicture(const QString& FileName, PictureTypeType PictureType, int32_t InstanceNumber = 0);
  // The camera's own name of the last full picture downloaded ("IMG_0001.CR2").
  QString LastItemName() const { return lastItemName_; }
  void RemoteGetMovie(const QString& FileName, bool DeleteFromCameraAfterTransfer, int32_t InstanceNumber = 0);
  void RemoteGetCFPicture(const QString& FileName, bool DeleteFromCameraAfterTransfer, int32_t InstanceNumber = 0);
  // Entries waiting, for the facade and tests.
  int PendingDownloads(int list) const;

  ImageListType OpenCameraCollection(const QString& TempDir, bool GetThumbnails);
  void CloseCameraCollection(ImageListType& ImageListToClear);
  void GetPicture(int32_t NrInList, const QString& FileName, int32_t InstanceNumber = 0);
  void DeletePicture(ImageListType& ImageList, int32_t NrInList);

  void RemoteStartViewfinder();
  void RemoteStopViewfinder();
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput);
  void RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType DriveLens);
  void RemoteSetViewfinderWhitebalance(int32_t XCoord, int32_t YCoord);
  void RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType AFMode);
  RemoteViewFinderAFModeType RemoteGetViewfinderAutofocusMode();
  AFFocusInfoType RemoteGetViewfinderAutofocusInfo();
  void RemoteSetViewfinderZoom(RemoteViewFinderZoomType Zoom);
  void RemoteSetViewfinderZoomPosition(int32_t X, int32_t Y);
  void RemoteSetViewfinderDepthOfFieldPreview(bool Activate);
  bool RemoteGetViewfinderDepthOfFieldPreview();
  void RemoteActivateViewfinderAuto(bool EOSLockAF);
  // Which live-view controls the body offers; asks, never raises.
  ViewfinderControlsType RemoteGetViewfinderControls();

  // RAW development, independent of any camera (the SDK must be started).
  RAWObjectDevAvailType OpenRAWObject(const QString& FileName);
  void SetRAWDevelopmentParameters(const RAWObjectDevType& RAWDevPara);
  RAWObjectDevType GetRAWDevelopmentParameters();
  void DevelopRAWPicture(const QString& OutFileName, FileFormatType FileFormat, BitsPerPixelType BitsPerPixel,
                         const QString& ICCProfileFileName, int32_t JPEGQuality);
  void CloseRAWObject();

  const ConnectInfoType& CameraInfo() const { return mCameraInfo; }
  bool SupportViewfinder() const { return mSupportViewfinder; }

 private:
  enum List { kPictures, kMovies, kCardPictures };
  void ReportProbeProgress(int32_t Percent);
  bool NewerCamera();
  EdsError Read32(EdsPropertyID id, uint32_t* value);
  EdsError Write32(EdsPropertyID id, uint32_t value);
  // Two tries 100 ms apart; the result is ignored.
  void WriteTwice(EdsPropertyID id, const void* data, uint32_t size);
  void WriteTwice32(EdsPropertyID id, int32_t value);
  // Tries once, then up to `retries` more times `waitMs` apart until the
  // camera accepts; the last try is tested with `name`.
  void Retry(const std::function<EdsError()>& send, int retries, int waitMs, const QString& name);
  EdsDirectoryItemRef FirstOf(List list, const char* emptyMessage);
  // The list's first entry, out of the list; the caller lets it go outside
  // the lock, which the SDK's threads take.
  EdsRef TakeFirst(List list);
  // Releases and empties the three download lists.
  void ReleaseDownloadLists();
  // Keeps a shot's entry until the shot it stands for is saved: the answer
  // tells the camera then that its download is done (so a copy meant for the
  // computer alone leaves the card), once. Without the wrapper or its
  // session it does nothing, and the camera keeps its copy.
  std::function<void()> CompleteOnceSaved(EdsRef entry);
  void ReleaseHeldEntries();
  // One item's bytes (its thumbnail, or the whole file) into a stream.
  void Transfer(List list, EdsDirectoryItemRef item, EdsStreamRef stream, bool full);
  void DownloadFromList(List list, const QString& FileName, bool full, bool deleteAfter, const char* emptyMessage);
  // A shot (or its thumbnail) comes into memory whole before it is written,
  // so a disk that refuses it loses nothing: EShotNotSaved carries it on.
  void DownloadShot(const QString& FileName, bool full);
  void ReleaseCollection();
  // Reads the body's aperture, shutter and compensation lists, by which its
  // values read as third stops, and answers its own texts of the values
  // between third stops.
  OwnValueTextsType ReadStopLists();
  // Marks what the three lists offer, as they read.
  void MarkStopLists(RemoteReleaseAvailParametersType& a) const;

  ConnectInfoType mCameraInfo;
  EdsRef mVolumeRef;
  mutable std::mutex listsLock_;  // the three download lists, shared with SDK threads
  std::vector<EdsRef> mPicList, mMovieList, mPicCFList;
  std::vector<EdsRef> mPicOnCamList;
  // The entries of shots held in memory, by key, waiting for their save.
  struct HeldEntries {
    std::map<quint64, EdsRef> entries;
    quint64 next = 0;
  };
  std::shared_ptr<HeldEntries> heldEntries_ = std::make_shared<HeldEntries>();
  bool mSupportViewfinder = false;
  // The body's own lists, read at the remote start and again when they change.
  std::vector<int32_t> mAvCodes, mTvCodes, mExpCompCodes;
  EdsStreamRef mRAWFileStream = nullptr;
  EdsImageRef mRAWFileImageRef = nullptr;
};

}  // namespace remote
