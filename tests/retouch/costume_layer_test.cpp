/*
 * Checks TImageLayer, the layer that shows a costume or clipart picture. Setters store settings
 * and raise the ChangeCrop and ChangeFileName flags, and RepaintBitmap then rebuilds Bitmap from
 * SourceBitmap and updates Location. The steps are cut and fit the crop, apply the automatic crop,
 * mask, tone curve, outline, pattern frame and shadow. The remaining checks cover the fallback
 * picture for unreadable files, copying settings between layers, and a full rollback when a
 * rebuild would go over the bitmap size cap.
 */
#include "retouch/costume_layer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include "foundation/checksums.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

using test::Picture;
using test::Solid;

// Opaque ARGB colours, compared exactly against the pixels of the result.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u, kMagenta = 0xFFFF00FFu, kYellow = 0xFFFFFF00u;

// Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
Bitmap32 Quadrants(int width, int height) {
  return Picture(width, height, [=](int x, int y) {
    // For 8 × 4 the split is at column 4 and row 2, so each quadrant is 4 × 2.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
  });
}

// Exact comparison of every pixel; an empty bitmap passes.
bool AllPixels(const Bitmap32& b, uint32_t argb) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != argb) return false;
  return true;
}

class CostumeLayerTest : public test::TempDirTest {
 protected:
  QString Write(const QString& name, const Bitmap32& picture) {
    const QString path = TempPath(name);
    EXPECT_TRUE(picture.Image().save(path, "PNG"));
    return path;
  }
  QString WriteBytes(const QString& name, const QByteArray& bytes) {
    const QString path = TempPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A layer of the source, at the location, without the automatic crop.
  static void Prepare(TImageLayer& layer, Bitmap32 source, QRectF location) {
    // Without this, the first rebuild would crop to the location's aspect and change the expected
    // sizes.
    layer.SetAutoCrop(false);
    layer.SetSourceBitmapEconomMemory(std::move(source));
    layer.SetLocation(location);
  }
};

TEST_F(CostumeLayerTest, StartsWithTheDefaultsOfEveryField) {
  TImageLayer layer;
  EXPECT_FALSE(layer.IsClipart());
  EXPECT_TRUE(layer.CalcCrop());
  EXPECT_TRUE(layer.AutoCrop());
  EXPECT_FALSE(layer.ChangeFileName);
  EXPECT_TRUE(layer.FileName().isEmpty());
  EXPECT_TRUE(layer.SourceBitmap().Empty());
  EXPECT_EQ(layer.SourceBitmap().DrawMode, dmBlend);
  EXPECT_FALSE(layer.MaskEnabled());
  EXPECT_TRUE(layer.MaskFileName().isEmpty());
  EXPECT_TRUE(layer.MaskBitmap.Empty());
  EXPECT_FALSE(layer.ShadowEnabled());
  EXPECT_FALSE(layer.BorderEnabled());
  EXPECT_EQ(layer.BorderSize(), 5);
  EXPECT_TRUE(layer.BorderFileName().isEmpty());
  EXPECT_TRUE(layer.BorderBitmap.Empty());
  EXPECT_FALSE(layer.ContureEnabled());
  EXPECT_EQ(layer.ContureColor(), kWhite);
  EXPECT_EQ(layer.ContureSize(), 2);
  EXPECT_EQ(layer.Brightness(), 0);
  EXPECT_EQ(layer.Contrast(), 0);
  EXPECT_EQ(layer.Saturation(), 0);
  EXPECT_FALSE(layer.ChangeCrop);
  // The crop is a fraction of the source, here the whole unit square.
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0, 0, 1, 1}));
}

TEST_F(CostumeLayerTest, ANewFileNameResetsTheCropAndTheSameNameChangesNothing) {
  TImageLayer layer;
  layer.SetFileName("a.png");
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0, 0, 1, 1}));
  // A new name resets the crop to full and flags both the crop and the file name for the next
  // rebuild.
  EXPECT_TRUE(layer.ChangeCrop);
  EXPECT_TRUE(layer.ChangeFileName);

  // The crop is held in 32-bit floats.
  layer.SetCropLocation({0.1, 0.2, 0.7, 0.9});
  // The doubles are stored as floats, so they are compared with float literals.
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0.1f, 0.2f, 0.7f, 0.9f}));
  layer.ChangeCrop = layer.ChangeFileName = false;
  layer.SetCropLocation({0.1f, 0.2f, 0.7f, 0.9f});
  // Setting an equal crop does not raise ChangeCrop.
  EXPECT_FALSE(layer.ChangeCrop);
  layer.SetFileName("a.png");
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0.1f, 0.2f, 0.7f, 0.9f}));
  EXPECT_FALSE(layer.ChangeCrop);
  EXPECT_FALSE(layer.ChangeFileName);

  // With CalcCrop off, a new name still flags the crop but not the file name.
  layer.SetCalcCrop(false);
  layer.SetFileName("b.png");
  EXPECT_TRUE(layer.ChangeCrop);
  EXPECT_FALSE(layer.ChangeFileName);
}

