/*
 * Checks the text, picture and gradient drawing helpers by painting into white ARGB images and
 * measuring what lands there. The fixture pins the font, so expected sizes come from QFontMetrics
 * of the same font. Ink finds the bounding box of every non-white pixel, and most tests compare
 * that box against expected edges. The format test checks the mapping from TTextFormat bits to Qt
 * flags directly. The drawing tests go through DrawTextFormatted, DrawTextInRect,
 * DrawGraphicInRect and FillGradientRect. Rect values read as Left, Top, Right, Bottom, with Right
 * and Bottom one past the last pixel: a right edge of 80 gives ink up to column 79.
 */
#include "print/canvas_utils.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <vector>

namespace idsnap::print {
namespace {

// Opaque white in ARGB; Ink compares pixels to it exactly, so any antialiased edge pixel counts as
// ink.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Text is drawn in DejaVu Sans at 16 pixels (fonts-dejavu-core), so the
// measures below do not depend on the machine's default font.
class CanvasUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = QFont(QStringLiteral("DejaVu Sans"));
    font_.setPixelSize(16);
    // If Qt substituted another family, the test fails here at setup, because every expected width
    // and height below would be off.
    ASSERT_EQ(QFontInfo(font_).family(), QStringLiteral("DejaVu Sans"));
  }

  QImage Blank(int w = 200, int h = 100) const {
    // ARGB32 keeps pixel() values comparable with kWhite and with each other; the default 200 by
    // 100 matches the cells most tests use.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(kWhite);
    return img;
  }
  // Draws with DrawTextFormatted; answers its result. The rectangle may be
  // changed (tfCalcRect).
  int DrawIn(QImage& img, Rect& r, QString& text, TTextFormat format) const {
    // The painter lives only for this call, so its drawing is finished on the image when the
    // function returns and Ink can read it.
    QPainter p(&img);
    p.setFont(font_);
    p.setPen(Qt::black);
    return DrawTextFormatted(p, r, text, format);
  }
  // Takes the rectangle by value, so a rectangle rewritten under tfCalcRect is thrown away; the
  // text is still passed by reference and can change under tfModifyString.
  int Draw(QImage& img, Rect r, QString& text, TTextFormat format) const { return DrawIn(img, r, text, format); }
  QFontMetrics Metrics() const {
    // Metrics come from a painter on an image, the same kind of device the tests draw on, so
    // widths and heights match what DrawIn produces.
    QImage img = Blank(1, 1);
    QPainter p(&img);
    p.setFont(font_);
    return p.fontMetrics();
  }
  // The smallest rectangle holding every non-white pixel; null when none.
  static QRect Ink(const QImage& img) {
    // A null QRect united with a one-pixel rectangle gives that pixel, so r grows from nothing; an
    // image with no ink leaves it null.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != kWhite) r |= QRect(x, y, 1, 1);
    return r;
  }

  QFont font_;
};

TEST_F(CanvasUtilsTest, FormatMembersMapToQtFlags) {
  // Every format without tfNoPrefix carries the mnemonic flag, so an ampersand in the text is
  // taken as a marker rather than drawn.
  const int base = Qt::TextShowMnemonic;
  struct Case {
    TTextFormat format;
    int flags;
  };
  const std::vector<Case> cases = {
      {{}, Qt::AlignLeft | Qt::AlignTop | base},
      {tfLeft | tfTop, Qt::AlignLeft | Qt::AlignTop | base},
      {tfRight, Qt::AlignRight | Qt::AlignTop | base},
      {tfCenter, Qt::AlignHCenter | Qt::AlignTop | base},
      // Vertical alignment only for a single line.
      {tfVerticalCenter, Qt::AlignLeft | Qt::AlignTop | base},
      {tfBottom | tfWordBreak, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | base},
      {tfVerticalCenter | tfSingleLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | base},
      {tfBottom | tfSingleLine, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | base},
      {tfSingleLine | tfWordBreak, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | base},
      {tfNoPrefix, Qt::AlignLeft | Qt::AlignTop},
      {tfExpandTabs | tfNoClip, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextDontClip | base},
      {tfRtlReading, Qt::AlignLeft | Qt::AlignTop | Qt::TextForceRightToLeft | base},
      // Handled by the routine itself, or without a counterpart.
      {tfCalcRect | tfModifyString | tfEndEllipsis | tfPathEllipsis | tfEditControl | tfExternalLeading,
       Qt::AlignLeft | Qt::AlignTop | base},
  };
  // The format is printed as an integer on failure so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(QtTextFlags(c.format), c.flags) << int(c.format);
}

