// The format on the sample photos and the measures against a format.
#include "photo/format_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>

#include "fakes.h"
#include "foundation/bitmap32.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

TEST(LayoutMeasuresTest, FaceAreaIsRoundedHalfToEvenAndEyeDistanceIsNot) {
  TFormatInfo f;
  f.FaceSizeEnabled = true;
  f.FaceSizeMin = 50;
  f.FaceSizeMax = 80;
  f.EyesDistanceEnabled = true;
  f.EyesDistanceMin = 5;
  f.EyesDistanceMax = 8;
  struct Case {
    float face, eyes;
    bool faceOut, eyesOut;
  };
  const Case cases[] = {
      {49.5f, 5.0f, false, false},   // 49.5 rounds to the even 50: accepted; 5 is on the bound
      {49.4f, 8.0f, true, false},    // 49; 8 is on the upper bound
      {80.5f, 4.999f, false, true},  // 80.5 rounds to 80; just under 5 is out
      {81.5f, 8.001f, true, true},   // 82
  };
  for (const Case& c : cases) {
    TIdsnapInfo info;
    info.HeadAreaPercent = c.face;
    info.EyeDistance = c.eyes;
    const LayoutMeasures m = MeasureLayout(info, f);
    EXPECT_EQ(m.faceAreaOut, c.faceOut) << c.face;
    EXPECT_EQ(m.eyeDistanceOut, c.eyesOut) << c.eyes;
  }
  // Unchecked limits mark nothing.
  f.FaceSizeEnabled = false;
  f.EyesDistanceEnabled = false;
  TIdsnapInfo far;
  far.HeadAreaPercent = 10;
  far.EyeDistance = 30;
  const LayoutMeasures m = MeasureLayout(far, f);
  EXPECT_FALSE(m.faceAreaOut);
  EXPECT_FALSE(m.eyeDistanceOut);
}

TEST(LayoutMeasuresTest, TextsInTheFormatsUnits) {
  QLocale::setDefault(QLocale(QLocale::Russian));
  TIdsnapInfo info;
  info.HeadAreaPercent = 72.5f;
  info.HeadSizeUnits = 31.6f;
  info.HeadSizePercent = 70.2f;
  info.EyeDistance = 12.4f;
  TFormatInfo mm;
  const LayoutMeasures m = MeasureLayout(info, mm);
  EXPECT_EQ(m.faceArea, "72%");
  EXPECT_EQ(m.headSize, "32мм (70%)");
  EXPECT_EQ(m.eyeDistance, "12мм");
  TFormatInfo inch;
  inch.Units = unInch;
  info.EyeDistance = 0.5f;
  EXPECT_EQ(MeasureLayout(info, inch).eyeDistance, "0,50дюйм");
  QLocale::setDefault(QLocale::c());
}

TEST(SamplePhotosTest, OneTableOfLevelMarks) {
  EXPECT_EQ(PreviewSample(2).number, 2);
  EXPECT_EQ(PreviewSample(3).marks.LeftEye, (TPoint{292, 295}));
  // Outside 1 … 3: sample 1.
  for (int index : {0, -1, 4, 99}) EXPECT_EQ(PreviewSample(index).number, 1) << index;
  const TCropInfo& one = PreviewSample(1).marks;
  EXPECT_EQ(one.LeftEye, (TPoint{314, 270}));
  EXPECT_EQ(one.RightEye, (TPoint{387, 270}));
  EXPECT_EQ(one.TopBorder, 131);
  EXPECT_EQ(one.BottomBorder, 400);
  EXPECT_EQ(one.CenterX, 350);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(PreviewSample(i).marks.AngleEye, 0);
    EXPECT_EQ(PreviewSample(i).marks.LeftEye.Y, PreviewSample(i).marks.RightEye.Y);
  }
  EXPECT_EQ(SampleFileName(2, SampleKind::Color), "Res/Samples/002.jpg");
  EXPECT_EQ(SampleFileName(3, SampleKind::Gray), "Res/Samples/003_gray.jpg");
}

class FormatPreviewTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const QString samples = TempPath("program") + "/Res/Samples/";
    ASSERT_TRUE(QDir().mkpath(samples));
    for (const QString& name : QDir(kBuiltProgramDir + "Res/Samples").entryList({"00?*.jpg"}, QDir::Files))
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + "Res/Samples/" + name, samples + name));
    preview.SetEnableCalibration(false);
    preview.SetDPI(180);
  }
  // A screen that makes the preview smaller than the 700 × 800 samples.
  test::ScopedScreenInfo screen{QSize(900, 600), 96};
  TIdsnapProject preview;
};

