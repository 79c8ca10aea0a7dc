// The camera program.
#include "remote/ui/remote_app.h"
#include "remote/ui/remote_program.h"

int main(int argc, char** argv) {
  remote::RemoteApp app(argc, argv);
  return remote::RunRemoteProgram(app);
}
