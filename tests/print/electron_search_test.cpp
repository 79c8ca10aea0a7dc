/*
 * Tests UpdSize, which encodes a picture repeatedly through an ElectronEncoder until the file size
 * falls between the limits. It pads a file that is slightly too small and, in pixel mode, tries
 * size boxes before shrinking the picture. ScriptedEncoder makes the size a function of the
 * request and the picture size, and records each request and size so the tests can count encodings
 * and check the setting chosen. LibraryElectronEncoder does real JPEG encoding; it is used to
 * compare the bisection and scan searches and to check grayscale subsampling.
 */
#include "print/electron_search.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <functional>
#include <map>

#include "imaging/picture_files.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// Sizes by script: a function of the request and the picture's size.
class ScriptedEncoder : public ElectronEncoder {
 public:
  using Script = std::function<int(const EncodeRequest&, QSize)>;
  // A script that returns a negative size makes the encoding fail.
  explicit ScriptedEncoder(Script script) : script_(std::move(script)) {}
  EncodeResult Encode(const Bitmap32& picture, const EncodeRequest& request) override {
    requests.push_back(request);
    // Each call records the picture size the search encoded at.
    sizes.push_back(QSize(picture.Width(), picture.Height()));
    const int n = script_(request, sizes.back());
    if (n < 0) return {{}, "scripted failure"};
    // The payload is n 'j' bytes; only its length matters to the search.
    return {QByteArray(n, 'j'), {}};
  }
  std::vector<EncodeRequest> requests;
  std::vector<QSize> sizes;

 private:
  Script script_;
};

// Maps a quality or level setting to a size in KB, and any setting not listed gets otherwiseKb.
// For example, {80, 200} makes setting 80 return 204800 bytes.
ScriptedEncoder::Script ByQuality(std::map<int, int> kb, int otherwiseKb) {
  return [kb, otherwiseKb](const EncodeRequest& r, QSize) {
    auto it = kb.find(r.Setting);
    return (it == kb.end() ? otherwiseKb : it->second) * 1024;
  };
}

Bitmap32 Picture(int w, int h) {
  Bitmap32 b(w, h);
  b.Clear(0xFF808080u);
  b.Resampler = ResamplerKind::Linear;
  return b;
}

ElectronRequest FormatRequest() {
  ElectronRequest r;  // 35 x 45 mm at 600 dpi
  r.Limits.FileMin = 1;
  // The limits are in KB, so a file must be between 1 and 240 KB.
  r.Limits.FileMax = 240;
  return r;
}

TEST(ElectronSearch, JpegTakesTheHighestQualityUnderMaxInBothSearches) {
  const Bitmap32 photo = Picture(827, 1063);
  for (JpegSearch how : {JpegSearch::Bisect, JpegSearch::Scan}) {
    // Setting 90 gives 250 KB, which is over the 240 maximum. Setting 80 gives 200 KB, the highest
    // size that fits, so both searches must stop at 80.
    ScriptedEncoder enc(ByQuality({{100, 300}, {90, 250}, {80, 200}, {70, 150}, {60, 100}, {50, 50}}, 0));
    const ElectronResult r = UpdSize(photo, FormatRequest(), enc, how);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(80, r.Setting);
    EXPECT_EQ(200 * 1024, r.Stream.size());
    EXPECT_EQ(200 * 1024, r.NewFileSize);
    EXPECT_EQ(QSize(827, 1063), r.NewImageSize);
    EXPECT_EQ(600, r.Dpi);
    EXPECT_EQ("827 x 1063 пикселей", ElectronSizeText(r.NewImageSize));
    EXPECT_EQ("200 КБ", ElectronFileSizeText(r.NewFileSize));
    // Bisection must find the setting in at most 3 encodings; the scan is allowed up to 6.
    EXPECT_LE(r.Encodings, how == JpegSearch::Bisect ? 3 : 6);
    // Without a grayscale request, no encoding asks for gray.
    for (const EncodeRequest& q : enc.requests) EXPECT_FALSE(q.Gray);
  }
}