// The row of a pupil near `at`: the centre of the dark pixels around it,
// each weighted by how dark it is (the catchlight in the middle of the
// iris would fool a darkest-pixel search).
double PupilRow(const Bitmap32& b, QPoint at, int radius) {
  double weight = 0, sum = 0;
  for (int y = std::max(0, at.y() - radius); y <= std::min(b.Height() - 1, at.y() + radius); ++y)
    for (int x = std::max(0, at.x() - radius); x <= std::min(b.Width() - 1, at.x() + radius); ++x) {
      const uint32_t p = b.ScanLine(y)[x];
      const int level = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3;
      const double w = std::max(0, 80 - level);
      weight += w;
      sum += w * y;
    }
  return weight > 0 ? sum / weight : -1;
}

// Each sample, cut to 35 × 45 mm at 180 dpi: its pupils come out on one row
// of the picture, where the marks put them.
TEST_F(FormatPreviewTest, EachSamplesEyesLieOnOneOutputRow) {
  TFormatInfo format;  // 35 × 45 mm, two points
  for (int index = 1; index <= 3; ++index) {
    SCOPED_TRACE(index);
    Bitmap32* picture = RenderFormatPreview(preview, format, index, hmNone);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 248);
    EXPECT_EQ(picture->Height(), 319);
    EXPECT_LT(preview.PreviewSrcBitmap().Width(), 700) << "the screen made the preview smaller than the sample";
    TIdsnapCroper& croper = preview.Croper();
    TCropInfo out;
    const float scale = float(croper.Scale());
    UnscaleCropInfo(croper.CropInfo(), out, scale, scale, float(-croper.DocRect().Left), float(-croper.DocRect().Top));
    ASSERT_EQ(out.LeftEye.Y, out.RightEye.Y);
    // The samples' pupils sit on their marks to a pixel or two; what the
    // preview must keep is their level: the rows between the pupils in the
    // picture are those of the sample, scaled (a turn of the table's 2.44°
    // would add two rows).
    const SamplePhoto& sample = PreviewSample(index);
    const Bitmap32& source = preview.SrcBitmap();
    const double sourceRows = PupilRow(source, QPoint(sample.marks.RightEye.X, sample.marks.RightEye.Y), 9) -
                              PupilRow(source, QPoint(sample.marks.LeftEye.X, sample.marks.LeftEye.Y), 9);
    const double left = PupilRow(*picture, QPoint(out.LeftEye.X, out.LeftEye.Y), 5);
    const double right = PupilRow(*picture, QPoint(out.RightEye.X, out.RightEye.Y), 5);
    EXPECT_NEAR(right - left, sourceRows / scale, 0.5) << "left " << left << ", right " << right;
    EXPECT_NEAR(left, out.LeftEye.Y, 1.5);
  }
}

TEST_F(FormatPreviewTest, HighlightBandFollowsTheModeAndMissingSamplesGiveNothing) {
  TFormatInfo format;
  auto orange = [](const Bitmap32& b, int y) {
    int n = 0;
    for (int x = 0; x < b.Width(); ++x) n += b.ScanLine(y)[x] == 0xFFFF7200u;
    return n;
  };
  Bitmap32* plain = RenderFormatPreview(preview, format, 1, hmNone);
  ASSERT_TRUE(plain);
  const Bitmap32 none = *plain;
  Bitmap32* top = RenderFormatPreview(preview, format, 1, hmTopBorder);
  ASSERT_TRUE(top);
  // The top margin (4 mm at 180 dpi, 28 rows) is banded with a dashed line below it.
  const int line = int(std::nearbyint(4 * 0.0393700787 * 180));
  EXPECT_GT(orange(*top, line), top->Width() / 3) << line;
  EXPECT_EQ(orange(none, line), 0);
  EXPECT_NE(top->ScanLine(5)[100], none.ScanLine(5)[100]) << "the band is laid over the margin";
  EXPECT_EQ(top->ScanLine(200)[100], none.ScanLine(200)[100]) << "and nowhere else";

  QFile::remove(TempPath("program") + "/Res/Samples/002.jpg");
  EXPECT_EQ(RenderFormatPreview(preview, format, 2, hmNone), nullptr);
  QFile damaged(TempPath("program") + "/Res/Samples/003.jpg");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("not a picture");
  damaged.close();
  EXPECT_EQ(RenderFormatPreview(preview, format, 3, hmNone), nullptr);
  // A format that cannot be cut (margins taller than the photo) gives nothing either.
  format.BorderTop = 30;
  format.BorderBottom = 30;
  EXPECT_EQ(RenderFormatPreview(preview, format, 1, hmNone), nullptr);
}

}  // namespace
}  // namespace idsnap
