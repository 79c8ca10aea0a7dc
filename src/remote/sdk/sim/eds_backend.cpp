// The simulated EOS SDK: camera list, sessions, device information,
// properties with their value lists, trial writes and readbacks, handlers;
// shots, bulb and movie, the card, streams and downloads.
#include <QFile>
#include <cstring>
#include <memory>

#include "remote/sdk/eds_api.h"
#include "remote/sdk/raw_develop.h"
#include "remote/sdk/sim/backend_common.h"
#include "remote/sdk/sim/sim_picture.h"

namespace remote::sim {

namespace {

// Every handle in the world's table carries one of these kinds. Entry points read it back through
// HandleOf and refuse a reference of the wrong kind with an invalid-handle error before touching
// any table.
enum Kind : int { kCameraList = 1, kCamera = 2, kItem = 3, kVolume = 4, kStream = 5, kEvfImage = 6, kImage = 7 };

// A live-view frame reference: its stream and the frame's metadata.
struct EvfImage {
  // This is the handle of the stream that frames are written into. EdsDownloadEvfImage looks it up
  // again on every download, so releasing that stream makes later downloads into this image answer
  // invalid handle.
  uintptr_t stream = 0;
  uint32_t zoom = 1;
  int32_t zoomPosition[2] = {};
  int32_t zoomRect[4] = {};
  int32_t imagePosition[2] = {};
  int32_t coordinates[2] = {};
  std::vector<uint32_t> histogram;
  // It is set only by a successful EdsDownloadEvfImage. Until then ImageProperty answers "object
  // not ready" for every live-view property of this image.
  bool filled = false;
};

// A RAW file opened for development, with its development settings.
using RawImage = remote::sdk::RawDevelopRequest;

// A directory item: a folder or file on the card, or a picture waiting in
// the camera's memory for the computer.
struct Item {
  QString name;
  int folderLevel = 0;  // 0 a file, 1 "DCIM", 2 "100CANON"
  // This is true for a picture waiting for the computer, which is not listed on the card.
  // EdsDeleteDirectoryItem therefore touches the card only when it is false.
  bool inMemory = false;
  // These are the contents served by EdsDownload and counted by EdsGetDirectoryItemInfo. They are
  // empty for the two folder levels.
  QByteArray bytes;
};

// A stream is a file when file is set, and a memory buffer otherwise. StreamWrite, EdsRead,
// LengthOf and EdsGetPointer all choose by that test. position is the one read/write offset for
// both cases.
struct Stream {
  QByteArray memory;
  std::unique_ptr<QFile> file;
  qint64 position = 0;
  // The progress callback and its context are stored by EdsSetProgressCallback. RaiseProgress
  // calls the callback after a successful download.
  EdsProgressCallback progress = nullptr;
  void* context = nullptr;
};

// All of these are touched with the world held (inside a Call).
std::map<uintptr_t, Item>& Items() {
  // Each table maps a handle value to its object. An entry is created when its handle is made.
  // EdsRelease erases the entry once that handle's count drops to zero.
  static std::map<uintptr_t, Item> items;
  return items;
}
std::map<uintptr_t, EvfImage>& EvfImages() {
  static std::map<uintptr_t, EvfImage> images;
  return images;
}
std::map<uintptr_t, RawImage>& RawImages() {
  static std::map<uintptr_t, RawImage> images;
  return images;
}
// Pre-encoded live-view frames per size, made once.
const std::vector<LiveFrame>& FramesOf(int width, int height) {
  // The cache is keyed by width and height, and its entries never move. The returned reference
  // therefore stays valid across later calls for other sizes.
  static std::map<std::pair<int, int>, std::vector<LiveFrame>> frames;
  auto& list = frames[{width, height}];
  // The eight frames for a size are encoded only on the first request for that size. Every later
  // call returns the same list.
  if (list.empty())
    for (int n = 0; n < 8; ++n) list.push_back(MakeLiveFrame(width, height, n));
  return list;
}
std::map<uintptr_t, Stream>& Streams() {
  static std::map<uintptr_t, Stream> streams;
  return streams;
}

using namespace remote::eds;

// W is shorthand for the single process-wide world that every entry point works on.
World& W() { return TheWorld(); }

// A reference is just the handle number held in a pointer, and H and Ref convert between the two
// by reinterpret_cast. Null therefore maps to handle 0.
uintptr_t H(EdsBaseRef ref) { return reinterpret_cast<uintptr_t>(ref); }
EdsBaseRef Ref(uintptr_t h) { return reinterpret_cast<EdsBaseRef>(h); }

// The camera of a camera reference, or -1.
int CameraOf(EdsBaseRef ref) {
  // Two cases give -1: a handle unknown to the world, or a known handle of any kind other than
  // kCamera.
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(ref), &kind, &camera) || kind != kCamera) return -1;
  return camera;
}

// Checks the reference and the camera's link; 0 and the camera when usable.
EdsError Usable(World::Call& call, EdsBaseRef ref, bool needSession, Camera** out, int* index = nullptr) {
  // A negative index means the reference is not a camera, and that is reported before any fault or
  // link check.
  const int camera = CameraOf(ref);
  if (camera < 0) return kErrInvalidHandle;
  // The call is bound to the camera before fault() is read. ItemOf, Children and EdsFormatVolume
  // keep the same order.
  call.SetCamera(camera);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(camera);
  // The link is tested before the session. A camera whose cable was pulled therefore reports
  // disconnected even if its session flag is still set.
  if (!c->connected) return kErrCommDisconnected;
  if (needSession && !c->sessionOpen) return kErrSessionNotOpen;
  *out = c;
  if (index) *index = camera;
  return 0;
}

// This maps the stored value type to the data type code the SDK caller sees. Bytes properties
// report 1. The final return 0 is reached only for a type value outside the enum.
EdsDataType DataType(const Property& p) {
  switch (p.type) {
    case ValueType::String:
      return kDataTypeString;
    case ValueType::Int32:
      return kDataTypeInt32;
    case ValueType::UInt32:
      return kDataTypeUInt32;
    case ValueType::Int32Array:
      return kDataTypeInt32Array;
    case ValueType::Time:
      return kDataTypeTime;
    case ValueType::Bytes:
      return 1;
  }
  return 0;
}

// Strings count their terminating zero, so "EOS" stored as 3 bytes reports 4. Bytes properties
// with a nonzero fixedSize report that size whatever is stored. Every other type reports its
// stored length, for example 4 for a 32-bit value.
uint32_t Size(const Property& p) {
  if (p.type == ValueType::String) return static_cast<uint32_t>(p.value.size() + 1);
  if (p.type == ValueType::Bytes && p.fixedSize) return p.fixedSize;
  return static_cast<uint32_t>(p.value.size());
}

// The camera's property handler is called through w.Raise with the changed id and a zero
// parameter. Raise decides when that delivery happens.
void RaisePropertyChanged(int camera, EdsPropertyID id) {
  World& w = W();
  w.Raise(camera, [&w, camera, id] {
    FireHandler(w, camera, kFamilyProperty, [&](const Handler& h) {
      reinterpret_cast<EdsPropertyEventHandler>(h.function)(kPropertyEventPropertyChanged, id, 0, h.context);
    });
  });
}

// This returns the first 32-bit word of the property. It returns the fallback when the camera
// lacks the property or the value is shorter than 4 bytes, for example a 2-byte value.
uint32_t Prop32(const Camera& c, uint32_t id, uint32_t fallback) {
  auto it = c.properties.find(id);
  return it == c.properties.end() || it->second.value.size() < 4 ? fallback : WordAt(it->second.value);
}

