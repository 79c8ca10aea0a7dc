/*
 * Checks the costume files and what is built on them. It covers the scrambling of the head of each
 * part file, and loading a costume from a thumbnail path whose two part files give the colour and,
 * through grey intensity, the alpha. It also covers refusing damaged or missing parts, and the
 * catalogue of clothes categories and thumbnails gathered from the program and appdata roots. The
 * last checks are caption prefixes, costume placement in the lower half of a picture, and how
 * Shift and Ctrl change a rubberband resize.
 */
#include "retouch/costume_files.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "costume_support.h"
#include "foundation/xor_scrambler.h"
#include "imaging/picture_files.h"
#include "retouch/actions_editor.h"
#include "retouch/casting_params.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // Byte i is (i * 7 + 3) mod 256, so byte 0 is 3 and byte 1 is 10; the changing bytes make any
  // scrambling visible.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7 + 3) & 0xFF);
  return bytes;
}

TEST(CostumeScrambler, RoundTripsAndLeavesTheTailAsItIs) {
  // The sizes straddle the 16000-byte head, along with the empty and very short cases.
  for (qsizetype size : {0, 1, 2, 16000, 16001, 50000}) {
    SCOPED_TRACE(size);
    const QByteArray plain = Pattern(size);
    QByteArray bytes = plain;
    ScrambleCostumeHead(bytes);
    // n is how many bytes should change: at most 16000, and never the last byte. Size 1 gives 0,
    // size 16000 gives 15999, size 16001 gives 16000, and size 0 gives -1, which the loop start
    // clamps to 0.
    const qsizetype n = std::min<qsizetype>(16000, size - 1);
    for (qsizetype i = std::max<qsizetype>(n, 0); i < size; ++i) ASSERT_EQ(bytes[i], plain[i]) << i;
    if (n > 0) {
      EXPECT_NE(bytes.left(n), plain.left(n));
    }
    // Scrambling a second time must give back the plain bytes exactly.
    ScrambleCostumeHead(bytes);
    EXPECT_EQ(bytes, plain);
  }
}

TEST(CostumeScrambler, KnownAnswerFreezesTheKey) {
  // Zeros scramble to the key itself; byte 15999 takes key character 39.
  QByteArray bytes(16001, '\0');
  ScrambleCostumeHead(bytes);
  EXPECT_EQ(bytes.left(40), QByteArray("vK3pQ8zLm2XwT7bNc5RyH1sJd9GfA4eUo6WiZ0nB"));
  // The key repeats every 40 bytes across the head.
  EXPECT_EQ(bytes.mid(40, 40), bytes.left(40));
  EXPECT_EQ(bytes[15999], 'B');
  // Byte 16000 lies past the head and keeps its zero.
  EXPECT_EQ(bytes[16000], '\0');
  // The key length of 40 matches the period checked above.
  EXPECT_EQ(QByteArray(kXorKeyCostume).size(), 40);
}

class CostumeFilesTest : public test::TempDirTest {};

TEST_F(CostumeFilesTest, ACostumeTakesItsAlphaFromTheGreyPartsIntensity) {
  // Alpha is x * 8, so column 0 is fully transparent and column 29 has alpha 232; the colour is
  // the same everywhere.
  const Bitmap32 costume = test::Picture(30, 20, [](int x, int y) { return uint32_t(x * 8) << 24 | 0x00336699u; });
  const QString folder = TempPath("c");
  test::WriteCostumeFiles(folder, "suit", costume);
  const Bitmap32 loaded = LoadCostume(folder + "/suit.png");
  ASSERT_EQ(loaded.Width(), 30);
  ASSERT_EQ(loaded.Height(), 20);
  EXPECT_EQ(loaded.Pixel(0, 5), 0x00336699u);
  EXPECT_EQ(loaded.Pixel(29, 5), uint32_t(29 * 8) << 24 | 0x00336699u);
  // The weights 61, 174 and 21 add up to 256, so the shift by 8 gives a weighted average: 976 +
  // 5568 + 1008 = 7552, and 7552 >> 8 = 29.
  EXPECT_EQ(CostumeAlpha(0xFF102030u), (61 * 0x10 + 174 * 0x20 + 21 * 0x30) >> 8);
}

