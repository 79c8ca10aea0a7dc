/*
 * Tests the project that holds a source photo, its screen-sized preview, marks placed on that
 * preview and a document format, and turns them into the cut document photo with its adjustments
 * and final effects. Helpers build a 120 × 160 pixel format and marks on the 512-pixel astronaut.
 * The project tests check preview sizing, loading with calibration and rotation, and when a read
 * cuts anew, counted through the busy cursor and the cut image's cache key. They also check how
 * replaced sources carry marks over, refusals by source version, error texts, ownership of the
 * format and when the background layer is dropped. The final-effects tests apply grayscale, corner
 * masks, ovals and highlight bands to flat pictures and check single pixels.
 */
#include "photo/idsnap_project.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Directory of the built program, given by the build as a macro; the corner tests copy their mask
// pictures from it.
const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

// 120 × 160 pixels, head 100 pixels between margins of 20 and 40.
TFormatInfo PixelFormat(int32_t id = 1) {
  TFormatInfo f;
  f.Id = id;
  f.Units = unPixels;
  // FrontSize 30 is the face part that sets the GOST scale and the length of the face-part band.
  f.W = 120, f.H = 160, f.BorderTop = 20, f.BorderBottom = 40, f.FrontSize = 30;
  return f;
}

// Scale 1 on the astronaut: the cut is the rectangle (165, 0, 285, 160).
TCropInfo AstronautMarks() {
  TCropInfo m;
  m.LeftEye = {200, 100}, m.RightEye = {250, 100};
  m.TopBorder = 20, m.BottomBorder = 120, m.CenterX = 225;
  return m;
}

// The rectangle of the pixel format by the two-point rule, from its formula.
Rect PixelFormatRect(const TCropInfo& m) {
  // For marks with top 42, bottom 242 and centre 450: scale 2, so (450 − 120, 42 − 40, 450 + 120,
  // 242 + 80) = (330, 2, 570, 322).
  const double scale = (m.BottomBorder - m.TopBorder) / 100.0;
  return Rect{Round(m.CenterX - 120 * scale / 2), Round(m.TopBorder - 20 * scale), Round(m.CenterX + 120 * scale / 2),
              Round(m.BottomBorder + 40 * scale)};
}

TCropInfo Marks(TPoint left, TPoint right, int32_t top, int32_t bottom, int32_t centerX) {
  TCropInfo m;
  m.LeftEye = left, m.RightEye = right;
  m.TopBorder = top, m.BottomBorder = bottom, m.CenterX = centerX;
  return m;
}

Bitmap32 Resized(const Bitmap32& picture, QSize size) {
  // Resized through a linear copy for a smooth result, then marked Draft, the resampler a loaded
  // source carries.
  Bitmap32 src = picture;
  src.Resampler = ResamplerKind::Linear;
  Bitmap32 out;
  EXPECT_TRUE(ResizeBitmap32To(src, out, size.width(), size.height(), false));
  out.Resampler = ResamplerKind::Draft;
  return out;
}

// Mean difference of the colour channels of two pictures of one size.
double MeanDifference(const Bitmap32& a, const Bitmap32& b) {
  // Alpha is left out; b is read at a's coordinates, so it must be at least a's size.
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(int(RedOf(p)) - int(RedOf(q))) + std::abs(int(GreenOf(p)) - int(GreenOf(q))) +
             std::abs(int(BlueOf(p)) - int(BlueOf(q)));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

class IdsnapProjectTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    ASSERT_TRUE(QImage(test::TestPicture("astronaut.png")).save(TempPath("astronaut.png")));
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  // The astronaut loaded, with the pixel format and the marks.
  void Prepare(TIdsnapProject& p) {
    p.SetSrcFile(TempPath("astronaut.png"));
    ASSERT_TRUE(p.ErrorsLoad().isEmpty()) << p.ErrorsLoad().toStdString();
    p.SetFormat(format_);
    p.SetPreviewCropInfo(AstronautMarks());
  }
  // A new cut gives a new image and so a new key; an unchanged key means the cached cut was
  // reused.
  static qint64 CutKey(TIdsnapProject& p) { return p.Croper().DstBitmap().Image().cacheKey(); }

  test::ScopedScreenInfo screen_;  // 1920 × 1080
  TFormatInfo format_ = PixelFormat();
};

TEST_F(IdsnapProjectTest, PreviewStaysWithinTheScreen) {
  struct Case {
    QSize screen, source, preview;
  };
  // In both screens the expected limits are the screen less 360 wide and less 40 high, and a
  // source within 1.1 times them is copied as it is. Third case: 1500 > 1144, so 1000 × 1040 ÷
  // 1500 = 693. Fourth case: 1100 > 1012, so 700 × 920 ÷ 1100 = 585.
  const Case cases[] = {
      {{1920, 1080}, {3000, 2000}, {1560, 1040}},  // fitted into 1560 × 1040
      {{1920, 1080}, {1600, 1100}, {1600, 1100}},  // within 1.1 × the limits: a plain copy
      {{1920, 1080}, {1000, 1500}, {693, 1040}},   // 1500 is above 1144
      {{1280, 800}, {1100, 700}, {920, 585}},      // limits 920 × 760; 1100 is above 1012
  };
  for (const Case& c : cases) {
    screen_.size = c.screen;
    TIdsnapProject p;
    p.ReplaceSrcBitmap(Bitmap32(c.source.width(), c.source.height()));
    EXPECT_EQ(QSize(p.PreviewSrcBitmap().Width(), p.PreviewSrcBitmap().Height()), c.preview) << c.source.width();
    // The horizontal scale turns preview pixels into source pixels, 3000 ÷ 1560 in the first case.
    EXPECT_FLOAT_EQ(p.PreviewScaleX(), float(c.source.width()) / float(c.preview.width()));
  }
  // With no source the scales stay 1 and there is no rectangle to show.
  TIdsnapProject empty;
  EXPECT_EQ(empty.PreviewScaleX(), 1.0f);
  EXPECT_EQ(empty.PreviewScaleY(), 1.0f);
  EXPECT_EQ(empty.FinalRect(), Rect{});
}

