// Camera tests run the real simulated backends: the loader binds them from a
// fresh program folder, and the test drives their control exports.
#pragma once

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <functional>

#include "foundation/exception.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/sleeper.h"
#include "test_support.h"

namespace remote::test {

// The message of the idsnap::Exception `f` raises, or "no exception".
inline QString ExceptionMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const idsnap::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("no exception");
}

// The simulated backends are the ones loaded: REMOTE_SIM_SCENARIO set, empty
// (no cameras until a test installs a scenario).
inline void UseSimulatedBackends() { qputenv("REMOTE_SIM_SCENARIO", QByteArray("")); }

// Copies a built backend ("libEDSDK.so") or fixture into the folder the loader reads.
inline bool InstallBackend(const QString& fromDir, const QString& fileName) {
  QDir().mkpath(sdk::BackendDir());
  const QString to = sdk::BackendDir() + fileName;
  QFile::remove(to);
  return QFile::copy(fromDir + QLatin1Char('/') + fileName, to);
}

// The built simulated backends, and the camera program's folder above them.
inline QString BuiltBackendDir() { return QStringLiteral(REMOTE_SIM_BACKEND_DIR); }
inline QString BuiltProgramDir() { return QStringLiteral(REMOTE_SIM_PROGRAM_DIR); }
inline QString FixtureDir(const char* kind) { return QStringLiteral(REMOTE_SIM_FIXTURE_DIR "/") + QLatin1String(kind); }

// The test control of one loaded backend.
class SimControl {
 public:
  explicit SimControl(sdk::SdkKind kind) : library_(sdk::BackendPath(kind)) { library_.load(); }
  ~SimControl() { library_.unload(); }

  uint32_t Reset(const char* scenario) { return Fn<uint32_t (*)(const char*)>("SimControlReset")(scenario); }
  uint32_t FailCall(const char* function, int32_t nth, uint32_t code) {
    return Fn<uint32_t (*)(const char*, int32_t, uint32_t)>("SimControlFailCall")(function, nth, code);
  }
  uint32_t Disconnect(uint32_t camera) { return Fn<uint32_t (*)(uint32_t)>("SimControlDisconnect")(camera); }
  uint32_t Reconnect(uint32_t camera) { return Fn<uint32_t (*)(uint32_t)>("SimControlReconnect")(camera); }
  uint32_t FireEvent(uint32_t camera, uint32_t family, uint32_t code, uint32_t param) {
    return Fn<uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t)>("SimControlFireEvent")(camera, family, code, param);
  }
  uint32_t SetProperty(uint32_t camera, uint32_t property, uint32_t value) {
    return Fn<uint32_t (*)(uint32_t, uint32_t, const void*, uint32_t)>("SimControlSetProperty")(camera, property,
                                                                                                &value, 4);
  }
  uint32_t SetBytes(uint32_t camera, uint32_t property, const QByteArray& bytes) {
    return Fn<uint32_t (*)(uint32_t, uint32_t, const void*, uint32_t)>("SimControlSetProperty")(
        camera, property, bytes.constData(), static_cast<uint32_t>(bytes.size()));
  }
  uint32_t GetProperty(uint32_t camera, uint32_t property) {
    uint32_t value = 0, size = 4;
    Fn<uint32_t (*)(uint32_t, uint32_t, void*, uint32_t*)>("SimControlGetProperty")(camera, property, &value, &size);
    return value;
  }
  void SetThreaded(bool threaded) { Fn<void (*)(int32_t)>("SimControlSetThreadedCallbacks")(threaded ? 1 : 0); }
  QStringList Log() {
    auto fn = Fn<uint32_t (*)(char*, uint32_t*)>("SimControlCallLog");
    uint32_t size = 0;
    fn(nullptr, &size);
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (fn(buffer.data(), &size) != 0) return {};
    return QString::fromUtf8(buffer.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  template <typename F>
  F Fn(const char* name) {
    auto f = reinterpret_cast<F>(library_.resolve(name));
    if (!f) ADD_FAILURE() << "no export " << name;
    return f;
  }
  QLibrary library_;
};

}  // namespace remote::test

namespace remote::test {

// Records the wrappers' waits instead of sleeping, for its lifetime.
class RecordingSleeper : public Sleeper {
 public:
  RecordingSleeper() : previous_(InstallSleeper(this)) {}
  ~RecordingSleeper() override { InstallSleeper(previous_); }
  void Sleep(int32_t milliseconds) override { waits_.push_back(milliseconds); }
  const std::vector<int32_t>& waits() const { return waits_; }

 private:
  Sleeper* previous_;
  std::vector<int32_t> waits_;
};

// A test over one simulated backend: a program folder holding the built
// backends (data, settings and temporary files in the test's folder), the
// SDK loaded and its control. StopBackend undoes it in reverse.
class SimBackendTest : public idsnap::test::TempDirTest {
 protected:
  void StartBackend(sdk::SdkKind kind) {
    UseSimulatedBackends();
    paths_ =
        std::make_unique<idsnap::PathsOverride>(BuiltProgramDir(), TempPath(QStringLiteral("appdata")),
                                                TempPath(QStringLiteral("config")), TempPath(QStringLiteral("tmp")));
    switch (kind) {
      case sdk::SdkKind::EDS:
        LoadEDSDK();
        break;
      case sdk::SdkKind::CD:
        LoadCDSDK();
        break;
      case sdk::SdkKind::PR:
        LoadPRSDK();
        break;
    }
    control_ = std::make_unique<SimControl>(kind);
  }
  void StopBackend() {
    if (control_) control_->Reset(nullptr);
    control_.reset();
    sdk::ResetLoadersForTests();
    paths_.reset();
  }

  std::unique_ptr<idsnap::PathsOverride> paths_;
  std::unique_ptr<SimControl> control_;
};

}  // namespace remote::test