// This works the same way as RaisePropertyChanged, but calls the object handler with the item
// handle as the reference.
void RaiseObject(int camera, EdsObjectEvent code, uintptr_t item) {
  World& w = W();
  w.Raise(camera, [&w, camera, code, item] {
    FireHandler(w, camera, kFamilyObject, [&](const Handler& h) {
      reinterpret_cast<EdsObjectEventHandler>(h.function)(code, Ref(item), h.context);
    });
  });
}

// The test ignores case, so "img_0001.cr2" also counts as RAW.
bool IsRawName(const QString& name) { return name.endsWith(QLatin1String(".CR2"), Qt::CaseInsensitive); }

QByteArray RawOf(const Camera& c) {
  // Sensor data stay small: a RAW test file, not a full-size one.
  const int width = std::min(c.pictureWidth > 0 ? c.pictureWidth : 1200, 600);
  // The size is capped at 600×400. A 6000×4000 picture gives 600×400. A camera with no picture
  // size falls back to 1200×800, which the caps also bring to 600×400.
  const int height = std::min(c.pictureHeight > 0 ? c.pictureHeight : 800, 400);
  return MinimalDng(width, height);
}

// The bytes of a card file: what a shot wrote, else made up from its name.
QByteArray CardBytes(const Camera& c, const QString& name) {
  // Bytes a shot or movie stored come first. Card names without stored bytes are made up from the
  // suffix.
  if (auto it = c.cardFiles.find(name); it != c.cardFiles.end()) return *it;
  if (IsRawName(name)) return RawOf(c);
  if (name.endsWith(QLatin1String(".MOV"), Qt::CaseInsensitive))
    return QByteArray("simulated movie ") + name.toLatin1();
  // The four characters after the prefix become the picture number: "IMG_0042.JPG" gives 42. A
  // name without digits there gives 0.
  return ShotPicture(c.pictureBytes, c.pictureWidth, c.pictureHeight, name.mid(4, 4).toInt(), QStringLiteral("CARD"));
}

// Numbers follow the highest on the card and the last one given: files that
// never reach the card still get names of their own.
int NextFileNumber(Camera& c) {
  // The next number is one above the larger of two values: the last number given and the highest
  // number on the card. With fileNumber 7 and IMG_0012.JPG on the card the result is 13. With an
  // empty card it is 8. The result is also stored back into fileNumber.
  int highest = c.fileNumber;
  for (const QString& name : c.card) highest = std::max(highest, name.mid(4, 4).toInt());
  c.fileNumber = highest + 1;
  return c.fileNumber;
}

// Stores a new file: to the computer (a picture in memory, 0x208) and/or to
// the card (0x204), by the save-to property.
void Deliver(int index, Camera& c, const QString& name, const QByteArray& bytes, bool toHost) {
  // A camera without the save-to property delivers to the host.
  const uint32_t saveTo = Prop32(c, kPropSaveTo, kSaveToHost);
  // A host-bound file lands in memory as an item marked inMemory. The object handler is asked to
  // transfer it.
  if (toHost && (saveTo & kSaveToHost)) {
    const uintptr_t item = W().NewHandle(kItem, index);
    Items()[item] = Item{name, 0, true, bytes};
    RaiseObject(index, kObjectEventDirItemRequestTransfer, item);
  }
  // Card delivery happens in two cases. Files not bound for the host (movies) always go to the
  // card. Host-bound files go there too when the camera bit is set. With both bits set, one shot
  // yields two items of the same name.
  if (!toHost || (saveTo & kSaveToCamera)) {
    c.card.append(name);
    c.cardFiles.insert(name, bytes);
    const uintptr_t item = W().NewHandle(kItem, index);
    Items()[item] = Item{name, 0, false, bytes};
    RaiseObject(index, kObjectEventDirItemCreated, item);
  }
}

// A shot: one file per picture of the quality word (a RAW and, beside it,
// its JPEG when the word asks for a second picture).
void Shoot(int index, Camera& c) {
  // One number is drawn per shot, so the RAW and JPEG of a shot share their stem.
  ++c.shots;
  const int number = NextFileNumber(c);
  const uint32_t word = Prop32(c, kPropImageQuality, 0x0013FF0F);
  // Bits 20–23 of the quality word select the format, and the values 2 and 6 are treated as RAW.
  const uint32_t format = (word >> 20) & 0xF;
  const bool raw = format == 2 || format == 6;
  // A JPEG is written for every non-RAW format. It is also written beside a RAW when bits 4–7 of
  // the word equal 1. For example, a word with 2 in bits 20–23 and 1 in bits 4–7 yields both
  // files.
  const bool jpeg = !raw || ((word >> 4) & 0xF) == 1;
  // The number is zero-padded to four digits, so 42 gives "IMG_0042".
  const QString stem = QStringLiteral("IMG_%1").arg(number, 4, 10, QLatin1Char('0'));
  if (raw) Deliver(index, c, stem + QStringLiteral(".CR2"), RawOf(c), true);
  if (jpeg) {
    // The JPEG is stamped with the Tv, Av and ISO words in hex. Any of them the camera lacks
    // prints as 0.
    const QString settings =
        QStringLiteral("TV %1 AV %2 ISO %3")
            .arg(Hex(Prop32(c, kPropTv, 0)), Hex(Prop32(c, kPropAv, 0)), Hex(Prop32(c, kPropISO, 0)));
    Deliver(index, c, stem + QStringLiteral(".JPG"),
            ShotPicture(c.pictureBytes, c.pictureWidth, c.pictureHeight, number, settings), true);
  }
}

// The item of a reference and its camera, checked like a camera reference.
EdsError ItemOf(World::Call& call, EdsBaseRef ref, Item** out, Camera** camera = nullptr, int* index = nullptr) {
  // An item needs no open session, unlike Usable's callers. Two cases fail as invalid handle: the
  // wrong kind, and an item handle whose Items entry is gone.
  int kind = 0, cam = -1;
  if (!W().HandleOf(H(ref), &kind, &cam) || kind != kItem) return kErrInvalidHandle;
  call.SetCamera(cam);
  if (call.fault()) return call.fault();
  auto it = Items().find(H(ref));
  if (it == Items().end()) return kErrInvalidHandle;
  Camera* c = W().CameraAt(cam);
  // Unlike Usable, this also tolerates a missing camera and reports it as disconnected.
  if (!c || !c->connected) return kErrCommDisconnected;
  *out = &it->second;
  if (camera) *camera = c;
  if (index) *index = cam;
  return 0;
}

// This returns null for unknown handles, for other kinds, and for a stream handle without a
// Streams entry.
Stream* StreamOf(EdsBaseRef ref) {
  int kind = 0;
  if (!W().HandleOf(H(ref), &kind, nullptr) || kind != kStream) return nullptr;
  auto it = Streams().find(H(ref));
  return it == Streams().end() ? nullptr : &it->second;
}

EdsError StreamWrite(Stream& s, const QByteArray& bytes) {
  if (s.file) {
    // Flushed, so a full disk answers here rather than vanishing at close.
    if (s.file->write(bytes) != bytes.size() || !s.file->flush()) return 0x28;  // file write error
    // The position is taken from the file itself, so it always matches the QFile's own offset
    // after the write.
    s.position = s.file->pos();
    return 0;
  }
  // Memory streams grow to fit a write that runs past the end. Writing 10 bytes at position 95 of
  // a 100-byte buffer resizes it to 105. A write inside the buffer overwrites bytes and keeps the
  // size.
  const qsizetype end = static_cast<qsizetype>(s.position) + bytes.size();
  if (end > s.memory.size()) s.memory.resize(end);
  std::memcpy(s.memory.data() + s.position, bytes.constData(), static_cast<size_t>(bytes.size()));
  s.position = end;
  return 0;
}