TEST_F(IdsnapProjectTest, LoadingClearsTheAdjustmentsAndKeepsTheSize) {
  TIdsnapProject p;
  // A new project calibrates and works at 600 dpi before anything is set.
  EXPECT_TRUE(p.EnableCalibration());
  EXPECT_EQ(p.DPI(), 600);
  p.Effects().PhotoParams.Brightness = 80;
  p.Effects().PhotoLevels.InputMaxValues[0] = 200;
  p.Effects().BackgroundParams.Enabled = true;
  p.SetSrcFile(TempPath("astronaut.png"));
  EXPECT_TRUE(p.ErrorsLoad().isEmpty());
  EXPECT_EQ(p.SrcFile(), TempPath("astronaut.png"));
  EXPECT_TRUE(p.Effects().PhotoParams.IsNeutral());
  EXPECT_FALSE(p.Effects().PhotoLevels.IsActive());
  EXPECT_FALSE(p.Effects().BackgroundParams.Enabled);
  // The astronaut's width; small enough that the preview is the source itself.
  EXPECT_EQ(p.SrcBitmap().Width(), 512);
  EXPECT_EQ(p.SrcBitmap().Resampler, ResamplerKind::Draft);
  EXPECT_EQ(p.PreviewSrcBitmap(), p.SrcBitmap());

  // A failed load empties source and preview yet sets no format or crop text, so the later reads
  // give null without a new error.
  p.SetSrcFile(TempPath("missing.png"));
  EXPECT_EQ(p.ErrorsLoad(), kErrFileNotFound);
  EXPECT_TRUE(p.SrcBitmap().Empty());
  EXPECT_TRUE(p.PreviewSrcBitmap().Empty());
  p.SetFormat(format_);
  EXPECT_EQ(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.ElectronBitmap(), nullptr);
  EXPECT_TRUE(p.ErrorsFormat().isEmpty());
  EXPECT_TRUE(p.ErrorsCrop().isEmpty());
  EXPECT_EQ(p.FinalRect(), Rect{});
}

// The calibration and the auto-rotation are what the editor passed in; the
// program's settings themselves are never read.
TEST_F(IdsnapProjectTest, LoadingUsesTheCalibrationAndRotationItWasGiven) {
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = TempPath("astronaut.png")});
  ASSERT_TRUE(loaded.Ok());
  const Bitmap32 plain = loaded.bitmap;
  // Program settings set to values the project must not pick up.
  ApplicationSettings().CalibrationParams.Brightness = 90;
  ApplicationSettings().AutoRotatePhoto = false;

  TIdsnapProject p;
  EXPECT_TRUE(p.AutoRotatePhoto());
  EXPECT_EQ(p.CalibrationParams(), TPhotoParams());
  p.SetSrcFile(TempPath("astronaut.png"));
  EXPECT_EQ(p.SrcBitmap().Image(), plain.Image());

  TPhotoParams calibration;
  calibration.Gamma = 0;  // no gamma step, never a division by zero
  p.SetCalibrationParams(calibration);
  p.SetSrcFile(TempPath("astronaut.png"));
  EXPECT_EQ(p.SrcBitmap().Image(), plain.Image());

  // The expected call passes Brightness 45, Contrast 58 and IntensityB 70 as −5, 8 and 20, each
  // the setting less 50, and gamma 60 as 60 ÷ 50.
  calibration.Gamma = 60, calibration.Brightness = 45, calibration.Contrast = 58, calibration.IntensityB = 70;
  p.SetCalibrationParams(calibration);
  EXPECT_EQ(p.CalibrationParams(), calibration);
  p.SetSrcFile(TempPath("astronaut.png"));
  Bitmap32 expected = plain;
  ApplyCalibration(&expected, -5, 8, 0, 0, 20, 60.0f / 50.0f);  // the loader holds gamma as a float
  EXPECT_EQ(p.SrcBitmap().Image(), expected.Image());

  p.SetEnableCalibration(false);
  p.SetSrcFile(TempPath("astronaut.png"));
  EXPECT_EQ(p.SrcBitmap().Image(), plain.Image());

  // A photo stored on its side (EXIF orientation 6).
  QImage stored(64, 32, QImage::Format_RGB32);
  stored.fill(Qt::gray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(stored.save(&buffer, "JPEG"));
  QFile side(TempPath("side.jpg"));
  ASSERT_TRUE(side.open(QIODevice::WriteOnly));
  side.write(test::JpegWithExif(jpeg, 6));
  side.close();
  // The stored picture is 64 × 32; turned by its orientation it is 32 wide, and without
  // auto-rotation it stays 64 wide.
  for (const bool autoRotate : {true, false}) {
    p.SetAutoRotatePhoto(autoRotate);
    EXPECT_EQ(p.AutoRotatePhoto(), autoRotate);
    p.SetSrcFile(side.fileName());
    ASSERT_TRUE(p.ErrorsLoad().isEmpty()) << p.ErrorsLoad().toStdString();
    EXPECT_EQ(p.SrcBitmap().Width(), autoRotate ? 32 : 64);
  }
}

