// A camera on the loopback address speaking PTP over TCP, so tests can run the
// real camera library against it: the handshake on two channels, operations
// with their data phases, events, a card with pictures, the shooting
// properties, capture and a live-view stream. Faults are injected per
// operation: a refusal, a dropped connection mid-transfer, a stall, or raw
// bytes in place of the answer. As an EOS body it speaks Canon's extension:
// remote mode, events fetched in bulk, property writes, remote release,
// viewfinder frames, the lens and the zoom.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace idsnap::test {

namespace ptp {
// Operations.
constexpr uint16_t kGetDeviceInfo = 0x1001, kOpenSession = 0x1002, kCloseSession = 0x1003, kGetStorageIds = 0x1004,
                   kGetStorageInfo = 0x1005, kGetNumObjects = 0x1006, kGetObjectHandles = 0x1007,
                   kGetObjectInfo = 0x1008, kGetObject = 0x1009, kGetThumb = 0x100A, kDeleteObject = 0x100B,
                   kInitiateCapture = 0x100E, kGetDevicePropDesc = 0x1014, kGetDevicePropValue = 0x1015,
                   kSetDevicePropValue = 0x1016, kGetPartialObject = 0x101B, kGetStreamInfo = 0x1024,
                   kGetStream = 0x1025;
// Responses.
constexpr uint16_t kOk = 0x2001, kGeneralError = 0x2002, kSessionNotOpen = 0x2003, kOperationNotSupported = 0x2005,
                   kInvalidStorageId = 0x2008, kInvalidObjectHandle = 0x2009, kDevicePropNotSupported = 0x200A,
                   kStoreFull = 0x200C, kAccessDenied = 0x200F, kDeviceBusy = 0x2019, kInvalidDevicePropValue = 0x201C,
                   kSessionAlreadyOpen = 0x201E;
// Events.
constexpr uint16_t kObjectAdded = 0x4002, kObjectRemoved = 0x4003, kDevicePropChanged = 0x4006,
                   kCaptureComplete = 0x400D;
// Properties.
constexpr uint16_t kCompressionSetting = 0x5004, kWhiteBalance = 0x5005, kFNumber = 0x5007, kFocusMode = 0x500A,
                   kExposureTime = 0x500D, kExposureProgramMode = 0x500E, kExposureIndex = 0x500F,
                   kExposureBiasCompensation = 0x5010, kStillCaptureMode = 0x5013, kSupportedStreams = 0x5020,
                   kEnabledStreams = 0x5021;
// Property data types.
constexpr uint16_t kInt8 = 1, kUint8 = 2, kInt16 = 3, kUint16 = 4, kInt32 = 5, kUint32 = 6;
// Object formats.
constexpr uint16_t kFormatAssociation = 0x3001, kFormatExifJpeg = 0x3801, kFormatUndefined = 0x3000,
                   kFormatEosCr2 = 0xB103;
// Canon's EOS extension: operations, properties and the bulk event records.
constexpr uint16_t kEosGetStorageIds = 0x9101, kEosGetStorageInfo = 0x9102, kEosGetPartialObject = 0x9107,
                   kEosGetDeviceInfoEx = 0x9108, kEosSetDevicePropValueEx = 0x9110, kEosSetRemoteMode = 0x9114,
                   kEosSetEventMode = 0x9115, kEosGetEvent = 0x9116, kEosTransferComplete = 0x9117,
                   kEosPcHddCapacity = 0x911A, kEosSetUiLock = 0x911B, kEosResetUiLock = 0x911C,
                   kEosKeepDeviceOn = 0x911D, kEosRequestDevicePropValue = 0x9127, kEosRemoteReleaseOn = 0x9128,
                   kEosRemoteReleaseOff = 0x9129, kEosGetViewFinderData = 0x9153, kEosDoAf = 0x9154,
                   kEosDriveLens = 0x9155, kEosZoom = 0x9158, kEosZoomPosition = 0x9159, kEosAfCancel = 0x9160;
constexpr uint16_t kEosAperture = 0xD101, kEosShutterSpeed = 0xD102, kEosIso = 0xD103,
                   kEosExposureCompensation = 0xD104, kEosAutoExposureMode = 0xD105, kEosDriveMode = 0xD106,
                   kEosFocusMode = 0xD108, kEosWhiteBalance = 0xD109, kEosBatteryPower = 0xD111,
                   kEosAvailableShots = 0xD11B, kEosCaptureDestination = 0xD11C, kEosImageFormat = 0xD120,
                   kEosEvfOutputDevice = 0xD1B0, kEosEvfMode = 0xD1B1, kEosDepthOfFieldPreview = 0xD1B2,
                   kEosOwner = 0xD115, kEosSerialNumber = 0xD1AF, kEosArtist = 0xD1D0, kEosCopyright = 0xD1D1;
constexpr uint32_t kEosObjectAddedEx = 0xC181, kEosRequestObjectTransfer = 0xC186, kEosPropValueChanged = 0xC189,
                   kEosAvailListChanged = 0xC18A;
// The emulator's own type for an EOS quality property: the value is the word
// libgphoto2 condenses it to (size and compression nibbles of both pictures,
// 8 added to a RAW compression), sent in Canon's long form.
constexpr uint16_t kEosImageFormatType = 0xFFF0;
// PTP's string type; an EOS body sends its strings as plain bytes closed by a zero.
constexpr uint16_t kString = 0xFFFF;
// Where an EOS body puts a shot: its card, or its memory until the host took it.
constexpr uint32_t kEosToCard = 1, kEosToHost = 4;
}  // namespace ptp

