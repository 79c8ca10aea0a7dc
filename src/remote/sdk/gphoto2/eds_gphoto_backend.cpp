// The EOS entry points over libgphoto2, for real cameras: the camera list
// (what libgphoto2 detects, plus a PTP/IP camera named by
// IDSNAP_GPHOTO_PTPIP), sessions, the shooting parameters through the one
// mapping table, shots with and without AF, pictures announced as the SDK's
// object events, the shutter pressed at the body, the cable pulled, live
// view from libgphoto2's preview, downloads written whole or not at all.
// Every libgphoto2 call runs on the backend's one thread.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gphoto2/gphoto2.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/whole_file.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/gphoto2/backend_thread.h"
#include "remote/sdk/gphoto2/camera_reports.h"
#include "remote/sdk/gphoto2/frame_hand_over.h"
#include "remote/sdk/gphoto2/gphoto_errors.h"
#include "remote/sdk/gphoto2/gphoto_vocabulary.h"
#include "remote/sdk/raw_develop.h"

Q_LOGGING_CATEGORY(lcGphoto, "idsnap.remote.gphoto")

namespace remote::gphoto {

namespace {

using namespace remote::eds;

// A camera libgphoto2 listed, kept for the process: its handles outlive
// enumerations, and a camera plugged back in is the same object.
struct Device {
  QByteArray model;
  QByteArray port;
  std::atomic<bool> connected{true};
  std::atomic<::Camera*> camera{nullptr};  // the open session; opened and closed on the backend thread
  uint32_t saveTo = kSaveToHost;
  uint32_t evfOutput = 0;
  uint32_t evfMode = 0;
  uint32_t evfZoom = 1;
  int32_t evfZoomPosition[2] = {};
  bool canPreview = false;
  int eventFailures = 0;                             // in a row; touched on the backend thread only
  std::chrono::steady_clock::time_point nextPoll{};  // of events; on the backend thread only
  QByteArray frame;                                  // the prefetched live-view frame, empty when none waits
  // Backend thread only: the remote release's buttons our presses hold
  // (1 halfway, 3 completely), and whether a shot of ours is still to arrive.
  int held = 0;
  bool shotOnItsWay = false;
  // Backend thread only: the body keeps its shots in its memory for the
  // computer, the count of new files it reported, and a full press that
  // failed while the body said it did not shoot: the count before it, and
  // until when a late picture of it still answers that click.
  bool shotsInMemory = false;
  int filesAdded = 0;
  struct Doubt {
    int filesBefore = 0;
    std::chrono::steady_clock::time_point until;
  };
  std::optional<Doubt> pressInDoubt;
  struct Handler {
    void* function = nullptr;
    void* context = nullptr;
  } handlers[3];  // state, property, object
  // Backend thread only: the lists of stepped values last handed to the
  // wrapper, by property, so a change the body reports is told.
  std::map<uint32_t, QList<int32_t>> stepLists;
};
enum Family { kState = 0, kProperty = 1, kObject = 2 };

enum class Kind { CameraList, Camera, Volume, Folder, Item, Stream, EvfImage, Image };

struct Stream {
  QByteArray memory;
  std::unique_ptr<QSaveFile> out;  // written whole at the last release, or not at all
  std::unique_ptr<QFile> in;
  qint64 position = 0;
  qint64 end = 0;  // of what was written to `out`: the size the file must have
  bool wrote = false;
  bool failed = false;
  EdsProgressCallback progress = nullptr;
  void* progressContext = nullptr;
};

struct Object {
  Kind kind = Kind::Camera;
  int refs = 1;
  std::shared_ptr<Device> device;
  std::vector<std::shared_ptr<Device>> listed;  // a camera list
  QByteArray folder, name;                      // a folder or a file on the camera
  bool announced = false;                       // a new picture, not a card file
  bool downloaded = false;
  // A new picture on the card meant for the computer alone: it leaves the
  // card once the computer saved it, as the mode at its shot asked.
  bool leavesCardOnceSaved = false;
  QByteArray bytes;  // the file, once fetched
  // A new file libgphoto2 took off the body's memory: `bytes`, or the
  // failure that kept them, are all there is of it.
  bool inMemory = false;
  uint32_t failure = 0;
  QByteArray failureAdvice;
  Stream stream;
  uintptr_t evfStream = 0;
  bool evfFilled = false;
  int32_t frameSize[2] = {};
  QByteArray frame;  // the frame handed over, for its histogram
  uint32_t zoom = 1;
  int32_t zoomPosition[2] = {};
  remote::sdk::RawDevelopRequest raw;
};

// Never destroyed: the backend thread may still look at them while the
// library unloads.
std::mutex& Mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
#define gMutex Mutex()
std::map<uintptr_t, Object>& Objects() {
  static auto* objects = new std::map<uintptr_t, Object>;
  return *objects;
}
std::vector<std::shared_ptr<Device>>& Devices() {
  static auto* devices = new std::vector<std::shared_ptr<Device>>;
  return *devices;
}
uintptr_t gNextHandle = 0x1000;

uintptr_t H(EdsBaseRef ref) { return reinterpret_cast<uintptr_t>(ref); }
EdsBaseRef Ref(uintptr_t h) { return reinterpret_cast<EdsBaseRef>(h); }

// With gMutex held.
uintptr_t NewObject(Object object) {
  gNextHandle += 0x10;
  Objects().emplace(gNextHandle, std::move(object));
  return gNextHandle;
}
// Hands a new object out as a reference.
template <typename Ref_>
uint32_t Publish(Object object, Ref_* out) {
  std::lock_guard<std::mutex> lock(gMutex);
  *out = reinterpret_cast<Ref_>(NewObject(std::move(object)));
  return 0;
}
Object* Find(EdsBaseRef ref, Kind kind) {
  auto it = Objects().find(H(ref));
  return it == Objects().end() || it->second.kind != kind ? nullptr : &it->second;
}

GPContext* Context();

// libgphoto2's PTP/IP exit also closes descriptor 0: keep 0 taken, so the
// next exit cannot close a descriptor the program opened since.
void KeepDescriptorZeroTaken() {
  if (::fcntl(0, F_GETFD) < 0) ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// On the backend thread: ends the session, whatever the camera answers.
void EndSession(Device& d) {
  ::Camera* camera = d.camera.exchange(nullptr);
  if (!camera) return;
  gp_camera_exit(camera, Context());
  gp_camera_unref(camera);
  KeepDescriptorZeroTaken();
}

// Sessions closing or the library unloading: a call still carrying a shot ends now.
std::atomic<int> gClosing{0};

// How long a call carrying a shot may go without progress:
// IDSNAP_GPHOTO_STALL_MS, else 30 s. libgphoto2 reports no progress while it
// takes a shot off a body's memory, so that time bounds the whole transfer
// (a large RAW file over a wireless link takes some 15 s), and a call of the
// window queued behind a stalled transfer waits as long.
std::chrono::milliseconds StallLimit() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("IDSNAP_GPHOTO_STALL_MS", &ok);
  return std::chrono::milliseconds(ok && ms > 0 ? ms : 30000);
}

// Cuts a network camera's link under libgphoto2: its sockets to the camera
// are shut down (not closed: libgphoto2 still owns them), so whatever it
// reads or writes there fails at once. A camera on USB has no such link.
void CutLink(const QByteArray& port) {
  const QList<QByteArray> parts = port.split(':');
  if (parts.size() < 2 || parts[0] != "ptpip") return;
  in_addr host{};
  if (::inet_pton(AF_INET, parts[1].constData(), &host) != 1) return;
  QList<uint16_t> ports;
  for (qsizetype i = 2; i < parts.size(); ++i) ports << static_cast<uint16_t>(parts[i].toUShort());
  if (ports.isEmpty()) ports << 15740;  // PTP/IP's own port, for both channels
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (const dirent* entry = ::readdir(fds)) {
    bool number = false;
    const int fd = QByteArray(entry->d_name).toInt(&number);
    if (!number || fd == ::dirfd(fds)) continue;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
    if (peer.sin_addr.s_addr == host.s_addr && ports.contains(ntohs(peer.sin_port))) ::shutdown(fd, SHUT_RDWR);
  }
  ::closedir(fds);
}

// The watch over the libgphoto2 call that may carry a shot: a file's
// download, or the event poll in which libgphoto2 takes a shot off a body's
// memory. A body that states more bytes than it sends has libgphoto2 ask for
// the rest again and again, each answer empty, so the call never ends by
// itself; on that road libgphoto2 neither reports progress nor asks whether
// to cancel. The watchdog ends a call whose progress stood still for the
// stall limit, and any call while sessions close: libgphoto2's cancel
// question is answered yes where it asks, and a network camera's link is cut.
enum class Ended { No, Stalled, Closing };
class Watchdog {
 public:
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // On the backend thread, around the call.
  void Begin(const std::shared_ptr<Device>& d) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    port_ = d->port;
    running_ = true;
    ended_ = Ended::No;
    moved_ = std::chrono::steady_clock::now();
    limit_ = StallLimit();
    changed_.notify_all();
  }
  // Whether the call was ended, and why.
  Ended End() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    return ended_;
  }
  // libgphoto2 reported progress.
  void Moved() {
    std::lock_guard<std::mutex> lock(mutex_);
    moved_ = std::chrono::steady_clock::now();
  }
  bool CancelWanted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && (gClosing.load() > 0 || ended_ != Ended::No);
  }
  std::chrono::milliseconds Limit() {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
  }
  void Wake() { changed_.notify_all(); }

 private:
  void Loop() {
    pthread_setname_np(pthread_self(), "idsnap-gp-watch");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (!running_ || ended_ != Ended::No) {
        changed_.wait(lock);
        continue;
      }
      const bool closing = gClosing.load() > 0;
      if (!closing && std::chrono::steady_clock::now() - moved_ < limit_) {
        changed_.wait_until(lock, moved_ + limit_);
        continue;
      }
      ended_ = closing ? Ended::Closing : Ended::Stalled;
      const QByteArray port = port_;
      lock.unlock();
      CutLink(port);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool stop_ = false;
  bool running_ = false;
  Ended ended_ = Ended::No;
  QByteArray port_;
  std::chrono::steady_clock::time_point moved_;
  std::chrono::milliseconds limit_{0};
};
Watchdog gWatchdog;  // destroyed after the backend thread, which it may have to free

struct Closing {
  Closing() {
    ++gClosing;
    gWatchdog.Wake();
  }
  ~Closing() { --gClosing; }
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
};

