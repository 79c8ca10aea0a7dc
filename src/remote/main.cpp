// The camera program.
#include "foundation/file_size_limit.h"
#include "foundation/numeric_locale.h"
#include "remote/ui/remote_app.h"
#include "remote/ui/remote_program.h"

// The application object is built first, the two process-wide settings follow, and the program's
// result becomes the exit code.
int main(int argc, char** argv) {
  remote::RemoteApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  idsnap::FailWritesPastTheFileSizeLimit();
  return remote::RunRemoteProgram(app);
}