enum class Personality { kGeneric, kEos };

class PtpIpCamera {
 public:
  struct Request {
    uint16_t code = 0;
    uint32_t transaction = 0;
    std::vector<uint32_t> params;
    QByteArray data;  // what the host sent in its data phase
  };

  // A shooting property: its type, the values it may take (none: any) and
  // the current one, kept as a signed 64-bit number whatever the type (a
  // string's in `text`).
  struct Property {
    uint16_t type = ptp::kUint16;
    bool writable = true;
    std::vector<int64_t> values;
    int64_t current = 0;
    QByteArray text{};
  };

  explicit PtpIpCamera(Personality personality = Personality::kGeneric);
  ~PtpIpCamera();
  PtpIpCamera(const PtpIpCamera&) = delete;
  PtpIpCamera& operator=(const PtpIpCamera&) = delete;

  // Listens on two free loopback ports and serves from its own thread.
  bool Start();
  void Stop();
  int CommandPort() const { return commandPort_; }
  int EventPort() const { return eventPort_; }
  // The port path the camera library is given.
  QString Address() const;

  // The card: a DCIM folder with one picture folder. Returns the new handle.
  uint32_t AddPicture(const QString& name, const QByteArray& bytes, uint16_t format = ptp::kFormatExifJpeg);
  // A folder in `parent` (0: the card's top). Returns the new handle.
  uint32_t AddFolder(const QString& name, uint32_t parent);
  // What each capture stores on the card, in order (several: RAW and JPEG).
  struct Shot {
    QString extension;  // "JPG", "CR2"
    uint16_t format;
    QByteArray bytes;
  };
  void SetCaptureShots(std::vector<Shot> shots);
  // Presses at the body in a quick burst, each shot storing `files`.
  struct Burst {
    int presses;
    std::chrono::milliseconds gap;
    std::vector<Shot> files;
  };
  // The bursts a real body's memory loses files to: RAW and JPEG twice
  // 150 ms apart, then six JPEGs 40 ms apart.
  static std::vector<Burst> QuickBursts(const QByteArray& jpeg);
  // Each shot's files hold the shot's number (a JPEG in a comment, others
  // at their end), as a body's pictures differ from one shot to the next.
  void NumberShots(bool on);
  // What a numbered shot's file holds.
  static QByteArray Numbered(const QByteArray& bytes, int shot);
  // States every object's size off by `by` bytes in its information and
  // events, as a camera that misreports.
  void MisstateSizes(qsizetype by);
  // Live-view frames, served in turn by GetStream.
  void SetLiveViewFrames(std::vector<QByteArray> frames);
  // Names of the objects on the card, with their folder ("DCIM/100EMUL/IMG_0001.JPG").
  std::vector<QString> Files() const;
  Property GetProperty(uint16_t code) const;
  // As if turned at the camera (an EOS body reports it in its next event fetch).
  void SetProperty(uint16_t code, const Property& property);
  // A list changed with its value kept (a lens changed on an EOS body that
  // tells only the list): the body reports the list alone in its next event
  // fetch, which the camera library takes without an event of its own.
  void SetPropertyList(uint16_t code, std::vector<int64_t> values);
  // Removes a property from the device's list, as a camera without it.
  void RemoveProperty(uint16_t code);
  // Leaves an operation out of the device information and refuses it, as a
  // camera without it. Before Start.
  void RemoveOperation(uint16_t code);

  // Shoots as if the shutter button were pressed on the body: stores the
  // shots and sends their events; `times` presses `gap` apart, the first at once.
  void PressShutter(int times = 1, std::chrono::milliseconds gap = {});

  // Faults, each for the next request with `code` only.
  void FailNext(uint16_t code, uint16_t response);
  // The same, for the first request with `code` after the next one with `after`.
  void FailNextAfter(uint16_t after, uint16_t code, uint16_t response);
  // Forgets the faults not met yet.
  void ClearFaults();
  // Closes both channels after `bytes` bytes of the answer's data phase (or
  // before answering, for an operation without one).
  void DropNext(uint16_t code, qsizetype bytes = 0);
  // Answers after `ms` milliseconds.
  void StallNext(uint16_t code, int ms);
  // Writes what `answer` makes of the request on the command channel in
  // place of the whole answer (data phase and response).
  void RawAnswerNext(uint16_t code, std::function<QByteArray(const Request&)> answer);
  // Answers every write of property `code` with `response` and keeps its
  // value, as a body that does not take what it is given; kOk takes writes again.
  void RefuseWrites(uint16_t code, uint16_t response);
  // Answers the next handshake with "init fail" and `reason`.
  void RefuseNextConnection(uint32_t reason);
  // Closes the channels and refuses new ones until PlugIn, like a pulled cable.
  void Unplug();
  void PlugIn();