TEST_F(CanvasUtilsTest, ALongTextWithoutWrappingIsOneLineEndingInAnEllipsis) {
  const QString text = QStringLiteral("Фотографии на документы и визы, очень длинная строка");
  const Rect cell{10, 10, 110, 60};
  QImage img = Blank();
  {
    QPainter p(&img);
    p.setFont(font_);
    p.setPen(Qt::black);
    // Inset and clipping are checked against this cell: the ink must lie 2 pixels inside it on the
    // left, top and right.
    DrawTextInRect(p, text, cell, taLeftJustify, taAlignTop, false);
  }
  const QRect ink = Ink(img);
  ASSERT_FALSE(ink.isNull());
  const QFontMetrics fm = Metrics();
  EXPECT_LE(ink.height(), fm.height()) << "one line";
  EXPECT_GE(ink.left(), 12) << "2 pixels inside the cell";
  // 107 is the inset right edge 108 minus one, since the right edge is one past the last column.
  EXPECT_LE(ink.right(), 107);
  EXPECT_GE(ink.top(), 12);

  // The shortened text, as tfModifyString hands it back.
  QString shown = text;
  QImage other = Blank();
  // The inset rectangle with single line, end ellipsis and no clip must give exactly the pixels
  // DrawTextInRect gave, which the comparison with img below checks.
  Draw(other, {12, 12, 108, 58}, shown, tfSingleLine | tfEndEllipsis | tfNoClip | tfModifyString);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(text.startsWith(shown.chopped(1)));
  // 96 is the inset width, 108 minus 12.
  EXPECT_LE(fm.horizontalAdvance(shown), 96);
  EXPECT_EQ(other, img) << "the same drawing";
  // Without tfModifyString the text stays.
  QString kept = text;
  Draw(other, {12, 12, 108, 58}, kept, tfSingleLine | tfEndEllipsis);
  EXPECT_EQ(kept, text);
  // A path ellipsis keeps the end.
  QString path = QStringLiteral("/home/studio/photos/2024/clients/ivanov.jpg");
  // 150 pixels is too narrow for the whole path, so the middle is replaced and the file name at
  // the end stays.
  Draw(other, {0, 0, 150, 20}, path, tfSingleLine | tfPathEllipsis | tfModifyString);
  EXPECT_TRUE(path.endsWith(QStringLiteral(".jpg"))) << path.toStdString();
  EXPECT_TRUE(path.contains(QChar(0x2026)));
}

TEST_F(CanvasUtilsTest, AnEmptyFormatDrawsLinesLeftAndTopWithoutWrapping) {
  QImage img = Blank();
  QString text = QStringLiteral("Ш\nШ Ш Ш Ш Ш Ш Ш Ш Ш Ш Ш Ш Ш Ш");
  // An empty format returns the drawn height: the newline starts a second line and the long line
  // is not wrapped, so the result is two font heights.
  const int height = Draw(img, {20, 30, 80, 90}, text, {});
  const QFontMetrics fm = Metrics();
  EXPECT_EQ(height, 2 * fm.height()) << "two lines: the long one is not wrapped";
  const QRect ink = Ink(img);
  EXPECT_LE(ink.left(), 22);
  EXPECT_LE(ink.top(), 30 + fm.ascent());
  EXPECT_GE(ink.top(), 30);
  EXPECT_EQ(ink.right(), 79) << "clipped at the cell's right edge";
  EXPECT_LT(ink.bottom(), 30 + 2 * fm.height());

  // With tfNoClip the long line runs on; with tfWordBreak it wraps.
  QImage free = Blank();
  Draw(free, {20, 30, 80, 90}, text, tfNoClip);
  // Without clipping the long line runs past column 150, far beyond the cell's right edge at 80.
  EXPECT_GT(Ink(free).right(), 150);
  QImage wrapped = Blank();
  // Wrapping splits the long line at its spaces, so more than two lines' height comes back.
  EXPECT_GT(Draw(wrapped, {20, 30, 80, 90}, text, tfWordBreak), 2 * fm.height());
  EXPECT_LE(Ink(wrapped).right(), 79);
}

