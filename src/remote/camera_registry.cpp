#include "remote/camera_registry.h"

namespace remote {

CameraRegistry& Registry() {
  static CameraRegistry registry;
  return registry;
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
