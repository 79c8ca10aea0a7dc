// Windows metafiles through GraphicsMagick's WMF coder. The records are
// walked here first so the coder never reads outside the data, and the
// coder's own limits bound what it allocates.
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/metafile/magick_support.h"
#include "imaging/metafile/render_common.h"

namespace idsnap::metafile {

namespace {

using magick::Exceptions;
using magick::ImageInfoPtr;
using magick::ImagePtr;

constexpr double kScreenDpi = 96.0;
constexpr double kCoderDefaultDpi = 72.0;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kWmfHeaderSize = 18;

uint16_t U16At(const QByteArray& d, qsizetype offset) {
  return uint16_t(uint8_t(d[offset]) | (uint8_t(d[offset + 1]) << 8));
}
uint32_t U32At(const QByteArray& d, qsizetype offset) {
  return U16At(d, offset) | (uint32_t(U16At(d, offset + 2)) << 16);
}

struct PlaceableFrame {
  bool valid = false;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  double width = 0, height = 0, unitsPerInch = 0;
};

PlaceableFrame ReadPlaceableFrame(const QByteArray& d) {
  PlaceableFrame f;
  if (d.size() < kPlaceableSize + kWmfHeaderSize || U32At(d, 0) != 0x9AC6CDD7u) return f;
  f.left = int16_t(U16At(d, 6));
  f.top = int16_t(U16At(d, 8));
  f.right = int16_t(U16At(d, 10));
  f.bottom = int16_t(U16At(d, 12));
  f.unitsPerInch = U16At(d, 14);
  f.width = std::abs(double(f.right) - f.left);
  f.height = std::abs(double(f.bottom) - f.top);
  f.valid = f.unitsPerInch > 0 && f.width > 0 && f.height > 0;
  return f;
}

[[noreturn]] void CorruptWmf() { throw Refused{QStringLiteral("Corrupt metafile records")}; }

// Offset of the end record after the header at `header`; every record before
// it must lie inside the data, so the coder never walks outside it.
qsizetype EndRecordOffset(const QByteArray& d, qsizetype header) {
  if (d.size() < header + kWmfHeaderSize || U16At(d, header + 2) != 9) CorruptWmf();
  qsizetype pos = header + kWmfHeaderSize;
  while (pos + 6 <= d.size()) {
    const uint32_t words = U32At(d, pos);
    if (words < 3 || qsizetype(words) > (d.size() - pos) / 2) CorruptWmf();
    if (U16At(d, pos + 4) == 0x0000) return pos;
    pos += qsizetype(words) * 2;
  }
  CorruptWmf();
}

// The coder maps the bounding box of what is drawn onto the picture, which
// stretches a drawing that does not fill its frame. An invisible rectangle
// (null pen, null brush) over the whole frame, added just before the end
// record, makes the drawn box the frame.
QByteArray WithFrameRectangle(const QByteArray& d, const PlaceableFrame& f) {
  const qsizetype header = kPlaceableSize;
  uint16_t objectCount = U16At(d, header + 10);
  std::vector<bool> used(objectCount, false);
  auto take = [&]() {
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) {
        used[i] = true;
        return int(i);
      }
    used.push_back(true);
    return int(used.size() - 1);
  };
  const qsizetype eof = EndRecordOffset(d, header);
  for (qsizetype pos = header + kWmfHeaderSize; pos < eof;) {
    const uint32_t words = U32At(d, pos);
    const uint16_t function = U16At(d, pos + 4);
    switch (function) {
      case 0x00F7:
      case 0x01F9:
      case 0x02FA:
      case 0x02FB:
      case 0x02FC:
      case 0x0142:
      case 0x06FF:
        take();
        break;
      case 0x01F0:  // DeleteObject
        if (words >= 4 && U16At(d, pos + 6) < used.size()) used[U16At(d, pos + 6)] = false;
        break;
      default:
        break;
    }
    pos += qsizetype(words) * 2;
  }
  const int pen = take(), brush = take();
  if (used.size() > 0xFFFF) return d;
  QByteArray extra;
  auto u16 = [&](int v) { extra.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto u32 = [&](uint32_t v) {
    u16(int(v & 0xFFFF));
    u16(int(v >> 16));
  };
  u32(8);
  u16(0x02FA);
  u16(5);
  u16(0);
  u16(0);
  u32(0);  // CreatePenIndirect PS_NULL
  u32(7);
  u16(0x02FC);
  u16(1);
  u32(0);
  u16(0);  // CreateBrushIndirect BS_NULL
  u32(4);
  u16(0x012D);
  u16(pen);  // SelectObject
  u32(4);
  u16(0x012D);
  u16(brush);
  u32(7);
  u16(0x041B);
  u16(f.bottom);
  u16(f.right);
  u16(f.top);
  u16(f.left);  // Rectangle
  QByteArray out = d.left(eof) + extra + d.mid(eof);
  // Header: total size in words, object count, largest record.
  const uint32_t totalWords = U32At(d, header + 6) + uint32_t(extra.size() / 2);
  for (int i = 0; i < 4; ++i) out[header + 6 + i] = char((totalWords >> (8 * i)) & 0xFF);
  out[header + 10] = char(used.size() & 0xFF);
  out[header + 11] = char((used.size() >> 8) & 0xFF);
  if (U32At(d, header + 12) < 8) {
    out[header + 12] = 8;
    out[header + 13] = out[header + 14] = out[header + 15] = 0;
  }
  return out;
}

// The first frame as ARGB32, after pinging the size the coder will make.
QImage ReadFrame(ImageInfo* info, const QByteArray& data, int64_t maxPixels) {
  const auto fits = [maxPixels](int64_t columns, int64_t rows) {
    if (columns == 0 || rows == 0 || double(columns) * double(rows) > double(maxPixels))
      throw Refused{QStringLiteral("Picture is too large")};
  };
  QImage out;
  const QString error = magick::ReadFirstFrame(info, data, "metafile", fits, fits, [&out](int width, int height) {
    out = QImage(width, height, QImage::Format_ARGB32);
    if (out.isNull()) throw Refused{QStringLiteral("Out of memory")};
    return static_cast<void*>(out.bits());
  });
  if (!error.isEmpty()) throw Refused{error};
  return out;
}

QImage Render(const QByteArray& data, int width, int height, int64_t maxPixels) {
  if (!IsWmf(data)) throw Refused{QStringLiteral("Not a Windows metafile")};
  if (data.size() > kMaxMetafileBytes) throw Refused{QStringLiteral("Metafile is too large")};
  magick::Start(maxPixels);
  const PlaceableFrame frame = ReadPlaceableFrame(data);
  const bool placeable = U32At(data, 0) == 0x9AC6CDD7u;
  EndRecordOffset(data, placeable ? kPlaceableSize : 0);
  const QByteArray metafile = frame.valid ? WithFrameRectangle(data, frame) : data;
  ImageInfoPtr info;
  if (!info.info) throw Refused{QStringLiteral("Out of memory")};
  magick::SetCoder(info.info, "WMF");
  Exceptions colour;
  QueryColorDatabase("none", &info.info->background_color, &colour.info);

  // Natural size: the placeable frame at screen resolution, else what the
  // coder makes of it at its default resolution.
  QSizeF natural;
  double resolutionPerPixel = 0;  // coder resolution giving one pixel per natural pixel
  if (frame.valid) {
    natural = QSizeF(frame.width * kScreenDpi / frame.unitsPerInch, frame.height * kScreenDpi / frame.unitsPerInch);
    resolutionPerPixel = kScreenDpi;
  } else {
    Exceptions ex;
    ImagePtr pinged;
    pinged.image = PingBlob(info.info, metafile.constData(), size_t(metafile.size()), &ex.info);
    if (!pinged.image) throw Refused{ex.Text("Cannot read the metafile header")};
    natural = QSizeF(double(std::min<unsigned long>(pinged.image->columns, 1u << 30)),
                     double(std::min<unsigned long>(pinged.image->rows, 1u << 30)));
    resolutionPerPixel = kCoderDefaultDpi;
  }
  const QSize target = CheckedTargetSize(natural, width, height, maxPixels);
  const double resolution = resolutionPerPixel * target.width() / natural.width();
  char density[64];
  std::snprintf(density, sizeof(density), "%.6fx%.6f", resolution, resolution);
  CloneString(&info.info->density, density);

  // The resolution gives the size to within rounding; twice the target
  // covers that and no more.
  QImage out =
      ReadFrame(info.info, metafile, std::min<int64_t>(maxPixels, int64_t(target.width()) * target.height() * 2 + 64));
  if (out.size() != target) out = out.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return out;
}

}  // namespace

Rendered RenderWmf(const QByteArray& data, int width, int height, int64_t maxPixels) {
  return RenderGuarded([&] { return Render(data, width, height, maxPixels); });
}

}  // namespace idsnap::metafile