// A PNG whose header claims 100000 × 100000 pixels.
QByteArray HugePngHeader() {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "PNG");
  // In a PNG the IHDR width and height sit at offsets 16 and 20.
  qToBigEndian<quint32>(100000, png.data() + 16);
  qToBigEndian<quint32>(100000, png.data() + 20);
  // The standard PNG CRC covers the chunk type and the 13 data bytes from offset 12 and is stored
  // right after them at 29, so only the size makes the header fail.
  const quint32 crc = ~UpdateCRC32(0xFFFFFFFFu, png.constData() + 12, 17);  // chunk type and data
  qToBigEndian<quint32>(crc, png.data() + 29);
  return png;
}

TEST_F(CostumeLayerTest, AnUnreadableSourceGivesAFiveByFiveBlackSquare) {
  struct Case {
    const char* name;
    QString file;
    bool givenBitmap;
  };
  const Case cases[] = {
      {"no such file", "???", false},
      {"not a picture", WriteBytes("garbage.png", "not a picture at all"), false},
      {"a header beyond every cap", WriteBytes("huge.png", HugePngHeader()), false},
      {"unreadable, but a bitmap was given", WriteBytes("garbage.jpg", "\xFF\xD8 broken"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (QString(c.name).startsWith("a header")) {  // refused before any pixel memory is taken
      EXPECT_TRUE(LoadPictureToBitmap32({c.file}).error.contains("too large"));
    }
    TImageLayer layer;
    layer.SetFileName(c.file);
    if (c.givenBitmap) layer.SetSourceBitmapEconomMemory(Solid(6, 4, kGreen));
    layer.SetLocation(QRectF(0, 0, 50, 50));
    // The rebuild succeeds even with an unreadable file.
    ASSERT_TRUE(layer.RepaintBitmap());
    if (c.givenBitmap) {
      // A bitmap that was given is kept when its file cannot be read.
      EXPECT_TRUE(AllPixels(layer.SourceBitmap(), kGreen));
      continue;
    }
    // Without a bitmap, the 5 × 5 black fallback becomes both the source and the shown picture.
    EXPECT_EQ(layer.SourceBitmap().Width(), 5);
    EXPECT_EQ(layer.SourceBitmap().Height(), 5);
    EXPECT_TRUE(AllPixels(layer.SourceBitmap(), kBlack));
    EXPECT_EQ(layer.Bitmap().Width(), 5);
    EXPECT_TRUE(AllPixels(layer.Bitmap(), kBlack));
  }
}

TEST_F(CostumeLayerTest, UnturnedAndUncroppedThePictureIsTheSourcePlacedWithSxSy) {
  TImageLayer layer;
  const Bitmap32 source = Quadrants(8, 4);
  Prepare(layer, source, QRectF(10, 20, 16, 8));
  // Location 16 × 8 is exactly the 8 × 4 source at scale 2, so nothing is resampled.
  layer.Sx = layer.Sy = 2;
  ASSERT_TRUE(layer.RepaintBitmap());
  EXPECT_EQ(layer.Bitmap(), source);
  EXPECT_EQ(layer.Location(), QRectF(10, 20, 16, 8));
  // A second rebuild finds the same scale in the location and keeps it all.
  ASSERT_TRUE(layer.RepaintBitmap());
  EXPECT_EQ(layer.Bitmap(), source);
  EXPECT_EQ(layer.Location(), QRectF(10, 20, 16, 8));
  EXPECT_EQ(layer.Sx, 2.0);
}

TEST_F(CostumeLayerTest, TheCropIsCutAndFittedIntoTheSourceSizeAtItsAspect) {
  struct Case {
    const char* name;
    FloatRect crop;
    QSize size;
    // Expected colours at the four corners of the result.
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  // The square from x 0.25 to 0.75 is columns 2–5, which is 4 × 4 and fits the 8 × 4 source
  // unchanged. The top-right quadrant is 4 × 2, which is 2:1, so it is stretched to 8 × 4. The
  // crop reaching outside is clamped to the bottom-left quadrant and stretched the same way.
  const Case cases[] = {
      {"a square from the middle, kept at its size", {0.25, 0, 0.75, 1}, {4, 4}, kRed, kGreen, kBlue, kWhite},
      {"the top-right quadrant, stretched to the source", {0.5, 0, 1, 0.5}, {8, 4}, kGreen, kGreen, kGreen, kGreen},
      {"a crop reaching outside is clamped first", {-0.5, 0.5, 0.5, 1.5}, {8, 4}, kBlue, kBlue, kBlue, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImageLayer layer;
    Prepare(layer, Quadrants(8, 4), QRectF(0, 0, 8, 4));
    layer.SetCropLocation(c.crop);
    ASSERT_TRUE(layer.RepaintBitmap());
    const Bitmap32& shown = layer.Bitmap();
    ASSERT_EQ(QSize(shown.Width(), shown.Height()), c.size);
    EXPECT_EQ(shown.Pixel(0, 0), c.topLeft);
    EXPECT_EQ(shown.Pixel(shown.Width() - 1, 0), c.topRight);
    EXPECT_EQ(shown.Pixel(0, shown.Height() - 1), c.bottomLeft);
    EXPECT_EQ(shown.Pixel(shown.Width() - 1, shown.Height() - 1), c.bottomRight);
    // The cut replaced the source; the sizes are remembered for the next rebuild.
    EXPECT_EQ(layer.SourceBitmap(), shown);
    // OldOriginalW keeps the width before the cut, and OldW the width after it.
    EXPECT_EQ(layer.OldOriginalW, 8);
    EXPECT_EQ(layer.OldW, c.size.width());
    EXPECT_FALSE(layer.ChangeCrop);
  }
}

TEST_F(CostumeLayerTest, TheAutomaticCropTakesTheLocationsAspectWhileUnturnedAndNotClipart) {
  TImageLayer layer;
  Prepare(layer, Quadrants(8, 4), QRectF(0, 0, 40, 40));
  layer.SetAutoCrop(true);
  ASSERT_TRUE(layer.RepaintBitmap());
  // The 40 × 40 location is square, so the centred square of the 8 × 4 source runs from 0.25 to
  // 0.75 across.
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0.25, 0, 0.75, 1}));
  EXPECT_EQ(layer.Bitmap().Width(), 4);
  EXPECT_EQ(layer.Bitmap().Height(), 4);

  for (const bool turned : {true, false}) {
    TImageLayer other;
    Prepare(other, Quadrants(8, 4), QRectF(0, 0, 40, 40));
    other.SetAutoCrop(true);
    if (turned)
      other.SetAngle(5);
    else
      other.SetIsClipart(true);
    ASSERT_TRUE(other.RepaintBitmap());
    // A turned layer or a clipart layer switches the automatic crop off and keeps the full crop.
    EXPECT_FALSE(other.AutoCrop());
    EXPECT_EQ(other.CropLocation(), (FloatRect{0, 0, 1, 1}));
  }
}

TEST_F(CostumeLayerTest, ANewFileKeepsTheOldCropsAspectAndTheLocation) {
  TImageLayer layer;
  layer.SetAutoCrop(false);
  layer.SetFileName(Write("wide.png", Quadrants(8, 4)));
  layer.SetLocation(QRectF(0, 0, 80, 40));
  ASSERT_TRUE(layer.RepaintBitmap());
  // These are the sizes of the old picture, which the next file's crop is matched to.
  ASSERT_EQ(layer.OldW, 8);
  ASSERT_EQ(layer.OldH, 4);

  layer.SetFileName(Write("tall.png", Quadrants(4, 8)));
  EXPECT_TRUE(layer.ChangeFileName);
  layer.SetLocation(QRectF(5, 5, 80, 40));
  ASSERT_TRUE(layer.RepaintBitmap());
  // 2 : 1 centred in 4 × 8: rows 3 to 5.
  EXPECT_EQ(layer.CropLocation(), (FloatRect{0, 0.375, 1, 0.625}));
  EXPECT_FALSE(layer.ChangeFileName);
  // The 2:1 crop of the 4 × 8 file gives 4 × 2, and the location stays as it was set.
  EXPECT_EQ(layer.Bitmap().Width(), 4);
  EXPECT_EQ(layer.Bitmap().Height(), 2);
  EXPECT_EQ(layer.Location(), QRectF(5, 5, 80, 40));
}

TEST_F(CostumeLayerTest, TheMaskStretchedToThePictureClearsWhereItIsDarkAndTakesNoClicksThere) {
  TImageLayer layer;
  Prepare(layer, Solid(4, 4, kGreen), QRectF(0, 0, 4, 4));
  // The 2 × 1 mask is stretched to 4 × 4, so its black left pixel covers columns 0–1.
  layer.SetMaskFileName(Write("mask.png", Picture(2, 1, [](int x, int) { return x == 0 ? kBlack : kWhite; })));
  ASSERT_FALSE(layer.MaskBitmap.Empty());
  ASSERT_TRUE(layer.RepaintBitmap());
  EXPECT_EQ(layer.Bitmap().Pixel(0, 0), kGreen);  // not enabled yet

  layer.SetMaskEnabled(true);
  ASSERT_TRUE(layer.RepaintBitmap());
  // Under the dark mask the alpha is cleared and the colour kept.
  EXPECT_EQ(layer.Bitmap().Pixel(1, 3), kGreen & 0x00FFFFFFu);
  EXPECT_EQ(layer.Bitmap().Pixel(2, 0), kGreen);
  // Clicks fall through where the mask cleared the alpha.
  EXPECT_FALSE(layer.HitTest({1, 2}));
  EXPECT_TRUE(layer.HitTest({3, 2}));
  // The source keeps its alpha: the mask applies to the picture shown.
  EXPECT_EQ(layer.SourceBitmap().Pixel(0, 0), kGreen);

  layer.SetMaskFileName(TempPath("missing.png"));
  // A mask file that cannot be read leaves no mask bitmap.
  EXPECT_TRUE(layer.MaskBitmap.Empty());
}

TEST_F(CostumeLayerTest, TheToneCurveTakesTheLayersValues) {
  TImageLayer layer;
  const Bitmap32 source = Picture(16, 16, [](int x, int y) { return Argb(255, x * 16, y * 16, 128); });
  Prepare(layer, source, QRectF(0, 0, 16, 16));
  layer.SetBrightness(20);
  layer.SetContrast(-30);
  layer.SetSaturation(40);
  ASSERT_TRUE(layer.RepaintBitmap());
  Bitmap32 expected = source;
  // The expected picture runs the same tone function with the layer's three values.
  AdjustToneCurve(expected, 20, -30, 40);
  EXPECT_EQ(layer.Bitmap(), expected);
  EXPECT_EQ(layer.SourceBitmap(), source);
}

TEST_F(CostumeLayerTest, OutlineThenPatternFrameThenShadowGrowThePicture) {
  TImageLayer layer;
  Prepare(layer, Solid(100, 100, kBlue), QRectF(0, 0, 100, 100));
  layer.SetContureEnabled(true);
  layer.SetContureColor(kYellow);
  layer.SetBorderEnabled(true);
  layer.SetBorderFileName(Write("pattern.png", Solid(4, 4, kMagenta)));
  layer.SetShadowEnabled(true);
  ASSERT_TRUE(layer.RepaintBitmap());
  // Outline 2 % of 100: 2 pixels; frame 5 % of 104: 5 pixels; shadow of
  // the source height 100: offset 2, blur 1.
  const Bitmap32& shown = layer.Bitmap();
  // 100 + 2 × 2 for the outline + 2 × 5 for the frame + 3 for the shadow = 117.
  ASSERT_EQ(shown.Width(), 100 + 4 + 10 + 3);
  ASSERT_EQ(shown.Height(), 117);
  // Columns 0–4 are frame, 5–6 outline, and the blue picture starts at 7.
  EXPECT_EQ(shown.Pixel(0, 0), kMagenta);
  EXPECT_EQ(shown.Pixel(4, 60), kMagenta);
  EXPECT_EQ(shown.Pixel(5, 60), kYellow);
  EXPECT_EQ(shown.Pixel(6, 60), kYellow);
  EXPECT_EQ(shown.Pixel(7, 60), kBlue);
  // The shadow shows beyond the frame on the right and below.
  EXPECT_EQ(shown.Pixel(115, 60) & 0x00FFFFFFu, 0u);
  EXPECT_GT(AlphaOf(shown.Pixel(115, 60)), 0u);
  // The shadow is offset downwards as well, so the top-right corner stays clear.
  EXPECT_EQ(AlphaOf(shown.Pixel(116, 0)), 0u);
  EXPECT_EQ(layer.Location().size(), QSizeF(117, 117));
  // The location grows to the new size about the same centre.
  EXPECT_EQ(layer.Location().center(), QPointF(50, 50));
}

TEST_F(CostumeLayerTest, CopyFromTakesTheSettingsButNotTheSource) {
  TImageLayer from;
  from.SetAutoCrop(false);
  from.SetIsClipart(true);
  from.SetFileName("???");
  from.SetShadowEnabled(true);
  from.SetContureEnabled(true);
  from.SetContureColor(kRed);
  from.SetContureSize(10);
  from.SetBorderSize(7);
  from.SetBrightness(5);
  from.SetContrast(6);
  from.SetSaturation(7);
  from.SetAngle(12);
  from.SetMasterAlpha(100);
  from.SetCropLocation({0.1, 0.1, 0.9, 0.9});
  from.Sx = 3;
  from.OldW = 8;
  from.OldOriginalH = 9;
  from.SetSourceBitmapEconomMemory(Solid(4, 4, kGreen));

  TImageLayer to;
  // Settings, scale and remembered sizes are copied; the source is not, and with true no bitmap is
  // built.
  to.CopyFrom(&from, true);
  EXPECT_FALSE(to.AutoCrop());
  EXPECT_TRUE(to.IsClipart());
  EXPECT_EQ(to.FileName(), "???");
  // The file name is copied without flagging it as changed, while the crop is flagged for the next
  // rebuild.
  EXPECT_FALSE(to.ChangeFileName);
  EXPECT_TRUE(to.ShadowEnabled());
  EXPECT_TRUE(to.ContureEnabled());
  EXPECT_EQ(to.ContureColor(), kRed);
  EXPECT_EQ(to.ContureSize(), 10);
  EXPECT_EQ(to.BorderSize(), 7);
  EXPECT_EQ(to.Brightness(), 5);
  EXPECT_EQ(to.Contrast(), 6);
  EXPECT_EQ(to.Saturation(), 7);
  EXPECT_EQ(to.Angle(), 12.0f);
  EXPECT_EQ(to.MasterAlpha(), 100);
  EXPECT_EQ(to.CropLocation(), from.CropLocation());
  EXPECT_TRUE(to.ChangeCrop);
  EXPECT_EQ(to.Sx, 3.0);
  EXPECT_EQ(to.OldW, 8);
  EXPECT_EQ(to.OldOriginalH, 9);
  EXPECT_TRUE(to.SourceBitmap().Empty());
  EXPECT_TRUE(to.Bitmap().Empty());

  to.CopyFrom(&from, false);
  // With false, the layer ends with a picture built.
  EXPECT_FALSE(to.Bitmap().Empty());
  // Only from another costume layer.
  TVnBitmapLayer plain;
  TImageLayer untouched;
  // Copying from a layer that is not a TImageLayer changes nothing.
  untouched.CopyFrom(&plain, false);
  EXPECT_TRUE(untouched.AutoCrop());
  EXPECT_TRUE(untouched.Bitmap().Empty());
}

TEST_F(CostumeLayerTest, ARebuildAboveTheBitmapCapFailsAndKeepsEverything) {
  // The left half of a 60000 × 1 source: an outline as wide as the picture,
  // or a turn by 45 degrees, would need far above 400 megapixels.
  struct Case {
    const char* name;
    bool outline;
    float angle;
  };
  // A cut 30000 × 1 picture turned by 45° needs a box about 21214 pixels on each side, which is
  // about 450 megapixels.
  for (const Case& c : {Case{"outline", true, 0}, Case{"turn", false, 45}}) {
    SCOPED_TRACE(c.name);
    TImageLayer layer;
    Prepare(layer, Solid(60000, 1, kGreen), QRectF(0, 0, 60000, 1));
    ASSERT_TRUE(layer.RepaintBitmap());
    const Bitmap32 before = layer.Bitmap();
    layer.SetCropLocation({0, 0, 0.5, 1});
    layer.SetContureEnabled(c.outline);
    layer.SetContureSize(100);
    layer.SetAngle(c.angle);
    // The rebuild fails because of the cap, and the checks below show that the picture, location,
    // source, crop and remembered sizes are all as they were before.
    EXPECT_FALSE(layer.RepaintBitmap());
    EXPECT_EQ(layer.Bitmap(), before);
    EXPECT_EQ(layer.Location(), QRectF(0, 0, 60000, 1));
    // The cut source went back as well, and the crop is still to be done.
    EXPECT_EQ(layer.SourceBitmap().Width(), 60000);
    EXPECT_EQ(layer.CropLocation(), (FloatRect{0, 0, 0.5, 1}));
    EXPECT_TRUE(layer.ChangeCrop);
    EXPECT_EQ(layer.OldW, 60000);
  }
}

}  // namespace
}  // namespace idsnap::retouch
