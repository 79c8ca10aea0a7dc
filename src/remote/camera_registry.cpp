/*
 * Registry() returns a function-local static, so the process has one registry, built on first use.
 * WithFacade and Reset hold registryLock while they touch it.
 */
#include "remote/camera_registry.h"

namespace remote {

CameraRegistry& Registry() {
  static CameraRegistry registry;
  return registry;
}

void WithFacade(uint32_t index, const std::function<void(const RegisteredFacade&)>& f) {
  std::lock_guard<std::mutex> lock(Registry().registryLock);
  // f runs with the lock held, and only for an in-range entry that has a sink.
  if (index >= Registry().instances.size() || !Registry().instances[index].sink) return;
  f(Registry().instances[index]);
}

void CameraRegistry::ClearCameraLists() {
  ClearEDCameraList();
  cdCameras.clear();
  prCameras = {};
}

void CameraRegistry::Reset() {
  std::lock_guard<std::mutex> lock(registryLock);
  instances.clear();
  sdksStarted = false;
  cameraConnected = {};
  cdCameraCount = 0;
  cdDriverIndex.clear();
  ClearCameraLists();
}

}  // namespace remote
