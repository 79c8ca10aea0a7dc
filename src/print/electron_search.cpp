/*
 * Finds a picture size and an encoder setting whose encoded file fits the pixel and kilobyte
 * limits, and saves such a file as an order. UpdSize puts the limits in order and hands them to
 * Search, which resizes the source into picture_ and runs EncodingSearch for each candidate size.
 * Each Encode overwrites stream_, setting_ and newFileSize_, so Result reports whatever the last
 * accepted step left there. Accept checks the stream against Max and Min and may pad it.
 * SaveElectronFile writes a stream and only then records the order and the journal line.
 */
#include "print/electron_search.h"

#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "foundation/geometry.h"
#include "foundation/numerics.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"
#include "imaging/image_utils.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"

namespace idsnap::print {

namespace {

// Highest quality first; the bisection relies on each later quality giving a file no larger than
// the one before.
constexpr std::array<int, 6> kJpegQualities{100, 90, 80, 70, 60, 50};
// The first level whose file Accept takes wins.
constexpr std::array<int, 4> kPngLevels{0, 2, 4, 5};
// A file at most this much below the minimum is padded up to it.
constexpr int64_t kMaxPadding = 153600;

class Search {
 public:
  Search(const Bitmap32& electron, const ElectronRequest& request, ElectronEncoder& encoder, JpegSearch jpegSearch)
      : source_(electron), request_(request), limits_(request.Limits), encoder_(encoder), jpegSearch_(jpegSearch) {
    // The limits are in KB, so FileMax 240 gives 245760 bytes.
    max_ = int64_t(limits_.FileMax) * 1024;
    min_ = int64_t(limits_.FileMin) * 1024;
    picture_.Resampler = electron.Resampler;
  }

  bool PrepareFileSizeMM(int32_t DPI) {
    const int w = Round(ConvertUnits(request_.Units, unPixels, request_.W, request_.GlobalDPI, DPI));
    const int h = Round(ConvertUnits(request_.Units, unPixels, request_.H, request_.GlobalDPI, DPI));
    if (!ResizeBitmap32To(source_, picture_, w, h, true)) return false;
    dpi_ = DPI;
    gray_ = false;  // this mode leaves the encoder's colour space as it is
    const bool ok = EncodingSearch();
    newFileSize_ = double(stream_.size());
    return ok;
  }

  bool PrepareFileSizePX(int32_t Wmin, int32_t Wmax, int32_t Hmin, int32_t Hmax) {
    // A zero upper limit leaves nothing to search, and the result keeps an empty stream.
    if (Hmax == 0 || Wmax == 0 || max_ == 0) return false;
    gray_ = request_.Grayscale;
    const int W0 = source_.Width(), H0 = source_.Height();
    auto fitted = [&](int bw, int bh) {
      const Rect r = FitAspectRect(Rect{0, 0, bw, bh}, W0, H0, HorizontalAlign::Center, VerticalAlign::Center);
      return std::pair{r.Width(), r.Height()};
    };
    // Example: a 1000x1250 source fitted into 600x600 is 480x600; the width is raised to 600 and
    // the height follows to 750, which is kept only when Hmax is at least 750.
    auto sizeSetUp = [&](int w, int h) {
      if (w < Wmin) {
        w = Wmin;
        h = Round(double(w) * H0 / W0);
      }
      if (h < Hmin) {
        h = Hmin;
        w = Round(double(h) * W0 / H0);
      }
      if (w > Wmax || h > Hmax) return false;
      // The printed size stays the document's.
      dpi_ = Round(double(request_.GlobalDPI) * w / W0);
      return ResizeBitmap32To(source_, picture_, w, h, true);
    };
    // The largest box comes first, then the smallest, then the middle one; the first size whose
    // encoding is accepted ends the tries.
    const std::array<std::pair<int, int>, 3> boxes{std::pair{Wmax, Hmax}, std::pair{Wmin, Hmin},
                                                   std::pair{Round((Wmin + Wmax) / 2.0), Round((Hmin + Hmax) / 2.0)}};
    bool ok = false;
    for (const auto& [bw, bh] : boxes) {
      const auto [w, h] = fitted(bw, bh);
      if (sizeSetUp(w, h) && EncodingSearch()) {
        ok = true;
        break;
      }
    }
    // None of the three boxes gave an accepted file, so heights are stepped down from Hmax; for
    // example, Hmin 600 and Hmax 1200 give a step of 60.
    if (!ok) {
      const auto [w, h] = fitted(Wmax, Hmax);
      if (sizeSetUp(w, h)) {
        int curH = Hmax, curW = Wmax;
        // A range under ten pixels would round the step to 0 and never end.
        const int step = std::max(1, Round((Hmax - Hmin) / 10.0));
        // Starts above curH so the loop's first pass always runs.
        int lastH = curH + 1;
        // Raising a too narrow width lifts the height again; a height that
        // does not fall has nothing new to try.
        while (!ok && curH >= Hmin && curH <= Hmax && curW >= Wmin && curW <= Wmax && curH < lastH) {
          lastH = curH;
          if (!ResizeBitmap32To(source_, picture_, curW, curH, true)) break;
          ok = EncodingSearch();
          if (ok) break;
          curH -= step;
          if (curH < Hmin) break;
          curW = Round(double(curH) * W0 / H0);
          if (curW < Wmin) {
            curW = Wmin;
            curH = Round(double(Wmin) * H0 / W0);
          }
        }
      }
    }
    newFileSize_ = double(stream_.size());
    return ok;
  }

