// What the main window makes of a camera event, and the enabled states of the
// shutter buttons after each press.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "remote/cam_defines.h"

namespace remote {

// One queued message box. The roles are swapped on purpose: `Caption` is the
// box's text and `MessageText` its title; every producer fills them so.
struct MessageQueueElementType {
  QString Caption;
  QString MessageText;
  int32_t Style = 0;  // 48: warning icon with an OK button
  bool Critical = false;
};

inline constexpr int32_t kMessageStyleWarning = 48;

// The description after "Camera event-" (empty for the events without one).
QString CameraEventDescription(EventEnumType event);
// The box a camera event queues; none for an Info event (only logged).
std::optional<MessageQueueElementType> CameraEventMessage(const EventCallbackType& event);

// Enabled states of Off, Half, Complete, Half non-AF and Complete non-AF after
// pressing the button that sends `pressed`.
std::array<bool, 5> ShutterButtonStates(RemoteShutterButtonType pressed);

}  // namespace remote
