#include "foundation/picture_memory.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "foundation/bitmap32.h"
#include "foundation/exception.h"

namespace idsnap {
namespace {

// Images over picture memory must act as Qt's own: the same rows, writable,
// and a copy that detaches on write without touching the original.
TEST(PictureMemoryTest, ImagesOverItBehaveAsQtsOwn) {
  struct Case {
    int width, height;
    QImage::Format format;
  };
  // Odd 24-bit widths pad their rows; the two large ones take the huge-page road.
  const Case cases[] = {{1, 1, QImage::Format_ARGB32},
                        {3, 2, QImage::Format_RGB888},
                        {1500, 1000, QImage::Format_ARGB32},
                        {1501, 1001, QImage::Format_RGB888}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    QImage image = UninitialisedImage(c.width, c.height, c.format);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(image.bytesPerLine(), QImage(c.width, c.height, c.format).bytesPerLine());
    image.fill(Qt::red);
    const QImage shared = image;
    image.setPixelColor(c.width - 1, c.height - 1, Qt::blue);
    EXPECT_EQ(shared.pixelColor(c.width - 1, c.height - 1), QColor(Qt::red)) << "the copy did not detach";
    EXPECT_EQ(image.pixelColor(c.width - 1, c.height - 1), QColor(Qt::blue));
    if (c.width * c.height > 1) {
      EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    }
  }
  for (const QSize size : {QSize(0, 5), QSize(5, 0), QSize(-1, 3)})
    EXPECT_TRUE(UninitialisedImage(size.width(), size.height(), QImage::Format_ARGB32).isNull());
  EXPECT_TRUE(UninitialisedImage(4, 4, QImage::Format_Invalid).isNull());
}

TEST(PictureMemoryTest, BitmapsStillStartTransparentAndKeepTheirCap) {
  // A freed dirty picture of the same size is likely to be handed out again.
  { Bitmap32::Uninitialised(1200, 900).Clear(0xFFFFFFFFu); }
  Bitmap32 fresh(1200, 900);
  const uint32_t* p = fresh.Bits();
  EXPECT_TRUE(std::all_of(p, p + fresh.PixelCount(), [](uint32_t v) { return v == 0; }));

  EXPECT_TRUE(Bitmap32::Uninitialised(0, 10).Empty());
  EXPECT_THROW(Bitmap32::Uninitialised(20001, 20001), Exception);
}

}  // namespace
}  // namespace idsnap
