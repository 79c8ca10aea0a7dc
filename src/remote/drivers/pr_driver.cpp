// The PR-SDK's callbacks, decoded and reported to the facade's sink, and the
// download of an announced PowerShot picture.
#include "remote/drivers/pr_driver.h"

#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace remote {

namespace {

// PowerShot (PR-SDK) records of a shot: its thumbnail, and its picture.
constexpr uint16_t kPRThumbnailRecord = 0xC009;
constexpr uint16_t kPRPictureRecord = 0xC008;

// The event code of a kept record.
uint16_t RecordCode(const QByteArray& record) {
  return qFromLittleEndian<uint16_t>(reinterpret_cast<const uchar*>(record.constData()) + 6);
}

}  // namespace

prResponse PrDriver::EventTrampoline(prHandle, prContext context, void* record) {
  PRCameraEventCallback(record, context);
  return 0;
}

prResponse PrDriver::ViewfinderTrampoline(prHandle, prContext context, prUInt32 size, const void* data) {
  PRViewfinderCallback(size, data, context);
  return 0;
}

void PrDriver::PRCameraEventCallback(const void* Record, uint32_t Context) {
  if (!Record) return;
  // The event code and the second parameter, read from the record's bytes.
  const auto* bytes = static_cast<const uchar*>(Record);
  const uint16_t code = qFromLittleEndian<uint16_t>(bytes + 6);
  const uint32_t parameter1 = qFromLittleEndian<uint32_t>(bytes + 12 + 4);
  WithFacade(Context, [&](const RegisteredFacade& f) {
    DriverSink& t = *f.sink;
    using Sev = EventSeverityType;
    using E = EventEnumType;
    if (t.Listens(NotifyKind::Event)) {
      std::optional<EventCallbackType> event;
      if (code == 0xC001) {
        event = Ev(Sev::EventSeverityClosing, E::EventCFGateOpened);
      } else if (code == 0xC00A) {
        switch (parameter1) {
          case 1:
            event = Ev(Sev::EventSeverityInfo, E::EventBatteryLevelNormal);
            break;
          case 2:
            event = Ev(Sev::EventSeverityWarning, E::EventBatteryLevelWeak);
            break;
          case 3:
            event = Ev(Sev::EventSeverityWarning, E::EventBatteryLevelSafetyLow);
            break;
          case 4:
            event = Ev(Sev::EventSeverityClosing, E::EventBatteryLevelLB);
            break;
          default:
            event = Ev(Sev::EventSeverityNotUsed, E::EventNotUsed);
        }
      } else if (code == 0xD001) {
        event = Ev(Sev::EventSeverityClosing, E::EventConnectionDisappeared);
      }
      if (event) t.CameraEvent(*event);
    }
    if (!t.Listens(NotifyKind::Remote)) return;
    using RE = RemoteEventCallbackType;
    switch (code) {
      case 0x4006:
      case 0xC00C:
      case 0xC00E:
        t.RemoteEvent(RE::RemoteEventCallbackChangedByUI);
        break;
      case 0xC005:
        t.RemoteEvent(RE::RemoteEventCallbackResetHWError);
        break;
      case 0xC006:
        t.RemoteEvent(RE::RemoteEventCallbackViewfinderOff);
        break;
      case 0xC007:
        t.RemoteEvent(RE::RemoteEventCallbackViewfinderOn);
        break;
      case 0xC00B:
        t.RemoteEvent(RE::RemoteEventCallbackCamReleaseOn);
        break;
      case kPRPictureRecord: {
        // The announced picture's record waits for the PowerShot download.
        if (f.pr) f.pr->KeepTakenPicture(Record);
        AdditionNotifyRemoteEventType data;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid1;
        data.NumOfEvents = 1;
        t.RemoteEvent(RE::RemoteEventCallbackReleaseComplete, data);
        break;
      }
      case kPRThumbnailRecord:
        if (f.pr) f.pr->KeepTakenPicture(Record);
        break;
      default:
        break;
    }
  });
}

void PrDriver::KeepTakenPicture(const void* record) {
  std::lock_guard<std::mutex> lock(takenLock_);
  mPRTakenPicList.emplace_back(static_cast<const char*>(record), static_cast<qsizetype>(kPRTakenRecordSize));
}

int PrDriver::TakenPictureCount() const {
  std::lock_guard<std::mutex> lock(takenLock_);
  return static_cast<int>(mPRTakenPicList.size());
}

void PrDriver::ForgetTakenPictures() {
  std::lock_guard<std::mutex> lock(takenLock_);
  mPRTakenPicList.clear();
}

// ---------------------------------------------------------------------------
// The PowerShot (PR-SDK) picture download.