TEST_F(CostumeFilesTest, BadPartsGiveNoCostume) {
  const QString folder = TempPath("bad");
  const Bitmap32 costume = test::Solid(20, 10, 0xFF808080u);
  struct Case {
    const char* name;
    // spoil gets the path without extension of a set already written and damages one of its files.
    std::function<void(const QString& stem)> spoil;
  };
  const std::vector<Case> cases = {
      {"sizes differ", [&](const QString&) { test::WriteCostumeFiles(folder, "sizes", costume, QSize(21, 10)); }},
      {"part missing", [&](const QString& stem) { QFile::remove(stem + ".part1"); }},
      {"empty", [&](const QString& stem) { QFile(stem + ".part2").open(QIODevice::WriteOnly | QIODevice::Truncate); }},
      {"one byte",
       [&](const QString& stem) {
         QFile f(stem + ".part1");
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write("x");
       }},
      {"cut short",
       [&](const QString& stem) {
         QFile f(stem + ".part2");
         f.open(QIODevice::ReadWrite);
         f.resize(f.size() / 2);
       }},
      {"not a picture", [&](const QString& stem) { test::WriteScrambledFile(stem + ".part2", QByteArray(500, 'z')); }},
      {"huge dimensions",
       [&](const QString& stem) {
         // A PNG header declaring 100000 x 100000 with nothing behind it.
         QByteArray png = test::PngBytes(QImage(1, 1, QImage::Format_RGB32));
         // In a PNG, bytes 16–19 and 20–23 hold the big-endian width and height; 0x000186A0 is
         // 100000.
         png[16] = 0, png[17] = 1, png[18] = char(0x86), png[19] = char(0xA0);
         png[20] = 0, png[21] = 1, png[22] = char(0x86), png[23] = char(0xA0);
         test::WriteScrambledFile(stem + ".part1", png);
       }},
      {"over the cap",
       [&](const QString& stem) {
         QFile f(stem + ".part2");
         f.open(QIODevice::ReadWrite);
         f.resize(kMaxCostumePartBytes + 1);  // sparse: refused before reading
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString base = QString::fromLatin1(c.name).replace(' ', '_');
    // "sizes differ" writes its own mismatched set under the base "sizes" inside spoil. Every
    // other case first writes a good set under its own base.
    if (std::string(c.name) != "sizes differ") test::WriteCostumeFiles(folder, base, costume);
    const QString stem = folder + "/" + (std::string(c.name) == "sizes differ" ? QStringLiteral("sizes") : base);
    c.spoil(stem);
    // Each damaged set must load as an empty bitmap.
    EXPECT_TRUE(LoadCostume(stem + ".png").Empty());
  }
  // A thumbnail without parts.
  QImage(5, 5, QImage::Format_RGB32).save(folder + "/alone.png");
  // A thumbnail needs both part files next to it to give a costume.
  EXPECT_TRUE(LoadCostume(folder + "/alone.png").Empty());
}

// ---- Catalogue --------------------------------------------------------------------

class CostumeCatalogueTest : public test::TempDirTest {
 protected:
  // Makes root/Clothes/name with empty files, which is enough for the catalogue since it goes only
  // by names.
  void Category(const QString& root, const QString& name, const QStringList& files = {}) {
    const QString folder = TempPath(root) + "/Clothes/" + name;
    QDir().mkpath(folder);
    for (const QString& file : files) {
      QFile f(folder + "/" + file);
      f.open(QIODevice::WriteOnly);
    }
  }
};

TEST_F(CostumeCatalogueTest, EachRootSortedTheTwoCivilianCategoriesFirstEachNameOnce) {
  for (const char* name : {"Женская штатская", "b", "A", "Мужская штатская"}) Category("program", name);
  for (const char* name : {"c", "A", "a2"}) Category("appdata", name);
  QStringList list = {"stale"};
  // The list starts non-empty to show that it is replaced, not appended to.
  TActionsEditor::GetCastingCategorys(TempPath("appdata"), list);
  // The program root comes first, with its two civilian categories in this fixed order ahead of
  // the rest, which are sorted. The appdata root follows, and its "A" is dropped because the
  // program root already has it.
  EXPECT_EQ(list, QStringList({"Мужская штатская", "Женская штатская", "A", "b", "a2", "c"}));
}

TEST_F(CostumeCatalogueTest, ACategoryInBothRootsShowsBothFoldersWithoutPartFiles) {
  Category("program", "A", {"01. Пиджак.png", "01. Пиджак.part1", "01. Пиджак.part2"});
  Category("appdata", "A", {"ab.c.png", "ab.c.part1", "ab.c.part2", "notes.txt"});
  const std::vector<CastingThumb> thumbs = TActionsEditor::SelectCastingCategory(TempPath("appdata"), "A");
  ASSERT_EQ(thumbs.size(), 2u);
  // Part files and other extensions give no thumbnail, and the "01. " ordering prefix is removed
  // from the caption.
  EXPECT_EQ(thumbs[0].caption, "Пиджак");
  EXPECT_TRUE(thumbs[0].path.startsWith(TempPath("program")));
  EXPECT_EQ(thumbs[1].caption, "ab.c");
  EXPECT_TRUE(thumbs[1].path.startsWith(TempPath("appdata")));
  EXPECT_TRUE(TActionsEditor::SelectCastingCategory(TempPath("appdata"), "missing").empty());
}

TEST(CostumeCaption, OrderingPrefixIsHidden) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/x/01. Пиджак.png", "Пиджак"}, {"/x/ab.c.png", "ab.c"}, {"/x/12.Блузка.png", "Блузка"},
      {"/x/-1.abc.png", "-1.abc"},     {"/x/01.png", "01"},     {"/x/1a.bc.png", "1a.bc"}};
  // Only a leading run of digits and a dot is hidden, and only when a name follows. "-1.abc" and
  // "1a.bc" keep their prefix, and "01.png" keeps "01".
  for (const auto& [path, caption] : cases)
    EXPECT_EQ(TActionsEditor::CastingCaption(path), caption) << path.toStdString();
}