// On the backend thread: the watch over one call, ended with the scope.
class Watched {
 public:
  explicit Watched(const std::shared_ptr<Device>& d) { gWatchdog.Begin(d); }
  ~Watched() { End(); }
  // Whether the watchdog ended the call, and why.
  Ended End() {
    if (!done_) ended_ = gWatchdog.End();
    done_ = true;
    return ended_;
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

 private:
  bool done_ = false;
  Ended ended_ = Ended::No;
};

unsigned int OnProgressStart(GPContext*, float, const char*, void*) {
  gWatchdog.Moved();
  return 1;
}
void OnProgressUpdate(GPContext*, unsigned int, float, void*) { gWatchdog.Moved(); }
void OnProgressStop(GPContext*, unsigned int, void*) {}
GPContextFeedback OnCancelAsked(GPContext*, void*) {
  return gWatchdog.CancelWanted() ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
}

GPContext* Context() {
  static GPContext* context = [] {
    // libgphoto2 translates its choice texts into the desktop's language,
    // and the mapping table reads its English ones. It binds its text
    // domains once, before anything else: bound to a folder that can hold
    // no catalogue, its texts stay untranslated.
    gp_port_init_localedir("/dev/null");
    gp_init_localedir("/dev/null");
    GPContext* made = gp_context_new();
    gp_context_set_progress_funcs(made, OnProgressStart, OnProgressUpdate, OnProgressStop, nullptr);
    gp_context_set_cancel_func(made, OnCancelAsked, nullptr);
    return made;
  }();
  return context;
}

std::chrono::milliseconds Idle();

// The thread stops (and joins) when the library unloads.
struct ThreadOwner {
  std::once_flag once;
  BackendThread* thread = nullptr;
  ~ThreadOwner() {
    Closing closing;  // a transfer still running ends, so the thread joins
    delete thread;
  }
} gThreadOwner;
BackendThread& Thread() {
  std::call_once(gThreadOwner.once, [] { gThreadOwner.thread = new BackendThread(Idle); });
  return *gThreadOwner.thread;
}

// Runs f on the backend thread and answers its result.
template <typename F>
auto OnThread(F f) {
  decltype(f()) result{};
  Thread().Run([&] { result = f(); });
  return result;
}

// The last failure's SDK error and what the user is told about it.
struct Advice {
  uint32_t error = 0;
  QByteArray message;  // UTF-8
};
Advice gAdvice;  // under gMutex

// Answers the SDK's error for a libgphoto2 result, keeping the user's
// message (the result's own unless given) for the window's error box.
uint32_t Fail(int gp, const char* what, QString message = QString()) {
  if (message.isEmpty()) message = UserMessageOf(gp);
  qCWarning(lcGphoto).noquote() << what << gp_result_as_string(gp) << "-" << message;
  std::lock_guard<std::mutex> lock(gMutex);
  gAdvice = {EdsErrorOf(gp), message.toUtf8()};
  return gAdvice.error;
}

// Calls the device's handler of a family without the lock held.
template <typename Fn, typename... A>
void Fire(Device& d, Family family, A... args) {
  Device::Handler h;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    h = d.handlers[family];
  }
  if (h.function) reinterpret_cast<Fn>(h.function)(args..., h.context);
}

// On the backend thread: the session ends, the camera is gone until listed
// again. The user is told, and told of a shot of ours that was on its way.
void LoseConnection(const std::shared_ptr<Device>& d, bool stalled = false) {
  EndSession(*d);
  const bool onCard = (d->saveTo & kSaveToCamera) != 0;
  const QString message = stalled           ? StalledTransferMessage(onCard)
                          : d->shotOnItsWay ? ShotLostMessage(onCard)
                                            : UserMessageOf(GP_ERROR_IO);
  d->shotOnItsWay = false;
  d->held = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    d->connected = false;
    d->frame.clear();
    gAdvice = {kErrCommDisconnected, message.toUtf8()};
  }
  Fire<EdsStateEventHandler>(*d, kState, kStateEventShutdown, EdsUInt32{0});
}

// On the backend thread: a failed call on an open camera.
uint32_t CameraFailed(const std::shared_ptr<Device>& d, int gp, const char* what) {
  const uint32_t e = Fail(gp, what);
  if (MeansConnectionLost(gp)) LoseConnection(d);
  return e;
}

uint32_t Fetch(const std::shared_ptr<Device>& d, const QByteArray& folder, const QByteArray& name, CameraFileType type,
               QByteArray* bytes, bool onCard = true);

// A new file on the camera: announced to the computer or as a card file, by save-to.
// On the backend thread.
void Announce(const std::shared_ptr<Device>& d, const CameraFilePath& path) {
  ++d->filesAdded;
  const bool toHost = (d->saveTo & kSaveToHost) != 0;
  // A shot the body kept in its memory for the computer: libgphoto2 took it
  // off the body at its event (the body let it go) and keeps only the last
  // few, so its bytes are taken now, before the next event can push them out.
  const bool inMemory = toHost && (d->shotsInMemory || std::strcmp(path.folder, "/") == 0);
  QByteArray bytes;
  uint32_t failure = 0;
  QByteArray advice;
  if (inMemory) {
    d->shotOnItsWay = true;  // a link lost now loses this shot
    failure = Fetch(d, QByteArray(path.folder), QByteArray(path.name), GP_FILE_TYPE_NORMAL, &bytes, false);
    if (failure) {
      std::lock_guard<std::mutex> lock(gMutex);
      advice = gAdvice.message;
    }
    if (!d->camera) return;  // the lost link told the user
  }
  d->shotOnItsWay = false;
  uintptr_t item = 0;
  EdsObjectEvent event = kObjectEventDirItemRequestTransfer;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object o;
    o.kind = Kind::Item;
    o.device = d;
    o.folder = QByteArray(path.folder);
    o.name = QByteArray(path.name);
    o.announced = true;
    o.inMemory = inMemory;
    o.leavesCardOnceSaved = !inMemory && d->saveTo == kSaveToHost;
    o.bytes = std::move(bytes);
    o.failure = failure;
    o.failureAdvice = advice;
    if (!toHost) event = kObjectEventDirItemCreated;
    item = NewObject(std::move(o));
  }
  Fire<EdsObjectEventHandler>(*d, kObject, event, Ref(item));
}

CameraWidget* Widget(::Camera* camera, std::span<const char* const> names, int* result = nullptr);

// On the backend thread: a stepped property the body reports changed. When
// its list is no longer the one the wrapper was handed (a new lens), the
// wrapper is told.
void CheckStepList(const std::shared_ptr<Device>& d, uint32_t property) {
  const auto known = d->stepLists.find(property);
  const SettingRow* row = RowOf(property);
  if (known == d->stepLists.end() || !row || !d->camera) return;
  CameraWidget* widget = Widget(d->camera, row->names);
  if (!widget) return;
  QList<int32_t> codes = OfferedCodes(*row, widget);
  gp_widget_free(widget);
  if (codes == known->second) return;
  known->second = std::move(codes);
  Fire<EdsPropertyEventHandler>(*d, kProperty, kPropertyEventPropertyDescChanged, property, EdsUInt32{0});
}

// Drains the camera's events: new files (ours or the shutter pressed at the
// body), a list of stepped values the body changed, and a broken link.
// True when the camera may have more to tell at once.
bool PollEvents(const std::shared_ptr<Device>& d, int timeoutMs) {
  for (int n = 0; n < 16 && d->camera; ++n) {
    CameraEventType type = GP_EVENT_UNKNOWN;
    void* data = nullptr;
    Watched watched(d);
    const int r = gp_camera_wait_for_event(d->camera, timeoutMs, &type, &data, Context());
    if (const Ended ended = watched.End(); ended != Ended::No) {
      if (r >= GP_OK) free(data);
      // Ended for the close: the closing ends the session.
      if (ended == Ended::Closing) return false;
      // A shot the body stopped feeding: the link was cut under it.
      qCWarning(lcGphoto).noquote() << "wait_for_event stood still for" << gWatchdog.Limit().count() << "ms: ended";
      LoseConnection(d, true);
      return false;
    }
    if (r < GP_OK) {
      // Over PTP/IP a closed link answers a plain error, again and again.
      if (MeansConnectionLost(r) || ++d->eventFailures >= 3) LoseConnection(d);
      return false;
    }
    d->eventFailures = 0;
    if (type == GP_EVENT_FILE_ADDED && data) Announce(d, *static_cast<CameraFilePath*>(data));
    if (type == GP_EVENT_UNKNOWN && data)
      if (const auto stepped = SteppedPropertyOfEvent(QString::fromUtf8(static_cast<const char*>(data))))
        CheckStepList(d, *stepped);
    free(data);
    if (type == GP_EVENT_TIMEOUT) return false;
    if (type == GP_EVENT_CAPTURE_COMPLETE) return true;
    timeoutMs = 1;
  }
  return d->camera != nullptr;
}

bool LiveViewWanted(const Device& d) { return d.canPreview && (d.evfOutput & 2); }

// Frames are fetched one ahead: the next only once the last was taken.
// True when a frame came.
bool PrefetchFrame(const std::shared_ptr<Device>& d) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!LiveViewWanted(*d) || !d->frame.isEmpty()) return false;
  }
  bool fetched = false;
  CameraFile* file = nullptr;
  gp_file_new(&file);
  const int r = gp_camera_capture_preview(d->camera, file, Context());
  if (r >= GP_OK) {
    const char* data = nullptr;
    unsigned long size = 0;
    if (gp_file_get_data_and_size(file, &data, &size) >= GP_OK && data && size > 0 && size < (64u << 20)) {
      std::lock_guard<std::mutex> lock(gMutex);
      d->frame = QByteArray(data, static_cast<qsizetype>(size));
      fetched = true;
    }
  }
  gp_file_unref(file);
  if (r < GP_OK && MeansConnectionLost(r)) LoseConnection(d);
  return fetched;
}

// How often a quiet camera is asked for events: a shot at the body still
// arrives at once to the eye, and a body on USB is left mostly alone.
constexpr std::chrono::milliseconds kEventPace(200);