// Called with the world held: the camera is gone and says so.
void PullCable(World& world, int camera) {
  // world.Disconnect is handed the shutdown notice to run. The camera's state handler gets
  // kStateEventShutdown with a zero parameter.
  world.Disconnect(camera, [&world, camera] {
    FireHandler(world, camera, kFamilyState, [&](const Handler& h) {
      reinterpret_cast<EdsStateEventHandler>(h.function)(kStateEventShutdown, 0, h.context);
    });
  });
}

// The callback is raised twice, at 50 and then at 100, each through W().Raise. The callback and
// its context are captured by value, so the lambdas do not read the Stream when they run.
void RaiseProgress(int camera, const Stream& s) {
  if (!s.progress) return;
  const EdsProgressCallback progress = s.progress;
  void* context = s.context;
  for (EdsUInt32 percent : {50u, 100u})
    W().Raise(camera, [progress, context, percent] {
      EdsBool cancel = 0;
      progress(percent, context, &cancel);
    });
}

}  // namespace

// There is one world for the EDS interface, built on first use.
World& TheWorld() {
  static World world(Sdk::EDS);
  return world;
}

// Scripted events reach the handlers here. State and Property events call the handler directly
// with the script's code and parameter. Shutter and Disconnect change the camera under the world's
// mutex, then call DeliverPendingInline only after the lock_guard's scope closes.
void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEventKind::State:
      FireHandler(world, camera, kFamilyState, [&](const Handler& h) {
        reinterpret_cast<EdsStateEventHandler>(h.function)(event.code, event.param, h.context);
      });
      break;
    case ScriptEventKind::Property:
      FireHandler(world, camera, kFamilyProperty, [&](const Handler& h) {
        reinterpret_cast<EdsPropertyEventHandler>(h.function)(event.code, event.param, 0, h.context);
      });
      break;
    case ScriptEventKind::Shutter: {
      // The button pressed at the body: a shot as if the computer asked.
      {
        std::lock_guard<std::mutex> lock(world.mutex());
        // A shutter event for a missing or disconnected camera changes nothing. Otherwise it runs
        // the same Shoot as kCommandTakePicture, with numbering, save-to routing and object
        // events.
        if (Camera* c = world.CameraAt(camera); c && c->connected) Shoot(camera, *c);
      }
      world.DeliverPendingInline();
      break;
    }
    // The item always has the name IMG_0009999-style stem "IMG_9999.JPG" and picture number 9999.
    // It is marked as waiting in memory. The handler receives the script's own event code rather
    // than a code chosen here.
    case ScriptEventKind::Object: {
      // A picture shot at the body: a directory item the handler owns.
      uintptr_t item = 0;
      {
        std::lock_guard<std::mutex> lock(world.mutex());
        // The item handle is made even when the camera is missing. In that case no Items entry
        // backs it, and later item calls on it answer invalid handle.
        item = world.NewHandle(kItem, camera);
        if (Camera* c = world.CameraAt(camera))
          Items()[item] = Item{QStringLiteral("IMG_9999.JPG"), 0, true,
                               ShotPicture(c->pictureBytes, c->pictureWidth, c->pictureHeight, 9999, QString())};
      }
      const EdsObjectEvent code = event.code;
      FireHandler(world, camera, kFamilyObject, [&](const Handler& h) {
        reinterpret_cast<EdsObjectEventHandler>(h.function)(code, Ref(item), h.context);
      });
      break;
    }
    case ScriptEventKind::Disconnect: {
      {
        std::lock_guard<std::mutex> lock(world.mutex());
        // The cable is pulled while the world is held, as PullCable requires. The queued shutdown
        // notice runs after the lock is released.
        PullCable(world, camera);
      }
      world.DeliverPendingInline();
      break;
    }
  }
}

}  // namespace remote::sim

using namespace remote::sim;
using namespace remote::eds;

#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

// A scripted fault skips World::Start and is returned instead.
REMOTE_EXPORT EdsError EdsInitializeSDK() {
  World::Call call(W(), "EdsInitializeSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  return call.Result(W().Start());
}

REMOTE_EXPORT EdsError EdsTerminateSDK() {
  World::Call call(W(), "EdsTerminateSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  // All sessions are closed, but connections, handles and handlers are left as they are.
  for (Camera& c : W().cameras()) c.sessionOpen = false;
  return call.Result(0);
}

// This answers 0xFFFFFFFF for an unknown handle and 1 otherwise, whatever the real count is. A
// scripted fault does not stop it.
REMOTE_EXPORT EdsUInt32 EdsRetain(EdsBaseRef ref) {
  World::Call call(W(), "EdsRetain", Ptr(ref));
  if (!W().HandleOf(H(ref), nullptr, nullptr)) return call.Result(0xFFFFFFFF);
  W().RetainHandle(H(ref));
  return call.Result(1);
}

// One reference is dropped. The tables below are cleared only when the count reaches zero.
REMOTE_EXPORT EdsUInt32 EdsRelease(EdsBaseRef ref) {
  World::Call call(W(), "EdsRelease", Ptr(ref));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(ref), &kind, &camera)) return call.Result(kErrInvalidHandle);
  const int left = W().ReleaseHandle(H(ref));
  // Once the last reference to a camera handle is dropped, the camera leaves cameraHandles. The
  // next list lookup then makes a fresh handle for it.
  if (kind == kCamera && left <= 0) W().cameraHandles().erase(camera);
  // A handle lives in at most one table, so erasing it from all four removes whatever object it
  // named.
  if (left <= 0) {
    Items().erase(H(ref));
    Streams().erase(H(ref));
    EvfImages().erase(H(ref));
    RawImages().erase(H(ref));
  }
  return call.Result(0);
}

// The list handle carries camera -1. Its children are computed anew at each query from Listed, so
// cameras plugged or pulled later show up.
REMOTE_EXPORT EdsError EdsGetCameraList(EdsCameraListRef* list) {
  World::Call call(W(), "EdsGetCameraList", Ptr(list));
  if (call.fault()) return call.Result(call.fault());
  if (!list) return call.Result(kErrInvalidPointer);
  *list = Ref(W().NewHandle(kCameraList, -1));
  return call.Result(0);
}

// The connected cameras, in scenario order: a pulled cable drops a camera.
static QList<int> Listed() {
  // This returns the indexes of connected cameras. Three cameras with the second unplugged give
  // {0, 2}, so list index 1 names camera 2.
  QList<int> listed;
  for (int i = 0; i < static_cast<int>(W().cameras().size()); ++i)
    if (W().cameras()[i].connected) listed.append(i);
  return listed;
}

