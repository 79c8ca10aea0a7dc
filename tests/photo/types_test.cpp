#include "photo/types.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace idsnap {
namespace {

TEST(ConvertUnits, UsesTheRoundedMillimetreFactor) {
  // 0.0393700787 is a rounded factor: 35 mm at 600 dpi is not exactly 35 / 25.4 · 600.
  EXPECT_NEAR(double(ConvertUnits(unMm, unPixels, 35, 600, 600)), 826.7716527, 1e-7);
  EXPECT_NEAR(double(ConvertUnits(unMm, unInch, 25.4L, 600, 600)), 0.99999999898, 1e-11);
  EXPECT_NE(ConvertUnits(unMm, unInch, 25.4L, 600, 600), 1.0L);
}

TEST(ConvertUnits, PixelsFollowResolutionAndPercentPassesThrough) {
  struct Case {
    TUnits src, dst;
    long double value, srcDpi, dstDpi, expected;
  };
  const Case cases[] = {
      {unPixels, unPixels, 100, 300, 600, 200},        // resolution change
      {unPixels, unPixels, 123.4L, 300, 300, 123.4L},  // untouched
      {unInch, unPixels, 2, 300, 300, 600},
      {unPixels, unMm, 600, 600, 600, 25.4L},
      {unPercent, unPixels, 2, 300, 300, 600},  // percent behaves as inches
      {unMm, unPercent, 25.4L, 300, 300, 0.99999999898L},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(double(ConvertUnits(c.src, c.dst, c.value, c.srcDpi, c.dstDpi)), double(c.expected), 1e-9)
        << c.src << "->" << c.dst << " " << double(c.value);
}

TEST(UnitValueToStr, SuffixWithoutBlankAndHalvesToEven) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(UnitValueToStr(unMm, 34.5L), QStringLiteral("34мм"));
  EXPECT_EQ(UnitValueToStr(unMm, 35.5L), QStringLiteral("36мм"));
  EXPECT_EQ(UnitValueToStr(unInch, 1.5L), QStringLiteral("1,50дюйм"));
  EXPECT_EQ(UnitValueToStr(unPixels, 413.2L), QStringLiteral("413пикс"));
  EXPECT_EQ(UnitValueToStr(unPercent, 70), QStringLiteral("70%"));
}

TEST(FormatInfo, NewRecordIsA35By45PassportWith29ZeroPrices) {
  TFormatInfo f;
  EXPECT_EQ(f.W, 35.0f);
  EXPECT_EQ(f.H, 45.0f);
  EXPECT_EQ(f.Units, unMm);
  EXPECT_EQ(f.LayoutType, ltTwoPoints);
  EXPECT_EQ(f.BorderTop, 4.0f);
  EXPECT_EQ(f.BorderBottom, 7.0f);
  EXPECT_EQ(f.PhotoCount, 4);
  EXPECT_TRUE(f.WhiteBorder);
  ASSERT_EQ(f.PriceArray.size(), 29u);
  for (float p : f.PriceArray) EXPECT_EQ(p, 0.0f);
}

TEST(FormatInfo, AssingCopiesEverythingAndNullClears) {
  TFormatInfo src;
  src.Id = 17;
  src.Name = QStringLiteral("Паспорт");
  src.LayoutType = ltGOST;
  src.PriceArray = {10.5f, 20};
  TFormatInfo dst;
  dst.Assing(&src);
  EXPECT_EQ(dst, src);
  dst.Assing(nullptr);
  EXPECT_EQ(dst, TFormatInfo());
}

}  // namespace
}  // namespace idsnap
