#include "photo/crop_core.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "test_support.h"

namespace idsnap {
namespace {

TFormatInfo Passport35x45() { return TFormatInfo(); }  // 35 × 45 mm, margins 4 and 7

TCropInfo Marks(TPoint left, TPoint right, int32_t top, int32_t bottom, int32_t centerX, double angle = 0) {
  TCropInfo m;
  m.LeftEye = left;
  m.RightEye = right;
  m.TopBorder = top;
  m.BottomBorder = bottom;
  m.CenterX = centerX;
  m.AngleEye = angle;
  return m;
}

// The crop rectangle by the layout rules, written out from their formulas.
Rect LayoutRect(const TFormatInfo& f, int32_t dpi, const TCropInfo& m, long double* scaleOut = nullptr) {
  auto px = [&](long double v) { return ConvertUnits(f.Units, unPixels, v, dpi, dpi); };
  const long double wpx = Round(px(f.W)), hpx = Round(px(f.H)), btpx = Round(px(f.BorderTop));
  const long double bbpx = Round(px(f.BorderBottom));
  Rect r;
  long double scale = 1;
  if (f.LayoutType == ltTwoPoints) {
    const long double head = px((long double)f.H - f.BorderTop - f.BorderBottom);
    if (head != 0) scale = (m.BottomBorder - m.TopBorder) / head;
    r.Top = Round(m.TopBorder - btpx * scale);
    r.Bottom = Round(m.BottomBorder + bbpx * scale);
  } else {
    const long double front = px(f.FrontSize);
    if (front != 0) scale = (m.BottomBorder - m.LeftEye.Y) / front;
    r.Top = Round(m.TopBorder - btpx * scale);
    r.Bottom = r.Top + Round(hpx * scale);
  }
  r.Left = Round(m.CenterX - wpx * scale / 2);
  r.Right = Round(m.CenterX + wpx * scale / 2);
  if (scaleOut) *scaleOut = scale;
  return r;
}

// 120 × 160 pixels, head 100 pixels between margins of 20 and 40.
TFormatInfo PixelFormat() {
  TFormatInfo f;
  f.Units = unPixels;
  f.W = 120, f.H = 160, f.BorderTop = 20, f.BorderBottom = 40, f.FrontSize = 60;
  return f;
}

// Every pixel names its own column (red) and row (green), so a margin taken
// from a wrong column or row shows; at most 256 × 256.
Bitmap32 CoordinateCodedPhoto(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Argb(255, x, y, 0x55));
  return b;
}

Bitmap32 Gradient(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Argb(255, x * 255 / w, y * 255 / h, (x + y) & 0xFF));
  return b;
}

TEST(IdsnapRect, TwoPointRuleFromHandComputedMarks) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({450, 400}, {550, 400}, 100, 903, 500));
  // head = 34 mm = 803.1496 px, scale 0.99981
  EXPECT_EQ(c.GetIdsnapRect(), (Rect{87, 6, 913, 1068}));
  EXPECT_NEAR(double(c.Scale()), 0.99981373, 1e-7);
}

TEST(IdsnapRect, GostRuleIgnoresBottomMarginAndKeepsHeight) {
  TFormatInfo f = Passport35x45();
  f.LayoutType = ltGOST;
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({450, 400}, {550, 400}, 100, 903, 500));
  const Rect r = c.GetIdsnapRect();  // front 16 mm, scale 1.33085
  EXPECT_EQ(r, (Rect{-50, -25, 1050, 1390}));
  f.BorderBottom = 20;
  EXPECT_EQ(c.GetIdsnapRect(), r);

  TPoint offset;
  Bitmap32 src = Gradient(1000, 1400);
  ASSERT_TRUE(c.IdsnapCrop(src, cmFull, nullptr, offset));
  EXPECT_EQ(c.DstBitmap().Height(), 1063);
}