// The idle step: the next live-view frame once the last was taken, and the
// events when their time has come. Answers how long the thread may wait.
std::chrono::milliseconds Idle() {
  using namespace std::chrono;
  std::vector<std::shared_ptr<Device>> open;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& d : Devices())
      if (d->camera) open.push_back(d);
  }
  milliseconds pause = open.empty() ? seconds(1) : kEventPace;
  for (const auto& d : open) {
    if (d->camera && PrefetchFrame(d)) pause = milliseconds(0);
    const auto now = steady_clock::now();
    if (d->camera && now >= d->nextPoll) d->nextPoll = PollEvents(d, 0) ? now : now + kEventPace;
    pause = std::min(pause, std::max(milliseconds(0), ceil<milliseconds>(d->nextPoll - now)));
  }
  return pause;
}

// The open camera of a camera reference, checked.
uint32_t Usable(EdsBaseRef ref, std::shared_ptr<Device>* out) {
  std::lock_guard<std::mutex> lock(gMutex);
  Object* o = Find(ref, Kind::Camera);
  if (!o) return kErrInvalidHandle;
  if (!o->device->connected) return kErrCommDisconnected;
  *out = o->device;
  return 0;
}

uint32_t NeedSession(const std::shared_ptr<Device>& d) {
  if (!d->connected) return kErrCommDisconnected;
  return d->camera ? 0 : kErrSessionNotOpen;
}

// The first widget of the names the camera has, with its name.
CameraWidget* Widget(::Camera* camera, std::span<const char* const> names, int* result) {
  int last = GP_ERROR_NOT_SUPPORTED;
  for (const char* name : names) {
    CameraWidget* widget = nullptr;
    last = gp_camera_get_single_config(camera, name, &widget, Context());
    if (last >= GP_OK && widget) {
      if (result) *result = GP_OK;
      return widget;
    }
    if (MeansConnectionLost(last)) break;
  }
  if (result) *result = last;
  return nullptr;
}

uint32_t SetText(const std::shared_ptr<Device>& d, CameraWidget* widget, const QString& text, const char* what) {
  const QByteArray utf8 = text.toUtf8();
  int r = gp_widget_set_value(widget, utf8.constData());
  if (r >= GP_OK) {
    const char* name = nullptr;
    gp_widget_get_name(widget, &name);
    r = gp_camera_set_single_config(d->camera, name, widget, Context());
  }
  return r < GP_OK ? CameraFailed(d, r, what) : 0;
}

constexpr const char* kOwnerNames[] = {"ownername", "artist"};
constexpr const char* kBatteryNames[] = {"batterylevel"};
constexpr const char* kCaptureTargetNames[] = {"capturetarget"};
constexpr const char* kAutofocusNames[] = {"autofocusdrive"};
constexpr const char* kCancelAutofocusNames[] = {"cancelautofocus"};
constexpr const char* kDepthOfFieldNames[] = {"depthoffield"};
constexpr const char* kViewfinderNames[] = {"viewfinder"};
constexpr const char* kFirmwareNames[] = {"deviceversion"};
// An EOS body's own serial number, before the one of its PTP device information.
constexpr const char* kSerialNames[] = {"eosserialnumber", "serialnumber"};
constexpr const char* kReleaseNames[] = {"eosremoterelease"};
constexpr const char* kFocusDriveNames[] = {"manualfocusdrive"};
constexpr const char* kZoomNames[] = {"eoszoom"};
constexpr const char* kZoomPositionNames[] = {"eoszoomposition"};

// On the backend thread: sets a widget the camera may lack to each of
// `values` in turn. False when it has no such widget; *result holds the
// first failure.
bool SetSteps(const std::shared_ptr<Device>& d, std::span<const char* const> names,
              std::initializer_list<QByteArray> values, int* result) {
  CameraWidget* widget = Widget(d->camera, names, result);
  if (!widget) return false;
  const char* name = nullptr;
  gp_widget_get_name(widget, &name);
  for (const QByteArray& value : values) {
    *result = gp_widget_set_value(widget, value.constData());
    if (*result >= GP_OK) *result = gp_camera_set_single_config(d->camera, name, widget, Context());
    if (*result < GP_OK) break;
  }
  gp_widget_free(widget);
  return true;
}

// An on/off widget: a toggle, or a list whose choices say off and on.
bool SwitchIsOn(CameraWidget* widget) {
  CameraWidgetType type;
  if (gp_widget_get_type(widget, &type) < GP_OK) return false;
  if (type == GP_WIDGET_TOGGLE) {
    int value = 0;
    return gp_widget_get_value(widget, &value) >= GP_OK && value != 0;
  }
  const QString text = TextValue(widget);
  bool number = false;
  const int value = text.toInt(&number);
  return number ? value != 0 : text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

int SetSwitchValue(CameraWidget* widget, bool on) {
  CameraWidgetType type;
  if (const int r = gp_widget_get_type(widget, &type); r < GP_OK) return r;
  if (type == GP_WIDGET_TOGGLE) {
    const int value = on ? 1 : 0;
    return gp_widget_set_value(widget, &value);
  }
  QString wanted = QString::number(on ? 1 : 0);
  for (const QString& choice : Choices(widget))
    if (choice.compare(QLatin1String(on ? "on" : "off"), Qt::CaseInsensitive) == 0) wanted = choice;
  return gp_widget_set_value(widget, wanted.toUtf8().constData());
}

// On the backend thread: turns an on/off widget the camera may lack on or
// off. False when it has no such widget; *result holds the outcome.
bool SetSwitch(const std::shared_ptr<Device>& d, std::span<const char* const> names, bool on, int* result) {
  CameraWidget* widget = Widget(d->camera, names, result);
  if (!widget) return false;
  const char* name = nullptr;
  gp_widget_get_name(widget, &name);
  *result = SetSwitchValue(widget, on);
  if (*result >= GP_OK) *result = gp_camera_set_single_config(d->camera, name, widget, Context());
  gp_widget_free(widget);
  return true;
}

std::span<const char* const> TextNames(EdsPropertyID property) {
  switch (property) {
    case kPropOwnerName:
      return kOwnerNames;
    case kPropFirmwareVersion:
      return kFirmwareNames;
    case kPropBodyID:
      return kSerialNames;
    default:
      return {};
  }
}

// On the backend thread: "Internal RAM" keeps the card out of a shot meant
// for the computer only; cameras without the setting keep their own way.
void ApplySaveTo(const std::shared_ptr<Device>& d, uint32_t saveTo) {
  CameraWidget* widget = Widget(d->camera, kCaptureTargetNames);
  if (!widget) return;
  const QStringList choices = Choices(widget);
  const QString wanted = saveTo == kSaveToHost ? QStringLiteral("Internal RAM") : QStringLiteral("Memory card");
  if (choices.contains(wanted))
    d->shotsInMemory = SetText(d, widget, wanted, "capturetarget") == 0 && saveTo == kSaveToHost;
  gp_widget_free(widget);
}

uint32_t AvailableShots(const std::shared_ptr<Device>& d, uint32_t* shots) {
  CameraStorageInformation* info = nullptr;
  int count = 0;
  const int r = gp_camera_get_storageinfo(d->camera, &info, &count, Context());
  if (r < GP_OK) {
    if (MeansConnectionLost(r)) return CameraFailed(d, r, "storageinfo");
    *shots = 9999;  // the camera does not tell: assume room
    return 0;
  }
  uint64_t images = 0, kbytes = 0;
  bool knowsImages = false, knowsBytes = false;
  for (int i = 0; i < count; ++i) {
    if (info[i].fields & GP_STORAGEINFO_FREESPACEIMAGES) {
      knowsImages = true;
      images += info[i].freeimages;
    }
    if (info[i].fields & GP_STORAGEINFO_FREESPACEKBYTES) {
      knowsBytes = true;
      kbytes += info[i].freekbytes;
    }
  }
  free(info);
  // Without a count of its own, a picture is taken as 8 MB.
  *shots = static_cast<uint32_t>(std::min<uint64_t>(knowsImages  ? images
                                                    : knowsBytes ? kbytes / 8192
                                                                 : 9999,
                                                    0x7FFFFFFF));
  return 0;
}

// Reads a camera property into (type, bytes); on the backend thread.
uint32_t ReadProperty(const std::shared_ptr<Device>& d, EdsPropertyID property, EdsDataType* type, QByteArray* bytes) {
  auto word = [&](uint32_t v) {
    *type = kDataTypeUInt32;
    *bytes = QByteArray(reinterpret_cast<const char*>(&v), 4);
    return 0u;
  };
  if (const uint32_t e = NeedSession(d)) return e;
  switch (property) {
    case kPropSaveTo:
      return word(d->saveTo);
    case kPropEvfOutputDevice:
      return d->canPreview ? word(d->evfOutput) : kErrPropertyUnavailable;
    case kPropEvfMode:
      return d->canPreview ? word(d->evfMode) : kErrPropertyUnavailable;
    case kPropEvfDepthOfFieldPreview: {
      // Only where the camera offers it, so the live-view window knows whether it may.
      if (!d->canPreview) return kErrPropertyUnavailable;
      int r = 0;
      CameraWidget* widget = Widget(d->camera, kDepthOfFieldNames, &r);
      if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "depthoffield") : kErrPropertyUnavailable;
      const bool on = SwitchIsOn(widget);
      gp_widget_free(widget);
      return word(on ? 1 : 0);
    }
    case kPropEvfZoom: {
      // Only where the camera offers a zoom, so the live-view window knows whether it may.
      if (!d->canPreview) return kErrPropertyUnavailable;
      int r = 0;
      CameraWidget* widget = Widget(d->camera, kZoomNames, &r);
      if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "eoszoom") : kErrPropertyUnavailable;
      gp_widget_free(widget);
      return word(d->evfZoom);
    }
    case kPropAvailableShots: {
      uint32_t shots = 0;
      if (const uint32_t e = AvailableShots(d, &shots)) return e;
      return word(shots);
    }
    case kPropBatteryLevel: {
      int r = 0;
      CameraWidget* widget = Widget(d->camera, kBatteryNames, &r);
      if (MeansConnectionLost(r)) return CameraFailed(d, r, "batterylevel");
      const uint32_t code = widget ? BatteryCodeOfText(TextValue(widget)) : 0;
      if (widget) gp_widget_free(widget);
      return word(code);
    }
    default:
      break;
  }
  if (const auto names = TextNames(property); !names.empty()) {
    int r = 0;
    CameraWidget* widget = Widget(d->camera, names, &r);
    if (MeansConnectionLost(r)) return CameraFailed(d, r, "text property");
    // The owner is asked at every connection: a camera without one has none.
    if (!widget && property != kPropOwnerName) return kErrPropertyUnavailable;
    *type = kDataTypeString;
    *bytes = widget ? TextValue(widget).toLatin1() : QByteArray();
    if (widget) gp_widget_free(widget);
    return 0;
  }
  const SettingRow* row = RowOf(property);
  if (!row) return kErrPropertyUnavailable;
  int r = 0;
  CameraWidget* widget = Widget(d->camera, row->names, &r);
  if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "setting") : kErrPropertyUnavailable;
  const auto code = CodeOfWidget(*row, widget);
  gp_widget_free(widget);
  // A value the table does not know reads as none of the SDK's codes.
  return word(code ? static_cast<uint32_t>(*code) : 0xFFFFFFFFu);
}