TEST_F(IdsnapProjectTest, TwoReadsCutOnceAndChangesCutAnew) {
  // The fake cursor counts each begin and tracks nesting depth; a depth back at 0 shows that every
  // begin was ended.
  test::ScopedBusyCursor busy;
  TIdsnapProject p;
  Prepare(p);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  const qint64 first = CutKey(p);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(busy.begins, 1);
  EXPECT_EQ(CutKey(p), first);
  EXPECT_EQ(busy.depth, 0);

  struct Change {
    const char* what;
    std::function<void()> apply;
    bool cutsAnew;
  };
  TFormatInfo other = PixelFormat(2);
  // Each change is followed by a read, and only entries marked true may cut again, with one busy
  // begin and a new cut key. Adjustments, angle, highlight and a repeated resolution all reuse the
  // cached cut.
  const Change changes[] = {
      {"adjustments", [&] { p.Effects().PhotoParams.Contrast = 70; }, false},
      {"angle", [&] { p.SetNewAngleEye(3.0); }, false},
      {"highlight", [&] { p.FinalEffects().SetHighlightMode(hmHeadSize); }, false},
      {"marks", [&] { p.SetPreviewCropInfo(AstronautMarks()); }, true},
      {"format", [&] { p.SetFormat(other); }, true},
      {"resolution", [&] { p.SetDPI(300); }, true},
      {"same resolution", [&] { p.SetDPI(300); }, false},
      {"source", [&] { Prepare(p); }, true},
      {"source from an editor", [&] { p.ReplaceSrcBitmap(p.SrcBitmap()); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const int before = busy.begins;
    const qint64 key = CutKey(p);
    c.apply();
    ASSERT_NE(p.FinalBitmap(), nullptr);
    EXPECT_EQ(busy.begins - before, c.cutsAnew ? 1 : 0);
    EXPECT_EQ(CutKey(p) != key, c.cutsAnew);
  }
  // Angle 3 was set before the marks, and setting the marks replaced it.
  EXPECT_EQ(p.PreviewCropInfo().AngleEye, 0.0);  // the marks set after the angle

  // The electronic copy always cuts.
  const int before = busy.begins;
  ASSERT_NE(p.ElectronBitmap(), nullptr);
  ASSERT_NE(p.ElectronBitmap(), nullptr);
  // Two reads, two cuts: the electronic copy is never served from the cache.
  EXPECT_EQ(busy.begins - before, 2);

  // No hourglass without calibration, but still a cut.
  p.SetEnableCalibration(false);
  p.SetPreviewCropInfo(AstronautMarks());
  const int quiet = busy.begins;
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(busy.begins, quiet);
}

TEST_F(IdsnapProjectTest, DocumentPhotoIsTheCutWithTheEffects) {
  TIdsnapProject p;
  Prepare(p);
  Bitmap32* photo = p.FinalBitmap();
  ASSERT_NE(photo, nullptr);
  // The link and the read give the same bitmap, held by the project.
  EXPECT_EQ(photo, p.FinalBitmapLink());
  EXPECT_EQ(photo->Width(), 120);
  EXPECT_EQ(photo->Height(), 160);
  EXPECT_EQ(photo->Resampler, ResamplerKind::Linear);
  EXPECT_EQ(p.FinalRect(), (Rect{165, 0, 285, 160}));
  const Bitmap32 cut = p.Croper().DstBitmap();
  // With no adjustments the photo equals the cut pixel for pixel.
  EXPECT_EQ(photo->Image(), cut.Image());

  p.Effects().PhotoParams.Brightness = 70;
  p.Effects().PhotoLevels.InputMinValues[1] = 30;
  Bitmap32 expected = cut;
  // Levels first, then the photo params; the project's photo matches only in that order.
  p.Effects().PhotoLevels.ApplyToBitmap(&expected);
  ApplyToBitmap(p.Effects().PhotoParams, &expected);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.FinalBitmap()->Image(), expected.Image());
  EXPECT_EQ(p.Croper().DstBitmap().Image(), cut.Image());  // the cache stays untouched

  // The same format through GetBitmap gives the same photo, draft resampler.
  std::unique_ptr<Bitmap32> same = p.GetBitmap(&format_);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->Image(), expected.Image());
  // GetBitmap hands the caller a new bitmap of its own, carrying Draft where FinalBitmap's carries
  // Linear.
  EXPECT_EQ(same->Resampler, ResamplerKind::Draft);
  // A null format yields no bitmap at all.
  EXPECT_EQ(p.GetBitmap(nullptr), nullptr);
}

TEST_F(IdsnapProjectTest, FinalRectIsInPreviewCoordinates) {
  TIdsnapProject p;
  p.ReplaceSrcBitmap(Bitmap32(3120, 2080));  // preview 1560 × 1040: scale 2
  p.SetFormat(format_);
  TCropInfo marks;
  marks.TopBorder = 100, marks.BottomBorder = 200, marks.CenterX = 500;
  // In source pixels these marks are top 200, bottom 400 and centre 1000, so scale 2 gives left
  // 1000 − 120 = 880, top 200 − 40 = 160, right 1120 and bottom 400 + 80 = 480; halved for the
  // preview, (440, 80, 560, 240).
  p.SetPreviewCropInfo(marks);
  // Source rectangle (880, 160, 1120, 480) at scale 2.
  EXPECT_EQ(p.FinalRect(), (Rect{440, 80, 560, 240}));
  // The cutter holds the marks in source pixels: the preview bottom of 200 times 2.
  EXPECT_EQ(p.Croper().CropInfo().BottomBorder, 400);
}