TEST(ElectronSearch, PaddingAndItsLimit) {
  const Bitmap32 photo = Picture(827, 1063);
  struct Case {
    int kb, minKb;
    bool ok;
    int bytes;
  } cases[] = {
      {90, 100, true, 102400},   // 10 KB short: padded with "0"
      {40, 200, false, 40960},   // 160 KB short: refused, not padded
      {100, 250, true, 256000},  // exactly 150 KB short: padded
  };
  // Every setting gives the same size, so the top setting, 100, is kept. The cases show that a
  // shortfall of up to 150 KB is padded and one of 160 KB is refused.
  for (const Case& c : cases) {
    ScriptedEncoder enc(ByQuality({}, c.kb));
    ElectronRequest req = FormatRequest();
    req.Limits.FileMin = c.minKb;
    req.Limits.FileMax = 300;
    const ElectronResult r = UpdSize(photo, req, enc);
    EXPECT_EQ(c.ok, r.Ok) << c.kb;
    if (c.ok) {
      EXPECT_EQ(c.bytes, r.Stream.size());
      EXPECT_EQ(100, r.Setting);
      // The encoded bytes come first and the padding is appended as '0' characters.
      EXPECT_EQ(QByteArray(c.bytes - c.kb * 1024, '0'), r.Stream.mid(c.kb * 1024));
    }
  }
  QByteArray s("ab");
  // Appends five '0' characters. A null stream is refused with false.
  EXPECT_TRUE(AddNullStream(&s, 5));
  EXPECT_EQ("ab000", s);
  EXPECT_FALSE(AddNullStream(nullptr, 5));
}

TEST(ElectronSearch, PngTooLargeAtEveryLevelFails) {
  // 260 KB at every level is over the 240 KB maximum, so every PNG level is tried before the
  // search fails.
  ScriptedEncoder enc(ByQuality({}, 260));
  ElectronRequest req = FormatRequest();
  req.Format = EncodedFormat::Png;
  const ElectronResult r = UpdSize(Picture(827, 1063), req, enc);
  EXPECT_FALSE(r.Ok);
  ASSERT_EQ(4u, enc.requests.size());
  std::vector<int> levels;
  for (const auto& q : enc.requests) levels.push_back(q.Setting);
  EXPECT_EQ((std::vector<int>{0, 2, 4, 5}), levels);
}

TEST(ElectronSearch, ResolutionListAndFormatSizes) {
  // Indexes 0 to 4 map to the listed resolutions. Out-of-range indexes (5 and -1) fall back to
  // 300.
  const std::pair<int, int> dpis[] = {{0, 72}, {1, 150}, {2, 300}, {3, 600}, {4, 1200}, {5, 300}, {-1, 300}};
  for (auto [index, dpi] : dpis) EXPECT_EQ(dpi, ElectronDpi(index)) << index;
  const Bitmap32 photo = Picture(827, 1063);
  // From the working 600 dpi, index 1 (150 dpi) gives 827*150/600 = 206.75, rounded to 207, and
  // 1063/4 = 265.75, rounded to 266. Index 4 (1200 dpi) doubles both sides.
  const std::pair<int, QSize> sizes[] = {{1, {207, 266}}, {4, {1654, 2126}}};
  for (auto [index, size] : sizes) {
    ScriptedEncoder enc(ByQuality({}, 10));
    ElectronRequest req = FormatRequest();
    req.DpiIndex = index;
    const ElectronResult r = UpdSize(photo, req, enc);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(size, r.NewImageSize);
    // The chosen resolution is passed to the encoder in each request.
    EXPECT_EQ(ElectronDpi(index), enc.requests.front().Dpi);
  }
  // A format in pixels is scaled by the chosen resolution over the working one.
  ScriptedEncoder enc(ByQuality({}, 10));
  ElectronRequest req = FormatRequest();
  req.Units = unPixels;
  req.W = 400;
  req.H = 514;
  req.DpiIndex = 2;
  // 300 over the working 600 halves the pixel format: 400 becomes 200 and 514 becomes 257.
  EXPECT_EQ(QSize(200, 257), UpdSize(photo, req, enc).NewImageSize);
}

TEST(ElectronSearch, PixelModeTriesTheBoxesThenShrinks) {
  const Bitmap32 photo = Picture(600, 800);
  // One byte per pixel whatever the quality.
  auto perPixel = [](const EncodeRequest&, QSize s) { return s.width() * s.height(); };
  ElectronRequest req;
  req.Mode = ElectronMode::Pixels;
  // Width runs from 300 to 900, height from 400 to 1200 and file size from 1 to 400 KB. The 900 x
  // 1200 box gives 1080000 bytes, which is too large. The 300 x 400 box gives 120000 bytes, which
  // fits.
  req.Limits = {300, 900, 400, 1200, 1, 400};
  {
    ScriptedEncoder enc(perPixel);
    const ElectronResult r = UpdSize(photo, req, enc);
    ASSERT_TRUE(r.Ok);  // the maximum box is too large, the minimum one fits
    EXPECT_EQ(QSize(300, 400), r.NewImageSize);
    EXPECT_EQ(300, r.Dpi);  // the working 600 dpi times 300 / 600
  }
  {
    // The minimum box is too small to pad, the middle one too large: the
    // height falls by 80 from 1200 until 540 x 720 fits.
    req.Limits.FileMin = 300;
    ScriptedEncoder enc(perPixel);
    const ElectronResult r = UpdSize(photo, req, enc);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(QSize(540, 720), r.NewImageSize);
    EXPECT_EQ(540 * 720, r.Stream.size());
    EXPECT_EQ(900, r.Dpi);  // set by the set-up of the maximum box, kept
  }
}

