// The simulated camera behind the three SDK backends: a world of cameras made
// from a scenario, the handles the backend hands out, injected faults, the
// call log and the thread that delivers camera-side events. Each backend
// library holds its own world and sees only the cameras of its SDK.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace remote::sim {

enum class Sdk { CD, PR, EDS };

// Time: seven 32-bit values (year, month, day, hour, minute, second, millisecond).
enum class ValueType { UInt32, Int32, String, Int32Array, Bytes, Time };

struct Property {
  ValueType type = ValueType::UInt32;
  QByteArray value;                      // little-endian words, text without NUL, or raw bytes
  QList<int32_t> desc;                   // the values the camera lists
  std::optional<QSet<int32_t>> accepts;  // trial writes that succeed; unset: the desc, or anything
  QHash<int32_t, int32_t> readback;      // a value written reads back as another (older EOS)
  uint32_t fixedSize = 0;                // Bytes: the buffer size the SDK expects
  QList<int32_t> range;                  // PTP range form: minimum, maximum, step
};

enum class ScriptEventKind { State, Property, Object, Shutter, Disconnect };

struct ScriptEvent {
  int atMs = 0;  // after the session opens
  ScriptEventKind kind = ScriptEventKind::State;
  uint32_t code = 0;
  uint32_t param = 0;
};

struct Fault {
  QString function;
  int nth = 0;  // 0: every call
  uint32_t code = 0;
  int camera = -1;  // -1: any
  int seen = 0;
};

struct Camera {
  Sdk sdk = Sdk::EDS;
  QString name;
  QString port;
  uint32_t subtype = 0;
  int eventDelayMs = 0;
  std::map<uint32_t, Property> properties;
  std::map<uint32_t, Property> cdRelCamSettings;
  bool cdEnumerationsOff = false;
  uint32_t cdFaculty = 0;
  QList<uint16_t> prOperations;
  QStringList card;  // file names on the card
  int pictureWidth = 0, pictureHeight = 0, frameWidth = 0, frameHeight = 0;
  QString pictureFile;
  QByteArray pictureBytes;               // the named file's bytes, read with the scenario
  QHash<QString, QByteArray> cardFiles;  // bytes of the card files shots wrote
  QList<ScriptEvent> script;

  // Run-time state.
  bool connected = true;
  bool sessionOpen = false;
  int shots = 0;       // pictures taken, numbering the files
  int fileNumber = 0;  // EOS: the last file number given, so files kept only on the computer differ
  bool bulbOpen = false;
  bool recording = false;
  int frameIntervalMs = 33;  // a new live-view frame this often
  uint32_t evfFrame = 0;     // live-view frames served
  std::optional<std::chrono::steady_clock::time_point> evfServedAt;

  // ---- CD-SDK camera ----
  uint32_t cdZoomMaxOptical = 0, cdZoomMax = 0;          // scenario "cdZoom": [maximum optical, maximum]
  uint32_t cdVolumeTotal = 32768, cdVolumeFree = 16384;  // scenario "cdVolume": [total, free] kilobytes
  uint32_t cdZoom = 0;
  bool cdReleaseControl = false;
  uint32_t cdReleaseKind = 2;
  bool cdAFLocked = false;
  uint32_t cdViewfinderOutput = 0;
  uint64_t cdViewfinderRun = 0;                       // 0: off; frames of an older run stop
  QList<std::pair<uint32_t, QByteArray>> cdReleased;  // (data type, bytes) waiting for CDGetReleasedData
  // ---- end CD-SDK camera ----
  // PR-SDK: a deliberately broken dataset or list (`prDatasetFault`), release
  // control, the pictures announced and not yet fetched, and live view.
  QString prDatasetFault;
  bool prReleaseControl = false;
  std::map<uint32_t, QByteArray> prPictures;    // by object handle
  std::map<uint32_t, QByteArray> prThumbnails;  // by object handle, while the transfer mode asks for them
  uint32_t prNextObject = 0x100;
  void* prViewfinderCallback = nullptr;
  uint32_t prViewfinderContext = 0;
};

// Handlers registered on a camera, per family (state, property, object, or
// the one event callback of CD and PR).
struct Handler {
  void* function = nullptr;
  void* context = nullptr;
  uint32_t contextWord = 0;
};

class World {
 public:
  explicit World(Sdk sdk);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Sdk sdk() const { return sdk_; }

