// The EXIF reader, lossless JPEG rotation, the file browser's thumbnails and
// the picture loaders by family.
#include <QImage>

#include "foundation/process_launcher.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/jpeg_exif.h"
#include "imaging/jpeg_rotate.h"
#include "imaging/picture_files.h"
#include "imaging/thumbnail_loader.h"

namespace idsnap::fuzz {

namespace {

// A load either gives a picture or an error text and nothing else.
void CheckOutcome(const PictureLoadResult& r) {
  // Exactly one of a non-empty bitmap and success is allowed.
  if (r.Ok() == r.bitmap.Empty()) Violated("a load gives a picture and an error, or neither");
  // A failure text must be one of the two fixed errors or the load prefix followed by more text,
  // so a bare prefix fails the check.
  if (!r.Ok() && r.error != kErrFileNotFound && r.error != kErrInvalidFormat &&
      !(r.error.startsWith(kErrLoadPrefix) && r.error.size() > kErrLoadPrefix.size()))
    Violated("a load fails with another text than the loader's");
  // Blend mode is required whether or not the load succeeded.
  if (r.bitmap.DrawMode != dmBlend) Violated("a loaded bitmap is not in blend mode");
  if (!r.bitmap.Empty() && r.bitmap.PixelCount() > kMaxBitmapPixels) Violated("a picture above the size cap");
}

// Writes the input under the given name, so the extension chooses which loader reads it; width and
// height are handed on as given. It returns 0 so that targets can return its result.
int LoadFile(const QString& name, const uint8_t* data, size_t size, int width = -1, int height = -1) {
  InputFolder in;
  CheckOutcome(LoadPictureToBitmap32({.source = in.Write(name, data, size), .width = width, .height = height}));
  return 0;
}

}  // namespace

// Finds the EXIF segment, which must lie within the data, and loads it both ways. The orientation
// must be from 1 to 8, and the thumbnail reader must report the same one.
int FuzzExif(const uint8_t* data, size_t size) {
  const ExifSegment segment = FindExifSegment(data, size);
  if (segment.Found() && (segment.pos < 0 || size_t(segment.pos + segment.length) > size))
    Violated("the EXIF segment lies outside the data");
  for (const bool keep : {false, true}) OrientationOf(LoadExif(data, segment, keep).get());
  const int orientation = JpegExifOrientation(data, size);
  if (orientation < 1 || orientation > 8) Violated("an orientation outside 1 to 8");
  // Starting at 0, which is outside 1 to 8, means a thumbnail reader that never writes it fails
  // the comparison.
  int thumbOrientation = 0;
  ExifThumbnail(Bytes(data, size), &thumbOrientation);
  if (thumbOrientation != orientation) Violated("two readings of one orientation differ");
  return 0;
}

// Each of the three quarter turns must give either turned bytes or an error text, never both or
// neither.
int FuzzJpegRotate(const uint8_t* data, size_t size) {
  const QByteArray jpeg = Bytes(data, size);
  for (const int degrees : {90, 180, 270}) {
    QString error;
    const QByteArray turned = RotateJpegData(jpeg, degrees, error);
    if (turned.isEmpty() == error.isEmpty()) Violated("a turn gives bytes and an error, or neither");
  }
  return 0;
}

// Loads the thumbnail from a file named as a JPEG, with the same square box used for the size
// check.
int FuzzThumbnail(const uint8_t* data, size_t size) {
  InputFolder in;
  QString error;
  const QImage thumbnail = LoadThumbnail(in.Write(QStringLiteral("photo.jpg"), data, size), true,
                                         QSize(kThumbnailSize, kThumbnailSize), &error);
  if (!thumbnail.isNull() && (thumbnail.width() > kThumbnailSize || thumbnail.height() > kThumbnailSize))
    Violated("a thumbnail larger than its box");
  return 0;
}

// Loads the JPEG at its natural size first, then at 160 by 120.
int FuzzPictureJpeg(const uint8_t* data, size_t size) {
  LoadFile(QStringLiteral("photo.jpg"), data, size);
  // The reduced-scale decode of previews.
  return LoadFile(QStringLiteral("photo.jpg"), data, size, 160, 120);
}

// No file name is given, so only the bytes decide the format.
int FuzzPictureQt(const uint8_t* data, size_t size) {
  // Bytes by content, as the stream loader reads them.
  CheckOutcome(LoadPictureToBitmap32({.source = Bytes(data, size)}));
  return 0;
}

// These four targets differ only in the file name, whose extension picks the loader family.
int FuzzPicturePsd(const uint8_t* data, size_t size) { return LoadFile(QStringLiteral("picture.psd"), data, size); }

int FuzzPictureMagick(const uint8_t* data, size_t size) { return LoadFile(QStringLiteral("picture.pcx"), data, size); }

int FuzzPictureJp2(const uint8_t* data, size_t size) { return LoadFile(QStringLiteral("picture.jp2"), data, size); }

int FuzzPictureRaw(const uint8_t* data, size_t size) { return LoadFile(QStringLiteral("photo.dng"), data, size); }

// Metafiles go to the helper programs as in the program; a helper that dies
// (rather than refusing) is a fault. The libFuzzer programs of these two
// targets run the helpers' renderer in process instead
// (metafiles_in_process.cpp).
class HelperWatch : public ProcessLauncher {
 public:
  // Saves the launcher that is current as inner_ and installs this one, keeping the one it
  // replaced so the destructor can restore it. The watch therefore covers exactly the scope of the
  // target that creates it.
  HelperWatch() : inner_(ProcessLauncher::Current()), previous_(ProcessLauncher::Install(this)) {}
  ~HelperWatch() override { ProcessLauncher::Install(previous_); }
  bool StartDetached(const QString&, const QStringList&, const QString&) override {
    Violated("a reader started a program");
  }
  // Runs the process through the saved launcher and returns its result unchanged; a helper that
  // ends normally with a refusal passes, and only a crash is a violation.
  ProcessResult Run(const ProcessRun& run) override {
    ProcessResult result = inner_.Run(run);
    if (result.end == ProcessEnd::Crashed) Violated("a metafile helper crashed");
    return result;
  }

 private:
  // Bound to the launcher that was current at construction, and every run is delegated to it.
  ProcessLauncher& inner_;
  ProcessLauncher* previous_;
};

// Renders at 300 by 200 and then at the natural size, with the watch installed for both loads.
int FuzzPictureWmf(const uint8_t* data, size_t size) {
  HelperWatch watch;
  LoadFile(QStringLiteral("drawing.wmf"), data, size, 300, 200);
  return LoadFile(QStringLiteral("drawing.wmf"), data, size);
}

int FuzzPictureEmf(const uint8_t* data, size_t size) {
  HelperWatch watch;
  LoadFile(QStringLiteral("drawing.emf"), data, size, 300, 200);
  return LoadFile(QStringLiteral("drawing.emf"), data, size);
}

}  // namespace idsnap::fuzz