uint32_t WriteProperty(const std::shared_ptr<Device>& d, EdsPropertyID property, uint32_t value) {
  if (const uint32_t e = NeedSession(d)) return e;
  switch (property) {
    case kPropSaveTo:
      if (value < kSaveToCamera || value > kSaveToBoth) return 0x86;
      ApplySaveTo(d, value);
      {
        std::lock_guard<std::mutex> lock(gMutex);
        d->saveTo = value;
      }
      return 0;
    case kPropEvfDepthOfFieldPreview: {
      if (!d->canPreview) return kErrPropertyUnavailable;
      if (value > 1) return 0x86;
      int r = 0;
      if (!SetSwitch(d, kDepthOfFieldNames, value == 1, &r))
        return MeansConnectionLost(r) ? CameraFailed(d, r, "depthoffield") : kErrNotSupported;
      return r < GP_OK ? CameraFailed(d, r, "depthoffield") : 0;
    }
    case kPropEvfZoom: {
      // 1, 5 or 10 times, where the camera offers a zoom.
      if (!d->canPreview) return kErrPropertyUnavailable;
      int r = 0;
      if (!SetSteps(d, kZoomNames, {QByteArray::number(value)}, &r))
        return MeansConnectionLost(r) ? CameraFailed(d, r, "eoszoom") : kErrNotSupported;
      if (r < GP_OK) return CameraFailed(d, r, "eoszoom");
      std::lock_guard<std::mutex> lock(gMutex);
      d->evfZoom = value;
      return 0;
    }
    case kPropEvfOutputDevice:
    case kPropEvfMode: {
      if (!d->canPreview) return kErrPropertyUnavailable;
      bool off = false;
      {
        std::lock_guard<std::mutex> lock(gMutex);
        const bool was = LiveViewWanted(*d);
        (property == kPropEvfMode ? d->evfMode : d->evfOutput) = value;
        off = was && !LiveViewWanted(*d);
        if (!LiveViewWanted(*d)) d->frame.clear();
      }
      // The preview raised an EOS camera's mirror: lowered again when live view ends.
      if (off)
        if (CameraWidget* widget = Widget(d->camera, kViewfinderNames)) {
          int down = 0;
          if (gp_widget_set_value(widget, &down) >= GP_OK)
            gp_camera_set_single_config(d->camera, "viewfinder", widget, Context());
          gp_widget_free(widget);
        }
      return 0;
    }
    default:
      break;
  }
  const SettingRow* row = RowOf(property);
  if (!row) return kErrPropertyUnavailable;
  int r = 0;
  CameraWidget* widget = Widget(d->camera, row->names, &r);
  if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "setting") : kErrPropertyUnavailable;
  const QString choice = ChoiceForCode(*row, static_cast<int32_t>(value), Choices(widget));
  const uint32_t e = choice.isEmpty() ? 0x86 : SetText(d, widget, choice, row->names.front());
  gp_widget_free(widget);
  return e;
}

// On the backend thread: one press of an EOS body's remote release, picked
// by its meaning from the texts libgphoto2 offers. False when the camera has
// no remote release; *result holds the answer, GP_ERROR_NOT_SUPPORTED when
// libgphoto2 names no such press.
bool PressRelease(const std::shared_ptr<Device>& d, Press press, int* result) {
  CameraWidget* widget = Widget(d->camera, kReleaseNames, result);
  if (!widget) return false;
  const QString choice = PressChoice(Choices(widget), press);
  if (choice.isEmpty()) {
    *result = GP_ERROR_NOT_SUPPORTED;
  } else {
    const QByteArray text = choice.toLatin1();
    *result = gp_widget_set_value(widget, text.constData());
    if (*result >= GP_OK) *result = gp_camera_set_single_config(d->camera, kReleaseNames[0], widget, Context());
  }
  gp_widget_free(widget);
  if (*result < GP_OK) return true;
  switch (press) {
    case Press::HalfAF:
    case Press::HalfMF:
      d->held |= 1;
      break;
    case Press::FullAF:
    case Press::FullMF:
      d->held = 3;
      break;
    case Press::LetGoHalf:
      d->held &= ~1;
      break;
    case Press::LetGoAll:
      d->held = 0;
      break;
  }
  return true;
}

// On the backend thread: a press or shot the camera or libgphoto2 refused.
uint32_t PressFailed(const std::shared_ptr<Device>& d, int gp, const char* what = "eosremoterelease") {
  if (MeansConnectionLost(gp)) return CameraFailed(d, gp, what);
  return Fail(gp, what, PressRefusedMessage(gp));
}

// On the backend thread, after a press libgphoto2 reported failed: it may
// have left buttons down (libgphoto2 2.5.30 leaves the half press of a
// refused AF shot held), so both are let go, the half press first; a body
// refuses to let go of a button that is up. Answers whether the full press
// was still down, that is whether the body took it.
bool LetGoOfAll(const std::shared_ptr<Device>& d) {
  int half = 0, full = 0;
  if (!PressRelease(d, Press::LetGoHalf, &half)) return false;
  if (!MeansConnectionLost(half)) PressRelease(d, Press::LetGoAll, &full);
  if (MeansConnectionLost(half) || MeansConnectionLost(full)) {
    CameraFailed(d, MeansConnectionLost(half) ? half : full, "eosremoterelease");
    return false;
  }
  d->held = 0;
  return full >= GP_OK;
}

// On the backend thread: a full press (`what`) that libgphoto2 reported
// failed, with `filesBefore` the count of new files before it. A press the
// body took is one shot, whatever libgphoto2 answered: it is not pressed
// again. Asked here: whether its full press was still down, and whether its
// picture came already.
uint32_t FullPressFailed(const std::shared_ptr<Device>& d, int gp, int filesBefore, const char* what) {
  if (MeansConnectionLost(gp)) return CameraFailed(d, gp, what);
  const bool taken = LetGoOfAll(d);
  if (!d->camera) return kErrCommDisconnected;  // the lost link told the user
  PollEvents(d, 0);
  if (!d->camera) return kErrCommDisconnected;
  if (taken || d->filesAdded != filesBefore) {
    qCWarning(lcGphoto) << what << gp_result_as_string(gp) << "- the body took the press: one shot, not pressed again";
    if (d->filesAdded == filesBefore) d->shotOnItsWay = true;
    return 0;
  }
  // Its picture may still come before the press is tried again.
  d->pressInDoubt = Device::Doubt{filesBefore, std::chrono::steady_clock::now() + std::chrono::seconds(3)};
  return PressFailed(d, gp, what);
}

// On the backend thread, before a full press: whether the last one, reported
// failed, shot after all; its picture then answers this click.
bool LastPressShot(const std::shared_ptr<Device>& d) {
  const std::optional<Device::Doubt> doubt = std::exchange(d->pressInDoubt, std::nullopt);
  if (!doubt || std::chrono::steady_clock::now() > doubt->until) return false;
  PollEvents(d, 0);
  return d->camera && d->filesAdded != doubt->filesBefore;
}

// On the backend thread: the release, after driving AF when asked.
uint32_t Shoot(const std::shared_ptr<Device>& d, bool autofocus) {
  if (LastPressShot(d)) {
    qCWarning(lcGphoto) << "the press reported failed shot after all: not pressed again";
    return 0;
  }
  if (const uint32_t e = NeedSession(d)) return e;
  const int filesBefore = d->filesAdded;
  if (!autofocus) {
    // An EOS body's trigger half-presses with AF: pressed completely at once,
    // without AF, it does not focus.
    int r = 0;
    if (PressRelease(d, Press::FullMF, &r)) {
      if (r < GP_OK) return FullPressFailed(d, r, filesBefore, "eosremoterelease");
      d->shotOnItsWay = true;
      PollEvents(d, 50);
      return 0;
    }
    if (MeansConnectionLost(r)) return CameraFailed(d, r, "eosremoterelease");
  }
  if (autofocus) {
    if (CameraWidget* widget = Widget(d->camera, kAutofocusNames)) {
      int on = 1;
      if (gp_widget_set_value(widget, &on) >= GP_OK)
        gp_camera_set_single_config(d->camera, "autofocusdrive", widget, Context());
      gp_widget_free(widget);
    }
  }
  int r = gp_camera_trigger_capture(d->camera, Context());
  if (r == GP_ERROR_NOT_SUPPORTED) {
    // Without a trigger the capture answers the file itself.
    CameraFilePath path{};
    r = gp_camera_capture(d->camera, GP_CAPTURE_IMAGE, &path, Context());
    if (r >= GP_OK) Announce(d, path);
  } else if (r >= GP_OK) {
    // The trigger presses and lets go by itself.
    d->held = 0;
    d->shotOnItsWay = true;
  }
  if (r < GP_OK) return FullPressFailed(d, r, filesBefore, "capture");
  PollEvents(d, 50);
  return 0;
}

// On the backend thread: a shutter-button state of the SDK on an EOS body's
// remote release; a camera without one only shoots, and says so for a half press.
uint32_t PressShutter(const std::shared_ptr<Device>& d, EdsInt32 state) {
  Press press = Press::HalfAF;
  switch (state) {
    case 3:  // completely, with AF
      return Shoot(d, true);
    case 0x10003:  // completely, without AF
      return Shoot(d, false);
    case 1:  // halfway: the half press that focuses
      press = Press::HalfAF;
      break;
    case 0x10001:  // halfway without AF
      press = Press::HalfMF;
      break;
    case 0:  // off: a body refuses to let go of a button that is up
      if (d->held == 0) return 0;
      press = d->held == 1 ? Press::LetGoHalf : Press::LetGoAll;
      break;
    default:
      return kErrNotSupported;
  }
  int r = 0;
  if (!PressRelease(d, press, &r)) {
    if (MeansConnectionLost(r)) return CameraFailed(d, r, "eosremoterelease");
    r = GP_ERROR_NOT_SUPPORTED;
  } else if (r < GP_OK && !MeansConnectionLost(r)) {
    LetGoOfAll(d);  // nothing stays down that the window cannot let go
  }
  return r < GP_OK ? PressFailed(d, r) : 0;
}