// The card: camera → one volume → "DCIM" → "100CANON" → the files.
static EdsError Children(World::Call& call, EdsBaseRef ref, int* kind, int* camera, Item** item, EdsUInt32* count) {
  // Children is shared by the count and child lookups. It yields the handle's kind and camera, the
  // item when the handle is an item, and the number of children.
  if (!W().HandleOf(H(ref), kind, camera)) return kErrInvalidHandle;
  *item = nullptr;
  // The list has no camera, so it skips SetCamera and the link checks.
  if (*kind == kCameraList) {
    *count = static_cast<EdsUInt32>(Listed().size());
    return 0;
  }
  call.SetCamera(*camera);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(*camera);
  if (!c || !c->connected) return kErrCommDisconnected;
  // A camera has one volume and a volume has one "DCIM" folder. Both require an open session.
  if (*kind == kCamera || *kind == kVolume) {
    if (!c->sessionOpen) return kErrSessionNotOpen;
    *count = 1;
    return 0;
  }
  // Only items have children beyond this point. "DCIM" has one, "100CANON" has one per card name,
  // and a file has none.
  if (*kind != kItem) return kErrInvalidHandle;
  auto it = Items().find(H(ref));
  if (it == Items().end()) return kErrInvalidHandle;
  *item = &it->second;
  *count = (*item)->folderLevel == 1 ? 1 : (*item)->folderLevel == 2 ? static_cast<EdsUInt32>(c->card.size()) : 0;
  return 0;
}

REMOTE_EXPORT EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* count) {
  World::Call call(W(), "EdsGetChildCount", Ptr(ref));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0, camera = -1;
  Item* item = nullptr;
  EdsUInt32 n = 0;
  if (const EdsError e = Children(call, ref, &kind, &camera, &item, &n)) return call.Result(e);
  // The output pointer is checked only after Children. A bad handle is therefore reported ahead of
  // a null pointer.
  if (!count) return call.Result(kErrInvalidPointer);
  *count = n;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* child) {
  World::Call call(W(), "EdsGetChildAtIndex", Ptr(ref) + QStringLiteral(", %1").arg(index));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0, camera = -1;
  Item* item = nullptr;
  EdsUInt32 n = 0;
  if (const EdsError e = Children(call, ref, &kind, &camera, &item, &n)) return call.Result(e);
  if (!child) return call.Result(kErrInvalidPointer);
  // The index is bounded by the count from Children. A card of 3 files accepts indexes 0 to 2, and
  // a file item accepts none.
  if (index < 0 || static_cast<EdsUInt32>(index) >= n) return call.Result(kErrInvalidIndex);
  if (kind == kCameraList) {
    // The list index is mapped through Listed, so it names a connected camera and not a position
    // in the scenario.
    const int listed = Listed()[index];
    auto& handles = W().cameraHandles();
    auto it = handles.find(listed);
    if (it == handles.end()) {
      // A camera gets one shared handle. The first lookup creates it and later lookups retain it,
      // so each returned reference needs its own EdsRelease.
      it = handles.emplace(listed, W().NewHandle(kCamera, listed)).first;
    } else {
      // Retaining here makes the count match the number of references handed out.
      W().RetainHandle(it->second);
    }
    *child = Ref(it->second);
    return call.Result(0);
  }
  // A new volume handle is made at every lookup. Repeated calls give distinct handles for the same
  // card.
  if (kind == kCamera) {
    *child = Ref(W().NewHandle(kVolume, camera));
    return call.Result(0);
  }
  // Items are also new at each lookup, even for the same folder or file. Folders hold no bytes.
  const uintptr_t h = W().NewHandle(kItem, camera);
  if (kind == kVolume) {
    Items()[h] = Item{QStringLiteral("DCIM"), 1, false, {}};
  } else if (item->folderLevel == 1) {
    Items()[h] = Item{QStringLiteral("100CANON"), 2, false, {}};
  } else {
    // The file's bytes are taken now by value. A later format or delete does not change what this
    // item downloads.
    const Camera* c = W().CameraAt(camera);
    // The card index equals the child index, so the order of names on the card is the order
    // children are listed in.
    const QString name = c->card[index];
    Items()[h] = Item{name, 0, false, CardBytes(*c, name)};
  }
  *child = Ref(h);
  return call.Result(0);
}

