// The camera program's readers of outside bytes: the supported-values cache,
// the focus information, live-view frames and the shooting-parameter file.
#include <QImage>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "handover/handover.h"
#include "remote/eds_camera.h"
#include "remote/live_view_frame.h"
#include "remote/pr_camera.h"
#include "remote/remote_params_file.h"
#include "remote/supported_param_cache.h"

namespace idsnap::fuzz {

int FuzzSupportedParamCache(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString path = in.Write(QStringLiteral("Tetherio/Canon EOS 5D Mode16"), data, size);
  const auto record = remote::ReadSupportedParamCache(path);
  if (!record) return 0;
  // A record taken holds flags of 0 or 1 only, and writes back as it was read.
  const QByteArray bytes = remote::WriteReleaseAvailParameters(*record);
  for (char flag : bytes)
    if (flag != 0 && flag != 1) Violated("a supported-values flag other than 0 or 1");
  if (bytes != QByteArray(reinterpret_cast<const char*>(data) + 4, remote::kReleaseAvailParametersSize))
    Violated("the record does not write back as it was read");
  return 0;
}

}  // namespace idsnap::fuzz

namespace idsnap::fuzz {

// The camera's focus information: never more entries than the count allows.
int FuzzFocusInfo(const uint8_t* data, size_t size) {
  const remote::AFFocusInfoType info =
      remote::FocusInfoFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (info.NrOfFrames < 0 || info.NrOfFrames > 128) Violated("a focus-point count outside 0 to 128");
  for (size_t i = static_cast<size_t>(info.NrOfFrames) + 1; i < info.Frames.size(); ++i)
    if (info.Frames[i].Present) Violated("a focus point beyond the count");
  return 0;
}

// A live-view frame: a picture within the cap, or none.
int FuzzLiveViewFrame(const uint8_t* data, size_t size) {
  const QImage image =
      remote::DecodeLiveViewFrame(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!image.isNull() && (image.width() > remote::kLiveViewFrameMaxSide ||
                          image.height() > remote::kLiveViewFrameMaxSide || image.format() != QImage::Format_RGB32))
    Violated("a frame beyond the cap or in another format");
  return 0;
}

// The shooting-parameter file: taken ordinals stay within their enumerations.
int FuzzRemoteParamsFile(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString path = in.Write(QStringLiteral("params.dat"), data, size);
  try {
    const remote::RemoteReleaseParametersType p = remote::ReadRemoteParamsFile(path);
    if (static_cast<int>(p.Tv) >= remote::EnumCount<remote::RemoteFormatTVType>() ||
        static_cast<int>(p.ISO) >= remote::EnumCount<remote::RemoteFormatISOType>() ||
        static_cast<int>(p.WhiteBalanceSetting) >= remote::EnumCount<remote::RemoteFormatWBType>())
      Violated("an ordinal beyond its enumeration was taken");
  } catch (const remote::ECamException&) {
  }
  return 0;
}

}  // namespace idsnap::fuzz

namespace idsnap::fuzz {

// The hand-over frame from another process: a complete frame lies within the
// bytes and the cap, holds half its byte count in units, and encodes back.
int FuzzHandoverFrame(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const handover::DecodedFrame decoded = handover::DecodeHandoverFrame(bytes);
  if (decoded.status != handover::FrameStatus::Complete) return 0;
  const qsizetype payload = decoded.consumed - 8;
  if (decoded.consumed > bytes.size() || payload < 0 || payload > handover::kMaxPayloadBytes)
    Violated("a frame beyond its bytes or the cap");
  if (decoded.frame.text.size() != payload / 2) Violated("a text of another length than half the byte count");
  const QByteArray again = handover::EncodeHandoverFrame(decoded.frame.dwData, decoded.frame.text);
  if (payload % 2 == 0 && again != bytes.first(decoded.consumed)) Violated("the frame does not encode back");
  return 0;
}

}  // namespace idsnap::fuzz

namespace idsnap::fuzz {

// A newer PowerShot's PTP datasets and device list. The first byte picks the
// reader: 'I' DeviceInfo, '1', '2' or '4' DevicePropDesc of that value width,
// 'L' the device list. A reader either refuses or takes no more than the bytes.
int FuzzPtpDataset(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;
  try {
    switch (data[0]) {
      case 'I': {
        const remote::PtpDeviceInfo info = remote::ParsePtpDeviceInfo(bytes, n);
        const size_t codes = static_cast<size_t>(info.OperationsSupported.size() + info.EventsSupported.size() +
                                                 info.DevicePropertiesSupported.size() + info.CaptureFormats.size() +
                                                 info.ImageFormats.size());
        const size_t units =
            static_cast<size_t>(info.VendorExtensionDesc.size() + info.Manufacturer.size() + info.Model.size() +
                                info.DeviceVersion.size() + info.SerialNumber.size());
        if (codes * 2 + units * 2 > n) Violated("a DeviceInfo holding more than its bytes");
        break;
      }
      case '1':
      case '2':
      case '4': {
        const int width = data[0] - '0';
        const remote::PtpDevicePropDesc desc = remote::ParsePtpDevicePropDesc(bytes, n, width);
        if (static_cast<size_t>(desc.Values.size()) * static_cast<size_t>(width) > n)
          Violated("a DevicePropDesc holding more values than its bytes");
        if (width < 4 && (desc.CurrentValue >> (8 * width)) != 0) Violated("a value wider than its property");
        break;
      }
      case 'L': {
        const std::vector<remote::PRCameraEntry> entries = remote::ParsePRDeviceList(bytes, n);
        if (entries.size() * sizeof(prDeviceInfoTable) > n) Violated("a device list holding more than its bytes");
        for (const remote::PRCameraEntry& e : entries)
          if (e.ModelName.size() >= 32) Violated("a model name that does not end inside its entry");
        break;
      }
      default:
        break;
    }
  } catch (const remote::ECamException&) {
  }
  return 0;
}

}  // namespace idsnap::fuzz