// Editors may hand back a source of another size. Marks made on the source
// as it is stay where they are; marks made before follow the source, always
// from the marks as made, so a resize and its undo give them back exactly.
TEST_F(IdsnapProjectTest, AReplacedSourceRebuildsThePreviewAndTheCut) {
  TIdsnapProject p;
  Prepare(p);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  const qint64 cut = CutKey(p);
  const Bitmap32 before = *p.FinalBitmap();
  // Three times the size: the preview shrinks to the screen, the marks
  // follow, and the cut is made anew.
  Bitmap32 bigger = Resized(p.SrcBitmap(), QSize(3 * p.SrcBitmap().Width(), 3 * p.SrcBitmap().Height()));
  bigger.Resampler = ResamplerKind::Linear;
  p.ReplaceSrcBitmap(bigger);
  // The source is marked Draft whatever resampler the replacement came with.
  EXPECT_EQ(p.SrcBitmap().Resampler, ResamplerKind::Draft);
  EXPECT_EQ(QSize(p.PreviewSrcBitmap().Width(), p.PreviewSrcBitmap().Height()), QSize(1040, 1040));
  EXPECT_NE(CutKey(p), cut);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.FinalBitmap()->Width(), before.Width());
  EXPECT_LT(MeanDifference(*p.FinalBitmap(), before), 3.0) << "the same face cut from the bigger picture";

  // An empty picture leaves no preview of the old one behind.
  p.ReplaceSrcBitmap(Bitmap32());
  EXPECT_TRUE(p.SrcBitmap().Empty());
  EXPECT_TRUE(p.PreviewSrcBitmap().Empty());
  EXPECT_EQ(p.FinalBitmap(), nullptr);
}

TEST_F(IdsnapProjectTest, AResultMadeOnAnOlderSourceIsRefused) {
  TIdsnapProject p;
  Prepare(p);
  TIdsnapProject other;
  other.SetSrcFile(TempPath("astronaut.png"));
  Bitmap32 edit(300, 400);
  // An opaque flat edit small enough to be its own preview.
  edit.Clear(0xFF102030u);

  struct Change {
    const char* what;
    std::function<void()> apply;
    bool changesSource;
  };
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"marks", [&] { p.SetPreviewCropInfo(AstronautMarks()); }, false},
      {"format", [&] { p.SetFormat(PixelFormat(2)); }, false},
      {"adjustments", [&] { p.Effects().PhotoParams.Contrast = 70; }, false},
      {"resolution", [&] { p.SetDPI(300); }, false},
      {"another file", [&] { Prepare(p); }, true},
      {"a photo loaded aside", [&] { p.TakeSource(other); }, true},
      {"another editor's result", [&] { p.ReplaceSrcBitmap(p.SrcBitmap()); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Reloads the other project whenever an earlier case left its source empty, so "a photo loaded
    // aside" always has a photo to take.
    if (other.SrcBitmap().Empty()) other.SetSrcFile(TempPath("astronaut.png"));
    // The source version as an editor notes it when opening the photo.
    const uint64_t opened = p.SrcVersion();
    c.apply();
    const Bitmap32 source = p.SrcBitmap();
    ASSERT_NE(p.FinalBitmap(), nullptr);
    const qint64 cut = CutKey(p);
    // The versioned replace is accepted only while the noted version is still current; marks,
    // format, adjustments and resolution leave the version as it was.
    EXPECT_EQ(p.ReplaceSrcBitmap(edit, opened), !c.changesSource);
    if (c.changesSource) {
      EXPECT_EQ(p.SrcBitmap(), source) << "a refusal changes nothing";
      EXPECT_EQ(CutKey(p), cut);
    } else {
      EXPECT_EQ(p.SrcBitmap(), edit);
      EXPECT_EQ(p.PreviewSrcBitmap(), edit);
      // Reloads the astronaut with its marks so the next case starts from the same project.
      Prepare(p);
    }
  }
}

