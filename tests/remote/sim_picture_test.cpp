// What the simulated camera shoots: a test card whose pixels carry the shot
// number and settings, or the scenario's own file byte for byte.
#include "remote/sdk/sim/sim_picture.h"

#include <QImage>

#include "test_support.h"

namespace remote::sim {
namespace {

// Rows of the middle band, where the text is drawn.
QImage Band(const QImage& image) { return image.copy(0, image.height() / 2 - 20, image.width(), 40); }

TEST(SimPictureTest, TestCardCarriesShotAndSettingsInItsPixels) {
  const QImage first = QImage::fromData(ShotPicture({}, 640, 480, 1, QStringLiteral("TV 0X70 AV 0X30")));
  const QImage second = QImage::fromData(ShotPicture({}, 640, 480, 2, QStringLiteral("TV 0X70 AV 0X30")));
  const QImage again = QImage::fromData(ShotPicture({}, 640, 480, 1, QStringLiteral("TV 0X70 AV 0X30")));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(640, 480));
  EXPECT_NE(Band(first), Band(second));
  EXPECT_EQ(first, again);
  // Outside the band the bars are the same for every shot.
  EXPECT_EQ(first.copy(0, 0, 640, 100), second.copy(0, 0, 640, 100));

  EXPECT_EQ(QImage::fromData(ShotPicture({}, 0, 0, 7, QString())).size(), QSize(1200, 800));
  const QByteArray own("\xFF\xD8 not decoded here");
  EXPECT_EQ(ShotPicture(own, 640, 480, 3, QStringLiteral("ignored")), own);
}

TEST(SimPictureTest, LiveViewFramesDifferFromOneToTheNext) {
  const QImage a = QImage::fromData(LiveViewFrameJpeg(960, 640, 1));
  const QImage b = QImage::fromData(LiveViewFrameJpeg(960, 640, 2));
  ASSERT_EQ(a.size(), QSize(960, 640));
  EXPECT_NE(a, b);
  EXPECT_EQ(QImage::fromData(LiveViewFrameJpeg(1920, 1280, 3)).size(), QSize(1920, 1280));
}

}  // namespace
}  // namespace remote::sim