// On the backend thread: the SDK's lens drive (1 to 3 near, 0x8001 to 0x8003
// far) on the camera's manual focus drive. A drive of no steps moves nothing
// and only tells whether the camera has the drive.
uint32_t DriveLens(const std::shared_ptr<Device>& d, EdsInt32 step) {
  if (step == 0) {
    int r = 0;
    CameraWidget* widget = Widget(d->camera, kFocusDriveNames, &r);
    if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "manualfocusdrive") : kErrNotSupported;
    gp_widget_free(widget);
    return 0;
  }
  const int amount = step & 0x7FFF;
  if (amount < 1 || amount > 3 || (step & ~0x8003) != 0) return kErrInvalidParameter;
  const QByteArray text = ((step & 0x8000) ? QByteArray("Far ") : QByteArray("Near ")) + QByteArray::number(amount);
  int r = 0;
  if (!SetSteps(d, kFocusDriveNames, {text}, &r))
    return MeansConnectionLost(r) ? CameraFailed(d, r, "manualfocusdrive") : kErrNotSupported;
  return r < GP_OK ? CameraFailed(d, r, "manualfocusdrive") : 0;
}

// On the backend thread: the SDK's live-view autofocus on the camera's AF
// drive: 1 focuses, 0 cancels a focusing still running where the camera can.
// A camera without the drive refuses both, so letting go also tells whether
// it has one.
uint32_t DriveAutofocus(const std::shared_ptr<Device>& d, EdsInt32 on) {
  if (on != 0 && on != 1) return kErrInvalidParameter;
  int r = 0;
  if (on == 1) {
    if (!SetSwitch(d, kAutofocusNames, true, &r))
      return MeansConnectionLost(r) ? CameraFailed(d, r, "autofocusdrive") : kErrNotSupported;
    return r < GP_OK ? CameraFailed(d, r, "autofocusdrive") : 0;
  }
  CameraWidget* widget = Widget(d->camera, kAutofocusNames, &r);
  if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "autofocusdrive") : kErrNotSupported;
  gp_widget_free(widget);
  // A camera without the cancel has nothing to let go.
  if (!SetSwitch(d, kCancelAutofocusNames, true, &r))
    return MeansConnectionLost(r) ? CameraFailed(d, r, "cancelautofocus") : 0;
  return r < GP_OK ? CameraFailed(d, r, "cancelautofocus") : 0;
}

// On the backend thread: the bytes of a camera file; `onCard`: the camera
// lists it on its card, so a failed fetch leaves it there.
uint32_t Fetch(const std::shared_ptr<Device>& d, const QByteArray& folder, const QByteArray& name, CameraFileType type,
               QByteArray* bytes, bool onCard) {
  if (const uint32_t e = NeedSession(d)) return e;
  CameraFile* file = nullptr;
  gp_file_new(&file);
  Watched watched(d);
  int r = gp_camera_file_get(d->camera, folder.constData(), name.constData(), type, file, Context());
  const Ended ended = watched.End();
  if (r >= GP_OK) {
    const char* data = nullptr;
    unsigned long size = 0;
    r = gp_file_get_data_and_size(file, &data, &size);
    if (r >= GP_OK) {
      if (!data || size > (2ul << 30))
        r = GP_ERROR_CORRUPTED_DATA;
      else
        *bytes = QByteArray(data, static_cast<qsizetype>(size));
    }
  }
  gp_file_unref(file);
  if (r >= GP_OK) return 0;
  // Ended for the close: the session ends with it, nobody is to be told.
  if (ended == Ended::Closing) return Fail(GP_ERROR_CANCEL, "file_get");
  const bool stalled = ended == Ended::Stalled;
  if (stalled)
    qCWarning(lcGphoto).noquote() << "file_get:" << name << "stood still for" << gWatchdog.Limit().count()
                                  << "ms: ended";
  const uint32_t e = CameraFailed(d, stalled ? GP_ERROR_IO : r, "file_get");
  // The user is told whether the camera still has the file that did not come whole.
  if (type == GP_FILE_TYPE_NORMAL) {
    const QString message = stalled ? StalledTransferMessage(onCard) : DownloadFailedMessage(r, onCard);
    std::lock_guard<std::mutex> lock(gMutex);
    gAdvice = {e, message.toUtf8()};
  }
  return e;
}

uint32_t StreamWrite(Stream& s, const QByteArray& bytes) {
  if (s.out) {
    if (!idsnap::WriteChecked(*s.out, bytes)) {
      s.failed = true;
      return 0x28;  // file write error
    }
    s.wrote = true;
    s.position = s.out->pos();
    s.end = std::max(s.end, s.position);
    return 0;
  }
  if (s.in) return 0xA9;  // stream permission error
  const qsizetype end = static_cast<qsizetype>(s.position) + bytes.size();
  if (end > s.memory.size()) s.memory.resize(end);
  std::memcpy(s.memory.data() + s.position, bytes.constData(), static_cast<size_t>(bytes.size()));
  s.position = end;
  return 0;
}

}  // namespace

}  // namespace remote::gphoto

using namespace remote::gphoto;
using namespace remote::eds;

#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

// What the user is told about the last libgphoto2 failure, if it answered
// `error`: UTF-8 with its terminating zero; 0, or 0x64 with *size the room
// needed. Taken once.
REMOTE_EXPORT uint32_t GphotoTakeAdvice(uint32_t error, char* buffer, uint32_t* size) {
  if (!size) return kErrInvalidPointer;
  std::lock_guard<std::mutex> lock(gMutex);
  const QByteArray message = gAdvice.error == error && error != 0 ? gAdvice.message : QByteArray();
  const auto needed = static_cast<uint32_t>(message.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    return buffer ? kErrInvalidLength : 0;
  }
  std::memcpy(buffer, message.constData(), needed);
  *size = needed;
  gAdvice = {};
  return 0;
}

REMOTE_EXPORT EdsError EdsInitializeSDK() {
  Context();
  Thread();
  return 0;
}

REMOTE_EXPORT EdsError EdsTerminateSDK() {
  std::vector<std::shared_ptr<Device>> devices;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    devices = Devices();
  }
  const Closing closing;
  Thread().Run([&] {
    for (const auto& d : devices) EndSession(*d);
  });
  return 0;
}

REMOTE_EXPORT EdsUInt32 EdsRetain(EdsBaseRef ref) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = Objects().find(H(ref));
  if (it == Objects().end()) return 0xFFFFFFFF;
  return static_cast<EdsUInt32>(++it->second.refs);
}

REMOTE_EXPORT EdsUInt32 EdsRelease(EdsBaseRef ref) {
  std::unique_ptr<QSaveFile> out;
  bool commit = false;
  qint64 end = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Objects().find(H(ref));
    if (it == Objects().end()) return kErrInvalidHandle;
    if (--it->second.refs > 0) return 0;
    Stream& s = it->second.stream;
    commit = s.out && s.wrote && !s.failed;
    end = s.end;
    out = std::move(s.out);
    Objects().erase(it);
  }
  // A file stream is the whole file or none: what failed midway never lands.
  if (out) {
    if (commit) return idsnap::FinishWholeFile(*out, end) ? 0 : 0x28;
    out->cancelWriting();
  }
  return 0;
}

REMOTE_EXPORT EdsError EdsGetCameraList(EdsCameraListRef* list) {
  if (!list) return kErrInvalidPointer;
  struct Found {
    QByteArray model, port;
  };
  std::vector<Found> found;
  const int r = OnThread([&] {
    CameraList* detected = nullptr;
    gp_list_new(&detected);
    int rc = gp_camera_autodetect(detected, Context());
    for (int i = 0; rc >= GP_OK && i < gp_list_count(detected); ++i) {
      const char* name = nullptr;
      const char* port = nullptr;
      gp_list_get_name(detected, i, &name);
      gp_list_get_value(detected, i, &port);
      if (name && port) found.push_back({QByteArray(name), QByteArray(port)});
    }
    gp_list_free(detected);
    return rc;
  });
  if (r < GP_OK) return Fail(r, "autodetect");
  // Autodetect never lists a PTP/IP camera: the address comes from outside.
  const QByteArray ptpip = qgetenv("IDSNAP_GPHOTO_PTPIP");
  if (ptpip.startsWith("ptpip:")) found.push_back({QByteArray("PTP/IP Camera"), ptpip});
  std::lock_guard<std::mutex> lock(gMutex);
  Object o;
  o.kind = Kind::CameraList;
  for (const Found& f : found) {
    std::shared_ptr<Device> device;
    for (const auto& d : Devices())
      if (d->port == f.port) device = d;
    if (!device) {
      device = std::make_shared<Device>();
      device->port = f.port;
      Devices().push_back(device);
    }
    device->model = f.model;
    device->connected = true;
    o.listed.push_back(device);
  }
  *list = Ref(NewObject(std::move(o)));
  return 0;
}

// On the backend thread: the sub-folders and files of a camera folder.
static uint32_t ListFolder(const std::shared_ptr<Device>& d, const QByteArray& folder, QByteArrayList* folders,
                           QByteArrayList* files) {
  if (const uint32_t e = NeedSession(d)) return e;
  CameraList* lists[2] = {};
  gp_list_new(&lists[0]);
  gp_list_new(&lists[1]);
  int r = gp_camera_folder_list_folders(d->camera, folder.constData(), lists[0], Context());
  if (r >= GP_OK) r = gp_camera_folder_list_files(d->camera, folder.constData(), lists[1], Context());
  if (r >= GP_OK) {
    *folders = ListedNames(lists[0]);
    *files = ListedNames(lists[1]);
  }
  gp_list_free(lists[0]);
  gp_list_free(lists[1]);
  return r < GP_OK ? CameraFailed(d, r, "folder_list") : 0;
}

