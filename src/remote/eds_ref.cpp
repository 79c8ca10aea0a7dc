#include "remote/eds_ref.h"

#include <QLoggingCategory>

#include "remote/cam_defines.h"
#include "remote/sdk/sdk_loader.h"

namespace remote {

namespace {
Q_LOGGING_CATEGORY(lcEdsRef, "idsnap.remote.eds")
}  // namespace

EdsError EdsRef::Release() noexcept {
  const EdsBaseRef ref = std::exchange(ref_, nullptr);
  // A reference outliving its SDK has nobody left to hand it back to.
  if (!ref || !sdk::IsLoaded(sdk::SdkKind::EDS)) return 0;
  return REMOTE_EDS(EdsRelease)(ref);
}

void EdsRef::Drop() noexcept {
  const EdsError result = Release();
  if (result != 0) qCWarning(lcEdsRef) << "EdsRelease failed while recovering:" << EDSDKErrorText(result);
}

}  // namespace remote
