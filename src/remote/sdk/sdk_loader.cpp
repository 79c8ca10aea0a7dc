/*
 * Binds each camera SDK backend once, from its absolute path, under one mutex. Load checks that
 * the file exists and loads it. It then compares the four version numbers reported by the
 * SdkBackendVersion export with the expected ones and resolves every entry name into the state's
 * table. Failures throw idsnap::Exception and leave the state unloaded; loaded is set only after
 * every entry is bound. BoundEntry returns resolved addresses by entry index, and BackendAdvice
 * asks the loaded EOS backend for advice text on an error code.
 */
#include "remote/sdk/sdk_loader.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <array>
#include <memory>
#include <vector>

#include "foundation/exception.h"
#include "foundation/paths.h"

namespace remote {
namespace sdk {

namespace {

// Binding state of one SDK; entries is indexed by the entry enum's value.
struct SdkState {
  const char* fileName;
  const char* unit;  // named in a missing entry's assertion
  std::array<uint16_t, 4> version;
  const char* const* entryNames;
  int entryCount;
  bool loaded = false;
  std::unique_ptr<QLibrary> library;
  std::vector<void*> entries;
};

// Ordered as SdkKind (CD, PR, EDS), because State indexes this array by the enum's value.
SdkState gStates[] = {
    {"libCDSDK.so",
     "CDAPI",
     {7, 3, 0, 6},
     kCDEntryNames,
     static_cast<int>(std::size(kCDEntryNames)),
     false,
     nullptr,
     {}},
    {"libPRSDK.so",
     "PRAPI",
     {1, 1, 0, 20},
     kPREntryNames,
     static_cast<int>(std::size(kPREntryNames)),
     false,
     nullptr,
     {}},
    {"libEDSDK.so",
     "EDSDK",
     {2, 14, 10, 13},
     kEdsEntryNames,
     static_cast<int>(std::size(kEdsEntryNames)),
     false,
     nullptr,
     {}},
};
// Guards loading and unloading of every state; Entry reads without it.
QMutex gMutex;

SdkState& State(SdkKind kind) { return gStates[static_cast<int>(kind)]; }

[[noreturn]] void InOutError(const QString& message) {
  throw idsnap::Exception(QStringLiteral("EInOutError"), message);
}

// Returns the state to how it was before any load, so the next Load starts over.
void Unload(SdkState& s) {
  s.loaded = false;
  s.entries.clear();
  if (s.library) s.library->unload();
  s.library.reset();
}

using VersionFunction = void (*)(uint16_t*);

void Load(SdkKind kind) {
  QMutexLocker lock(&gMutex);
  SdkState& s = State(kind);
  // A second load of a bound SDK returns at once.
  if (s.loaded) return;
  const QString name = QString::fromLatin1(s.fileName);
  const QString path = BackendPath(kind);
  if (!QFileInfo(path).isFile()) InOutError(name + QStringLiteral(" could not be found"));

  auto library = std::make_unique<QLibrary>(path);
  if (!library->load()) InOutError(name + QStringLiteral(" could not be loaded"));
  // The version is the backend's answer, as a Linux library has no version block.
  auto version = reinterpret_cast<VersionFunction>(library->resolve("SdkBackendVersion"));
  // Zeroed, so a missing export compares unequal to every expected version.
  std::array<uint16_t, 4> found{};
  if (version) version(found.data());
  if (!version || found != s.version) {
    // Unloaded here because the library never reaches the state on this path.
    library->unload();
    InOutError(name + QStringLiteral(" is of incorrect file version. ") +
               QStringLiteral("Please update the redist files from TShutterlink ") + QStringLiteral("zip-file"));
  }

  // From here on the state owns the library, so a missing entry's Unload releases it.
  s.library = std::move(library);
  s.entries.assign(s.entryCount, nullptr);
  for (int i = 0; i < s.entryCount; ++i) {
    s.entries[i] = reinterpret_cast<void*>(s.library->resolve(s.entryNames[i]));
    if (!s.entries[i]) {
      // The name is taken before Unload resets the state.
      const QString entry = QString::fromLatin1(s.entryNames[i]);
      Unload(s);
      throw idsnap::Exception(QStringLiteral("EAssertionFailed"),
                              QStringLiteral("Assertion failure (%1, %2)").arg(QString::fromLatin1(s.unit), entry));
    }
  }
  s.loaded = true;
}

void* Entry(SdkKind kind, int index) {
  SdkState& s = State(kind);
  // Q_ASSERT checks only in debug builds; callers must have loaded the SDK first.
  Q_ASSERT(s.loaded && index >= 0 && index < static_cast<int>(s.entries.size()));
  return s.entries[index];
}

}  // namespace

QString BackendFileName(SdkKind kind) { return QString::fromLatin1(State(kind).fileName); }
bool SimulatedCameras() { return qEnvironmentVariableIsSet("REMOTE_SIM_SCENARIO"); }
QString BackendDir() { return idsnap::Paths::ProgramDir() + (SimulatedCameras() ? QStringLiteral("sim/") : QString()); }
QString BackendPath(SdkKind kind) { return BackendDir() + BackendFileName(kind); }
// Only EDS has a real-camera backend; CD and PR exist only among the simulated ones.
bool HasBackend(SdkKind kind) { return kind == SdkKind::EDS || SimulatedCameras(); }

bool IsLoaded(SdkKind kind) {
  QMutexLocker lock(&gMutex);
  return State(kind).loaded;
}

void* BoundEntry(CDEntry entry) { return Entry(SdkKind::CD, static_cast<int>(entry)); }
void* BoundEntry(PREntry entry) { return Entry(SdkKind::PR, static_cast<int>(entry)); }
void* BoundEntry(EdsEntry entry) { return Entry(SdkKind::EDS, static_cast<int>(entry)); }

QString BackendAdviceFor(const QString& errorText) {
  // Example: in "errorcode 0x000000C1, …" the 8 characters after the 12-character marker are
  // "000000C1", which parse as hex 0xC1. Fewer than 8 hex digits pull in a following character
  // such as a comma, the parse fails, and the result is empty.
  const qsizetype at = errorText.indexOf(QLatin1String("errorcode 0x"));
  if (at < 0) return QString();
  bool ok = false;
  const uint32_t error = errorText.mid(at + 12, 8).toUInt(&ok, 16);
  return ok ? BackendAdvice(error) : QString();
}

QString BackendAdvice(uint32_t error) {
  // Two calls: the first, with a null buffer, gets the size including the terminator; the second
  // fills a zeroed buffer of that size. A missing export, a non-zero answer, or a size of 1 or
  // less or above 4096 gives empty.
  QMutexLocker lock(&gMutex);
  SdkState& s = State(SdkKind::EDS);
  if (!s.loaded) return QString();
  using Take = uint32_t (*)(uint32_t, char*, uint32_t*);
  const auto take = reinterpret_cast<Take>(s.library->resolve("GphotoTakeAdvice"));
  uint32_t size = 0;
  if (!take || take(error, nullptr, &size) != 0 || size <= 1 || size > 4096) return QString();
  QByteArray buffer(static_cast<qsizetype>(size), '\0');
  if (take(error, buffer.data(), &size) != 0) return QString();
  // Reads up to the first zero byte.
  return QString::fromUtf8(buffer.constData());
}

void ResetLoadersForTests() {
  QMutexLocker lock(&gMutex);
  // Done under the mutex so no load can run halfway through it.
  for (SdkState& s : gStates) Unload(s);
}

}  // namespace sdk

void LoadCDSDK() { sdk::Load(sdk::SdkKind::CD); }
void LoadPRSDK() { sdk::Load(sdk::SdkKind::PR); }
void LoadEDSDK() { sdk::Load(sdk::SdkKind::EDS); }

}  // namespace remote