REMOTE_EXPORT EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* count) {
  if (!count) return kErrInvalidPointer;
  std::shared_ptr<Device> device;
  QByteArray folder;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Objects().find(H(ref));
    if (it == Objects().end()) return kErrInvalidHandle;
    const Object& o = it->second;
    switch (o.kind) {
      case Kind::CameraList:
        *count = static_cast<EdsUInt32>(o.listed.size());
        return 0;
      case Kind::Camera:
        if (const uint32_t e = NeedSession(o.device)) return e;
        *count = 1;  // one volume: the camera's storage as libgphoto2 shows it
        return 0;
      case Kind::Volume:
      case Kind::Folder:
        device = o.device;
        folder = o.kind == Kind::Volume ? QByteArray("/") : o.folder;
        break;
      case Kind::Item:
        *count = 0;
        return 0;
      default:
        return kErrInvalidHandle;
    }
  }
  QByteArrayList folders, files;
  if (const uint32_t e = OnThread([&] { return ListFolder(device, folder, &folders, &files); })) return e;
  *count = static_cast<EdsUInt32>(folders.size() + files.size());
  return 0;
}

REMOTE_EXPORT EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* child) {
  if (!child) return kErrInvalidPointer;
  if (index < 0) return kErrInvalidIndex;
  std::shared_ptr<Device> device;
  QByteArray folder;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Objects().find(H(ref));
    if (it == Objects().end()) return kErrInvalidHandle;
    const Object& o = it->second;
    Object c;
    switch (o.kind) {
      case Kind::CameraList: {
        if (static_cast<size_t>(index) >= o.listed.size()) return kErrInvalidIndex;
        c.kind = Kind::Camera;
        c.device = o.listed[static_cast<size_t>(index)];
        *child = Ref(NewObject(std::move(c)));
        return 0;
      }
      case Kind::Camera:
        if (const uint32_t e = NeedSession(o.device)) return e;
        if (index != 0) return kErrInvalidIndex;
        c.kind = Kind::Volume;
        c.device = o.device;
        *child = Ref(NewObject(std::move(c)));
        return 0;
      case Kind::Volume:
      case Kind::Folder:
        device = o.device;
        folder = o.kind == Kind::Volume ? QByteArray("/") : o.folder;
        break;
      default:
        return kErrInvalidHandle;
    }
  }
  QByteArrayList folders, files;
  if (const uint32_t e = OnThread([&] { return ListFolder(device, folder, &folders, &files); })) return e;
  Object c;
  c.device = device;
  if (index < folders.size()) {
    c.kind = Kind::Folder;
    c.name = folders[index];
    c.folder = folder + (folder.endsWith('/') ? "" : "/") + c.name;
  } else if (index - folders.size() < files.size()) {
    c.kind = Kind::Item;
    c.folder = folder;
    c.name = files[index - folders.size()];
  } else {
    return kErrInvalidIndex;
  }
  return Publish(std::move(c), child);
}

REMOTE_EXPORT EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* info) {
  if (!info) return kErrInvalidPointer;
  std::lock_guard<std::mutex> lock(gMutex);
  Object* o = Find(camera, Kind::Camera);
  if (!o) return kErrInvalidHandle;
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->szPortName, o->device->port.constData(), sizeof info->szPortName - 1);
  std::strncpy(info->szDeviceDescription, o->device->model.constData(), sizeof info->szDeviceDescription - 1);
  info->deviceSubType = 1;  // the quality word of the newer cameras, and their list of values
  return 0;
}

REMOTE_EXPORT EdsError EdsOpenSession(EdsCameraRef camera) {
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(camera, &d)) return e;
  return OnThread([&]() -> uint32_t {
    if (d->camera) return 0x201E;  // session already open
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
    ::Camera* cam = nullptr;
    gp_abilities_list_new(&abilities);
    gp_port_info_list_new(&ports);
    gp_camera_new(&cam);
    int r = gp_abilities_list_load(abilities, Context());
    CameraAbilities a{};
    if (r >= GP_OK) {
      const int model = gp_abilities_list_lookup_model(abilities, d->model.constData());
      r = model < GP_OK ? model : gp_abilities_list_get_abilities(abilities, model, &a);
    }
    if (r >= GP_OK) r = gp_camera_set_abilities(cam, a);
    if (r >= GP_OK) r = gp_port_info_list_load(ports);
    if (r >= GP_OK) {
      const int port = gp_port_info_list_lookup_path(ports, d->port.constData());
      GPPortInfo info = nullptr;
      r = port < GP_OK ? port : gp_port_info_list_get_info(ports, port, &info);
      if (r >= GP_OK) r = gp_camera_set_port_info(cam, info);
    }
    if (r >= GP_OK) r = gp_camera_init(cam, Context());
    gp_port_info_list_free(ports);
    gp_abilities_list_free(abilities);
    if (r < GP_OK) {
      gp_camera_unref(cam);
      KeepDescriptorZeroTaken();
      return Fail(AsOpenFailure(r), "open");
    }
    d->camera = cam;
    d->eventFailures = 0;
    d->held = 0;
    d->shotOnItsWay = false;
    d->shotsInMemory = false;
    d->pressInDoubt.reset();
    std::lock_guard<std::mutex> lock(gMutex);
    d->canPreview = (a.operations & GP_OPERATION_CAPTURE_PREVIEW) != 0;
    d->evfOutput = d->evfMode = 0;
    d->frame.clear();
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsCloseSession(EdsCameraRef camera) {
  std::shared_ptr<Device> d;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* o = Find(camera, Kind::Camera);
    if (!o) return kErrInvalidHandle;
    d = o->device;
  }
  const Closing closing;  // a transfer that stands still does not hold the close up
  return OnThread([&]() -> uint32_t {
    if (!d->camera) return d->connected ? kErrSessionNotOpen : kErrCommDisconnected;
    EndSession(*d);
    std::lock_guard<std::mutex> lock(gMutex);
    d->frame.clear();
    d->evfOutput = 0;
    return 0u;
  });
}

REMOTE_EXPORT EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID property, EdsInt32, EdsDataType* type,
                                          EdsUInt32* size) {
  if (!type || !size) return kErrInvalidPointer;
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(ref, &d)) return e;
  QByteArray bytes;
  const uint32_t e = OnThread([&] { return ReadProperty(d, property, type, &bytes); });
  if (e) return e;
  *size = *type == kDataTypeString ? 256u : static_cast<EdsUInt32>(bytes.size());
  return 0;
}

// Properties of a live-view frame or a RAW image.
static EdsError ImageProperty(const Object& o, EdsPropertyID property, EdsUInt32 size, void* data) {
  std::vector<int32_t> words;
  if (o.kind == Kind::Image) {
    int32_t value = 0;
    if (const uint32_t e = remote::sdk::GetDevelopSetting(o.raw, property, &value)) return e;
    words = {value};
  } else {
    if (!o.evfFilled) return kErrObjectNotReady;
    switch (property) {
      case kPropEvfZoom:
        words = {static_cast<int32_t>(o.zoom)};
        break;
      case kPropEvfZoomPosition:
        words = {o.zoomPosition[0], o.zoomPosition[1]};
        break;
      case kPropEvfImagePosition:
        words = {0, 0};
        break;
      case kPropEvfCoordinateSystem:
        words = {o.frameSize[0], o.frameSize[1]};
        break;
      default:  // libgphoto2 reports no zoom frame: none is drawn
        return kErrPropertyUnavailable;
    }
  }
  if (!data) return kErrInvalidPointer;
  if (size < words.size() * 4) return kErrInvalidLength;
  std::memcpy(data, words.data(), words.size() * 4);
  return 0;
}

REMOTE_EXPORT EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32, EdsUInt32 size,
                                          void* data) {
  {
    std::unique_lock<std::mutex> lock(gMutex);
    auto it = Objects().find(H(ref));
    if (it != Objects().end() && it->second.kind == Kind::EvfImage && property == kPropEvfHistogram) {
      if (!it->second.evfFilled) return kErrObjectNotReady;
      const QByteArray frame = it->second.frame;  // shared, not copied
      lock.unlock();
      // Counted without the lock: a frame's decode must not hold up every other call.
      const std::vector<uint32_t> levels = FrameHistogram(frame);
      if (levels.empty()) return kErrPropertyUnavailable;
      if (!data) return kErrInvalidPointer;
      if (size < levels.size() * 4) return kErrInvalidLength;
      std::memcpy(data, levels.data(), levels.size() * 4);
      return 0;
    }
    if (it != Objects().end() && (it->second.kind == Kind::EvfImage || it->second.kind == Kind::Image))
      return ImageProperty(it->second, property, size, data);
  }
  if (!data) return kErrInvalidPointer;
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(ref, &d)) return e;
  EdsDataType type = 0;
  QByteArray bytes;
  if (const uint32_t e = OnThread([&] { return ReadProperty(d, property, &type, &bytes); })) return e;
  if (type == kDataTypeString) {
    if (size == 0) return kErrInvalidLength;
    std::memset(data, 0, size);
    std::memcpy(data, bytes.constData(), std::min<size_t>(static_cast<size_t>(bytes.size()), size - 1));
    return 0;
  }
  if (size < static_cast<EdsUInt32>(bytes.size())) return kErrInvalidLength;
  std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
  return 0;
}

REMOTE_EXPORT EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32, EdsUInt32 size,
                                          const void* data) {
  if (!data) return kErrInvalidPointer;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (Object* image = Find(ref, Kind::Image)) {
      if (size != 4) return kErrInvalidLength;
      return remote::sdk::SetDevelopSetting(image->raw, property, *static_cast<const int32_t*>(data));
    }
  }
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(ref, &d)) return e;
  if (property == kPropEvfZoomPosition) {
    // The zoomed part's top left corner, where the camera offers to move it.
    if (size != 8) return kErrInvalidLength;
    int32_t point[2];
    std::memcpy(point, data, sizeof point);
    return OnThread([&]() -> uint32_t {
      if (const uint32_t e = NeedSession(d)) return e;
      if (!d->canPreview) return kErrPropertyUnavailable;
      int r = 0;
      if (!SetSteps(d, kZoomPositionNames, {QByteArray::number(point[0]) + ',' + QByteArray::number(point[1])}, &r))
        return MeansConnectionLost(r) ? CameraFailed(d, r, "eoszoomposition") : kErrNotSupported;
      if (r < GP_OK) return CameraFailed(d, r, "eoszoomposition");
      std::lock_guard<std::mutex> lock(gMutex);
      std::copy(point, point + 2, d->evfZoomPosition);
      return 0u;
    });
  }
  if (property == kPropOwnerName) {
    const QByteArray text(static_cast<const char*>(data),
                          static_cast<qsizetype>(strnlen(static_cast<const char*>(data), size)));
    const uint32_t e = OnThread([&]() -> uint32_t {
      if (const uint32_t e = NeedSession(d)) return e;
      CameraWidget* widget = Widget(d->camera, kOwnerNames);
      if (!widget) return kErrPropertyUnavailable;
      const uint32_t e = SetText(d, widget, QString::fromLatin1(text), "ownername");
      gp_widget_free(widget);
      return e;
    });
    return e;
  }
  if (size != 4) return kErrInvalidLength;
  const uint32_t value = *static_cast<const uint32_t*>(data);
  const uint32_t e = OnThread([&] { return WriteProperty(d, property, value); });
  if (e == 0) Fire<EdsPropertyEventHandler>(*d, kProperty, kPropertyEventPropertyChanged, property, EdsUInt32{0});
  return e;
}