// The face part runs from the left eye's line to the chin, whatever the
// right eye and the angle: tilted eyes, both ways, in millimetres and pixels.
TEST(IdsnapRect, GostRuleMeasuresFromTheLeftEyeOfTiltedEyes) {
  TFormatInfo mm = Passport35x45();
  mm.LayoutType = ltGOST;
  TFormatInfo pixels = PixelFormat();
  pixels.LayoutType = ltGOST;
  struct Case {
    const char* what;
    const TFormatInfo* format;
    int32_t dpi;
    TCropInfo marks;
  };
  const Case cases[] = {
      {"right eye lower", &mm, 600, Marks({450, 400}, {550, 440}, 100, 903, 505, 21.8)},
      {"right eye higher", &mm, 300, Marks({450, 440}, {550, 400}, 100, 903, 495, -21.8)},
      {"steep, pixels", &pixels, 600, Marks({300, 200}, {340, 260}, 80, 380, 330, 56.3)},
      {"right eye higher, pixels", &pixels, 600, Marks({300, 260}, {340, 200}, 150, 380, 310, -56.3)},
  };
  const Bitmap32 src = Gradient(1200, 1500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIdsnapCroper croper;
    croper.SetDstFormat(c.format);
    croper.SetDPI(c.dpi);
    croper.SetCropInfo(c.marks);
    long double scale = 0;
    const Rect expected = LayoutRect(*c.format, c.dpi, c.marks, &scale);
    TRotateRect corners;
    EXPECT_EQ(croper.GetIdsnapRect(&corners), expected);
    EXPECT_NEAR(double(croper.Scale()), double(scale), 1e-12);
    // The frame on the unrotated photo: each corner turned by −angle about
    // the left eye, (x, y) → (x cos a − y sin a, x sin a + y cos a).
    const double a = c.marks.AngleEye * M_PI / 180;
    auto turned = [&](int32_t x, int32_t y) {
      const double dx = x - c.marks.LeftEye.X, dy = y - c.marks.LeftEye.Y;
      return TPoint{Round(c.marks.LeftEye.X + dx * std::cos(a) - dy * std::sin(a)),
                    Round(c.marks.LeftEye.Y + dx * std::sin(a) + dy * std::cos(a))};
    };
    EXPECT_EQ(corners.LeftTop, turned(expected.Left, expected.Top));
    EXPECT_EQ(corners.RightBottom, turned(expected.Right, expected.Bottom));

    TPoint offset;
    ASSERT_TRUE(croper.IdsnapCrop(src, cmFull, nullptr, offset)) << croper.ErrorsCrop().toStdString();
    EXPECT_EQ(croper.DocRect(), expected);
    const TFormatInfo& f = *c.format;
    EXPECT_EQ(croper.DstBitmap().Width(), Round(ConvertUnits(f.Units, unPixels, f.W, c.dpi, c.dpi)));
    EXPECT_EQ(croper.DstBitmap().Height(), Round(ConvertUnits(f.Units, unPixels, f.H, c.dpi, c.dpi)));
  }
}

TEST(IdsnapRect, ZeroHeadHeightCropsWithScaleOne) {
  TFormatInfo f = Passport35x45();
  f.BorderTop = 20;
  f.BorderBottom = 25;  // head height 0
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({450, 400}, {550, 400}, 300, 900, 500));
  c.GetIdsnapRect();
  EXPECT_EQ(c.Scale(), 1.0L);
  TPoint offset;
  EXPECT_TRUE(c.IdsnapCrop(Gradient(1000, 1200), cmFull, nullptr, offset));
}

TEST(IdsnapRect, RotateRectCornersTurnAboutTheLeftEye) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({450, 400}, {550, 400}, 100, 903, 500));
  TRotateRect rr;
  const Rect r = c.GetIdsnapRect(&rr);
  EXPECT_EQ(rr.LeftTop, (TPoint{r.Left, r.Top}));
  EXPECT_EQ(rr.RightBottom, (TPoint{r.Right, r.Bottom}));

  c.SetCropAngle(90);
  c.GetIdsnapRect(&rr);
  // Turning by −90° about (450, 400): offset (x, y) goes to (−y, x).
  EXPECT_EQ(rr.LeftTop, (TPoint{450 + 394, 400 + (87 - 450)}));
}

