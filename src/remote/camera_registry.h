// What every camera facade of the process shares: the facades by index (the
// SDK callbacks' context, drivers/driver_sink.h), whether the SDKs run, the
// three wrappers' camera lists of the last enumeration, and the locks that
// serialise connections and destructions. One object, so forgetting it all is one call.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "remote/cam_defines.h"
#include "remote/cd_camera.h"
#include "remote/drivers/driver_sink.h"
#include "remote/eds_camera.h"
#include "remote/pr_camera.h"

namespace remote {

struct CameraRegistry {
  std::mutex registryLock;  // the instances, and callbacks while they use an entry
  std::vector<RegisteredFacade> instances;
  std::atomic<bool> sdksStarted{false};
  CameraConnectedType cameraConnected;
  int cdCameraCount = 0;
  // The CD driver's own index of each CD camera of the PowerShot list (the
  // PR-SDK takes over the cameras it also lists).
  std::vector<int> cdDriverIndex;
  std::mutex connectBusy;
  std::mutex destroyBusy;
  // The wrappers' enumerations, in the order of their names.
  std::vector<cdSourceInfo> cdCameras;
  PRCameraListType prCameras;
  std::vector<EdsCameraRef> edCameras;

  // Empties the three camera lists; the EOS references go back to their SDK.
  void ClearCameraLists();
  // Back to the state of a fresh process (tests).
  void Reset();
};

CameraRegistry& Registry();

}  // namespace remote
