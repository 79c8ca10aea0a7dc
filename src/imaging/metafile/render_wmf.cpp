// Windows metafiles through GraphicsMagick's WMF coder. The records are
// walked here first so the coder never reads outside the data, and the
// coder's own limits bound what it allocates.
#include <magick/api.h>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "imaging/metafile/metafile_render.h"

namespace idsnap::metafile {

namespace {

struct Refused {
  QString reason;
};

constexpr double kScreenDpi = 96.0;
constexpr double kCoderDefaultDpi = 72.0;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kWmfHeaderSize = 18;

void EnsureMagick(int64_t maxPixels) {
  static std::once_flag once;
  std::call_once(once, [maxPixels] {
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    DestroyExceptionInfo(&exception);
    SetMagickResourceLimit(PixelsResource, maxPixels);
    SetMagickResourceLimit(WidthResource, std::min<int64_t>(maxPixels, 1 << 20));
    SetMagickResourceLimit(HeightResource, std::min<int64_t>(maxPixels, 1 << 20));
    // Heap for the pixels at 8 bytes each with room for the drawing, and no
    // pixel cache on disk.
    SetMagickResourceLimit(MemoryResource, maxPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(MapResource, maxPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(DiskResource, 0);
  });
}

struct Exceptions {
  ExceptionInfo info;
  Exceptions() { GetExceptionInfo(&info); }
  ~Exceptions() { DestroyExceptionInfo(&info); }
  QString Text(const char* fallback) const {
    QString text = QString::fromLocal8Bit(info.reason ? info.reason : "");
    if (info.description && *info.description)
      text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(info.description));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
  }
};

struct ImageInfoPtr {
  ImageInfo* info = CloneImageInfo(nullptr);
  ~ImageInfoPtr() {
    if (info) DestroyImageInfo(info);
  }
};

struct ImagePtr {
  Image* image = nullptr;
  ~ImagePtr() {
    if (image) DestroyImageList(image);
  }
};

uint16_t U16At(const QByteArray& d, qsizetype offset) {
  return uint16_t(uint8_t(d[offset]) | (uint8_t(d[offset + 1]) << 8));
}
uint32_t U32At(const QByteArray& d, qsizetype offset) {
  return U16At(d, offset) | (uint32_t(U16At(d, offset + 2)) << 16);
}

bool IsWmf(const QByteArray& data) {
  if (data.size() < 18) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  const bool placeable = p[0] == 0xD7 && p[1] == 0xCD && p[2] == 0xC6 && p[3] == 0x9A;
  const bool plain = (p[0] == 1 || p[0] == 2) && p[1] == 0 && p[2] == 9 && p[3] == 0;
  return placeable || plain;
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
  info->subimage = 0;
  info->subrange = 1;
  {
    Exceptions ex;
    ImagePtr pinged;
    pinged.image = PingBlob(info, data.constData(), size_t(data.size()), &ex.info);
    if (!pinged.image) throw Refused{ex.Text("Cannot read the metafile header")};
    if (pinged.image->columns == 0 || pinged.image->rows == 0 ||
        double(pinged.image->columns) * double(pinged.image->rows) > double(maxPixels))
      throw Refused{QStringLiteral("Picture is too large")};
  }
  Exceptions ex;
  ImagePtr read;
  read.image = BlobToImage(info, data.constData(), size_t(data.size()), &ex.info);
  if (!read.image) throw Refused{ex.Text("Cannot read the metafile")};
  const Image* image = read.image;
  if (image->columns == 0 || image->rows == 0 || double(image->columns) * double(image->rows) > double(maxPixels))
    throw Refused{QStringLiteral("Picture is too large")};
  QImage out(int(image->columns), int(image->rows), QImage::Format_ARGB32);
  if (out.isNull()) throw Refused{QStringLiteral("Out of memory")};
  if (DispatchImage(image, 0, 0, image->columns, image->rows, "BGRA", CharPixel, out.bits(), &ex.info) != MagickPass)
    throw Refused{ex.Text("Cannot convert the metafile")};
  return out;
}

QImage Render(const QByteArray& data, int width, int height, int64_t maxPixels) {
  if (!IsWmf(data)) throw Refused{QStringLiteral("Not a Windows metafile")};
  if (data.size() > kMaxMetafileBytes) throw Refused{QStringLiteral("Metafile is too large")};
  EnsureMagick(maxPixels);
  const PlaceableFrame frame = ReadPlaceableFrame(data);
  const bool placeable = U32At(data, 0) == 0x9AC6CDD7u;
  EndRecordOffset(data, placeable ? kPlaceableSize : 0);
  const QByteArray metafile = frame.valid ? WithFrameRectangle(data, frame) : data;
  ImageInfoPtr info;
  if (!info.info) throw Refused{QStringLiteral("Out of memory")};
  std::snprintf(info.info->magick, MaxTextExtent, "WMF");
  std::snprintf(info.info->filename, MaxTextExtent, "WMF:");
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
  const QSize target = MetafileTargetSize(natural, width, height);
  if (target.isEmpty()) throw Refused{QStringLiteral("Metafile has no size")};
  if (!ProportionsInRange(natural.width(), natural.height()))
    throw Refused{QStringLiteral("Metafile proportions are out of range")};
  if (int64_t(target.width()) * target.height() > maxPixels)
    throw Refused{QStringLiteral("Picture is too large (%1 x %2)").arg(target.width()).arg(target.height())};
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
  Rendered out;
  try {
    out.image = Render(data, width, height, maxPixels);
    if (out.image.isNull()) out.error = QStringLiteral("Out of memory");
  } catch (const Refused& r) {
    out.error = r.reason;
  } catch (const std::bad_alloc&) {
    out.error = QStringLiteral("Out of memory");
  }
  return out;
}

}  // namespace idsnap::metafile