TEST_F(IdsnapProjectTest, MarksBelongToTheSourceTheyWereMadeOn) {
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = TempPath("astronaut.png")});
  ASSERT_TRUE(loaded.Ok()) << loaded.error.toStdString();
  const Bitmap32 astronaut = std::move(loaded.bitmap);
  const TCropInfo marks = Marks({201, 101}, {251, 101}, 21, 121, 225);
  const TCropInfo doubled = Marks({402, 202}, {502, 202}, 42, 242, 450);
  struct Case {
    const char* what;
    QSize source;                // the source when marked
    std::vector<QSize> resizes;  // what the editors hand back, in turn
    bool markedAfter;            // `marks` set on the last source instead
    TCropInfo cutMarks;          // the marks in the last source's pixels
    TCropInfo previewMarks;
    bool sameHead;  // the last source is the first one scaled evenly
    QSize screen = {1920, 1080};
  };
  // In the first four cases each source and preview stays within 1.1 × the 1560 × 1040 limits, so
  // the preview is the source and its marks move with it. In the last case the 760 × 440 screen
  // gives 400 × 400 limits, putting the 800 source at preview scale 2 and the 1600 one at scale 4.
  // The marks in source pixels thus go from 402 to 804 while the preview marks stay.
  const Case cases[] = {
      {"doubled", {512, 512}, {{1024, 1024}}, false, doubled, doubled, true},
      {"doubled, then marked", {512, 512}, {{1024, 1024}}, true, marks, marks, false},
      // 201 × 0.5 = 100.5 would round to 100 and come back as 200.
      {"halved and restored", {512, 512}, {{256, 256}, {512, 512}}, false, marks, marks, true},
      // 201, 251, 225 × 1.5 = 301.5, 376.5, 337.5: halves to even.
      {"stretched across",
       {512, 512},
       {{768, 512}},
       false,
       Marks({302, 101}, {376, 101}, 21, 121, 338),
       Marks({302, 101}, {376, 101}, 21, 121, 338),
       false},
      // Previews of 400 × 400 either way: the preview marks stay.
      {"large, doubled",
       {800, 800},
       {{1600, 1600}},
       false,
       Marks({804, 404}, {1004, 404}, 84, 484, 900),
       marks,
       true,
       {760, 440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen_.size = c.screen;
    // Loaded as a photo of that size, as the studio's photos are.
    const QString file = TempPath(QStringLiteral("source%1x%2.png").arg(c.source.width()).arg(c.source.height()));
    ASSERT_TRUE(Resized(astronaut, c.source).Image().save(file));
    TIdsnapProject p;
    // Calibration off, so the loaded pixels are the ones saved.
    p.SetEnableCalibration(false);
    p.SetFormat(format_);
    p.SetSrcFile(file);
    ASSERT_EQ(p.SrcBitmap().Width(), c.source.width());
    Bitmap32 before;
    if (!c.markedAfter) {
      p.SetPreviewCropInfo(marks);
      ASSERT_NE(p.FinalBitmap(), nullptr);
      before = *p.FinalBitmap();
    }
    for (QSize size : c.resizes) {
      p.ReplaceSrcBitmap(Resized(astronaut, size));
    }
    if (c.markedAfter) p.SetPreviewCropInfo(marks);
    EXPECT_EQ(p.Croper().CropInfo(), c.cutMarks);
    EXPECT_EQ(p.PreviewCropInfo(), c.previewMarks);
    ASSERT_NE(p.FinalBitmap(), nullptr);
    const Rect cut = PixelFormatRect(c.cutMarks);
    EXPECT_EQ(p.Croper().DocRect(), cut);
    const double sx = p.PreviewScaleX(), sy = p.PreviewScaleY();
    // The shown rectangle is the cut rectangle in source pixels divided by each preview scale and
    // rounded.
    EXPECT_EQ(p.FinalRect(),
              (Rect{Round(cut.Left / sx), Round(cut.Top / sy), Round(cut.Right / sx), Round(cut.Bottom / sy)}));
    // The same head, resampled twice: a few levels of difference on average.
    if (c.sameHead) {
      EXPECT_LT(MeanDifference(*p.FinalBitmap(), before), 4.0);
    }
  }

  // A new photo is no resize: the marks stay as they are.
  screen_.size = {1920, 1080};
  ASSERT_TRUE(Resized(astronaut, {1024, 1024}).Image().save(TempPath("big.png")));
  TIdsnapProject p;
  Prepare(p);
  p.SetPreviewCropInfo(marks);
  // Loading a file keeps the marks as numbers; with a 1024 preview equal to its source the cut
  // uses them unscaled.
  p.SetSrcFile(TempPath("big.png"));
  ASSERT_EQ(p.SrcBitmap().Width(), 1024);
  EXPECT_EQ(p.Croper().CropInfo(), marks);
  EXPECT_EQ(p.PreviewCropInfo(), marks);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.Croper().DocRect(), PixelFormatRect(marks));
}