  ElectronResult Result(bool ok) const {
    ElectronResult r;
    r.Ok = ok;
    r.Stream = stream_;
    r.NewImageSize = QSize(picture_.Width(), picture_.Height());
    r.NewFileSize = newFileSize_;
    r.Setting = setting_;
    r.Dpi = dpi_;
    r.Limits = limits_;
    r.Encodings = encodings_;
    return r;
  }

 private:
  // Encodes at one setting into the stream; its size, or -1 on failure.
  int64_t Encode(int setting) {
    EncodeRequest req;
    req.Format = request_.Format;
    req.Setting = setting;
    // The gray request only reaches JPEG encodings.
    req.Gray = gray_ && request_.Format == EncodedFormat::Jpeg;
    req.Dpi = dpi_;
    ++encodings_;
    EncodeResult res = encoder_.Encode(picture_, req);
    // A failed encoding leaves an empty stream, so no bytes from an earlier setting survive it.
    stream_ = res.Ok() ? res.Bytes : QByteArray();
    setting_ = setting;
    newFileSize_ = double(stream_.size());
    return res.Ok() ? stream_.size() : -1;
  }

  // The stream at or below Max: accepted as it is, padded up to Min when it
  // is at most 150 KB short, else refused.
  bool Accept() {
    const int64_t s = stream_.size();
    if (s > max_) return false;
    if (s >= min_) return true;
    if (min_ - s > kMaxPadding) return false;
    // Example: FileMin 10 gives 10240 bytes; a 9000-byte stream is 1240 short and grows to exactly
    // 10240.
    const bool padded = AddNullStream(&stream_, int32_t(min_));
    newFileSize_ = double(stream_.size());
    return padded;
  }

