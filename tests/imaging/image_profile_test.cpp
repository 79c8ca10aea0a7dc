// Pictures carrying a colour profile come in as sRGB when the program says
// so, and as stored otherwise.
#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include "imaging/picture_files.h"
#include "test_support.h"

namespace idsnap {
namespace {

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(100);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

QRgb Centre(const QByteArray& bytes, bool useProfile) {
  PictureLoadRequest request{.source = bytes, .useImageProfile = useProfile};
  const PictureLoadResult result = LoadPictureToBitmap32(request);
  EXPECT_TRUE(result.Ok()) << result.error.toStdString();
  if (!result.Ok()) return 0;
  return result.bitmap.Image().pixel(8, 8);
}

TEST(ImageProfile, ProfiledPicturesBecomeSrgbOnRequest) {
  QImage wide(16, 16, QImage::Format_RGB32);
  wide.fill(QColor(40, 160, 60));
  wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  QImage plain = wide.copy();
  plain.setColorSpace(QColorSpace());
  QImage expected = wide.copy();
  expected.convertToColorSpace(QColorSpace::SRgb);
  const QRgb srgb = expected.pixel(8, 8);
  ASSERT_GT(std::abs(qGreen(srgb) - 160) + std::abs(qRed(srgb) - 40), 10);  // the spaces really differ

  for (const char* format : {"jpeg", "png"}) {
    SCOPED_TRACE(format);
    const QByteArray profiled = Encode(wide, format);
    const QRgb off = Centre(profiled, false), on = Centre(profiled, true);
    // JPEG is lossy even at quality 100.
    EXPECT_NEAR(qGreen(off), 160, 3);
    EXPECT_NEAR(qRed(on), qRed(srgb), 3);
    EXPECT_NEAR(qGreen(on), qGreen(srgb), 3);
    EXPECT_NEAR(qBlue(on), qBlue(srgb), 3);
    // Without a profile nothing changes.
    const QByteArray bare = Encode(plain, format);
    EXPECT_EQ(Centre(bare, true), Centre(bare, false));
  }
}

TEST(ImageProfile, BrokenProfileSegmentsAreIgnored) {
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(QColor(90, 90, 90));
  const QByteArray jpeg = Encode(picture, "jpeg");
  // An APP2 "ICC_PROFILE" segment holding garbage, and one whose length runs
  // past the end.
  QByteArray garbage("\xFF\xE2\x00\x20ICC_PROFILE\x00\x01\x01", 18);
  garbage += QByteArray(16, '\x7F');
  const QByteArray withGarbage = jpeg.left(2) + garbage + jpeg.mid(2);
  EXPECT_EQ(Centre(withGarbage, true), Centre(jpeg, false));
  const QByteArray cut = jpeg.left(2) + QByteArray("\xFF\xE2\xFF\xF0ICC_PROFILE", 15);
  PictureLoadRequest request{.source = cut, .useImageProfile = true};
  EXPECT_FALSE(LoadPictureToBitmap32(request).Ok());
}

}  // namespace
}  // namespace idsnap