// The face-part band starts on the eye line carried into the photo's pixels,
// (eye y − rectangle top) ÷ scale, and runs the face part further down.
TEST_F(IdsnapProjectTest, FacePartBandStartsOnTheEyeLineOfThePhoto) {
  struct Case {
    const char* what;
    TLayoutType layout;
    TCropInfo marks;
  };
  const Case cases[] = {
      {"two points, top inside", ltTwoPoints, Marks({200, 150}, {250, 150}, 80, 180, 225)},
      {"two points, scale 2", ltTwoPoints, Marks({220, 200}, {280, 200}, 100, 300, 250)},
      {"two points, top above the source", ltTwoPoints, Marks({200, 100}, {250, 100}, 10, 110, 225)},
      {"GOST, scale 2", ltGOST, Marks({200, 150}, {250, 150}, 60, 210, 225)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFormatInfo f = PixelFormat();
    f.LayoutType = c.layout;
    // Two points scale by (bottom − top) ÷ 100, GOST by (bottom − eye line) ÷ face part. First
    // case: scale 1, top 80 − 20 = 60, band from 150 − 60 = 90 to 120. GOST case: (210 − 150) ÷ 30
    // = 2, top 60 − 40 = 20, band from (150 − 20) ÷ 2 = 65 to 95.
    const double scale = c.layout == ltGOST ? (c.marks.BottomBorder - c.marks.LeftEye.Y) / double(f.FrontSize)
                                            : (c.marks.BottomBorder - c.marks.TopBorder) / 100.0;
    const int32_t top = Round(c.marks.TopBorder - f.BorderTop * scale);
    // In the third case the top 10 − 20 = −10 lies above the source, and the band starts at (100 +
    // 10) ÷ 1 = 110.
    ASSERT_NE(top, 0) << "a top of 0 hides the offset's sign";
    const int32_t y1 = Round((c.marks.LeftEye.Y - top) / scale), y2 = Round(y1 + double(f.FrontSize));

    TIdsnapProject p;
    p.SetSrcFile(TempPath("astronaut.png"));
    p.SetFormat(f);
    p.SetPreviewCropInfo(c.marks);
    p.FinalEffects().SetHighlightMode(hmFrontSize);
    const Bitmap32* photo = p.FinalBitmap();
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(p.Croper().DocRect().Top, top);
    std::vector<int> lines;
    for (int y = 0; y < photo->Height(); ++y)
      if (photo->Pixel(0, y) == 0xFFFF7200u && photo->Pixel(1, y) == 0xFFFF7200u) lines.push_back(y);
    EXPECT_EQ(lines, (std::vector<int>{y1, y2}));
  }
}

TEST_F(IdsnapProjectTest, FailedCutsLeaveTheirTexts) {
  TIdsnapProject p;
  Prepare(p);
  TCropInfo upsideDown = AstronautMarks();
  // A bottom mark above the top mark cannot be cut.
  upsideDown.BottomBorder = 10;
  p.SetPreviewCropInfo(upsideDown);
  EXPECT_EQ(p.FinalBitmap(), nullptr);
  EXPECT_TRUE(p.ErrorsCrop().startsWith(kErrCropPrefix)) << p.ErrorsCrop().toStdString();
  EXPECT_TRUE(p.ErrorsCrop().contains(QStringLiteral("ECropError: ")));
  EXPECT_TRUE(p.ErrorsFormat().isEmpty());
  EXPECT_EQ(p.ElectronBitmap(), nullptr);
  // GetBitmap still returns an object, only empty, where the read gives null.
  std::unique_ptr<Bitmap32> other = p.GetBitmap(&format_);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->Empty());

  TFormatInfo huge;  // 400 mm at 600 dpi is past the cut's limit
  huge.W = 400, huge.H = 400;
  p.SetFormat(huge);
  p.SetPreviewCropInfo(AstronautMarks());
  EXPECT_EQ(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.ErrorsFormat(), QStringLiteral("Указанные в формате размеры слишком велики."));
  EXPECT_TRUE(p.ErrorsCrop().isEmpty());

  // A good read clears the texts.
  p.SetFormat(format_);
  EXPECT_NE(p.FinalBitmap(), nullptr);
  EXPECT_TRUE(p.ErrorsFormat().isEmpty());
}

// The project cuts with its own copy of the format: clamping never reaches
// the caller's format, and a change of the caller's format counts only once
// it is set again.
TEST_F(IdsnapProjectTest, TheProjectOwnsItsFormat) {
  TIdsnapProject p;
  EXPECT_EQ(p.Format(), nullptr);
  Prepare(p);
  TFormatInfo wide = PixelFormat();
  wide.W = 5000;  // pixels are clamped to 4000
  wide.CornerW = 0;
  const TFormatInfo before = wide;
  p.SetFormat(wide);
  Bitmap32* photo = p.FinalBitmap();
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->Width(), 4000);
  EXPECT_EQ(wide, before);
  ASSERT_NE(p.Format(), nullptr);
  // Format() points to the project's own copy, not to the caller's struct.
  EXPECT_NE(p.Format(), &wide);
  EXPECT_EQ(*p.Format(), before) << "the format as set, not clamped";
  // Working out the shown rectangle changes nothing in the caller's format either.
  p.FinalRect();
  EXPECT_EQ(wide, before);

  wide.W = 200;
  const qint64 key = CutKey(p);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(CutKey(p), key) << "the caller's change alone neither cuts nor shows";
  EXPECT_EQ(p.FinalBitmap()->Width(), 4000);
  // The shown width is still the 4000 of the last cut; at preview scale 1 it equals the photo's
  // width.
  EXPECT_EQ(p.FinalRect().Right - p.FinalRect().Left, 4000);
  p.SetFormat(wide);
  ASSERT_NE(p.FinalBitmap(), nullptr);
  EXPECT_EQ(p.FinalBitmap()->Width(), 200);
}