  bool EncodingSearch() {
    if (request_.Format == EncodedFormat::Png) {
      for (int level : kPngLevels)
        if (Encode(level) >= 0 && Accept()) return true;
      return false;
    }
    if (jpegSearch_ == JpegSearch::Scan) {
      for (int q : kJpegQualities)
        if (Encode(q) >= 0 && Accept()) return true;
      return false;
    }
    // The size falls with the quality: the scan stops at the highest quality
    // at most Max, and a lower one would only be smaller still. Bisection
    // finds it in at most three encodings.
    std::map<int, QByteArray> encoded;
    // Bisection over indices, where lo ends at the first quality whose size is at most Max. With
    // six qualities it tries index 3 (quality 70), then index 1 or 5, then at most one more.
    size_t lo = 0, hi = kJpegQualities.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const int64_t s = Encode(kJpegQualities[mid]);
      if (s < 0) return false;
      if (s <= max_) {
        // Kept so the chosen stream need not be encoded again; after the loop, stream_ holds the
        // last encoding tried, which may not be the chosen one.
        encoded[int(mid)] = stream_;
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    // Even quality 50 is above Max.
    if (lo == kJpegQualities.size()) return false;
    stream_ = encoded[int(lo)];
    setting_ = kJpegQualities[lo];
    newFileSize_ = double(stream_.size());
    return Accept();
  }

  const Bitmap32& source_;
  const ElectronRequest& request_;
  ElectronLimits limits_;
  ElectronEncoder& encoder_;
  JpegSearch jpegSearch_;
  int64_t max_ = 0, min_ = 0;
  Bitmap32 picture_;
  int32_t dpi_ = 0;
  bool gray_ = false;
  QByteArray stream_;
  double newFileSize_ = 0;
  int32_t setting_ = 0;
  int32_t encodings_ = 0;
};

}  // namespace

// Index 2, like any unknown index, gives the default 300.
int32_t ElectronDpi(int32_t comboIndex) {
  switch (comboIndex) {
    case 0:
      return 72;
    case 1:
      return 150;
    case 3:
      return 600;
    case 4:
      return 1200;
    default:
      return 300;
  }
}

bool AddNullStream(QByteArray* StreamName, int32_t NewSize) {
  if (StreamName == nullptr) return false;
  // A stream already at or past NewSize is left as it is.
  if (StreamName->size() < NewSize) StreamName->append(QByteArray(NewSize - StreamName->size(), '0'));
  return true;
}

QString ElectronExtension(EncodedFormat format) {
  return format == EncodedFormat::Jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

ElectronResult UpdSize(const Bitmap32& electronBitmap, const ElectronRequest& request, ElectronEncoder& encoder,
                       JpegSearch jpegSearch) {
  // Works on a copy, so the caller's request keeps its reversed ranges while the result reports
  // the swapped ones; for example, FileMin 300 and FileMax 100 become 100 and 300.
  ElectronRequest r = request;
  auto order = [](int32_t& lo, int32_t& hi) {
    if (lo > hi) std::swap(lo, hi);
  };
  order(r.Limits.FileMin, r.Limits.FileMax);
  order(r.Limits.Hmin, r.Limits.Hmax);
  order(r.Limits.Wmin, r.Limits.Wmax);
  // With no picture, no encoding is made, Ok stays false, and only the ordered limits are
  // returned.
  if (electronBitmap.Empty()) {
    ElectronResult none;
    none.Limits = r.Limits;
    return none;
  }
  Search search(electronBitmap, r, encoder, jpegSearch);
  // Format mode takes its size from the document's units and the resolution list; Pixels mode
  // takes it from the width and height limits.
  const bool ok = r.Mode == ElectronMode::Format
                      ? search.PrepareFileSizeMM(ElectronDpi(r.DpiIndex))
                      : search.PrepareFileSizePX(r.Limits.Wmin, r.Limits.Wmax, r.Limits.Hmin, r.Limits.Hmax);
  return search.Result(ok);
}

QString ElectronSizeText(QSize size) {
  return QString::number(size.width()) + " x " + QString::number(size.height()) + " " + QStringLiteral("пикселей");
}

QString ElectronFileSizeText(double bytes) {
  return QString::number(Round(bytes / 1024.0)) + " " + QStringLiteral("КБ");
}

}  // namespace idsnap::print

namespace idsnap::print {

ElectronSaveResult SaveElectronFile(const ElectronSaveRequest& request) {
  ElectronSaveResult result;
  result.FileName = request.FileName.trimmed();
  // A name without a suffix gets the format's extension, so "photo" saved as PNG becomes
  // "photo.png".
  if (QFileInfo(result.FileName).suffix().isEmpty()) result.FileName += u'.' + ElectronExtension(request.Format);
  SaveFailure failure;
  // When writing fails, no order and no journal record are made.
  if (!WriteWholeFile(result.FileName, request.Stream, &failure)) {
    result.Error = WriteFailedText(result.FileName, failure);
    return result;
  }
  TOrderRecord order;
  // The caller's lines are filled first, so the action, count and price set below replace any the
  // callback set.
  if (request.SetOrderInfo) request.SetOrderInfo(&order);
  order.IdAction = idaSavePhoto;
  order.CopyCount = 1;
  order.TotalPrice = request.Price;
  order.PhotosPrice = PriceText(request.Price);
  if (request.Orders) request.Orders->AddRecord(&order);
  if (request.Log) request.Log->AddRecord(LogKind::ElectronicCopy, LogText::ElectronicCopySaved(result.FileName));
  return result;
}

}  // namespace idsnap::print