// Device information needs a link but no session.
REMOTE_EXPORT EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* info) {
  World::Call call(W(), "EdsGetDeviceInfo", Ptr(camera));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, false, &c)) return call.Result(e);
  if (!info) return call.Result(kErrInvalidPointer);
  // The struct is zeroed first. strncpy with size − 1 then always leaves a terminating zero, and
  // longer port names or descriptions are cut.
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->szPortName, c->port.toLatin1().constData(), sizeof info->szPortName - 1);
  std::strncpy(info->szDeviceDescription, c->name.toLatin1().constData(), sizeof info->szDeviceDescription - 1);
  info->deviceSubType = c->subtype;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsOpenSession(EdsCameraRef camera) {
  World::Call call(W(), "EdsOpenSession", Ptr(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  // A second open is refused with its own error, and the script is not restarted.
  if (c->sessionOpen) return call.Result(0x201E);  // session already open
  c->sessionOpen = true;
  // The camera's script starts only on a successful open, after the session flag is set.
  W().StartScript(index);
  return call.Result(0);
}

// Closing needs an open session, so a second close answers session-not-open.
REMOTE_EXPORT EdsError EdsCloseSession(EdsCameraRef camera) {
  World::Call call(W(), "EdsCloseSession", Ptr(camera));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  c->sessionOpen = false;
  return call.Result(0);
}

// The type and size come from the same DataType and Size that EdsGetPropertyData and
// EdsSetPropertyData use.
REMOTE_EXPORT EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsDataType* type,
                                          EdsUInt32* size) {
  World::Call call(W(), "EdsGetPropertySize", Ptr(ref) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  // Both output pointers must be present before the property is looked up.
  if (!type || !size) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  *type = DataType(it->second);
  *size = Size(it->second);
  return call.Result(0);
}

// Properties of a live-view frame or a RAW image.
static EdsError ImageProperty(int kind, uintptr_t ref, EdsPropertyID property, EdsUInt32 size, void* data) {
  // The answer is built as 32-bit words in bytes and copied out only when the caller's size holds
  // it all. The zoom rectangle needs 16 bytes, so a size of 8 answers invalid length. The
  // histogram needs 4 bytes per entry.
  QByteArray bytes;
  auto words = [&](std::initializer_list<int32_t> values) {
    for (int32_t v : values) bytes += Word(static_cast<uint32_t>(v));
  };
  // A RAW image answers one word from its development settings. GetDevelopSetting's error is
  // returned as it stands.
  if (kind == kImage) {
    int32_t value = 0;
    if (const EdsError e = remote::sdk::GetDevelopSetting(RawImages()[ref], property, &value)) return e;
    words({value});
  } else {
    const EvfImage& e = EvfImages()[ref];
    // No frame has been downloaded into this image yet.
    if (!e.filled) return kErrObjectNotReady;
    switch (property) {
      case kPropEvfZoom:
        words({static_cast<int32_t>(e.zoom)});
        break;
      case kPropEvfZoomPosition:
        words({e.zoomPosition[0], e.zoomPosition[1]});
        break;
      case kPropEvfZoomRect:
        words({e.zoomRect[0], e.zoomRect[1], e.zoomRect[2], e.zoomRect[3]});
        break;
      case kPropEvfImagePosition:
        words({e.imagePosition[0], e.imagePosition[1]});
        break;
      case kPropEvfCoordinateSystem:
        words({e.coordinates[0], e.coordinates[1]});
        break;
      // The histogram's length follows the last frame served, so its size is known only after a
      // download.
      case kPropEvfHistogram:
        for (uint32_t v : e.histogram) bytes += Word(v);
        break;
      default:
        return kErrPropertyUnavailable;
    }
  }
  // The data pointer is tested after the property is resolved. An unknown property therefore
  // answers "unavailable" even with null data.
  if (!data) return kErrInvalidPointer;
  // A larger buffer is accepted, and only the answer's bytes are written; the rest is left as it
  // was.
  if (size < static_cast<EdsUInt32>(bytes.size())) return kErrInvalidLength;
  std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
  return 0;
}

REMOTE_EXPORT EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size,
                                          void* data) {
  World::Call call(W(), "EdsGetPropertyData",
                   Ptr(ref) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size));
  // Live-view and RAW image handles are answered without any camera, link or session check. Only
  // the scripted fault applies to them.
  if (int kind = 0; W().HandleOf(H(ref), &kind, nullptr) && (kind == kEvfImage || kind == kImage)) {
    if (call.fault()) return call.Result(call.fault());
    return call.Result(ImageProperty(kind, H(ref), property, size, data));
  }
  // Everything else must be a camera with an open session.
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  if (!data) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  const Property& p = it->second;
  // Strings are cut to fit and always terminated. "EOS" with size 2 yields "E" and a zero. The
  // whole buffer is zero-filled first.
  if (p.type == ValueType::String) {
    if (size == 0) return call.Result(kErrInvalidLength);
    // A size of 0 has already been refused, so size − 1 cannot go below zero here.
    const auto n = std::min<qsizetype>(p.value.size(), static_cast<qsizetype>(size) - 1);
    std::memset(data, 0, size);
    std::memcpy(data, p.value.constData(), static_cast<size_t>(n));
    return call.Result(0);
  }
  // Other types need at least Size(p) bytes, and exactly Size(p) bytes are written.
  if (size < Size(p)) return call.Result(kErrInvalidLength);
  // A fixed-size Bytes value longer than its stored data is padded with zeros. With fixedSize 8
  // and 5 stored bytes, the last 3 are zero.
  std::memset(data, 0, Size(p));
  std::memcpy(data, p.value.constData(), std::min<size_t>(Size(p), static_cast<size_t>(p.value.size())));
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size,
                                          const void* data) {
  // The written value appears in the log only when exactly 4 bytes are given.
  World::Call call(
      W(), "EdsSetPropertyData",
      Ptr(ref) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size) +
          (data && size == 4 ? QStringLiteral(", ") + Hex(*static_cast<const uint32_t*>(data)) : QString()));
  // A RAW image takes one 4-byte setting, forwarded to SetDevelopSetting. No camera is involved
  // and no event is raised.
  if (int kind = 0; W().HandleOf(H(ref), &kind, nullptr) && kind == kImage) {
    // Development settings of a RAW image: a white-balance code the
    // developer knows, or a colour temperature.
    if (call.fault()) return call.Result(call.fault());
    if (!data) return call.Result(kErrInvalidPointer);
    if (size != 4) return call.Result(kErrInvalidLength);
    // The value is reinterpreted as signed, so colour temperatures and codes are passed as
    // int32_t.
    const auto value = static_cast<int32_t>(*static_cast<const uint32_t*>(data));
    return call.Result(remote::sdk::SetDevelopSetting(RawImages()[H(ref)], property, value));
  }
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, ref, true, &c, &index)) return call.Result(e);
  if (!data) return call.Result(kErrInvalidPointer);
  // Recording is handled before the property table. It works whether or not the camera lists the
  // property, and no change event is raised for it.
  if (property == kPropRecord) {
    // Movie recording: 4 starts, 0 ends and writes the movie to the card.
    if (size != 4) return call.Result(kErrInvalidLength);
    const uint32_t value = *static_cast<const uint32_t*>(data);
    // Writing 4 while already recording keeps recording.
    if (value == 4) {
      c->recording = true;
    } else if (value == 0 && c->recording) {
      c->recording = false;
      // Movies share the counter with stills. After IMG_0012 the next movie is MVI_0013.MOV.
      const QString name = QStringLiteral("MVI_%1.MOV").arg(NextFileNumber(*c), 4, 10, QLatin1Char('0'));
      // toHost is false, so the movie goes only to the card and raises a created event.
      Deliver(index, *c, name, QByteArray("simulated movie ") + name.toLatin1(), false);
    } else if (value != 0) {
      return call.Result(0x86);
    }
    return call.Result(0);
  }
  // Unlisted properties cannot be created by writing them.
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  Property& p = it->second;
  // The caller's bytes are copied whole, size included, before the type decides how much of them
  // to keep.
  const QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  switch (p.type) {
    case ValueType::String: {
      if (size == 0) return call.Result(kErrInvalidLength);
      // A string is stored up to its first zero: "ABC\0xx" stores "ABC". A buffer with no zero is
      // stored whole.
      const qsizetype end = bytes.indexOf('\0');
      p.value = end < 0 ? bytes : bytes.left(end);
      break;
    }
    case ValueType::UInt32:
    case ValueType::Int32: {
      if (size != 4) return call.Result(kErrInvalidLength);
      // The first word of the buffer is read and treated as signed for both 32-bit types.
      const auto value = static_cast<int32_t>(WordAt(bytes));
      // World::Accepts decides which values the camera takes. A refused value leaves the stored
      // one unchanged and raises no event.
      if (!World::Accepts(p, value)) return call.Result(0x86);  // device invalid parameter
      // readback maps an accepted value to the value the camera stores. A mapped write therefore
      // reads back differently, while unmapped values are stored as written.
      p.value = Word(static_cast<uint32_t>(p.readback.value(value, value)));
      break;
    }
    case ValueType::Int32Array:
    case ValueType::Time:
    case ValueType::Bytes:
      // Arrays, times and byte blocks must match Size exactly. A fixed-size Bytes property takes
      // only its fixed length.
      if (size != Size(p)) return call.Result(kErrInvalidLength);
      p.value = bytes;
      break;
  }
  // Live view to the computer: its frames are encoded now, not at the first download.
  if (property == kPropEvfOutputDevice && (WordAt(p.value) & 2))
    FramesOf(c->frameWidth > 0 ? c->frameWidth : 960, c->frameHeight > 0 ? c->frameHeight : 640);
  // The change event fires after every successful write, even when the stored value did not
  // change.
  RaisePropertyChanged(index, property);
  return call.Result(0);
}

// The list of allowed values comes from the property's desc.
REMOTE_EXPORT EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID property, EdsPropertyDesc* desc) {
  World::Call call(W(), "EdsGetPropertyDesc", Ptr(ref) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  if (!desc) return call.Result(kErrInvalidPointer);
  // The struct is zeroed before the lookup, so a missing property leaves it empty.
  std::memset(desc, 0, sizeof *desc);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  const QList<int32_t>& list = it->second.desc;
  // At most 128 values are copied. A list of 200 yields its first 128, and the unused slots stay
  // zero.
  desc->numElements = static_cast<EdsInt32>(std::min<qsizetype>(list.size(), 128));
  for (int i = 0; i < desc->numElements; ++i) desc->propDesc[i] = list[i];
  return call.Result(0);
}

// Every command needs an open session. Shots follow the same path as scripted shutter events.
REMOTE_EXPORT EdsError EdsSendCommand(EdsCameraRef camera, EdsCameraCommand command, EdsInt32 param) {
  World::Call call(W(), "EdsSendCommand", Ptr(camera) + QStringLiteral(", %1, %2").arg(command).arg(param));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, camera, true, &c, &index)) return call.Result(e);
  switch (command) {
    case kCommandTakePicture:
      Shoot(index, *c);
      return call.Result(0);
    case kCommandExtendShutDownTimer:
      return call.Result(0);
    case kCommandBulbStart:
      c->bulbOpen = true;
      return call.Result(0);
    // Ending an exposure that was never started is refused. A started one yields exactly one shot
    // when it ends.
    case kCommandBulbEnd:
      if (!c->bulbOpen) return call.Result(kErrInvalidParameter);
      c->bulbOpen = false;
      Shoot(index, *c);
      return call.Result(0);
    // Only the low 16 bits of param are compared. 0x00010003 shoots, and every other value is
    // accepted without a shot.
    case kCommandPressShutterButton:
      // Completely pressed (with or without AF) releases the shutter.
      if ((param & 0xFFFF) == 3) Shoot(index, *c);
      return call.Result(0);
    // The live-view commands are accepted without any change to the camera.
    case 0x102:  // live-view autofocus
    case 0x103:  // live-view lens drive
    case 0x104:  // live-view click white balance
      return call.Result(0);
    default:
      return call.Result(kErrNotSupported);
  }
}