void PrDriver::RemoteGetPicture(const QString& FileName, PictureTypeType PictureType, int32_t instance) {
  // A thumbnail request takes the oldest thumbnail record and is skipped when
  // none waits; a picture request takes the oldest picture record, so a
  // thumbnail never stands in for the photo.
  const bool thumbnail = PictureType == PictureTypeType::PictureTypeThumbnail;
  const uint16_t wanted = thumbnail ? kPRThumbnailRecord : kPRPictureRecord;
  prSetEventCBType record{};
  size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(takenLock_);
    while (index < mPRTakenPicList.size() && RecordCode(mPRTakenPicList[index]) != wanted) ++index;
    if (index == mPRTakenPicList.size()) {
      if (thumbnail) return;
      throw ECamException(QStringLiteral("There are no pictures to download"));
    }
    std::memcpy(&record, mPRTakenPicList[index].constData(), sizeof record);
  }
  {
    // Truncated: an older, longer file leaves no tail behind the picture.
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw idsnap::Exception(QStringLiteral("EFCreateError"),
                              QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file->errorString()));
    std::lock_guard<std::mutex> lock(fileLock_);
    mPRRemotePictureFile = std::move(file);
    mPRFileReceiving = false;
    chunkRejected_ = false;
    writeError_.clear();
  }
  // The transfer is over when the call returns: the file is closed either
  // way, and removed unless the whole picture is in it.
  struct CloseFile {
    PrDriver* self;
    const QString& name;
    bool whole = false;
    ~CloseFile() {
      std::lock_guard<std::mutex> lock(self->fileLock_);
      self->mPRRemotePictureFile.reset();
      self->mPRFileReceiving = false;
      if (!whole && QFileInfo(name).isFile()) QFile::remove(name);
    }
  } closeFile{this, FileName};
  pr_.RemoteGetPicture(record, PRGetPictureDataCallback, instance);
  {
    std::lock_guard<std::mutex> lock(fileLock_);
    if (mPRRemotePictureFile && !mPRRemotePictureFile->flush() && writeError_.isEmpty())
      writeError_ = mPRRemotePictureFile->errorString();
    if (chunkRejected_) throw ECamException(QStringLiteral("The camera sent a picture chunk longer than asked for"));
    if (!writeError_.isEmpty())
      throw idsnap::Exception(QStringLiteral("EWriteError"),
                              QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, writeError_));
  }
  closeFile.whole = true;
  // Callbacks only append, so the record is still at its place.
  std::lock_guard<std::mutex> lock(takenLock_);
  if (index < mPRTakenPicList.size())
    mPRTakenPicList.erase(mPRTakenPicList.begin() + static_cast<std::ptrdiff_t>(index));
}

prResponse PrDriver::PRGetPictureDataCallback(prHandle, prObjectHandle, prContext Context, const prProgress* Progress) {
  if (!Progress) return 0;
  WithFacade(Context, [&](const RegisteredFacade& f) {
    f.sink->Progress(NotifyKind::RemoteTakePicture, static_cast<int32_t>(Progress->PercentComplete));
    if (!f.pr) return;
    PrDriver& t = *f.pr;
    std::lock_guard<std::mutex> lock(t.fileLock_);
    if (Progress->Length > 0) {
      if (!Progress->Data || Progress->Length > TPRSDK::kTransferBlockSize) {
        t.chunkRejected_ = true;
        return;
      }
      if (t.mPRRemotePictureFile && !t.chunkRejected_ && t.writeError_.isEmpty()) {
        const auto length = static_cast<qint64>(Progress->Length);
        if (t.mPRRemotePictureFile->write(reinterpret_cast<const char*>(Progress->Data), length) != length)
          t.writeError_ = t.mPRRemotePictureFile->errorString();
        t.mPRFileReceiving = true;
      }
    } else if (t.mPRFileReceiving) {
      t.mPRFileReceiving = false;
      // The last bytes reach the disk here: a full disk shows now.
      if (t.mPRRemotePictureFile && !t.mPRRemotePictureFile->flush() && t.writeError_.isEmpty())
        t.writeError_ = t.mPRRemotePictureFile->errorString();
      if (t.writeError_.isEmpty()) t.mPRRemotePictureFile.reset();
    }
  });
  return 0;
}

void PrDriver::PRViewfinderCallback(uint32_t Size, const void* Buffer, uint32_t Context) {
  DriverSink::FrameHandler direct;
  WithFacade(Context, [&](const RegisteredFacade& f) {
    direct = f.sink->FrameHandlerOnSdkThread();
    if (!direct) f.sink->QueueFrame(Buffer, Size);
  });
  if (!direct) return;
  // The Canon thread model: the handler runs here, on the SDK's thread. A
  // PowerShot frame has no position metadata: it goes invalid.
  const ViewfinderPositionType metadata;
  if (Buffer) direct(QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(Size)), metadata);
}

}  // namespace remote