// The measures from their formulas: the eye distance across the rectangle's
// width, the head across its height, the area over the format's W × H.
TEST(IdsnapInfo, MeasuresFollowTheirFormulas) {
  TFormatInfo tall = Passport35x45();
  TFormatInfo wide = PixelFormat();
  wide.W = 300;  // W far from H: a wrong divisor shows
  struct Case {
    const char* what;
    const TFormatInfo* format;
    TCropInfo marks;
  };
  const Case cases[] = {
      {"passport", &tall, Marks({450, 400}, {550, 400}, 100, 903, 500)},
      {"eyes apart, tilted", &tall, Marks({400, 380}, {620, 420}, 150, 850, 510, 10.3)},
      {"wide pixel format", &wide, Marks({200, 300}, {280, 300}, 200, 400, 240)},
      {"eyes far apart: capped", &wide, Marks({100, 300}, {700, 300}, 200, 400, 400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TFormatInfo& f = *c.format;
    TIdsnapCroper croper;
    croper.SetDstFormat(&f);
    croper.SetCropInfo(c.marks);
    const Rect r = LayoutRect(f, 600, c.marks);
    const double rw = r.Width() == 0 ? 1 : std::abs(r.Width()), rh = r.Height() == 0 ? 1 : std::abs(r.Height());
    const double eyes = std::abs(c.marks.RightEye.X - c.marks.LeftEye.X) / rw * f.W;
    const double head = std::abs(c.marks.BottomBorder - c.marks.TopBorder) / rh * f.H;
    const double area = head * eyes * 3.7;
    const TIdsnapInfo i = croper.GetIdsnapInfo();
    EXPECT_FLOAT_EQ(i.EyeDistance, float(eyes));
    EXPECT_FLOAT_EQ(i.HeadSizeUnits, float(head));
    EXPECT_FLOAT_EQ(i.HeadSizePercent, float(head / f.H * 100));
    EXPECT_FLOAT_EQ(i.HeadAreaUnits, float(area));
    EXPECT_FLOAT_EQ(i.HeadAreaPercent, float(std::min(100.0, area / (double(f.W) * f.H) * 100)));
  }
}

TEST(IdsnapInfo, MeasuresHeadAndEyes) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({450, 400}, {550, 400}, 100, 903, 500));
  TIdsnapInfo i = c.GetIdsnapInfo();
  EXPECT_NEAR(i.EyeDistance, 100.0 / 826 * 35, 1e-4);
  EXPECT_NEAR(i.HeadSizeUnits, 803.0 / 1062 * 45, 1e-4);
  EXPECT_NEAR(i.HeadSizePercent, 803.0 / 1062 * 100, 1e-3);
  EXPECT_NEAR(i.HeadAreaUnits, i.HeadSizeUnits * i.EyeDistance * 3.7, 1e-3);
  EXPECT_LE(i.HeadAreaPercent, 100.0f);

  c.SetCropInfo(Marks({450, 400}, {450, 420}, 100, 903, 500));
  i = c.GetIdsnapInfo();
  EXPECT_EQ(i.EyeDistance, 0.0f);
  EXPECT_EQ(i.HeadAreaUnits, 0.0f);
}

TEST(IdsnapCrop, InsideThePhotoGivesExactFormatSizeWithoutExtension) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({1150, 500}, {1250, 500}, 300, 1103, 1200));
  Bitmap32 src = Gradient(2400, 1600);
  TPoint offset{-1, -1};
  Bitmap32 newSrc;
  ASSERT_TRUE(c.IdsnapCrop(src, cmOnlyBuildSrc, &newSrc, offset));
  EXPECT_EQ(offset, (TPoint{0, 0}));
  EXPECT_EQ(newSrc, src) << "no extension, no rotation: the source itself";
  ASSERT_TRUE(c.IdsnapCrop(src, cmFull, nullptr, offset));
  EXPECT_EQ(c.DstBitmap().Width(), 827);
  EXPECT_EQ(c.DstBitmap().Height(), 1063);
  EXPECT_TRUE(c.ErrorsCrop().isEmpty());
  // Scale ≈ 1: the top-left output pixel is the source pixel at the rect's corner.
  const Rect r = c.DocRect();
  EXPECT_EQ(c.DstBitmap().Pixel(0, 0), src.Pixel(r.Left, r.Top));
}

TEST(IdsnapCrop, ScaledMarksFollowTheBitmap) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetCropInfo(Marks({575, 250}, {625, 250}, 150, 551, 600));  // marks on a half-size copy
  TPoint offset;
  ASSERT_TRUE(c.IdsnapCrop(Gradient(2400, 1600), cmFull, nullptr, offset, 2.0f, 2.0f));
  EXPECT_EQ(c.DocRect(), (Rect{787, 206, 1613, 1267}));
  EXPECT_EQ(c.CropInfo().LeftEye, (TPoint{575, 250})) << "the stored marks stay unscaled";
}