  // Parses a scenario; the cameras of other SDKs are dropped. On failure
  // returns false with the reason and leaves the world as it was.
  // A relative picture file is found from baseDir (the scenario file's folder).
  bool LoadScenario(const QByteArray& json, QString* error, const QString& baseDir = QString());
  // The start call of the SDK: unless a test pinned a scenario, reads the
  // file named by REMOTE_SIM_SCENARIO (unset: no cameras). 0 or 0x2.
  uint32_t Start();
  // Test control: a scenario text pins it (null: back to the environment);
  // clears handles, faults, log and handlers.
  uint32_t ControlReset(const char* scenario);

  // Every backend function opens a Call: it holds the world for the call,
  // answers an injected fault, logs the result, and delivers the events the
  // call raised after letting go of the world.
  class Call {
   public:
    Call(World& world, const char* name, QString arguments, int camera = -1);
    ~Call();
    // The injected fault for this call, 0 if none.
    uint32_t fault() const { return fault_; }
    uint32_t Result(uint32_t result);
    void SetCamera(int camera);

   private:
    World& world_;
    std::unique_lock<std::mutex> lock_;
    const char* name_;
    QString arguments_;
    uint32_t fault_ = 0;
    bool logged_ = false;
    uint32_t result_ = 0;
  };

  // Everything below is called with the world held (inside a Call).
  std::vector<Camera>& cameras() { return cameras_; }
  Camera* CameraAt(int index);
  // Handles: opaque non-zero numbers, each of a kind and camera.
  uintptr_t NewHandle(int kind, int camera);
  bool HandleOf(uintptr_t handle, int* kind, int* camera) const;
  int HandleCount() const { return static_cast<int>(handles_.size()); }
  void RetainHandle(uintptr_t handle);
  // Returns the remaining count, or -1 for an unknown handle.
  int ReleaseHandle(uintptr_t handle);
  // Handles of a kind still held (tests count what a client forgot).
  int LiveHandles(int kind) const;
  std::map<std::pair<int, int>, Handler>& handlers() { return handlers_; }
  // The one handle of each camera the backend handed out.
  std::map<int, uintptr_t>& cameraHandles() { return cameraHandles_; }
  bool threaded() const { return threaded_; }
  // Runs the events an in-line call raised; called without the world held.
  void DeliverPendingInline();

  // Queues an event for delivery after the current call (or at once from a
  // control call), after the camera's event delay. The function runs without
  // the world held and may call back in.
  void Raise(int camera, std::function<void()> deliver, int delayMs = -1);
  // Starts the camera's timed script (when its session opens).
  void StartScript(int camera);
  // Marks the camera gone and raises its SDK's shutdown event.
  void Disconnect(int camera, std::function<void()> shutdownEvent);

  // Value helpers.
  static bool Accepts(const Property& p, int32_t value);

  // Control.
  void SetThreaded(bool threaded);
  uint32_t AddFault(const QString& function, int nth, uint32_t code);
  QByteArray CallLog() const;
  std::mutex& mutex() { return mutex_; }

 private:
  friend class Call;
  struct Timed {
    std::chrono::steady_clock::time_point due;
    uint64_t order;
    std::function<void()> deliver;
  };
  void ClearRunState();
  void Post(std::chrono::steady_clock::time_point due, std::function<void()> deliver);
  void DispatchLoop();
  uint32_t FaultFor(const char* name, int camera, bool cameraOnly);

  Sdk sdk_;
  mutable std::mutex mutex_;
  std::vector<Camera> cameras_;
  std::optional<QByteArray> pinned_;
  std::map<uintptr_t, std::tuple<int, int, int>> handles_;  // kind, camera, references
  uintptr_t nextHandle_ = 0x1000;
  std::map<std::pair<int, int>, Handler> handlers_;  // (camera, family)
  std::map<int, uintptr_t> cameraHandles_;
  QList<Fault> faults_;
  QStringList log_;
  bool threaded_ = true;
  std::vector<std::function<void()>> inlinePending_;
  uint64_t generation_ = 0;  // events of an older scenario are dropped

  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<Timed> queue_;
  uint64_t order_ = 0;
  bool stopping_ = false;
  bool delivering_ = false;
  std::thread dispatcher_;
};

// Defined by each backend: the world of this library, and how a scripted
// camera-side event becomes its SDK's callback (called without the world held).
World& TheWorld();
void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event);

// Names of the entry points of an SDK (for the scenario's faults).
bool IsEntryPoint(Sdk sdk, const QString& name);

// The broken PR datasets a scenario can ask for: "infoTruncated",
// "infoStringPastEnd", "infoHugeCount", "descTruncated", "descHugeCount",
// "descWrongWidth", "listHugeCount", "listUnterminatedName", "chunkTooLong".
QStringList PRDatasetFaults();

// Little-endian helpers.
QByteArray Word(uint32_t value);
uint32_t WordAt(const QByteArray& bytes, int index = 0);

}  // namespace remote::sim