TEST_F(CanvasUtilsTest, AlignmentsPlaceTheText) {
  const Rect cell{0, 0, 200, 100};
  struct Case {
    TTextFormat format;
    int left, right;  // expected ink column range, ± 3
    int centreY;      // expected ink centre row, ± 4
  };
  const QFontMetrics fm = Metrics();
  // Expected columns come from the width w of the same three letters in a 200-wide cell: tfCenter
  // expects ink from (200 - w) / 2 to (200 + w) / 2, tfRight from 200 - w to 199.
  const int w = fm.horizontalAdvance(QStringLiteral("ШШШ"));
  // Top alignment centres the ink half a line from the top, vertical centring at row 50, the
  // cell's middle, and bottom alignment at 100 minus half a line.
  const std::vector<Case> cases = {
      {tfRight, 200 - w, 199, fm.height() / 2},    {tfCenter, (200 - w) / 2, (200 + w) / 2, fm.height() / 2},
      {tfSingleLine | tfVerticalCenter, 0, w, 50}, {tfSingleLine | tfBottom, 0, w, 100 - fm.height() / 2},
      {tfVerticalCenter, 0, w, fm.height() / 2},  // not a single line: at the top
  };
  for (const Case& c : cases) {
    QImage img = Blank();
    QString text = QStringLiteral("ШШШ");
    Draw(img, cell, text, c.format);
    const QRect ink = Ink(img);
    // The tolerances absorb glyph side bearings and the gap between the line box and the ink of
    // the letters.
    EXPECT_NEAR(ink.left(), c.left, 3) << int(c.format);
    EXPECT_NEAR(ink.right(), c.right, 3) << int(c.format);
    EXPECT_NEAR(ink.center().y(), c.centreY, 4) << int(c.format);
  }
}

TEST_F(CanvasUtilsTest, CalcRectMeasuresWithoutDrawing) {
  QImage img = Blank();
  QString text = QStringLiteral("Паспорт РФ");
  Rect r{10, 20, 15, 25};
  // The starting 5 by 5 rectangle is too small for the text; tfCalcRect keeps Left and Top and
  // resizes it to the text's advance and one line height, without painting.
  const int height = DrawIn(img, r, text, tfCalcRect | tfSingleLine);
  const QFontMetrics fm = Metrics();
  EXPECT_EQ(Ink(img), QRect()) << "nothing drawn";
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, 20);
  EXPECT_EQ(r.Width(), fm.horizontalAdvance(text));
  EXPECT_EQ(r.Height(), fm.height());
  EXPECT_EQ(height, fm.height());

  // Word-wrapped: as wide as the widest line, as high as the lines.
  Rect wrapped{0, 0, 60, 0};
  QString words = QStringLiteral("один два три");
  // The 60-pixel width caps the wrap, so three short words need at least two lines.
  DrawIn(img, wrapped, words, tfCalcRect | tfWordBreak);
  EXPECT_LE(wrapped.Width(), 60);
  EXPECT_GE(wrapped.Height(), 2 * fm.height());
}

TEST_F(CanvasUtilsTest, AmpersandsUnderlineUnlessNoPrefix) {
  QString marked = QStringLiteral("&Ш");
  QString plain = QStringLiteral("&Ш");
  QImage a = Blank(), b = Blank();
  // With the default mnemonic flag the ampersand is hidden and the following letter underlined.
  Draw(a, {0, 0, 200, 100}, marked, {});
  Draw(b, {0, 0, 200, 100}, plain, tfNoPrefix);
  const QFontMetrics fm = Metrics();
  EXPECT_LT(Ink(a).width(), fm.horizontalAdvance(QStringLiteral("&Ш")) - 2) << "only the letter";
  EXPECT_GE(Ink(b).width(), fm.horizontalAdvance(QStringLiteral("&Ш")) - 3) << "the ampersand too";
  // The text starts at row 0 and the baseline lies at the ascent, so ink below it can only be the
  // underline.
  EXPECT_GT(Ink(a).bottom(), fm.ascent()) << "the underline below the baseline";
}