REMOTE_EXPORT EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsCameraStatusCommand command, EdsInt32 param) {
  World::Call call(W(), "EdsSendStatusCommand", Ptr(camera) + QStringLiteral(", %1, %2").arg(command).arg(param));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  // Commands up to kStatusUIUnLock are accepted and change nothing. Larger ones are refused.
  return call.Result(command <= kStatusUIUnLock ? 0 : kErrInvalidParameter);
}

REMOTE_EXPORT EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity capacity) {
  World::Call call(W(), "EdsSetCapacity",
                   Ptr(camera) + QStringLiteral(", %1, %2, %3")
                                     .arg(capacity.numberOfFreeClusters)
                                     .arg(capacity.bytesPerSector)
                                     .arg(capacity.reset));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  // Only bytesPerSector is checked, and nothing is stored.
  return call.Result(capacity.bytesPerSector > 0 ? 0 : kErrInvalidParameter);
}

// Only the "all events" code is accepted, and no session is needed. A handler is stored per camera
// and family, so a later call replaces an earlier one, including with a null function.
static EdsError SetHandler(const char* name, EdsCameraRef camera, uint32_t event, uint32_t all, int family,
                           void* function, void* context) {
  World::Call call(W(), name, Ptr(camera) + QStringLiteral(", ") + Hex(event));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  if (event != all) return call.Result(kErrInvalidParameter);
  W().handlers()[{index, family}] = Handler{function, context, 0};
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event,
                                                  EdsPropertyEventHandler handler, void* context) {
  return SetHandler("EdsSetPropertyEventHandler", camera, event, kPropertyEventAll, kFamilyProperty,
                    reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event,
                                                EdsObjectEventHandler handler, void* context) {
  return SetHandler("EdsSetObjectEventHandler", camera, event, kObjectEventAll, kFamilyObject,
                    reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event,
                                                     EdsStateEventHandler handler, void* context) {
  return SetHandler("EdsSetCameraStateEventHandler", camera, event, kStateEventAll, kFamilyState,
                    reinterpret_cast<void*>(handler), context);
}

// This only reports the scripted fault. Events reach handlers through Raise, not through this
// call.
REMOTE_EXPORT EdsError EdsGetEvent() {
  World::Call call(W(), "EdsGetEvent", QString());
  return call.Result(call.fault());
}

// The card and the pictures waiting in the camera's memory.

REMOTE_EXPORT EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef ref, EdsDirectoryItemInfo* info) {
  // Directory items need no session, only a link.
  World::Call call(W(), "EdsGetDirectoryItemInfo", Ptr(ref));
  Item* item = nullptr;
  if (const EdsError e = ItemOf(call, ref, &item)) return call.Result(e);
  if (!info) return call.Result(kErrInvalidPointer);
  std::memset(info, 0, sizeof *info);
  // The size is the length of the item's bytes, which is 0 for folders.
  info->size = static_cast<EdsUInt64>(item->bytes.size());
  info->isFolder = item->folderLevel > 0 ? 1 : 0;
  std::strncpy(info->szFileName, item->name.toLatin1().constData(), sizeof info->szFileName - 1);
  return call.Result(0);
}

// Folders cannot be deleted.
REMOTE_EXPORT EdsError EdsDeleteDirectoryItem(EdsDirectoryItemRef ref) {
  World::Call call(W(), "EdsDeleteDirectoryItem", Ptr(ref));
  Item* item = nullptr;
  Camera* c = nullptr;
  if (const EdsError e = ItemOf(call, ref, &item, &c)) return call.Result(e);
  if (item->folderLevel > 0) return call.Result(kErrNotSupported);
  // A picture waiting in memory is not on the card. Its deletion succeeds and changes nothing.
  if (!item->inMemory) {
    // Deleting a name no longer on the card, for example a second time, answers "file not found".
    // The item entry itself stays until its handle is released.
    if (!c->card.removeOne(item->name)) return call.Result(0x22);  // file not found
    c->cardFiles.remove(item->name);
  }
  return call.Result(0);
}

// Only a volume handle is accepted. No session is required.
REMOTE_EXPORT EdsError EdsFormatVolume(EdsVolumeRef volume) {
  World::Call call(W(), "EdsFormatVolume", Ptr(volume));
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(volume), &kind, &camera) || kind != kVolume) return call.Result(kErrInvalidHandle);
  call.SetCamera(camera);
  if (call.fault()) return call.Result(call.fault());
  Camera* c = W().CameraAt(camera);
  if (!c->connected) return call.Result(kErrCommDisconnected);
  // Formatting empties both the names and their stored bytes. Items already handed out keep the
  // bytes they hold.
  c->card.clear();
  c->cardFiles.clear();
  return call.Result(0);
}

