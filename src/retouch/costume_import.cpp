/*
 * Writes one new costume into a category folder. ImportCostume reads the source capped, decodes it
 * and picks a base name free for all three files. A picture with alpha is trimmed and split into a
 * grey transparency JPEG and a colour JPEG. An opaque picture instead stores its own bytes and a
 * ".jpeg" companion file as the two parts. Both parts are scrambled, a tenth-size thumbnail
 * follows, and on any failure the parts already written are removed. CheckCostumeGroupName vets
 * new group names against the existing ones.
 */
#include "retouch/costume_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <new>

#include "foundation/whole_file.h"
#include "imaging/image_encoder.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "retouch/costume_files.h"

namespace idsnap::retouch {

namespace {

// Only appends a slash, so an empty folder becomes "/".
QString WithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The whole file, capped; empty when it cannot be read.
QByteArray ReadCapped(const QString& fileName) {
  QFile file(fileName);
  // Uses the same size cap as LoadCostumePart, so source bytes stored unchanged as a part can be
  // read back.
  if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() > kMaxCostumePartBytes ||
      !file.open(QIODevice::ReadOnly))
    return {};
  try {
    // A size too large to allocate throws bad_alloc, which is caught below and gives an empty
    // result.
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    const qint64 n = file.read(bytes.data(), bytes.size());
    if (n <= 0) return {};
    bytes.resize(qsizetype(n));
    return bytes;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// The bytes are taken by value because scrambling changes them in place. Empty data, such as a
// failed encode, is refused before any file is created.
bool WriteScrambled(const QString& fileName, QByteArray bytes) {
  if (bytes.isEmpty()) return false;
  ScrambleCostumeHead(bytes);
  return WriteFileBytes(fileName, bytes);
}

QByteArray EncodeJpeg(const Bitmap32& picture, int quality, bool gray) {
  EncodeRequest request;
  request.Format = EncodedFormat::Jpeg;
  request.Setting = quality;
  request.Gray = gray;
  const EncodeResult encoded = EncodeBitmap32(picture, request);
  return encoded.Ok() ? encoded.Bytes : QByteArray();
}

// The transparency as an opaque grey picture.
Bitmap32 AlphaAsGrey(const Bitmap32& picture) {
  // Alpha a goes into all three channels of an opaque pixel: alpha 128 gives 0xFF808080, which
  // CostumeAlpha reads back as (256 * 128) >> 8 = 128 before JPEG loss.
  Bitmap32 grey(picture.Width(), picture.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    const uint32_t* s = picture.ScanLine(y);
    uint32_t* d = grey.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t a = s[x] >> 24;
      d[x] = 0xFF000000u | a << 16 | a << 8 | a;
    }
  }
  return grey;
}

bool WriteThumbnail(const Bitmap32& picture, const QString& fileName) {
  // A copy, so setting the resampler leaves the caller's picture untouched.
  Bitmap32 source = picture;
  source.Resampler = ResamplerKind::Linear;
  Bitmap32 thumb;
  // Each side is divided by 10, rounded down, with at least 1: 25 x 9 gives 2 x 1.
  if (!ResizeBitmap32To(source, thumb, std::max(1, picture.Width() / 10), std::max(1, picture.Height() / 10), false))
    return false;
  return SaveBitmap32ToFile(thumb, fileName, -1);
}

}  // namespace

// The test is strictly above kOpaqueAlpha, so an alpha of exactly 225 counts as see-through. A
// fully transparent or empty picture gives its height.
int FirstOpaqueRow(const Bitmap32& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    const uint32_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      if ((row[x] >> 24) > uint32_t(kOpaqueAlpha)) return y;
  }
  return picture.Height();
}

void TrimCostumeTop(Bitmap32& picture) {
  const int k = FirstOpaqueRow(picture);
  // Nothing is cut when the first opaque row is within 16 rows of the top or is missing. For
  // example, k = 40 cuts 24 rows and keeps 16 above.
  if (k <= kRowsAboveCostume || k >= picture.Height()) return;
  const int cut = k - kRowsAboveCostume;
  Bitmap32 trimmed(picture.Image().copy(0, cut, picture.Width(), picture.Height() - cut));
  // The copy is a new bitmap, so the draw mode and resampler are carried over by hand.
  trimmed.DrawMode = picture.DrawMode;
  trimmed.Resampler = picture.Resampler;
  picture = std::move(trimmed);
}

