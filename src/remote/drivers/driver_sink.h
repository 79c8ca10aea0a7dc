// What a driver's SDK callbacks report to the facade that owns the camera,
// and how a callback finds that facade and its drivers by the context the
// SDK hands back. Callbacks run on SDK threads: a sink only queues or
// answers, and never raises into the SDK.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

#include "remote/cam_defines.h"

namespace remote {

// The facade's queue entry kinds.
enum class NotifyKind : uint8_t {
  Event = 0,
  Viewfinder = 1,
  Remote = 2,
  RemoteTakePicture = 3,
  RemoteGetPicture = 4,
  RemoteGetMovie = 5,
  GetPicture = 6,
  RemoteProbeParam = 7,
  RawDevelop = 8
};

class DriverSink {
 public:
  using FrameHandler = std::function<void(const QByteArray& jpeg, const ViewfinderPositionType& metadata)>;

  virtual ~DriverSink() = default;
  // An entry of this kind would be kept: its event has a handler.
  virtual bool Listens(NotifyKind kind) const = 0;
  virtual void CameraEvent(const EventCallbackType& event) = 0;
  virtual void RemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data = {}) = 0;
  // A transfer's progress, of one of the percentage kinds.
  virtual void Progress(NotifyKind kind, int32_t percent) = 0;
  // A live-view frame the SDK hands over, copied into the queue; at most one
  // waits, later ones are dropped until it is shown.
  virtual void QueueFrame(const void* buffer, uint32_t size) = 0;
  // The handler that shows frames on the SDK's own thread, when live view
  // runs and the program chose that thread; empty otherwise.
  virtual FrameHandler FrameHandlerOnSdkThread() const = 0;
  // The camera says it will soon shut down.
  virtual void KeepCameraAwake() = 0;
  // The facade pulls live-view frames on its timer.
  virtual bool PullingFrames() const = 0;
  // How the running release mode was started.
  virtual ReleaseModeType ReleaseMode() const = 0;
  virtual ReleaseDataKindType ReleaseDataKind() const = 0;
};

class PrDriver;
class EosDriver;

// One facade as its SDK callbacks find it, by its index.
struct RegisteredFacade {
  DriverSink* sink = nullptr;
  PrDriver* pr = nullptr;
  EosDriver* eos = nullptr;
};

// Runs `f` with the facade registered under `index`, under the registry
// lock, so it cannot go away meanwhile; nothing when there is none.
void WithFacade(uint32_t index, const std::function<void(const RegisteredFacade&)>& f);

}  // namespace remote