// The transfer writes the first size bytes of the item into the stream at the stream's position.
REMOTE_EXPORT EdsError EdsDownload(EdsDirectoryItemRef ref, EdsUInt64 size, EdsStreamRef stream) {
  World::Call call(W(), "EdsDownload", Ptr(ref) + QStringLiteral(", %1, ").arg(size) + Ptr(stream));
  // The faulted path runs before any item or stream check, so it returns the fault whatever the
  // handles are.
  if (const EdsError fault = call.fault()) {
    // An injected fault cuts the transfer short: half the picture reaches
    // the stream first, and "communication disconnected" pulls the cable.
    int kind = 0, camera = -1;
    // Half of the item is written, rounding down: a 1001-byte item puts 500 bytes into the stream.
    const auto it = Items().find(H(ref));
    if (W().HandleOf(H(ref), &kind, &camera) && kind == kItem && it != Items().end()) {
      if (Stream* s = StreamOf(stream)) StreamWrite(*s, it->second.bytes.left(it->second.bytes.size() / 2));
      // Only the disconnected fault pulls the cable. Other faults leave the camera linked.
      if (fault == kErrCommDisconnected) PullCable(W(), camera);
    }
    return call.Result(fault);
  }
  Item* item = nullptr;
  int camera = -1;
  if (const EdsError e = ItemOf(call, ref, &item, nullptr, &camera)) return call.Result(e);
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (item->folderLevel > 0) return call.Result(kErrNotSupported);
  // Asking for more than the item holds is refused. A smaller size writes a prefix, for example
  // 100 bytes of a 5000-byte file.
  if (size > static_cast<EdsUInt64>(item->bytes.size())) return call.Result(kErrInvalidLength);
  if (const EdsError e = StreamWrite(*s, item->bytes.left(static_cast<qsizetype>(size)))) return call.Result(e);
  // Progress is reported only after the bytes are in the stream.
  RaiseProgress(camera, *s);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsDownloadThumbnail(EdsDirectoryItemRef ref, EdsStreamRef stream) {
  World::Call call(W(), "EdsDownloadThumbnail", Ptr(ref) + QStringLiteral(", ") + Ptr(stream));
  Item* item = nullptr;
  if (const EdsError e = ItemOf(call, ref, &item)) return call.Result(e);
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (item->folderLevel > 0) return call.Result(kErrNotSupported);
  // The thumbnail is a 160×120 test card labelled with the item's name. It is not derived from the
  // item's bytes.
  return call.Result(StreamWrite(*s, TestCardJpeg(160, 120, item->name)));
}

// This only checks that the item and its camera are still usable, and changes nothing.
REMOTE_EXPORT EdsError EdsDownloadComplete(EdsDirectoryItemRef ref) {
  World::Call call(W(), "EdsDownloadComplete", Ptr(ref));
  Item* item = nullptr;
  return call.Result(ItemOf(call, ref, &item));
}

// Streams: a file, or bytes in memory.

REMOTE_EXPORT EdsError EdsCreateFileStream(const char* fileName, EdsUInt32 disposition, EdsUInt32 access,
                                           EdsStreamRef* stream) {
  // Two combinations are supported. Create-always with write access truncates or creates the file.
  // Open-existing with read access opens it for reading. Any other pair is refused.
  World::Call call(W(), "EdsCreateFileStream",
                   QStringLiteral("\"%1\", %2, %3").arg(QString::fromLocal8Bit(fileName)).arg(disposition).arg(access));
  if (call.fault()) return call.Result(call.fault());
  if (!fileName || !stream) return call.Result(kErrInvalidPointer);
  auto file = std::make_unique<QFile>(QFile::decodeName(fileName));
  QIODevice::OpenMode mode;
  if (disposition == kFileCreateAlways && access == kAccessWrite)
    mode = QIODevice::WriteOnly | QIODevice::Truncate;
  else if (disposition == kFileOpenExisting && access == kAccessRead)
    mode = QIODevice::ReadOnly;
  else
    return call.Result(kErrInvalidParameter);
  // A missing file for reading is reported as "file not found" before the open is tried. Other
  // open failures answer "file open error".
  if (mode == QIODevice::ReadOnly && !file->exists()) return call.Result(0x22);  // file not found
  if (!file->open(mode)) return call.Result(0x23);                               // file open error
  // Streams belong to no camera, so they stay usable after a camera disconnects.
  const uintptr_t h = W().NewHandle(kStream, -1);
  Streams()[h].file = std::move(file);
  *stream = Ref(h);
  return call.Result(0);
}

// The buffer starts at the requested size, filled with zeros, and its position is 0. Writes past
// the end grow it.
REMOTE_EXPORT EdsError EdsCreateMemoryStream(EdsUInt64 size, EdsStreamRef* stream) {
  World::Call call(W(), "EdsCreateMemoryStream", QString::number(size));
  if (call.fault()) return call.Result(call.fault());
  if (!stream) return call.Result(kErrInvalidPointer);
  // Anything over 1 << 30 bytes (1 GiB) is refused.
  if (size > (1u << 30)) return call.Result(0x03);  // memory allocation failed
  const uintptr_t h = W().NewHandle(kStream, -1);
  // A size of 0 gives an empty buffer that grows with the first write.
  Streams()[h].memory = QByteArray(static_cast<qsizetype>(size), '\0');
  *stream = Ref(h);
  return call.Result(0);
}

// The length of a file stream is the file's current size, and that of a memory stream is its
// buffer size.
static EdsUInt64 LengthOf(const Stream& s) { return static_cast<EdsUInt64>(s.file ? s.file->size() : s.memory.size()); }

REMOTE_EXPORT EdsError EdsRead(EdsStreamRef stream, EdsUInt64 size, void* buffer, EdsUInt64* readSize) {
  World::Call call(W(), "EdsRead", Ptr(stream) + QStringLiteral(", %1").arg(size));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!buffer || !readSize) return call.Result(kErrInvalidPointer);
  // The bytes left are clamped at zero. With length 100, position 60 and a request of 50, 40 bytes
  // are read. At or past the end, 0 bytes are read and the call still succeeds.
  const EdsUInt64 left = LengthOf(*s) - std::min<EdsUInt64>(LengthOf(*s), static_cast<EdsUInt64>(s->position));
  const EdsUInt64 n = std::min(size, left);
  // File reads seek to the stream's own position first. A short read counts as a read error, and
  // in that case the position is not advanced.
  if (s->file) {
    if (!s->file->seek(s->position) ||
        s->file->read(static_cast<char*>(buffer), static_cast<qint64>(n)) != static_cast<qint64>(n))
      return call.Result(0x27);  // file read error
  } else {
    std::memcpy(buffer, s->memory.constData() + s->position, static_cast<size_t>(n));
  }
  s->position += static_cast<qint64>(n);
  *readSize = n;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsWrite(EdsStreamRef stream, EdsUInt64 size, const void* buffer, EdsUInt64* writtenSize) {
  World::Call call(W(), "EdsWrite", Ptr(stream) + QStringLiteral(", %1").arg(size));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!buffer || !writtenSize) return call.Result(kErrInvalidPointer);
  // Writes over 1 GiB are refused. Otherwise the whole buffer is written, so writtenSize always
  // equals size on success.
  if (size > (1u << 30)) return call.Result(kErrInvalidLength);
  if (const EdsError e = StreamWrite(*s, QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size))))
    return call.Result(e);
  *writtenSize = size;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSeek(EdsStreamRef stream, EdsInt64 offset, EdsUInt32 origin) {
  World::Call call(W(), "EdsSeek", Ptr(stream) + QStringLiteral(", %1, %2").arg(offset).arg(origin));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  const auto length = static_cast<EdsInt64>(LengthOf(*s));
  // The origin selects the base. Begin gives 0 and end gives the length. Any other origin up to
  // kSeekEnd uses the current position.
  const EdsInt64 base = origin == kSeekBegin ? 0 : origin == kSeekEnd ? length : s->position;
  // The target must lie between 0 and the length, both included. With length 100 and position 30,
  // offset −40 from the current position is refused, while offset 0 from the end lands on 100.
  if (origin > kSeekEnd || base + offset < 0 || base + offset > length) return call.Result(0xA5);  // stream seek error
  s->position = base + offset;
  return call.Result(0);
}

// The position is reported even under a scripted fault.
REMOTE_EXPORT EdsError EdsGetPosition(EdsStreamRef stream, EdsUInt64* position) {
  World::Call call(W(), "EdsGetPosition", Ptr(stream));
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!position) return call.Result(kErrInvalidPointer);
  *position = static_cast<EdsUInt64>(s->position);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetLength(EdsStreamRef stream, EdsUInt64* length) {
  World::Call call(W(), "EdsGetLength", Ptr(stream));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!length) return call.Result(kErrInvalidPointer);
  *length = LengthOf(*s);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetPointer(EdsStreamRef stream, void** pointer) {
  World::Call call(W(), "EdsGetPointer", Ptr(stream));
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!pointer) return call.Result(kErrInvalidPointer);
  // Only memory streams expose their buffer. A later write that grows the buffer can move it, so
  // the pointer should be fetched again after writing.
  if (s->file) return call.Result(kErrNotSupported);
  *pointer = s->memory.data();
  return call.Result(0);
}