REMOTE_EXPORT EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID property, EdsPropertyDesc* desc) {
  if (!desc) return kErrInvalidPointer;
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(ref, &d)) return e;
  std::memset(desc, 0, sizeof *desc);
  const SettingRow* row = RowOf(property);
  // What the camera cannot set has an empty list, as the SDK answers it.
  if (!row) return 0;
  QList<int32_t> codes;
  const uint32_t e = OnThread([&]() -> uint32_t {
    if (const uint32_t e = NeedSession(d)) return e;
    int r = 0;
    CameraWidget* widget = Widget(d->camera, row->names, &r);
    if (!widget) return MeansConnectionLost(r) ? CameraFailed(d, r, "setting") : 0u;
    codes = OfferedCodes(*row, widget);
    gp_widget_free(widget);
    if (row->kind == ValueKind::Aperture || row->kind == ValueKind::ShutterSpeed ||
        row->kind == ValueKind::ExposureCompensation)
      d->stepLists[property] = codes;
    return 0u;
  });
  if (e) return e;
  desc->numElements = static_cast<EdsInt32>(std::min<qsizetype>(codes.size(), 128));
  for (int i = 0; i < desc->numElements; ++i) desc->propDesc[i] = codes[i];
  return 0;
}

REMOTE_EXPORT EdsError EdsSendCommand(EdsCameraRef camera, EdsCameraCommand command, EdsInt32 param) {
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(camera, &d)) return e;
  switch (command) {
    case kCommandTakePicture:
      return OnThread([&] { return NeedSession(d) ? NeedSession(d) : Shoot(d, true); });
    case kCommandPressShutterButton:
      return OnThread([&] { return NeedSession(d) ? NeedSession(d) : PressShutter(d, param); });
    case kCommandDriveLensEvf:
      return OnThread([&] { return NeedSession(d) ? NeedSession(d) : DriveLens(d, param); });
    case kCommandDoEvfAf:
      return OnThread([&] { return NeedSession(d) ? NeedSession(d) : DriveAutofocus(d, param); });
    case kCommandExtendShutDownTimer:
      return OnThread([&] { return NeedSession(d); });
    default:
      return kErrNotSupported;
  }
}

REMOTE_EXPORT EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsCameraStatusCommand command, EdsInt32) {
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(camera, &d)) return e;
  return command <= kStatusUIUnLock ? 0 : kErrInvalidParameter;
}

REMOTE_EXPORT EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity capacity) {
  std::shared_ptr<Device> d;
  if (const uint32_t e = Usable(camera, &d)) return e;
  return capacity.bytesPerSector > 0 ? 0 : kErrInvalidParameter;
}

static EdsError SetHandler(EdsCameraRef camera, uint32_t event, uint32_t all, Family family, void* function,
                           void* context) {
  std::lock_guard<std::mutex> lock(gMutex);
  Object* o = Find(camera, Kind::Camera);
  if (!o) return kErrInvalidHandle;
  if (event != all) return kErrInvalidParameter;
  o->device->handlers[family] = {function, context};
  return 0;
}

REMOTE_EXPORT EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event,
                                                  EdsPropertyEventHandler handler, void* context) {
  return SetHandler(camera, event, kPropertyEventAll, kProperty, reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event,
                                                EdsObjectEventHandler handler, void* context) {
  return SetHandler(camera, event, kObjectEventAll, kObject, reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event,
                                                     EdsStateEventHandler handler, void* context) {
  return SetHandler(camera, event, kStateEventAll, kState, reinterpret_cast<void*>(handler), context);
}

// Events arrive on the backend thread by themselves.
REMOTE_EXPORT EdsError EdsGetEvent() { return 0; }

// Files on the camera.

static uint32_t ItemOf(EdsBaseRef ref, std::shared_ptr<Device>* device, QByteArray* folder, QByteArray* name,
                       bool* isFolder = nullptr) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = Objects().find(H(ref));
  if (it == Objects().end() || (it->second.kind != Kind::Item && it->second.kind != Kind::Folder))
    return kErrInvalidHandle;
  if (!it->second.device->connected) return kErrCommDisconnected;
  *device = it->second.device;
  *folder = it->second.folder;
  *name = it->second.name;
  if (isFolder) *isFolder = it->second.kind == Kind::Folder;
  return 0;
}

// The bytes of an item, fetched once and kept for the download; *onCard:
// whether the camera lists it on its card.
static uint32_t ItemBytes(EdsBaseRef ref, QByteArray* bytes, bool* onCard = nullptr) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* o = Find(ref, Kind::Item);
    if (onCard) *onCard = !o || !o->inMemory;
    // Taken off the body's memory at its event: held here, or lost.
    if (o && o->inMemory) {
      if (o->failure) gAdvice = {o->failure, o->failureAdvice};
      *bytes = o->bytes;
      return o->failure;
    }
    if (o && !o->bytes.isEmpty()) {
      *bytes = o->bytes;
      return 0;
    }
  }
  std::shared_ptr<Device> d;
  QByteArray folder, name;
  bool isFolder = false;
  if (const uint32_t e = ItemOf(ref, &d, &folder, &name, &isFolder)) return e;
  if (isFolder) return kErrNotSupported;
  if (const uint32_t e = OnThread([&] { return Fetch(d, folder, name, GP_FILE_TYPE_NORMAL, bytes); })) return e;
  std::lock_guard<std::mutex> lock(gMutex);
  if (Object* o = Find(ref, Kind::Item)) o->bytes = *bytes;
  return 0;
}

REMOTE_EXPORT EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef ref, EdsDirectoryItemInfo* info) {
  if (!info) return kErrInvalidPointer;
  {
    // What was taken off the body's memory is told from what is held.
    std::lock_guard<std::mutex> lock(gMutex);
    if (const Object* o = Find(ref, Kind::Item); o && o->inMemory) {
      *info = ItemInfo(o->name, false, nullptr);
      info->size = static_cast<EdsUInt64>(o->bytes.size());
      return 0;
    }
  }
  std::shared_ptr<Device> d;
  QByteArray folder, name;
  bool isFolder = false;
  if (const uint32_t e = ItemOf(ref, &d, &folder, &name, &isFolder)) return e;
  *info = ItemInfo(name, isFolder, nullptr);
  if (isFolder) return 0;
  CameraFileInfo fileInfo{};
  const int r = OnThread([&] {
    return d->camera ? gp_camera_file_get_info(d->camera, folder.constData(), name.constData(), &fileInfo, Context())
                     : GP_ERROR_IO;
  });
  if (r >= GP_OK) *info = ItemInfo(name, false, &fileInfo);
  if (info->size > 0) return 0;
  if (r < GP_OK && MeansConnectionLost(r)) return OnThread([&] { return CameraFailed(d, r, "file_get_info"); });
  // A camera that does not tell the size: the file itself does.
  QByteArray bytes;
  if (const uint32_t e = ItemBytes(ref, &bytes)) return e;
  info->size = static_cast<EdsUInt64>(bytes.size());
  return 0;
}

REMOTE_EXPORT EdsError EdsDeleteDirectoryItem(EdsDirectoryItemRef ref) {
  std::shared_ptr<Device> d;
  QByteArray folder, name;
  bool isFolder = false;
  if (const uint32_t e = ItemOf(ref, &d, &folder, &name, &isFolder)) return e;
  if (isFolder) return kErrNotSupported;
  return OnThread([&]() -> uint32_t {
    if (const uint32_t e = NeedSession(d)) return e;
    const int r = gp_camera_file_delete(d->camera, folder.constData(), name.constData(), Context());
    return r < GP_OK ? CameraFailed(d, r, "file_delete") : 0u;
  });
}

REMOTE_EXPORT EdsError EdsFormatVolume(EdsVolumeRef) { return kErrNotSupported; }

REMOTE_EXPORT EdsError EdsDownload(EdsDirectoryItemRef ref, EdsUInt64 size, EdsStreamRef stream) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!Find(stream, Kind::Stream)) return kErrInvalidHandle;
  }
  // The whole file comes first: a transfer cut short writes nothing.
  QByteArray bytes;
  bool onCard = true;
  if (const uint32_t e = ItemBytes(ref, &bytes, &onCard)) return e;
  // Bytes that are not the size the camera stated are not known to be the
  // whole file: nothing is written, and the camera's copy stays.
  if (size != static_cast<EdsUInt64>(bytes.size())) {
    const QString message = SizeMismatchMessage(size, static_cast<quint64>(bytes.size()), onCard);
    qCWarning(lcGphoto).noquote() << "download: stated" << size << "bytes, received" << bytes.size() << "-" << message;
    std::lock_guard<std::mutex> lock(gMutex);
    gAdvice = {kErrInvalidLength, message.toUtf8()};
    return kErrInvalidLength;
  }
  EdsProgressCallback progress = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* s = Find(stream, Kind::Stream);
    if (!s) return kErrInvalidHandle;
    if (const uint32_t e = StreamWrite(s->stream, bytes)) return e;
    progress = s->stream.progress;
    context = s->stream.progressContext;
    if (Object* item = Find(ref, Kind::Item)) item->downloaded = true;
  }
  if (progress) {
    EdsBool cancel = 0;
    progress(100, context, &cancel);
  }
  return 0;
}