TEST(ElectronSearch, EndsAndSwapsWhateverTheLimits) {
  const Bitmap32 photo = Picture(600, 800);
  // Every encoding returns 16 MiB, so no box ever fits and the search has to end on its own.
  auto huge = [](const EncodeRequest&, QSize) { return 1 << 24; };
  struct Case {
    ElectronLimits limits;
  } cases[] = {
      {{300, 900, 600, 603, 1, 240}},   // a step that would round to 0
      {{400, 900, 600, 1200, 1, 240}},  // the width reaches its minimum first
      {{900, 300, 1200, 400, 240, 1}},  // every range reversed
  };
  for (const Case& c : cases) {
    ElectronRequest req;
    req.Mode = ElectronMode::Pixels;
    req.Limits = c.limits;
    ScriptedEncoder enc(huge);
    const ElectronResult r = UpdSize(photo, req, enc);
    EXPECT_FALSE(r.Ok);
    EXPECT_LE(r.Limits.Wmin, r.Limits.Wmax);
    EXPECT_LE(r.Limits.Hmin, r.Limits.Hmax);
    EXPECT_LE(r.Limits.FileMin, r.Limits.FileMax);
    // The shrinking loop ends in fewer than 200 encodings, even with odd or reversed limits.
    EXPECT_LT(r.Encodings, 200);
  }
  ElectronRequest req;
  req.Limits = {900, 300, 1200, 400, 240, 1};
  ScriptedEncoder enc(huge);
  // Limits given in reverse come back swapped into order, even outside pixel mode.
  EXPECT_EQ((ElectronLimits{300, 900, 400, 1200, 1, 240}), UpdSize(photo, req, enc).Limits);
}

TEST(ElectronSearch, GrayOnlyInPixelMode) {
  const Bitmap32 photo(QImage(test::TestPicture("astronaut.png")));
  ASSERT_FALSE(photo.Empty());
  LibraryElectronEncoder enc;
  ElectronRequest req = FormatRequest();
  req.Grayscale = true;
  req.Limits.FileMax = 2000;
  const ElectronResult inFormat = UpdSize(photo, req, enc);
  req.Mode = ElectronMode::Pixels;
  // The same picture with a grayscale request, once in format mode and once in pixel mode.
  req.Limits = {300, 600, 300, 800, 1, 2000};
  const ElectronResult inPixels = UpdSize(photo, req, enc);
  ASSERT_TRUE(inFormat.Ok);
  ASSERT_TRUE(inPixels.Ok);
  // Reads only the JPEG header, to get the subsampling of the real stream.
  auto subsamp = [](const QByteArray& jpeg) {
    int w, h, s, c;
    tjhandle t = tjInitDecompress();
    tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size(), &w, &h, &s, &c);
    tjDestroy(t);
    return s;
  };
  EXPECT_EQ(TJSAMP_420, subsamp(inFormat.Stream));
  EXPECT_EQ(TJSAMP_GRAY, subsamp(inPixels.Stream));
}

TEST(ElectronSearch, BisectionLandsWhereTheScanDoesOnRealPhotos) {
  LibraryElectronEncoder enc;
  for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png"}) {
    const Bitmap32 photo(QImage(test::TestPicture(name)));
    ASSERT_FALSE(photo.Empty()) << name;
    for (int dpiIndex : {1, 2}) {
      // The pairs include limits too tight to meet and high minimums, so both successful and
      // failed outcomes are compared.
      for (auto [minKb, maxKb] : {std::pair{1, 30}, {1, 60}, {1, 120}, {50, 80}, {1, 500}, {1, 5}, {200, 400}}) {
        ElectronRequest req = FormatRequest();
        req.DpiIndex = dpiIndex;
        req.Limits.FileMin = minKb;
        req.Limits.FileMax = maxKb;
        const ElectronResult bisect = UpdSize(photo, req, enc, JpegSearch::Bisect);
        const ElectronResult scan = UpdSize(photo, req, enc, JpegSearch::Scan);
        SCOPED_TRACE(testing::Message() << name << " " << dpiIndex << " " << minKb << "-" << maxKb);
        EXPECT_EQ(scan.Ok, bisect.Ok);
        // On real images, bisection uses at most 3 encodings and must land on the same setting,
        // bytes and size as the full scan.
        EXPECT_LE(bisect.Encodings, 3);
        if (scan.Ok) {
          EXPECT_EQ(scan.Setting, bisect.Setting);
          EXPECT_EQ(scan.Stream, bisect.Stream);
          EXPECT_EQ(scan.NewImageSize, bisect.NewImageSize);
        }
      }
    }
  }
}

}  // namespace
}  // namespace idsnap::print