TEST_F(CanvasUtilsTest, GraphicsAlignInTheCellAndStickOutEvenly) {
  QImage picture(10, 10, QImage::Format_ARGB32);
  // Opaque blue, so every pixel of the picture differs from kWhite and Ink measures it whole.
  picture.fill(0xFF0000FFu);
  struct Case {
    Rect cell;
    TAlignment h;
    TVerticalAlignment v;
    QRect expected;
  };
  // Left and right alignment keep 2 pixels from the cell's side; centring keeps none; top and
  // bottom keep no vertical margin. Right-justified in 20..60 gives 60 - 2 - 10 = 48, and bottom
  // gives 60 - 10 = 50. The -1 case shows the halving truncates toward zero: flooring would give
  // -2 and put the picture at 18.
  const std::vector<Case> cases = {
      {{20, 20, 60, 60}, taLeftJustify, taAlignTop, QRect(22, 20, 10, 10)},
      {{20, 20, 60, 60}, taRightJustify, taAlignBottom, QRect(48, 50, 10, 10)},
      {{20, 20, 60, 61}, taCenter, taVerticalCenter, QRect(35, 35, 10, 10)},  // (41 - 10) div 2 = 15
      // A cell smaller than the picture: a negative offset on both sides.
      {{20, 20, 26, 26}, taCenter, taVerticalCenter, QRect(18, 18, 10, 10)},
      {{20, 20, 27, 27}, taCenter, taVerticalCenter, QRect(19, 19, 10, 10)},  // (7 - 10) div 2 = -1
  };
  for (const Case& c : cases) {
    QImage img = Blank();
    {
      QPainter p(&img);
      DrawGraphicInRect(p, c.cell, &picture, c.h, c.v);
      // A null picture must draw nothing, since the expected ink is the picture alone.
      DrawGraphicInRect(p, c.cell, nullptr, c.h, c.v);
    }
    EXPECT_EQ(Ink(img), c.expected) << c.cell.Left << "," << c.cell.Right << " " << c.h << c.v;
  }
}

TEST_F(CanvasUtilsTest, GradientsRunFromTheFirstColourToTheSecond) {
  const QColor top(192, 192, 192), bottom(130, 130, 130);
  QImage img = Blank(50, 101);
  {
    QPainter p(&img);
    // The fill covers columns 5 to 44 and all 101 rows, so row 0 is the first colour and row 100
    // the second; row 50 is their mean, (192 + 130) / 2 = 161.
    FillGradientRect(p, {5, 0, 45, 101}, top, bottom, gsLinearV);
  }
  // Interpolated colours may land one step off the exact mix.
  EXPECT_NEAR(qRed(img.pixel(10, 0)), 192, 1);
  EXPECT_NEAR(qRed(img.pixel(10, 100)), 130, 1);
  EXPECT_NEAR(qRed(img.pixel(10, 50)), 161, 2);
  EXPECT_EQ(img.pixel(4, 50), kWhite) << "only the rectangle";
  for (int y = 1; y <= 100; ++y) {
    EXPECT_LE(qRed(img.pixel(20, y)), qRed(img.pixel(20, y - 1))) << y;
    // Columns 6 and 44 lie just inside both edges of the fill; their equality shows the vertical
    // gradient does not change along a row.
    EXPECT_EQ(img.pixel(6, y), img.pixel(44, y)) << "a row is one colour";
  }
  QImage across = Blank(101, 10);
  {
    QPainter p(&across);
    // Black to white over 101 columns puts 0 at column 0 and 255 at column 100; the bounds allow
    // one step of rounding.
    FillGradientRect(p, {0, 0, 101, 10}, Qt::black, Qt::white, gsLinearH);
  }
  EXPECT_LT(qRed(across.pixel(0, 5)), 2);
  EXPECT_GT(qRed(across.pixel(100, 5)), 253);
  EXPECT_EQ(across.pixel(50, 0), across.pixel(50, 9)) << "a column is one colour";
}

}  // namespace
}  // namespace idsnap::print