  // Every request received, in order.
  std::vector<Request> Requests() const;
  std::vector<uint16_t> RequestCodes() const;
  int Connections() const { return connections_.load(); }
  // Event channels refused for a connection number other than the command channel's.
  int RefusedEventChannels() const { return refusedEventChannels_.load(); }

  bool SessionOpen() const { return sessionOpen_.load(); }
  // The EOS remote release's buttons held down (1 halfway, 2 completely).
  uint32_t HeldButtons() const;

  // Packet builders, public for hostile answers written by tests.
  static QByteArray Packet(uint32_t type, const QByteArray& payload);
  static QByteArray Response(uint16_t code, uint32_t transaction, const std::vector<uint32_t>& params = {});
  static QByteArray DataPhase(uint32_t transaction, const QByteArray& data);

 private:
  struct Object {
    uint32_t handle;
    uint32_t parent;
    uint16_t format;
    QString name;
    QByteArray bytes;
    bool inMemory = false;  // an EOS shot waiting in the body's memory, not on the card
  };
  struct Fault {
    enum Kind { kFail, kDrop, kStall, kRaw } kind;
    uint16_t response = 0;
    qsizetype bytes = 0;
    int ms = 0;
    std::function<QByteArray(const Request&)> raw;
  };

  void Run();
  void Serve(int commandSocket);
  bool Handshake(int commandSocket);
  bool HandleRequest(const Request& request);
  bool Answer(const Request& request, uint16_t response, const QByteArray& data, bool hasData,
              const std::vector<uint32_t>& params = {});
  bool ReadPacket(int socket, uint32_t& type, QByteArray& payload, int timeoutMs);
  bool WriteAll(int socket, const QByteArray& bytes);
  void SendEvent(uint16_t code, uint32_t transaction, const std::vector<uint32_t>& params);
  void CloseChannels();
  bool WaitStopped(int ms);
  void Shoot();
  // Shoots the presses at the body whose time has come; answers the poll
  // timeout until the next one (-1: none).
  int ShootDuePresses();
  void InitProperties();
  // The EOS extension; none when the request is not one of its operations.
  std::optional<bool> HandleEos(const Request& request);
  void InitEosProperties();
  QByteArray EosDeviceInfoEx() const;
  QByteArray EosPropertyRecords(uint16_t code, const Property& property) const;
  QByteArray EosListRecord(uint16_t code, const Property& property) const;
  QByteArray TakeEosEvents();
  void QueueEosShot(const Object& object);

  QByteArray DeviceInfo() const;
  QByteArray StorageInfo() const;
  QByteArray ObjectInfo(const Object& object) const;
  QByteArray PropDesc(uint16_t code, const Property& property) const;
  static QByteArray Value(uint16_t type, int64_t value);
  static bool ParseValue(uint16_t type, const QByteArray& data, int64_t& value);
  const Object* Find(uint32_t handle) const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  const Personality personality_;
  std::atomic<int> connections_{0};
  std::atomic<int> refusedEventChannels_{0};
  uint32_t connectionNumber_ = 0;
  std::atomic<bool> sessionOpen_{false};
  int commandListen_ = -1, eventListen_ = -1, wakePipe_[2] = {-1, -1};
  int commandPort_ = 0, eventPort_ = 0;
  int commandSocket_ = -1, eventSocket_ = -1;
  bool unplugged_ = false;
  uint32_t refuseReason_ = 0;
  std::vector<std::chrono::steady_clock::time_point> presses_;  // at the body, still to come
  bool numberShots_ = false;
  qsizetype misstatedBy_ = 0;

  std::vector<Object> objects_;
  uint32_t nextHandle_ = 1;
  uint32_t pictureFolder_ = 0;
  int shotNumber_ = 0;
  std::vector<Shot> shots_;
  std::vector<QByteArray> frames_;
  size_t nextFrame_ = 0;
  std::map<uint16_t, Property> properties_;
  std::multimap<uint16_t, Fault> faults_;
  std::multimap<uint16_t, std::pair<uint16_t, Fault>> faultsAfter_;  // after → (code, fault)
  std::map<uint16_t, uint16_t> refusedWrites_;                       // property → response
  std::vector<uint16_t> removedOperations_;
  std::optional<qsizetype> dropAfter_;
  std::vector<Request> requests_;
  // EOS: whether the first event fetch reported every property, and the records since.
  bool eosPropertiesReported_ = false;
  QByteArray eosEvents_;
  uint32_t eosHeld_ = 0;  // the remote release's buttons down
};

}  // namespace idsnap::test
