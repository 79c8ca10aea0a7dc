// The camera program's block: services first, then the forms in their order,
// the message loop, and the end once every window is gone.
#pragma once

#include <functional>

namespace remote {

class RemoteApp;
class TFormRemote;

// `started` runs once the main window is on screen (a test build plays the
// user there); the result is the message loop's.
int RunRemoteProgram(RemoteApp& app, const std::function<void(TFormRemote&)>& started = nullptr);

}  // namespace remote