TEST_F(IdsnapProjectTest, FormatChangeKeepsBackgroundOnlyForTheSameGeometry) {
  struct Case {
    const char* what;
    std::function<void(TFormatInfo& previous, TFormatInfo& next)> change;
    bool keeps;
  };
  // Width, height, both margins and the layout count as geometry. The face part counts only under
  // GOST, the bottom margin only under two points, and a previous format with Id 0 keeps the layer
  // whatever changes.
  const Case cases[] = {
      {"equal geometry, other name", [](TFormatInfo&, TFormatInfo& n) { n.Name = "B"; }, true},
      {"width", [](TFormatInfo&, TFormatInfo& n) { n.W += 1; }, false},
      {"height", [](TFormatInfo&, TFormatInfo& n) { n.H += 1; }, false},
      {"top margin", [](TFormatInfo&, TFormatInfo& n) { n.BorderTop += 1; }, false},
      {"bottom margin", [](TFormatInfo&, TFormatInfo& n) { n.BorderBottom += 1; }, false},
      {"layout", [](TFormatInfo&, TFormatInfo& n) { n.LayoutType = ltGOST; }, false},
      {"face part, two points", [](TFormatInfo&, TFormatInfo& n) { n.FrontSize += 5; }, true},
      {"face part, GOST",
       [](TFormatInfo& p, TFormatInfo& n) { p.LayoutType = n.LayoutType = ltGOST, n.FrontSize += 5; }, false},
      {"bottom margin, GOST",
       [](TFormatInfo& p, TFormatInfo& n) { p.LayoutType = n.LayoutType = ltGOST, n.BorderBottom += 5; }, true},
      {"previous without identity", [](TFormatInfo& p, TFormatInfo& n) { p.Id = 0, n.W += 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFormatInfo previous = PixelFormat(1), next = PixelFormat(2);
    c.change(previous, next);
    TIdsnapProject p;
    p.SetFormat(previous);
    TBackgroundParams& bg = p.Effects().BackgroundParams;
    bg.Enabled = true;
    // A layer already filled at the old size, so a kept layer stays filled and a dropped one is
    // emptied.
    bg.BackgroundBitmap()->SetSize(120, 160);
    p.SetFormat(next);
    EXPECT_EQ(bg.Enabled, c.keeps);
    EXPECT_EQ(bg.BackgroundBitmap()->Empty(), !c.keeps);
  }
  // The first format has nothing to compare with; with replacement off the
  // layer stays.
  TFormatInfo previous = PixelFormat(1), next = PixelFormat(2);
  next.W = 99;
  TIdsnapProject p;
  TBackgroundParams& bg = p.Effects().BackgroundParams;
  bg.Enabled = true;
  bg.BackgroundBitmap()->SetSize(4, 4);
  p.SetFormat(previous);
  EXPECT_TRUE(bg.Enabled);
  // With replacement off, even a changed width leaves the layer's bitmap as it is.
  bg.Enabled = false;
  p.SetFormat(next);
  EXPECT_FALSE(bg.BackgroundBitmap()->Empty());
}

TEST_F(IdsnapProjectTest, MarksAndCutsOfAnotherSizeSwitchBackgroundOff) {
  TIdsnapProject p;
  Prepare(p);
  TBackgroundParams& bg = p.Effects().BackgroundParams;
  bg.Enabled = true;
  bg.BackgroundBitmap()->SetSize(120, 160);
  ASSERT_NE(p.FinalBitmap(), nullptr);  // the cut fits the layer
  EXPECT_TRUE(bg.Enabled);

  // Any call to SetPreviewCropInfo drops the layer, even one with identical marks.
  p.SetPreviewCropInfo(AstronautMarks());  // new marks, even the same ones
  EXPECT_FALSE(bg.Enabled);
  EXPECT_TRUE(bg.BackgroundBitmap()->Empty());

  bg.Enabled = true;
  bg.BackgroundBitmap()->SetSize(50, 50);
  // The 50 × 50 layer does not match the 120 × 160 cut, so the read drops it.
  ASSERT_NE(p.FinalBitmap(), nullptr);  // a cut of 120 × 160
  EXPECT_FALSE(bg.Enabled);
  EXPECT_TRUE(bg.BackgroundBitmap()->Empty());
}

// ---------------------------------------------------------------- final effects

class FinalEffectsTest : public test::TempDirTest {
 protected:
  // Flat picture of one colour, 100 × 100 unless told otherwise.
  static Bitmap32 Flat(uint32_t color, int w = 100, int h = 100) {
    Bitmap32 b(w, h);
    b.Clear(color);
    return b;
  }
  // Corner types read their masks from Data/Masks under the program directory, so the two pictures
  // are copied there from the built program.
  void CopyMasks() {
    const QString dir = Paths::ProgramDir() + QStringLiteral("Data/Masks/");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QString& name : {QStringLiteral("Corner1.png"), QStringLiteral("Corner2.png")})
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + QStringLiteral("Data/Masks/") + name, dir + name));
  }
  // A fresh effects object per call at its default 600 dpi, pointed at the given format; the photo
  // is taken by value and returned with the effects applied.
  Bitmap32 Apply(Bitmap32 photo, const TFormatInfo& f, THighlightMode mode = hmNone, TCropInfo marks = {}) {
    TIdsnapFinalEffects effects;
    EXPECT_EQ(effects.DPI(), 600);
    effects.SetDstFormat(&f);
    effects.SetHighlightMode(mode);
    effects.ApplyEffects(&photo, marks);
    return photo;
  }
  TFormatInfo format_ = PixelFormat();
};

TEST_F(FinalEffectsTest, NothingWithoutAFormatOrWithPlainSettings) {
  const Bitmap32 photo = Flat(Argb(200, 10, 20, 30));
  Bitmap32 b = photo;
  // With no format set ApplyEffects leaves the photo alone; the pixel format with no grayscale,
  // corner or highlight does the same.
  TIdsnapFinalEffects().ApplyEffects(&b, TCropInfo{});
  EXPECT_EQ(b, photo);
  EXPECT_EQ(Apply(photo, format_), photo);
}

TEST_F(FinalEffectsTest, GrayscaleTakesTheIntensity) {
  format_.Grayscale = true;
  // (100 · 61 + 150 · 174 + 50 · 21) >> 8 = 129
  EXPECT_EQ(Apply(Flat(Argb(200, 100, 150, 50)), format_).Pixel(50, 50), Argb(200, 129, 129, 129));
}