// Top rows red then green, left columns blue then yellow: the margins must be
// stretched from exactly those rows and columns.
TEST(IdsnapCrop, MarginsAreStretchedFromTheEdgeRowsAndColumns) {
  Bitmap32 src(400, 300);
  src.Clear(0xFF808080u);
  for (int x = 0; x < 400; ++x) src.SetPixel(x, 0, 0xFFFF0000u), src.SetPixel(x, 1, 0xFF00FF00u);
  for (int y = 2; y < 300; ++y) src.SetPixel(0, y, 0xFF0000FFu), src.SetPixel(1, y, 0xFFFFFF00u);
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetDPI(300);  // 413 × 531, BT 47, BB 83
  c.SetCropInfo(Marks({60, 150}, {110, 150}, 10, 250, 60));
  TPoint offset;
  Bitmap32 work;
  ASSERT_TRUE(c.IdsnapCrop(src, cmOnlyBuildSrc, &work, offset));
  ASSERT_GT(offset.X, 4);
  ASSERT_GT(offset.Y, 4);
  const int padL = offset.X, padT = offset.Y;
  EXPECT_EQ(work.Width(), 400 + padL);
  // Top margin: upper half from row 0 (red), lower half from row 1 (green).
  EXPECT_EQ(work.Pixel(padL + 100, 0), 0xFFFF0000u);
  EXPECT_EQ(work.Pixel(padL + 100, padT - 1), 0xFF00FF00u);
  // Left margin: outer half from column 0 (blue), inner half from column 1 (yellow).
  EXPECT_EQ(work.Pixel(0, padT + 100), 0xFF0000FFu);
  EXPECT_EQ(work.Pixel(padL - 1, padT + 100), 0xFFFFFF00u);
  // The corner takes the already widened top rows, not white.
  EXPECT_EQ(work.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(work.Pixel(padL - 1, padT - 1), 0xFF00FF00u);
}

// Each margin of the extended photo is its nearest edge column or row
// stretched: the outer half from the outermost one, the inner half from its
// neighbour; the corners from both. Pads are even, so the halves are exact.
TEST(IdsnapCrop, EveryMarginComesFromItsTwoEdgeColumnsOrRows) {
  const int w = 200, h = 150;
  const Bitmap32 src = CoordinateCodedPhoto(w, h);
  const TFormatInfo f = PixelFormat();
  struct Case {
    const char* what;
    TCropInfo marks;
  };
  const Case cases[] = {
      {"right and bottom", Marks({150, 100}, {190, 100}, 60, 160, 170)},
      {"left and top", Marks({30, 50}, {70, 50}, 10, 110, 40)},
      {"all four", Marks({80, 100}, {120, 100}, 20, 220, 100)},  // scale 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect r = LayoutRect(f, 600, c.marks);
    const int padL = std::max(0, -r.Left), padT = std::max(0, -r.Top);
    const int padR = std::max(0, r.Right - w), padB = std::max(0, r.Bottom - h);
    // Where a column (row) of the extended photo comes from in the photo.
    auto from = [](int i, int pad0, int size, int pad1) {
      if (i < pad0) return int(std::floor((i + 0.5) * 2 / pad0));
      if (i >= pad0 + size) return size - 2 + int(std::floor((i - pad0 - size + 0.5) * 2 / pad1));
      return i - pad0;
    };
    TIdsnapCroper croper;
    croper.SetDstFormat(&f);
    croper.SetCropInfo(c.marks);
    TPoint offset;
    Bitmap32 work;
    ASSERT_TRUE(croper.IdsnapCrop(src, cmOnlyBuildSrc, &work, offset));
    EXPECT_EQ(offset, (TPoint{padL, padT}));
    ASSERT_EQ(work.Width(), w + padL + padR);
    ASSERT_EQ(work.Height(), h + padT + padB);
    int wrong = 0;
    for (int y = 0; y < work.Height(); ++y)
      for (int x = 0; x < work.Width(); ++x) {
        const uint32_t expected = src.Pixel(from(x, padL, w, padR), from(y, padT, h, padB));
        if (work.Pixel(x, y) != expected && ++wrong <= 3)
          ADD_FAILURE() << "(" << x << ", " << y << ") comes from column " << RedOf(work.Pixel(x, y)) << ", row "
                        << GreenOf(work.Pixel(x, y));
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(IdsnapCrop, TheCutWithoutTheRotatedSourceMatchesTheOneThatBuildsIt) {
  const QImage portrait(test::TestPicture("astronaut.png"));
  ASSERT_FALSE(portrait.isNull());
  const Bitmap32 src(portrait);
  TFormatInfo f = Passport35x45();
  for (double angle : {0.0, 4.0, -7.5, 35.0}) {
    TIdsnapCroper c;
    c.SetDstFormat(&f);
    c.SetDPI(300);
    c.SetCropInfo(Marks({205, 190}, {290, 190}, 40, 330, 250, angle));
    TPoint offset;
    Bitmap32 work;
    ASSERT_TRUE(c.IdsnapCrop(src, cmFull, &work, offset)) << c.ErrorsCrop().toStdString();
    const Bitmap32 viaWork = c.DstBitmap();
    ASSERT_TRUE(c.IdsnapCrop(src, cmFull, nullptr, offset));
    EXPECT_TRUE(viaWork == c.DstBitmap()) << "angle " << angle;
    // The cut rectangle (shifted by the extension) lies inside the work bitmap,
    // even where the rotation turns it beyond the rotated bounding box.
    const Rect r = c.DocRect();
    TPoint off;
    Bitmap32 built;
    ASSERT_TRUE(c.IdsnapCrop(src, cmOnlyBuildSrc, &built, off));
    EXPECT_GE(r.Left + off.X, 0) << angle;
    EXPECT_GE(r.Top + off.Y, 0) << angle;
    EXPECT_LE(r.Right + off.X, built.Width()) << angle;
    EXPECT_LE(r.Bottom + off.Y, built.Height()) << angle;
  }
}

// Red dots on the eyes of a real portrait turned by a known angle: after the
// cut both dots must sit on one output row.
TEST(IdsnapCrop, RotatedPortraitHasItsEyesOnOneRow) {
  QImage portrait(test::TestPicture("astronaut.png"));
  ASSERT_FALSE(portrait.isNull());
  portrait = portrait.convertToFormat(QImage::Format_ARGB32);
  const TPoint left{205, 190}, right{290, 190};
  {
    QPainter p(&portrait);
    p.fillRect(left.X - 3, left.Y - 3, 7, 7, Qt::red);
    p.fillRect(right.X - 3, right.Y - 3, 7, 7, Qt::red);
  }
  Bitmap32 tilted(portrait);
  const double tilt = -9.0;
  RotateBitmap32(tilted, left.X, left.Y, tilt);  // the studio's crooked photo
  // Where the right eye went, and the angle that levels it again.
  const Rotation rot(left.X, left.Y, tilt);
  double rx, ry;
  rot.Forward(right.X, right.Y, rx, ry);
  const TPoint tiltedRight{int32_t(std::lround(rx)), int32_t(std::lround(ry))};
  const double angle = GetEyesAngle(left, tiltedRight);
  EXPECT_NEAR(angle, -tilt, 0.6);

  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetDPI(300);
  c.SetCropInfo(Marks(left, tiltedRight, 40, 330, 250, angle));
  TPoint offset;
  ASSERT_TRUE(c.IdsnapCrop(tilted, cmFull, nullptr, offset));
  const Bitmap32& out = c.DstBitmap();
  // Centroids of the red dots, left and right half.
  double sum[2] = {0, 0}, ys[2] = {0, 0};
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const uint32_t p = out.Pixel(x, y);
      if (RedOf(p) > 200 && GreenOf(p) < 60 && BlueOf(p) < 60) {
        const int side = x < out.Width() / 2 ? 0 : 1;
        sum[side] += 1;
        ys[side] += y;
      }
    }
  ASSERT_GT(sum[0], 4);
  ASSERT_GT(sum[1], 4);
  // Tolerance: the eye angle is taken from whole-pixel marks (±0.5 px over 85 px).
  EXPECT_NEAR(ys[0] / sum[0], ys[1] / sum[1], 1.5);
}

TEST(IdsnapCrop, TransparentPhotoIsCutOverWhite) {
  Bitmap32 src(600, 800);
  src.Clear(0x00000000u);
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  c.SetDPI(300);
  c.SetCropInfo(Marks({250, 300}, {350, 300}, 100, 500, 300));
  TPoint offset;
  Bitmap32 work;
  ASSERT_TRUE(c.IdsnapCrop(src, cmFull, &work, offset));
  EXPECT_EQ(c.DstBitmap().Pixel(10, 10), kOpaqueWhite);
  EXPECT_EQ(work.Pixel(300, 400), kOpaqueWhite);
  ASSERT_TRUE(c.IdsnapCrop(src, cmFull, nullptr, offset));
  EXPECT_EQ(c.DstBitmap().Pixel(100, 200), kOpaqueWhite);
}

TEST(IdsnapCrop, FailuresLeaveNoOutputAndTheirTexts) {
  TFormatInfo f = Passport35x45();
  TIdsnapCroper c;
  c.SetDstFormat(&f);
  const Bitmap32 src = Gradient(300, 400);
  TPoint offset;

  c.SetCropInfo(Marks({100, 150}, {200, 150}, 50, 350, 150));
  EXPECT_FALSE(c.IdsnapCrop(Bitmap32(), cmFull, nullptr, offset));
  EXPECT_TRUE(c.ErrorsCrop().isEmpty());
  EXPECT_TRUE(c.ErrorsFormat().isEmpty());

  struct Case {
    const char* what;
    TCropInfo marks;
    QString expected;
  };
  const Case cases[] = {
      {"chin above crown", Marks({100, 150}, {200, 150}, 350, 50, 150),
       kErrCropPrefix + " ECropError: Неверная разметка лица"},
      {"chin on crown", Marks({100, 150}, {200, 150}, 200, 200, 150),
       kErrCropPrefix + " ECropError: Неверная разметка лица"},
      {"absurd marks", Marks({100, 150}, {200, 150}, 0, 2000000, 150), kErrCropPrefix + " EOutOfMemory: Out of memory"},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(c.IdsnapCrop(src, cmFull, nullptr, offset));
    c.SetCropInfo(k.marks);
    EXPECT_FALSE(c.IdsnapCrop(src, cmFull, nullptr, offset)) << k.what;
    EXPECT_EQ(c.ErrorsCrop(), k.expected) << k.what;
    EXPECT_TRUE(c.DstBitmap().Empty()) << k.what;
    c.SetCropInfo(Marks({100, 150}, {200, 150}, 50, 350, 150));
  }

  f.W = 400;  // 9449 px at 600 dpi
  EXPECT_FALSE(c.IdsnapCrop(src, cmFull, nullptr, offset));
  EXPECT_EQ(c.ErrorsFormat(), kErrFormatTooLarge);
  EXPECT_TRUE(c.ErrorsCrop().isEmpty());
  Bitmap32 built;
  EXPECT_TRUE(c.IdsnapCrop(src, cmOnlyBuildSrc, &built, offset)) << "markup still gets its source";
  EXPECT_EQ(c.ErrorsFormat(), kErrFormatTooLarge);
}

TEST(CropInfoScaling, ScaleAndUnscale) {
  const TCropInfo m = Marks({101, 51}, {201, 53}, 11, 301, 151, 3.5);
  TCropInfo s;
  ScaleCropInfo(m, s, 0.5f, 0.0f, 10, -1);                     // scale 0 counts as 1
  EXPECT_EQ(s, Marks({60, 50}, {110, 52}, 10, 300, 86, 3.5));  // 50.5 + 10 → 60 (halves to even)
  TCropInfo u;
  UnscaleCropInfo(s, u, 0.5f, 1.0f, -10, 1);
  EXPECT_EQ(u, Marks({100, 51}, {200, 53}, 11, 301, 152, 3.5));
}

TEST(FormatLimits, ClampInOrder) {
  TFormatInfo f;
  f.PhotoCount = 0;
  f.FaceSizeMin = 60;
  f.FaceSizeMax = 50;
  f.W = 0.5f;
  f.H = 500;
  f.CornerW = 13;
  f.BorderTop = -3;
  f.EyesDistanceMin = 3;
  f.EyesDistanceMax = 8;
  CheckFormatLimits(&f);
  EXPECT_EQ(f.PhotoCount, 1);
  EXPECT_EQ(f.FaceSizeMax, 60.0f);
  EXPECT_EQ(f.W, 1.0f);
  EXPECT_EQ(f.H, 400.0f);
  EXPECT_EQ(f.CornerW, 1.0f);  // into [1, W]
  EXPECT_EQ(f.BorderTop, 0.0f);
  EXPECT_EQ(f.EyesDistanceMin, 0.95f) << "the upper bound wins when the range is empty";
  EXPECT_EQ(f.EyesDistanceMax, 0.95f);

  TFormatInfo px;
  px.Units = unPixels;
  px.W = 5;
  px.H = 9000;
  CheckFormatLimits(&px);
  EXPECT_EQ(px.W, 16.0f);
  EXPECT_EQ(px.H, 4000.0f);
  CheckFormatLimits(nullptr);
}

}  // namespace
}  // namespace idsnap
