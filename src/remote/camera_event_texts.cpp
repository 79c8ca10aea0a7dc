/*
 * Turns camera events into message texts and queued message boxes, and gives the enabled states of
 * the five shutter buttons after a press. CameraEventMessage builds its caption from
 * CameraEventDescription and fixes the style. ShutterButtonStates is a fixed table keyed by the
 * pressed button.
 */
#include "remote/camera_event_texts.h"

namespace remote {

QString CameraEventDescription(EventEnumType event) {
  switch (event) {
    case EventEnumType::EventBatteryLevelNormal:
      return QStringLiteral("Battery level normal");
    case EventEnumType::EventBatteryLevelWeak:
      return QStringLiteral("Battery level weak");
    case EventEnumType::EventBatteryLevelSafetyLow:
      return QStringLiteral("Battery level safety low");
    case EventEnumType::EventBatteryLevelLB:
      return QStringLiteral("Battery level LB");
    case EventEnumType::EventDialChanged:
      return QStringLiteral("Dial changed");
    case EventEnumType::EventCFGateOpened:
      return QStringLiteral("CF gate opened");
    case EventEnumType::EventBatteryCoverOpened:
      return QStringLiteral("Battery cover opened");
    case EventEnumType::EventConnectionDisappeared:
      return QStringLiteral("Camera connection disappeared");
    case EventEnumType::EventUnrecoverableError:
      return QStringLiteral("Unrecoverable error");
    case EventEnumType::EventUnkonwnCommandReceived:
      return QStringLiteral("Unknown command received");
    case EventEnumType::EventRemoteParameterChanged:
      return QStringLiteral("Remote parameter changed");
    case EventEnumType::EventRemoteCaptureError:
      return QStringLiteral("Capture error");
    case EventEnumType::EventRemoteShutdownReasonNotKnown:
      return QStringLiteral("Shutdown reason not known");
    // NotUsed and NewSupportedParameters fall through to the empty string below, so their caption
    // ends right after the hyphen.
    case EventEnumType::EventNotUsed:
    case EventEnumType::EventRemoteNewSupportedParameters:
      break;
  }
  return {};
}

std::optional<MessageQueueElementType> CameraEventMessage(const EventCallbackType& event) {
  // Info events give nothing here; every other severity yields a box.
  if (event.Severity == EventSeverityType::EventSeverityInfo) return std::nullopt;
  MessageQueueElementType message;
  message.Caption = QStringLiteral("Camera event-") + CameraEventDescription(event.Event);
  // A severity other than Warning or Closing leaves MessageText empty.
  if (event.Severity == EventSeverityType::EventSeverityWarning)
    message.MessageText = QStringLiteral("Camera warning event");
  else if (event.Severity == EventSeverityType::EventSeverityClosing)
    message.MessageText = QStringLiteral("Camera shutdown event");
  // Every box built here has the warning style and is not critical.
  message.Style = kMessageStyleWarning;
  message.Critical = false;
  return message;
}

// After Off every button but Off is enabled. After either Half, Off and both Complete buttons are
// enabled and both Half buttons are not. After either Complete, only Off is enabled.
std::array<bool, 5> ShutterButtonStates(RemoteShutterButtonType pressed) {
  switch (pressed) {
    case RemoteShutterButtonType::RemoteShutterButtonOff:
      return {false, true, true, true, true};
    case RemoteShutterButtonType::RemoteShutterButtonHalfPressed:
    case RemoteShutterButtonType::RemoteShutterButtonHalfPressedNonAF:
      return {true, false, true, false, true};
    case RemoteShutterButtonType::RemoteShutterButtonCompletelyPressed:
    case RemoteShutterButtonType::RemoteShutterButtonCompletelyPressedNonAF:
      return {true, false, false, false, false};
  }
  // A value outside the listed cases gets the same states as Off.
  return {false, true, true, true, true};
}

}  // namespace remote