QString UniqueCostumeBase(const QString& folder, const QString& name) {
  const QString dir = WithSlash(folder);
  auto free = [&](const QString& base) {
    for (const QString& ext : {kCostumePart1Ext, kCostumePart2Ext, kCostumeThumbExt})
      if (QFileInfo::exists(dir + base + ext)) return false;
    return true;
  };
  if (free(name)) return name;
  // This loop never stops on its own and only ends at a free suffix: with coat.part1 present,
  // "coat" becomes "coat_0", then "coat_1".
  for (int i = 0;; ++i)
    if (const QString base = name + QStringLiteral("_%1").arg(i); free(base)) return base;
}

bool WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
  SaveFailure failure;
  if (WriteWholeFile(fileName, bytes, &failure)) return true;
  // The failure detail is logged together with the file name.
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(fileName), failure.detail);
  return false;
}

CostumeImportResult ImportCostume(const CostumeImportRequest& request,
                                  const std::function<void(const Bitmap32&)>& loaded) {
  CostumeImportResult result;
  const QByteArray source = ReadCapped(request.sourceFile);
  if (source.isEmpty()) return result;
  PictureLoadRequest load;
  load.source = source;
  load.autoRotate = false;
  PictureLoadResult picture = LoadPictureToBitmap32(load);
  // A decoded picture with no pixels is refused like an unreadable one.
  if (!picture.Ok() || picture.bitmap.Width() < 1 || picture.bitmap.Height() < 1) return result;
  const QString dir = WithSlash(request.targetFolder);
  const QString base = UniqueCostumeBase(dir, request.baseName);
  const QString part1 = dir + base + kCostumePart1Ext, part2 = dir + base + kCostumePart2Ext,
                thumb = dir + base + kCostumeThumbExt;
  // Called before any write. The bitmap may be moved from afterwards, so the callback must not
  // keep the reference.
  if (loaded) loaded(picture.bitmap);
  QStringList written;
  // Each file written is listed so that a failure removes only this costume's files.
  auto write = [&](const QString& file, const QByteArray& bytes, bool scrambled) {
    const bool ok = scrambled ? WriteScrambled(file, bytes) : WriteFileBytes(file, bytes);
    if (ok) written << file;
    return ok;
  };
  bool ok = false;
  try {
    if (picture.hasAlpha) {
      // The encoder drops the alpha: the colour part is the colours as they are.
      Bitmap32 costume = std::move(picture.bitmap);
      TrimCostumeTop(costume);
      // Part1, then part2, then the thumbnail; && stops at the first failure. Trimming comes
      // first, so all three share the trimmed size.
      ok = write(part1, EncodeJpeg(AlphaAsGrey(costume), kPart1Quality, true), true) &&
           write(part2, EncodeJpeg(costume, kPart2Quality, false), true) && WriteThumbnail(costume, thumb);
    } else {
      // The companion is the source path plus ".jpeg", as in "coat.png.jpeg", and becomes part1.
      // The source bytes become part2 unchanged. A missing companion fails before anything is
      // written.
      const QByteArray companion = ReadCapped(request.sourceFile + QStringLiteral(".jpeg"));
      ok = !companion.isEmpty() && write(part2, source, true) && write(part1, companion, true) &&
           WriteThumbnail(picture.bitmap, thumb);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    for (const QString& file : written) QFile::remove(file);
    return result;
  }
  result.outcome = CostumeImportOutcome::Imported;
  result.thumbnail = thumb;
  return result;
}

GroupNameCheck CheckCostumeGroupName(const QString& cleanName, const QStringList& existing) {
  // An empty name reports Exists, not Invalid.
  if (cleanName.isEmpty()) return GroupNameCheck::Exists;
  const bool onlyDots = std::all_of(cleanName.begin(), cleanName.end(), [](QChar c) { return c == QLatin1Char('.'); });
  const bool control =
      std::any_of(cleanName.begin(), cleanName.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
  // These checks run before the duplicate search. The limit is bytes, not characters: 128 two-byte
  // UTF-8 letters make 256 bytes and are refused.
  if (onlyDots || control || cleanName.toUtf8().size() > 255) return GroupNameCheck::Invalid;
  for (const QString& name : existing)
    if (QString::compare(name, cleanName, Qt::CaseInsensitive) == 0) return GroupNameCheck::Exists;
  return GroupNameCheck::Ok;
}

}  // namespace idsnap::retouch
