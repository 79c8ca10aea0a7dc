// libgphoto2's result codes as the EOS SDK's error codes the wrapper knows,
// and what the user reads about each, about a refused press of the shutter
// button and about a shot lost on its way: what happened and what to do.
#pragma once

#include <QString>
#include <cstdint>

namespace remote::gphoto {

// The EOS SDK error for a libgphoto2 result (0 for GP_OK and above).
uint32_t EdsErrorOf(int gpResult);

// True when the result means the camera is gone (cable pulled, link broken):
// the session ends and the SDK's shutdown state event is raised.
bool MeansConnectionLost(int gpResult);

// A broken link while opening means no camera answered there: told as a
// camera not found (what to check), not as a connection lost.
int AsOpenFailure(int gpResult);

// The user's message for a libgphoto2 result, in Russian.
QString UserMessageOf(int gpResult);

// The user's message for a press of the shutter button (or a shot) that the
// camera or libgphoto2 refused.
QString PressRefusedMessage(int gpResult);

// The user's message for a link lost while a shot was on its way to the
// computer; `onCard`: the camera also saves its shots to the card.
QString ShotLostMessage(bool onCard);

// The user's message for a download from the camera that failed with
// `gpResult`; `onCard`: the camera still lists the file on its card, else
// the shot is lost.
QString DownloadFailedMessage(int gpResult, bool onCard = true);

// The user's message for a download the camera stopped feeding, which was
// cancelled; `onCard`: the camera still lists the file on its card.
QString StalledTransferMessage(bool onCard);

// The user's message for a file whose bytes differ from the size the camera
// stated for it: nothing is saved, the camera's copy stays.
QString SizeMismatchMessage(quint64 stated, quint64 received, bool onCard);

}  // namespace remote::gphoto