// ---- Placement and the band ------------------------------------------------------------

TEST(CostumePlacement, LowerHalfNarrowedToTheCostumesAspect) {
  // The lower half is 1000 × 600. A 2:1 costume fits as 1000 × 500, centred vertically from 650 to
  // 1150. A 1:2 costume fits as 300 × 600, centred horizontally from 350 to 650.
  EXPECT_EQ(CostumePlacement(1000, 1200, 800, 400), QRectF(QPointF(0, 650), QPointF(1000, 1150)));
  EXPECT_EQ(CostumePlacement(1000, 1200, 300, 600), QRectF(QPointF(350, 600), QPointF(650, 1200)));
}

TEST(CastingBandResize, ShiftKeepsProportionsCtrlResizesAboutTheCentre) {
  using S = RubberbandLayer::DragState;
  const QRectF old(QPointF(100, 100), QPointF(300, 200));
  struct Case {
    S state;
    QRectF proposed;
    Qt::KeyboardModifiers modifiers;
    QRectF expected;
  };
  // The old band is 200 × 100, centred at (200, 150). Shift keeps 2:1: a width of 300 gives a
  // height of 150, and the right handle spreads the new height of 125 about y 150. Ctrl mirrors
  // the moved edges about the centre: right +50 moves left −50, and top-left (+50, +20) moves
  // bottom-right (−50, −20). Past the centre it collapses to a 4-wide strip about x 200. A move
  // ignores both modifiers.
  const std::vector<Case> cases = {
      {S::SizeBR, QRectF(QPointF(100, 100), QPointF(400, 220)), Qt::ShiftModifier,
       QRectF(QPointF(100, 100), QPointF(400, 250))},
      {S::SizeR, QRectF(QPointF(100, 100), QPointF(350, 200)), Qt::ShiftModifier,
       QRectF(QPointF(100, 87.5), QPointF(350, 212.5))},
      {S::SizeR, QRectF(QPointF(100, 100), QPointF(350, 200)), Qt::ControlModifier,
       QRectF(QPointF(50, 100), QPointF(350, 200))},
      {S::SizeTL, QRectF(QPointF(150, 120), QPointF(300, 200)), Qt::ControlModifier,
       QRectF(QPointF(150, 120), QPointF(250, 180))},
      {S::SizeR, QRectF(QPointF(100, 100), QPointF(150, 200)), Qt::ControlModifier,
       QRectF(QPointF(198, 100), QPointF(202, 200))},
      {S::SizeR, QRectF(QPointF(100, 100), QPointF(350, 200)), Qt::NoModifier,
       QRectF(QPointF(100, 100), QPointF(350, 200))},
      {S::Move, QRectF(QPointF(110, 100), QPointF(310, 200)), Qt::ShiftModifier | Qt::ControlModifier,
       QRectF(QPointF(110, 100), QPointF(310, 200))},
  };
  for (const Case& c : cases) {
    QRectF p = c.proposed;
    CastingBandResize(old, p, c.state, c.modifiers);
    EXPECT_EQ(p, c.expected) << int(c.state) << " " << int(c.modifiers);
  }
}

}  // namespace
}  // namespace idsnap::retouch
