// The emulated camera as an EOS body: Canon's operations on top of PTP, the
// property list and its changes fetched in bulk, property writes, remote
// release with its buttons held until let go, shots on the card or held for
// the host, viewfinder frames, autofocus, the depth-of-field preview, the lens
// drive and the zoom.
#include <QtEndian>
#include <algorithm>

#include "ptpip_bytes.h"
#include "ptpip_camera.h"

namespace idsnap::test {

namespace {

// Canon's answer to a viewfinder fetch while live view is off.
constexpr uint16_t kEosNotReady = 0xA102;

using namespace ptp_bytes;

// A record of the bulk event answer: its size, its type, then its body.
QByteArray Record(uint32_t type, const QByteArray& body) {
  QByteArray out;
  Put32(out, static_cast<uint32_t>(body.size() + 8));
  Put32(out, type);
  return out + body;
}

// An EOS quality word in Canon's long form: per picture its type (6 RAW,
// 1 JPEG), size and compression.
QByteArray PackImageFormat(uint16_t value) {
  const uint32_t pictures = (value & 0xFF) ? 2 : 1;
  QByteArray out;
  Put32(out, pictures);
  for (uint32_t i = 0; i < pictures; ++i) {
    const int shift = i == 0 ? 8 : 0;
    const uint32_t compression = (value >> shift) & 0xF;
    const uint32_t size = (value >> (shift + 4)) & 0xF;
    Put32(out, 0x10);
    Put32(out, (compression & 8) ? 6 : 1);
    Put32(out, size >= 0xD ? size + 1 : size);
    Put32(out, compression & 7);
  }
  return out;
}

bool UnpackImageFormat(const QByteArray& data, qsizetype at, int64_t& value) {
  const uint32_t pictures = Get32(data, at);
  if ((pictures != 1 && pictures != 2) || data.size() < at + 4 + 16 * qsizetype(pictures)) return false;
  uint16_t word = 0;
  for (uint32_t i = 0; i < pictures; ++i) {
    const qsizetype p = at + 4 + 16 * i;
    if (Get32(data, p) != 0x10) return false;
    uint32_t size = Get32(data, p + 8);
    if (size >= 0xE) --size;
    const uint32_t compression = (Get32(data, p + 12) & 7) | (Get32(data, p + 4) == 6 ? 8 : 0);
    word |= static_cast<uint16_t>(((size & 0xF) << 4 | compression) << (i == 0 ? 8 : 0));
  }
  value = word;
  return true;
}

}  // namespace

void PtpIpCamera::InitEosProperties() {
  using namespace ptp;
  properties_[kEosAperture] = {kUint16, true, {0x20, 0x23, 0x25, 0x28, 0x2B, 0x2D, 0x30, 0x33, 0x35, 0x38}, 0x30};
  properties_[kEosShutterSpeed] = {kUint16, true, {0x60, 0x63, 0x65, 0x68, 0x6B, 0x6D, 0x70, 0x73, 0x75, 0x78}, 0x68};
  properties_[kEosIso] = {kUint16, true, {0x00, 0x48, 0x4B, 0x4D, 0x50, 0x58, 0x60}, 0x48};
  properties_[kEosExposureCompensation] = {kUint8, true, {0xF8, 0xFB, 0xFD, 0x00, 0x03, 0x05, 0x08}, 0x00};
  properties_[kEosAutoExposureMode] = {kUint16, true, {0, 1, 2, 3, 9}, 3};
  properties_[kEosDriveMode] = {kUint16, true, {0x00, 0x01, 0x10, 0x11}, 0x00};
  properties_[kEosFocusMode] = {kUint16, false, {0, 1, 2, 3}, 0};
  // Auto, daylight, cloudy, tungsten, fluorescent, flash, manual, shadow,
  // colour temperature, the three PC presets.
  properties_[kEosWhiteBalance] = {kUint8, true, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, 0};
  // Large, medium and small JPEG fine and normal, RAW, RAW and large fine JPEG.
  properties_[kEosImageFormat] = {
      kEosImageFormatType, true, {0x0300, 0x0200, 0x1300, 0x1200, 0x2300, 0x2200, 0x0C00, 0x0C03}, 0x0300};
  properties_[kEosBatteryPower] = {kUint16, false, {}, 2};
  properties_[kEosAvailableShots] = {kUint32, false, {}, 999};
  properties_[kEosCaptureDestination] = {kUint32, true, {kEosToCard, kEosToHost}, kEosToCard};
  properties_[kEosEvfOutputDevice] = {kUint32, true, {0, 1, 2, 3}, 1};
  properties_[kEosEvfMode] = {kUint16, true, {0, 1}, 0};
  properties_[kEosDepthOfFieldPreview] = {kUint32, true, {0, 1}, 0};
  // The strings the camera library asks for at every connection.
  properties_[kEosOwner] = {kString, true, {}, 0, "Studio Owner"};
  properties_[kEosArtist] = {kString, true, {}, 0, {}};
  properties_[kEosCopyright] = {kString, true, {}, 0, {}};
  properties_[kEosSerialNumber] = {kString, false, {}, 0, "083021004711"};
}

uint32_t PtpIpCamera::HeldButtons() const {
  std::lock_guard lock(mutex_);
  return eosHeld_;
}

namespace {

// A value as an EOS body's records carry it.
QByteArray EosValue(const PtpIpCamera::Property& p, int64_t v) {
  if (p.type == ptp::kString) return p.text + QByteArray(1, '\0');
  if (p.type == ptp::kEosImageFormatType) return PackImageFormat(static_cast<uint16_t>(v));
  QByteArray out;
  Put32(out, static_cast<uint32_t>(v) & (p.type == ptp::kUint8 ? 0xFF : p.type == ptp::kUint16 ? 0xFFFF : ~0u));
  return out;
}

}  // namespace

QByteArray PtpIpCamera::EosListRecord(uint16_t code, const Property& p) const {
  if (p.values.empty()) return {};
  QByteArray list;
  Put32(list, code);
  Put32(list, 3);  // an enumeration
  Put32(list, static_cast<uint32_t>(p.values.size()));
  for (int64_t v : p.values) list += EosValue(p, v);
  return Record(ptp::kEosAvailListChanged, list);
}

QByteArray PtpIpCamera::EosPropertyRecords(uint16_t code, const Property& p) const {
  QByteArray body;
  Put32(body, code);
  // The list after the value: the camera library keeps a list only for a
  // property whose value it has.
  return Record(ptp::kEosPropValueChanged, body + EosValue(p, p.current)) + EosListRecord(code, p);
}

QByteArray PtpIpCamera::EosDeviceInfoEx() const {
  QByteArray body;
  const std::vector<uint32_t> events{ptp::kEosObjectAddedEx, ptp::kEosRequestObjectTransfer, ptp::kEosPropValueChanged,
                                     ptp::kEosAvailListChanged};
  Put32(body, static_cast<uint32_t>(events.size()));
  for (uint32_t e : events) Put32(body, e);
  Put32(body, static_cast<uint32_t>(properties_.size()));
  for (const auto& [code, p] : properties_) Put32(body, code);
  Put32(body, 1);  // a last list the camera library insists on, content unknown
  Put32(body, 0);
  QByteArray out;
  Put32(out, static_cast<uint32_t>(body.size() + 4));
  return out + body;
}

// With mutex_ held.
void PtpIpCamera::QueueEosShot(const Object& o) {
  QByteArray body;
  Put32(body, o.handle);
  if (o.inMemory) {
    Put32(body, o.format);
    Put32(body, 0);
    Put32(body, static_cast<uint32_t>(o.bytes.size() + misstatedBy_));
    Put32(body, 0);
    body += o.name.toLatin1() + QByteArray(4, '\0');
    eosEvents_ += Record(ptp::kEosRequestObjectTransfer, body);
    return;
  }
  Put32(body, kStorageId);
  Put32(body, o.format);
  Put32(body, 0);
  Put32(body, 0);
  Put32(body, static_cast<uint32_t>(o.bytes.size() + misstatedBy_));
  Put32(body, o.parent);
  Put32(body, 0);
  body += o.name.toLatin1() + QByteArray(4, '\0');
  eosEvents_ += Record(ptp::kEosObjectAddedEx, body);
}

// With mutex_ held: what happened since the last fetch, the whole property
// list the first time, closed by the empty record.
QByteArray PtpIpCamera::TakeEosEvents() {
  QByteArray out;
  if (!eosPropertiesReported_) {
    for (const auto& [code, p] : properties_) out += EosPropertyRecords(code, p);
    eosPropertiesReported_ = true;
  }
  out += std::exchange(eosEvents_, QByteArray());
  return out + Record(0, {});
}

std::optional<bool> PtpIpCamera::HandleEos(const Request& r) {
  using namespace ptp;
  auto param = [&](size_t i) { return i < r.params.size() ? r.params[i] : 0u; };
  auto ok = [&] { return Answer(r, kOk, {}, false); };
  auto data = [&](const QByteArray& bytes) { return Answer(r, kOk, bytes, true); };
  std::unique_lock lock(mutex_);
  switch (r.code) {
    case kEosSetRemoteMode:
    case kEosSetEventMode:
      // A new remote session reports the whole list again, with no button down.
      if (r.code == kEosSetRemoteMode) {
        eosPropertiesReported_ = false;
        eosHeld_ = 0;
      }
      lock.unlock();
      return ok();
    case kEosSetUiLock:
    case kEosResetUiLock:
    case kEosKeepDeviceOn:
    case kEosPcHddCapacity:
    case kEosDoAf:
    case kEosAfCancel:
    case kEosDriveLens:
    case kEosZoom:
    case kEosZoomPosition:
      lock.unlock();
      return ok();
    case kEosRequestDevicePropValue: {
      // Properties the body has are reported again; others it does not know.
      const auto it = properties_.find(static_cast<uint16_t>(param(0)));
      if (it == properties_.end()) {
        lock.unlock();
        return Answer(r, kGeneralError, {}, false);
      }
      eosEvents_ += EosPropertyRecords(it->first, it->second);
      lock.unlock();
      return ok();
    }
    case kEosGetEvent: {
      const QByteArray events = TakeEosEvents();
      lock.unlock();
      return data(events);
    }
    case kEosGetDeviceInfoEx: {
      const QByteArray info = EosDeviceInfoEx();
      lock.unlock();
      return data(info);
    }
    case kEosGetStorageIds: {
      QByteArray ids;
      Put32(ids, 1);
      Put32(ids, kStorageId);
      lock.unlock();
      return data(ids);
    }
    case kEosGetStorageInfo: {
      const QByteArray info = StorageInfo();
      lock.unlock();
      return data(info);
    }
    case kEosGetPartialObject: {
      const Object* o = Find(param(0));
      if (!o) {
        lock.unlock();
        return Answer(r, kInvalidObjectHandle, {}, false);
      }
      const qsizetype offset = std::min<qsizetype>(param(1), o->bytes.size());
      const QByteArray bytes = o->bytes.mid(offset, std::min<qsizetype>(param(2), o->bytes.size() - offset));
      lock.unlock();
      return data(bytes);
    }
    case kEosTransferComplete: {
      // The host has the shot: the body's memory lets it go.
      const uint32_t handle = param(0);
      std::erase_if(objects_, [&](const Object& o) { return o.handle == handle && o.inMemory; });
      lock.unlock();
      return ok();
    }
    case kEosSetDevicePropValueEx: {
      const uint32_t size = Get32(r.data, 0);
      const auto code = static_cast<uint16_t>(Get32(r.data, 4));
      auto it = properties_.find(code);
      uint16_t response = kOk;
      int64_t value = 0;
      // A string (a zero at least) follows the size and the code; a number takes 4 bytes.
      const uint32_t least = it != properties_.end() && it->second.type == kString ? 9 : 12;
      if (size < least || size > static_cast<uint32_t>(r.data.size()) || it == properties_.end()) {
        response = kDevicePropNotSupported;
      } else if (!it->second.writable) {
        response = kAccessDenied;
      } else if (it->second.type == kString) {
        const QByteArray text = r.data.mid(8, size - 8);
        it->second.text = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
      } else {
        const uint16_t type = it->second.type;
        const bool parsed = type == kEosImageFormatType ? UnpackImageFormat(r.data, 8, value) : true;
        if (type != kEosImageFormatType)
          value = Get32(r.data, 8) & (type == kUint8 ? 0xFF : type == kUint16 ? 0xFFFF : ~0u);
        const auto& values = it->second.values;
        if (!parsed || (!values.empty() && std::find(values.begin(), values.end(), value) == values.end()))
          response = kInvalidDevicePropValue;
        else
          it->second.current = value;
      }
      if (response == kOk) eosEvents_ += EosPropertyRecords(code, it->second);
      lock.unlock();
      return Answer(r, response, {}, false);
    }
    case kEosRemoteReleaseOn: {
      // 1: pressed halfway; 2: completely after a half press; 3: completely
      // at once. The second parameter: 0 with AF, 1 without. The buttons
      // stay down until let go.
      const uint32_t buttons = param(0);
      if (r.params.size() < 2 || buttons < 1 || buttons > 3 || param(1) > 1) {
        lock.unlock();
        return Answer(r, kGeneralError, {}, false);
      }
      eosHeld_ |= buttons;
      lock.unlock();
      if (!ok()) return false;
      if (buttons & 2) Shoot();
      return true;
    }
    case kEosRemoteReleaseOff: {
      // A button that is up cannot be let go.
      const uint32_t buttons = param(0) & 3;
      const bool down = (eosHeld_ & buttons) != 0;
      if (down) eosHeld_ &= ~buttons;
      lock.unlock();
      return Answer(r, down ? kOk : kGeneralError, {}, false);
    }
    case kEosGetViewFinderData: {
      const auto output = properties_.find(kEosEvfOutputDevice);
      if (output == properties_.end() || !(output->second.current & 2) || frames_.empty()) {
        lock.unlock();
        return Answer(r, kEosNotReady, {}, false);
      }
      const QByteArray frame = frames_[nextFrame_++ % frames_.size()];
      lock.unlock();
      QByteArray body;
      Put32(body, static_cast<uint32_t>(frame.size() + 8));
      Put32(body, 1);  // a JPEG frame
      return data(body + frame);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace idsnap::test