REMOTE_EXPORT EdsError EdsDownloadThumbnail(EdsDirectoryItemRef ref, EdsStreamRef stream) {
  bool inMemory = false;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (const Object* o = Find(ref, Kind::Item)) inMemory = o->inMemory;
  }
  QByteArray bytes;
  // Nothing of a shot taken off the body's memory is left on the camera: the
  // picture held stands for its thumbnail.
  uint32_t e = kErrNotSupported;
  if (!inMemory) {
    std::shared_ptr<Device> d;
    QByteArray folder, name;
    bool isFolder = false;
    if (const uint32_t refused = ItemOf(ref, &d, &folder, &name, &isFolder)) return refused;
    if (isFolder) return kErrNotSupported;
    e = OnThread([&] { return Fetch(d, folder, name, GP_FILE_TYPE_PREVIEW, &bytes); });
  }
  // A camera without previews: the picture itself stands for its thumbnail.
  if (e && e != kErrCommDisconnected) e = ItemBytes(ref, &bytes);
  if (e) return e;
  std::lock_guard<std::mutex> lock(gMutex);
  Object* s = Find(stream, Kind::Stream);
  if (!s) return kErrInvalidHandle;
  return StreamWrite(s->stream, bytes);
}

// A shot meant for the computer only leaves the camera once it is saved
// whole: the wrapper tells its download done only then. A failed download or
// a shot held in memory keeps the camera's copy, the only one on a disk.
REMOTE_EXPORT EdsError EdsDownloadComplete(EdsDirectoryItemRef ref) {
  std::shared_ptr<Device> d;
  QByteArray folder, name;
  bool remove = false;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* o = Find(ref, Kind::Item);
    if (!o) return kErrInvalidHandle;
    d = o->device;
    folder = o->folder;
    name = o->name;
    // A body that kept it in its memory has let it go already.
    remove = o->announced && o->downloaded && o->leavesCardOnceSaved;
    o->bytes.clear();
  }
  if (!remove) return 0;
  OnThread([&] {
    if (d->camera) gp_camera_file_delete(d->camera, folder.constData(), name.constData(), Context());
    return 0;
  });
  return 0;
}

// Streams: a file (written whole at its release) or bytes in memory.

REMOTE_EXPORT EdsError EdsCreateFileStream(const char* fileName, EdsUInt32 disposition, EdsUInt32 access,
                                           EdsStreamRef* stream) {
  if (!fileName || !stream) return kErrInvalidPointer;
  Object o;
  o.kind = Kind::Stream;
  const QString name = QFile::decodeName(fileName);
  if (disposition == kFileCreateAlways && access == kAccessWrite) {
    o.stream.out = std::make_unique<QSaveFile>(name);
    if (!o.stream.out->open(QIODevice::WriteOnly)) return 0x23;  // file open error
  } else if (disposition == kFileOpenExisting && access == kAccessRead) {
    o.stream.in = std::make_unique<QFile>(name);
    if (!o.stream.in->exists()) return 0x22;  // file not found
    if (!o.stream.in->open(QIODevice::ReadOnly)) return 0x23;
  } else {
    return kErrInvalidParameter;
  }
  return Publish(std::move(o), stream);
}

REMOTE_EXPORT EdsError EdsCreateMemoryStream(EdsUInt64 size, EdsStreamRef* stream) {
  if (!stream) return kErrInvalidPointer;
  if (size > (1u << 30)) return 0x03;  // memory allocation failed
  Object o;
  o.kind = Kind::Stream;
  o.stream.memory = QByteArray(static_cast<qsizetype>(size), '\0');
  return Publish(std::move(o), stream);
}

static EdsUInt64 LengthOf(const Stream& s) {
  if (s.out) return static_cast<EdsUInt64>(s.out->size());
  if (s.in) return static_cast<EdsUInt64>(s.in->size());
  return static_cast<EdsUInt64>(s.memory.size());
}

// Calls f with the stream of a reference, the handles held.
template <typename F>
static EdsError WithStream(EdsBaseRef ref, F f) {
  std::lock_guard<std::mutex> lock(gMutex);
  Object* o = Find(ref, Kind::Stream);
  return o ? f(o->stream) : kErrInvalidHandle;
}

REMOTE_EXPORT EdsError EdsRead(EdsStreamRef stream, EdsUInt64 size, void* buffer, EdsUInt64* readSize) {
  if (!buffer || !readSize) return kErrInvalidPointer;
  return WithStream(stream, [&](Stream& s) -> EdsError {
    if (s.out) return 0xA9;  // stream permission error
    const EdsUInt64 length = LengthOf(s);
    const EdsUInt64 n = std::min(size, length - std::min<EdsUInt64>(length, static_cast<EdsUInt64>(s.position)));
    if (s.in) {
      if (!s.in->seek(s.position) ||
          s.in->read(static_cast<char*>(buffer), static_cast<qint64>(n)) != static_cast<qint64>(n))
        return 0x27;  // file read error
    } else {
      std::memcpy(buffer, s.memory.constData() + s.position, static_cast<size_t>(n));
    }
    s.position += static_cast<qint64>(n);
    *readSize = n;
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsWrite(EdsStreamRef stream, EdsUInt64 size, const void* buffer, EdsUInt64* writtenSize) {
  if (!buffer || !writtenSize) return kErrInvalidPointer;
  if (size > (1u << 30)) return kErrInvalidLength;
  return WithStream(stream, [&](Stream& s) -> EdsError {
    if (const uint32_t e = StreamWrite(s, QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size))))
      return e;
    *writtenSize = size;
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsSeek(EdsStreamRef stream, EdsInt64 offset, EdsUInt32 origin) {
  return WithStream(stream, [&](Stream& s) -> EdsError {
    const auto length = static_cast<EdsInt64>(LengthOf(s));
    const EdsInt64 base = origin == kSeekBegin ? 0 : origin == kSeekEnd ? length : s.position;
    if (origin > kSeekEnd || base + offset < 0 || base + offset > length) return 0xA5;  // stream seek error
    if (s.out && !s.out->seek(base + offset)) return 0xA5;
    s.position = base + offset;
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsGetPosition(EdsStreamRef stream, EdsUInt64* position) {
  if (!position) return kErrInvalidPointer;
  return WithStream(stream, [&](Stream& s) -> EdsError {
    *position = static_cast<EdsUInt64>(s.position);
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsGetLength(EdsStreamRef stream, EdsUInt64* length) {
  if (!length) return kErrInvalidPointer;
  return WithStream(stream, [&](Stream& s) -> EdsError {
    *length = LengthOf(s);
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsGetPointer(EdsStreamRef stream, void** pointer) {
  if (!pointer) return kErrInvalidPointer;
  return WithStream(stream, [&](Stream& s) -> EdsError {
    if (s.out || s.in) return kErrNotSupported;
    *pointer = s.memory.data();
    return 0;
  });
}

REMOTE_EXPORT EdsError EdsSetProgressCallback(EdsBaseRef ref, EdsProgressCallback callback, EdsUInt32, void* context) {
  return WithStream(ref, [&](Stream& s) -> EdsError {
    s.progress = callback;
    s.progressContext = context;
    return 0;
  });
}

// Live view: the frame the backend thread fetched ahead, if one waits.

REMOTE_EXPORT EdsError EdsCreateEvfImageRef(EdsStreamRef stream, EdsEvfImageRef* image) {
  if (!image) return kErrInvalidPointer;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!Find(stream, Kind::Stream)) return kErrInvalidHandle;
  Object o;
  o.kind = Kind::EvfImage;
  o.evfStream = H(stream);
  *image = Ref(NewObject(std::move(o)));
  return 0;
}

REMOTE_EXPORT EdsError EdsDownloadEvfImage(EdsCameraRef camera, EdsEvfImageRef image) {
  std::lock_guard<std::mutex> lock(gMutex);
  Object* c = Find(camera, Kind::Camera);
  if (!c) return kErrInvalidHandle;
  if (const uint32_t e = NeedSession(c->device)) return e;
  Object* evf = Find(image, Kind::EvfImage);
  if (!evf) return kErrInvalidHandle;
  Object* stream = Find(Ref(evf->evfStream), Kind::Stream);
  if (!stream || stream->stream.out || stream->stream.in) return kErrInvalidHandle;
  if (!LiveViewWanted(*c->device) || c->device->frame.isEmpty()) return kErrObjectNotReady;
  QByteArray frame = std::exchange(c->device->frame, QByteArray());
  Thread().Wake();     // the next frame is fetched at once
  evf->frame = frame;  // shared, not copied
  evf->zoom = c->device->evfZoom;
  std::copy(std::begin(c->device->evfZoomPosition), std::end(c->device->evfZoomPosition), evf->zoomPosition);
  const HandedFrame handed = HandOverFrame(std::move(frame), &stream->stream.memory, &stream->stream.position);
  evf->frameSize[0] = handed.width;
  evf->frameSize[1] = handed.height;
  evf->evfFilled = true;
  return 0;
}

// RAW development, as the simulated camera does it.

REMOTE_EXPORT EdsError EdsCreateImageRef(EdsStreamRef stream, EdsImageRef* image) {
  if (!image) return kErrInvalidPointer;
  QString file;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* s = Find(stream, Kind::Stream);
    if (!s) return kErrInvalidHandle;
    if (!s->stream.in) return kErrNotSupported;
    file = s->stream.in->fileName();
  }
  if (!remote::sdk::IsDevelopableRaw(file)) return 0x2C;  // file format unrecognized
  Object o;
  o.kind = Kind::Image;
  o.raw.file = file;
  return Publish(std::move(o), image);
}

REMOTE_EXPORT EdsError EdsSaveImage(EdsImageRef image, EdsUInt32 targetType, EdsSaveImageSetting setting,
                                    EdsStreamRef stream) {
  remote::sdk::RawDevelopRequest request;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Object* o = Find(image, Kind::Image);
    if (!o || !Find(stream, Kind::Stream)) return kErrInvalidHandle;
    request = o->raw;
    if (setting.iccProfileStream) {
      Object* icc = Find(setting.iccProfileStream, Kind::Stream);
      if (!icc) return kErrInvalidHandle;
      if (icc->stream.in) {
        icc->stream.in->seek(0);
        request.iccProfile = icc->stream.in->readAll();
      } else {
        request.iccProfile = icc->stream.memory;
      }
    }
  }
  if (targetType != kTargetImageJpeg && targetType != kTargetImageTiff && targetType != kTargetImageTiff16)
    return kErrInvalidParameter;
  request.target = targetType;
  request.jpegQuality = static_cast<int>(setting.JPEGQuality);
  const QByteArray developed = remote::sdk::DevelopRaw(request);
  if (developed.isEmpty()) return 0x2D;  // file data corrupt
  std::lock_guard<std::mutex> lock(gMutex);
  Object* out = Find(stream, Kind::Stream);
  if (!out) return kErrInvalidHandle;
  return StreamWrite(out->stream, developed);
}