TEST_F(FinalEffectsTest, CornersTurnTheirDarkPartWhite) {
  CopyMasks();
  const uint32_t grey = Argb(255, 90, 120, 150);
  struct Case {
    int32_t type;
    std::vector<TPoint> white, kept;
  };
  // Corner 40 × 40: the box is x 60..99 (right) or 0..39 (left), y 60..99.
  const Case cases[] = {
      {2, {{99, 99}, {70, 99}, {99, 70}}, {{0, 0}, {64, 64}, {0, 99}, {59, 99}}},
      {3, {{0, 99}, {29, 99}, {0, 70}}, {{99, 99}, {35, 64}, {40, 99}}},
      {4, {{0, 99}, {2, 80}}, {{99, 99}, {38, 61}, {20, 60}}},
      {5, {{99, 99}, {97, 80}}, {{0, 99}, {61, 61}, {80, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    format_.CornerType = c.type;
    format_.CornerW = 40, format_.CornerH = 10;  // the height counts only for the oval
    const Bitmap32 b = Apply(Flat(grey), format_);
    for (TPoint w : c.white) EXPECT_EQ(b.Pixel(w.X, w.Y), kOpaqueWhite) << w.X << "," << w.Y;
    for (TPoint k : c.kept) EXPECT_EQ(b.Pixel(k.X, k.Y), grey) << k.X << "," << k.Y;
  }
}

TEST_F(FinalEffectsTest, MissingCornerPictureLeavesThePhotoWhole) {
  const Bitmap32 photo = Flat(Argb(255, 90, 120, 150));
  for (int32_t type : {2, 3, 4, 5}) {
    format_.CornerType = type;
    // Without the mask files in the program directory the corner step leaves every pixel as it
    // was.
    EXPECT_EQ(Apply(photo, format_), photo) << type;
  }
}

TEST_F(FinalEffectsTest, OvalKeepsTheMiddleAndWhitensTheRim) {
  const uint32_t grey = Argb(255, 90, 120, 150);
  for (int32_t type : {1, 6, -1}) {  // unknown types are ovals too
    SCOPED_TRACE(type);
    format_.CornerType = type;
    format_.CornerW = 40, format_.CornerH = 45;  // half-axes
    const Bitmap32 b = Apply(Flat(grey, 100, 100), format_);
    EXPECT_EQ(b.Pixel(50, 50), grey);
    EXPECT_EQ(b.Pixel(50, 30), grey);  // 20 of 45 rows out: under 63 %
    EXPECT_EQ(b.Pixel(0, 0), kOpaqueWhite);
    EXPECT_EQ(b.Pixel(50, 2), kOpaqueWhite);   // outside the oval's rectangle
    EXPECT_EQ(b.Pixel(50, 96), kOpaqueWhite);  // 46 rows out: past 94 %
    const uint32_t fade = b.Pixel(50, 86);     // 36 rows out: 80 %, grey
    EXPECT_GT(RedOf(fade), RedOf(grey));
    EXPECT_LT(RedOf(fade), 255u);
  }
  // The profile: white up to distance 113 of 181, black from 171 on.
  const Bitmap32 profile = OvalMaskProfile();
  EXPECT_EQ(profile.Width(), 362);
  EXPECT_EQ(profile.Pixel(180, 180), 0xFFFFFFFFu);
  EXPECT_EQ(profile.Pixel(181, 181), 0xFFFFFFFFu);
  EXPECT_EQ(profile.Pixel(181 + 113, 181), 0xFFFFFFFFu);
  EXPECT_EQ(profile.Pixel(181 + 171, 181), 0xFF000000u);
  EXPECT_EQ(profile.Pixel(0, 0), 0xFF000000u);
}

TEST_F(FinalEffectsTest, HighlightBandByMode) {
  format_.BorderTop = 20, format_.BorderBottom = 30, format_.FrontSize = 25;
  TCropInfo marks;
  marks.LeftEye = {40, 40};
  // The band is FF7200 at alpha 40 over black: FF × 40 ÷ FF = 40 and 72 × 40 ÷ FF ≈ 1D.
  const uint32_t black = 0xFF000000u, band = 0xFF401D00u;  // $40FF7200 over black
  struct Case {
    THighlightMode mode;
    int y1, y2;
  };
  // Top margin rows 0 to 20; bottom margin from 100 − 30 = 70 to the end; head between them, 20 to
  // 70; face part from the eye row 40 for 25 rows, to 65.
  const Case cases[] = {{hmTopBorder, 0, 20}, {hmBottomBorder, 70, 100}, {hmHeadSize, 20, 70}, {hmFrontSize, 40, 65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const Bitmap32 b = Apply(Flat(black), format_, c.mode, marks);
    for (int y = 0; y < 100; ++y) {
      const bool inBand = y >= c.y1 && y < c.y2;
      const uint32_t fill = inBand ? band : black;
      // Edge lines are drawn on both y1 and y2, so the gaps of the end line at y2 show the colour
      // outside the band.
      if (y == c.y1 || y == c.y2) {
        // Four dashes, four gaps, two pixels into the pattern.
        EXPECT_EQ(b.Pixel(0, y), 0xFFFF7200u) << y;
        EXPECT_EQ(b.Pixel(1, y), 0xFFFF7200u) << y;
        EXPECT_EQ(b.Pixel(2, y), fill) << y;
        EXPECT_EQ(b.Pixel(5, y), fill) << y;
        EXPECT_EQ(b.Pixel(6, y), 0xFFFF7200u) << y;
      } else {
        EXPECT_EQ(b.Pixel(3, y), fill) << y;
        EXPECT_EQ(b.Pixel(99, y), fill) << y;
      }
    }
  }
}

}  // namespace
}  // namespace idsnap