// The callback and context replace any earlier ones on this stream, and only stream handles are
// accepted.
REMOTE_EXPORT EdsError EdsSetProgressCallback(EdsBaseRef ref, EdsProgressCallback callback, EdsUInt32 option,
                                              void* context) {
  World::Call call(W(), "EdsSetProgressCallback", Ptr(ref) + QStringLiteral(", %1").arg(option));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(ref);
  if (!s) return call.Result(kErrInvalidHandle);
  s->progress = callback;
  s->context = context;
  return call.Result(0);
}

// Live view and RAW development.

REMOTE_EXPORT EdsError EdsCreateEvfImageRef(EdsStreamRef stream, EdsEvfImageRef* image) {
  World::Call call(W(), "EdsCreateEvfImageRef", Ptr(stream));
  if (call.fault()) return call.Result(call.fault());
  // The stream must exist now, but it is looked up again at each download.
  if (!StreamOf(stream)) return call.Result(kErrInvalidHandle);
  if (!image) return call.Result(kErrInvalidPointer);
  const uintptr_t h = W().NewHandle(kEvfImage, -1);
  EvfImages()[h].stream = H(stream);
  *image = Ref(h);
  return call.Result(0);
}

// A frame is served only when both hold: the output-device word has bit 1 (value 2) set, and the
// live-view mode is 1. Otherwise the call answers "object not ready".
REMOTE_EXPORT EdsError EdsDownloadEvfImage(EdsCameraRef camera, EdsEvfImageRef image) {
  World::Call call(W(), "EdsDownloadEvfImage", Ptr(camera) + QStringLiteral(", ") + Ptr(image));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  int kind = 0;
  // The image is not tied to a camera, so one image may receive frames from any camera.
  if (!W().HandleOf(H(image), &kind, nullptr) || kind != kEvfImage) return call.Result(kErrInvalidHandle);
  EvfImage& evf = EvfImages()[H(image)];
  Stream* stream = StreamOf(Ref(evf.stream));
  if (!stream) return call.Result(kErrInvalidHandle);
  // Frames flow while live view goes to the computer, one every frame interval.
  if (!(Prop32(*c, kPropEvfOutputDevice, 0) & 2) || Prop32(*c, kPropEvfMode, 0) != 1)
    return call.Result(kErrObjectNotReady);
  const auto now = std::chrono::steady_clock::now();
  // One frame is served per frame interval. With 100 ms, a call 40 ms after the last answers "not
  // ready" and does not advance the frame counter.
  if (c->evfServedAt && now - *c->evfServedAt < std::chrono::milliseconds(c->frameIntervalMs))
    return call.Result(kErrObjectNotReady);
  // The served time is recorded before the write, so a failed write still uses up the interval.
  c->evfServedAt = now;
  const std::vector<LiveFrame>& frames =
      FramesOf(c->frameWidth > 0 ? c->frameWidth : 960, c->frameHeight > 0 ? c->frameHeight : 640);
  // The frame counter cycles through the eight cached frames.
  const LiveFrame& frame = frames[c->evfFrame++ % frames.size()];
  if (const EdsError e = StreamWrite(*stream, frame.jpeg)) return call.Result(e);
  // The metadata below is refreshed only after a successful write.
  evf.filled = true;
  evf.zoom = Prop32(*c, kPropEvfZoom, 1);
  auto zp = c->properties.find(kPropEvfZoomPosition);
  if (zp != c->properties.end()) {
    evf.zoomPosition[0] = static_cast<int32_t>(WordAt(zp->second.value, 0));
    evf.zoomPosition[1] = static_cast<int32_t>(WordAt(zp->second.value, 1));
  }
  evf.coordinates[0] = c->pictureWidth > 0 ? c->pictureWidth : 1200;
  evf.coordinates[1] = c->pictureHeight > 0 ? c->pictureHeight : 800;
  // The magnifier frame: a fifth of the picture at the zoom position.
  evf.zoomRect[0] = evf.zoomPosition[0];
  // With a 1200×800 picture the magnifier is 240×160, placed at the zoom position.
  evf.zoomRect[1] = evf.zoomPosition[1];
  evf.zoomRect[2] = evf.coordinates[0] / 5;
  evf.zoomRect[3] = evf.coordinates[1] / 5;
  // At zoom 1 the image position is the origin. Otherwise it follows the zoom position.
  evf.imagePosition[0] = evf.zoom == 1 ? 0 : evf.zoomPosition[0];
  evf.imagePosition[1] = evf.zoom == 1 ? 0 : evf.zoomPosition[1];
  evf.histogram = frame.histogram;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsCreateImageRef(EdsStreamRef stream, EdsImageRef* image) {
  World::Call call(W(), "EdsCreateImageRef", Ptr(stream));
  if (call.fault()) return call.Result(call.fault());
  Stream* s = StreamOf(stream);
  if (!s) return call.Result(kErrInvalidHandle);
  if (!image) return call.Result(kErrInvalidPointer);
  // Only a readable file stream can be opened as a RAW image, since development works from the
  // file name.
  if (!s->file || !s->file->isReadable()) return call.Result(kErrNotSupported);
  const QString file = s->file->fileName();
  // Only files that IsDevelopableRaw accepts get a handle.
  if (!remote::sdk::IsDevelopableRaw(file)) return call.Result(0x2C);  // file format unrecognized
  const uintptr_t h = W().NewHandle(kImage, -1);
  // Only the file name is set here. All development settings keep their defaults until
  // EdsSetPropertyData changes them.
  RawImages()[h].file = file;
  *image = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSaveImage(EdsImageRef image, EdsUInt32 targetType, EdsSaveImageSetting setting,
                                    EdsStreamRef stream) {
  World::Call call(W(), "EdsSaveImage",
                   Ptr(image) + QStringLiteral(", %1, %2, ").arg(targetType).arg(setting.JPEGQuality) +
                       Ptr(setting.iccProfileStream) + QStringLiteral(", ") + Ptr(stream));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(image), &kind, nullptr) || kind != kImage) return call.Result(kErrInvalidHandle);
  Stream* out = StreamOf(stream);
  if (!out) return call.Result(kErrInvalidHandle);
  if (targetType != kTargetImageJpeg && targetType != kTargetImageTiff && targetType != kTargetImageTiff16)
    return call.Result(kErrInvalidParameter);
  // The stored request is copied, so the target, quality and profile set below do not persist on
  // the image handle.
  remote::sdk::RawDevelopRequest request = RawImages()[H(image)];
  request.target = targetType;
  request.jpegQuality = static_cast<int>(setting.JPEGQuality);
  // An ICC profile stream is optional, but when it is given it must be a valid stream.
  if (setting.iccProfileStream) {
    Stream* icc = StreamOf(setting.iccProfileStream);
    if (!icc) return call.Result(kErrInvalidHandle);
    if (icc->file) {
      // A file profile is read whole from its start, which moves that stream's file offset but not
      // its stored position.
      icc->file->seek(0);
      request.iccProfile = icc->file->readAll();
    } else {
      // A memory profile is taken whole, whatever the stream's position is.
      request.iccProfile = icc->memory;
    }
  }
  const QByteArray developed = remote::sdk::DevelopRaw(request);
  // An empty development result is reported as corrupt data, and nothing is written to the output
  // stream.
  if (developed.isEmpty()) return call.Result(0x2D);  // file data corrupt
  return call.Result(StreamWrite(*out, developed));
}
