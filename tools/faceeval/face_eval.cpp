/*
 * Reads hand-marked truth, loads each portrait with generated variants whose truth follows every
 * transform, picks a 35 × 45 mm cut rule from the catalogue, and scores the editor's DetectFace
 * against the truth. The expected order is ReadTruth, then LoadDataSet (which calls MakeVariants),
 * then FindCutRule. After that, inside one EngineScope per engine, Evaluate runs on each sample
 * and Figures::Add tallies the results. EngineScope swaps the program folder the detection sees,
 * and so the engine, for its lifetime.
 */
#include "face_eval.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "foundation/paths.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "photo/crop_core.h"
#include "photo/face_detect.h"
#include "photo/format_manager.h"

namespace idsnap::faceeval {

namespace {

// A truth file larger than 1 MiB is refused before reading.
constexpr qint64 kMaxTruthBytes = 1 << 20;
// Also bounds coordinates: ParseNumber accepts magnitudes up to twice this, 16000.
constexpr int kMaxPictureSide = 8000;

// False for text that is not a number, for NaN or infinity, and for values beyond ±16000.
bool ParseNumber(const QString& text, double& out) {
  bool ok = false;
  out = text.toDouble(&ok);
  return ok && std::isfinite(out) && std::abs(out) <= kMaxPictureSide * 2;
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// m must be a 2×3 matrix of doubles, as getRotationMatrix2D and the Mat_<double> translations are.
Point Apply(const cv::Mat& m, Point p) {
  return {m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2),
          m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2)};
}

// The crown is moved only when the truth has one.
Truth Transform(const Truth& t, const cv::Mat& m) {
  Truth r = t;
  r.left = Apply(m, t.left);
  r.right = Apply(m, t.right);
  r.chin = Apply(m, t.chin);
  if (t.crown) r.crown = Apply(m, *t.crown);
  return r;
}

// The mean colour of the picture's outer ring: the fill of grown canvases,
// as a plain backdrop would continue.
cv::Scalar BorderColour(const cv::Mat& bgra) {
  // The ring is a fiftieth of the shorter side, at least 1 pixel; a 400 × 600 picture gets 8. The
  // mask is 255 everywhere except the inner rectangle, which is zeroed.
  const int ring = std::max(1, std::min(bgra.cols, bgra.rows) / 50);
  cv::Mat mask(bgra.size(), CV_8U, cv::Scalar(255));
  mask(cv::Rect(ring, ring, bgra.cols - 2 * ring, bgra.rows - 2 * ring)).setTo(0);
  cv::Scalar mean = cv::mean(bgra, mask);
  // Alpha is forced opaque so the fill never makes transparent canvas.
  mean[3] = 255;
  return mean;
}

Bitmap32 FromMat(const cv::Mat& bgra) {
  Bitmap32 b(bgra.cols, bgra.rows);
  bgra.copyTo(MatView(b));
  return b;
}

// Head axis of the truth: the unit vector from the eyes' middle downwards,
// perpendicular to the eye line.
Point Axis(const Truth& t) {
  // Turns the eye vector a quarter turn, (dx, dy) → (-dy, dx), so level eyes give (0, 1), pointing
  // down the picture. n is never zero for read truth, because ReadTruth rejects eyes under 4 px
  // apart before calling HeadHeight.
  const double dx = t.right.x - t.left.x, dy = t.right.y - t.left.y, n = std::hypot(dx, dy);
  return {-dy / n, dx / n};
}

// Crown to chin along the axis; a head cut by the top edge is taken as
// twice its eye-line-to-chin height, the proportion of an adult head.
double HeadHeight(const Truth& t) {
  const Point a = Axis(t);
  const Point mid{(t.left.x + t.right.x) / 2, (t.left.y + t.right.y) / 2};
  // Crown-to-chin offset projected on the axis, so a tilted head is measured along itself.
  if (t.crown) return (t.chin.x - t.crown->x) * a.x + (t.chin.y - t.crown->y) * a.y;
  // Eyes' middle at y 100 and chin at y 180 with a level axis give 2 × 80 = 160.
  return 2 * ((t.chin.x - mid.x) * a.x + (t.chin.y - mid.y) * a.y);
}

}  // namespace

TruthFile ReadTruth(const QString& path) {
  TruthFile result;
  QFile file(path);
  // No rows come back on this error.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTruthBytes) {
    result.error = QStringLiteral("cannot read %1").arg(path);
    return result;
  }
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    // Skipped lines still count toward the line number in messages.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // The untrimmed line is split, so empty fields keep their place; each field is trimmed where
    // used.
    const QStringList f = lines[i].split(QLatin1Char('\t'));
    // Any bad line clears every row read so far: the file is taken whole or not at all.
    auto fail = [&](const QString& why) {
      result.rows.clear();
      result.error = QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(why);
      return result;
    };
    if (f.size() < 9) return fail(QStringLiteral("expected 9 fields"));
    Truth t;
    t.picture = f[0].trimmed();
    // Only non-empty relative paths without ".." pass, so pictures stay under the data folder.
    if (t.picture.isEmpty() || t.picture.contains(QLatin1String("..")) || QFileInfo(t.picture).isAbsolute())
      return fail(QStringLiteral("bad picture path"));
    double v[8];
    // The crown counts as cut only when both fields are "-"; a single "-" fails as a coordinate.
    const bool cut = f[5].trimmed() == QLatin1String("-") && f[6].trimmed() == QLatin1String("-");
    for (int k = 0; k < 8; ++k) {
      // k 4 and 5 are the crown fields; k + 2 is the field's 1-based column in messages.
      if (cut && (k == 4 || k == 5)) continue;
      if (!ParseNumber(f[k + 1].trimmed(), v[k])) return fail(QStringLiteral("field %1 is no coordinate").arg(k + 2));
    }
    t.left = {v[0], v[1]};
    t.right = {v[2], v[3]};
    if (!cut) t.crown = Point{v[4], v[5]};
    t.chin = {v[6], v[7]};
    if (Distance(t.left, t.right) < 4) return fail(QStringLiteral("the eyes coincide"));
    if (t.right.x <= t.left.x) return fail(QStringLiteral("the left eye must come first"));
    // The crown must lie above the higher eye and the chin below the lower one, with a positive
    // head height.
    if (HeadHeight(t) <= 0 || (t.crown && t.crown->y >= std::min(t.left.y, t.right.y)) ||
        t.chin.y <= std::max(t.left.y, t.right.y))
      return fail(QStringLiteral("crown, eyes and chin out of order"));
    result.rows.push_back(t);
  }
  if (result.rows.empty()) result.error = QStringLiteral("%1: no portraits").arg(path);
  return result;
}

std::vector<Sample> MakeVariants(const Bitmap32& original, const Truth& truth, int index) {
  std::vector<Sample> out;
  const cv::Mat src = MatView(original);
  const cv::Scalar fill = BorderColour(src);
  // Each person yields four samples in this order: original, turned, tight, loose.
  out.push_back({truth.picture, original, truth});

  {  // Turned on a canvas grown to hold all of it.
    // Even indexes turn by +6°, odd ones by −6°.
    const double angle = index % 2 ? -6.0 : 6.0;
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(src.cols / 2.0f, src.rows / 2.0f), angle, 1.0);
    const cv::Rect2f box =
        cv::RotatedRect(cv::Point2f(src.cols / 2.0f, src.rows / 2.0f), cv::Size2f(src.cols, src.rows), float(angle))
            .boundingRect2f();
    // Shifting by the rotated frame's bounding-box origin puts the whole turned picture at
    // non-negative coordinates; the same shifted matrix moves the truth.
    m.at<double>(0, 2) -= box.x;
    m.at<double>(1, 2) -= box.y;
    cv::Mat turned;
    // Corners the rotation leaves uncovered take the border colour.
    cv::warpAffine(src, turned, m, cv::Size(int(std::ceil(box.width)), int(std::ceil(box.height))), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, fill);
    out.push_back({truth.picture + QStringLiteral(" turned"), FromMat(turned), Transform(truth, m)});
  }

  const double d = Distance(truth.left, truth.right);
  const double eyeTop = std::min(truth.left.y, truth.right.y);
  {  // Tight: the head fills the frame, the crown just inside when it shows.
    // Without a crown the top sits 1.3 eye distances above the higher eye: d = 60 and eyes at y
    // 200 give 122.
    const double top = truth.crown ? truth.crown->y - 0.1 * d : eyeTop - 1.3 * d;
    // 0.9 d beyond each eye sideways and 0.25 d below the chin, then clipped to the picture.
    cv::Rect r(int(std::floor(truth.left.x - 0.9 * d)), int(std::floor(top)), 0, 0);
    r.width = int(std::ceil(truth.right.x + 0.9 * d)) - r.x;
    r.height = int(std::ceil(truth.chin.y + 0.25 * d)) - r.y;
    r &= cv::Rect(0, 0, src.cols, src.rows);
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, -r.x, 0, 1, -r.y);
    Truth t = Transform(truth, m);
    // A crown falling above the crop's top is treated as cut by the top edge.
    if (t.crown && t.crown->y < 0) t.crown.reset();
    out.push_back({truth.picture + QStringLiteral(" tight"), FromMat(src(r).clone()), t});
  }
  {  // Loose and uneven: much room on the left and above, little elsewhere.
    // For a 500 × 600 picture: 200 px left, 50 right, 200 top and 30 bottom.
    const int l = src.cols * 2 / 5, r = src.cols / 10, t = src.rows / 3, b = src.rows / 20;
    cv::Mat loose;
    cv::copyMakeBorder(src, loose, t, b, l, r, cv::BORDER_CONSTANT, fill);
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, l, 0, 1, t);
    out.push_back({truth.picture + QStringLiteral(" loose"), FromMat(loose), Transform(truth, m)});
  }
  return out;
}

DataSet LoadDataSet(const QString& dataDir, const std::vector<Truth>& truth) {
  DataSet set;
  int index = 0;
  for (const Truth& t : truth) {
    const QString path = dataDir + QLatin1Char('/') + t.picture;
    PictureLoadResult loaded = LoadPictureToBitmap32({.source = path});
    // One unreadable or oversized picture clears every sample and fails the whole set.
    if (!loaded.Ok() || loaded.bitmap.Empty() || loaded.bitmap.Width() > kMaxPictureSide ||
        loaded.bitmap.Height() > kMaxPictureSide) {
      set.samples.clear();
      set.error = QStringLiteral("cannot read %1 %2").arg(path, loaded.error);
      return set;
    }
    // The running index alternates the turn direction from person to person.
    for (Sample& s : MakeVariants(loaded.bitmap, t, index++)) set.samples.push_back(std::move(s));
    // Counts originals only; the sample count is four times this.
    ++set.people;
  }
  return set;
}

std::optional<CutRule> FindCutRule(const QString& programDir, QString* error) {
  TFormatManager manager;
  manager.LoadFromFolder(programDir + QStringLiteral("Data/"), kFormatsFileName);
  // Matches text such as "Высота лица 32–36 мм" (en dash or hyphen, comma or dot decimals),
  // capturing 32 and 36. Digits and line breaks may not come between the label and the first
  // number.
  static const QRegularExpression rule(
      QStringLiteral("Высота лица[^0-9\\n]*(\\d+(?:[.,]\\d+)?)\\s*[–-]\\s*(\\d+(?:[.,]\\d+)?)\\s*мм"));
  for (const auto& f : manager.Formats()) {
    if (f->Units != unMm || f->W != 35 || f->H != 45 || f->LayoutType != ltTwoPoints) continue;
    // The newline join stops a match from spanning Info1 and Info2.
    const QRegularExpressionMatch m = rule.match(f->Info1 + QLatin1Char('\n') + f->Info2);
    if (!m.hasMatch()) continue;
    CutRule r{*f, m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
              m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()};
    // The first fitting format in catalogue order wins.
    if (r.minMm > 0 && r.maxMm >= r.minMm) return r;
  }
  if (error)
    *error =
        QStringLiteral("no 35 × 45 mm format with a head height range in %1Data/%2").arg(programDir, kFormatsFileName);
  return std::nullopt;
}

Outcome Evaluate(const Sample& sample, const CutRule& rule) {
  Outcome o;
  const Truth& t = sample.truth;
  o.hasCrown = t.crown.has_value();
  TCropInfo found;
  // Not found leaves every score false and every error zero, with only hasCrown set.
  if (!DetectFace(sample.bitmap, found)) return o;
  o.found = true;

  const double d = Distance(t.left, t.right);
  const auto at = [](TPoint p) { return Point{double(p.X), double(p.Y)}; };
  // With d = 60, a worse eye 3 px off gives 0.05, which counts for both eyes5 and eyes10.
  o.eyeError = std::max(Distance(at(found.LeftEye), t.left), Distance(at(found.RightEye), t.right)) / d;
  o.eyes5 = o.eyeError <= 0.05;
  o.eyes10 = o.eyeError <= 0.10;

  // The truth carried into the frame the found marks live in, as the editor
  // turns the photo for the cut: levelled by the found eyes about the left one.
  found.AngleEye = GetEyesAngle(found.LeftEye, found.RightEye);
  // Truth points go through the same rotation as the found marks; only their y is kept, for
  // comparison with the found borders.
  const Rotation level(found.LeftEye.X, found.LeftEye.Y, found.AngleEye);
  auto levelled = [&](Point p) {
    double x, y;
    level.Forward(p.x, p.y, x, y);
    return y;
  };
  const double head = HeadHeight(t);
  const double chinY = levelled(t.chin);
  // Head 160 px, found border at 196 and levelled chin at 180 give +0.1, still within chin10.
  o.chinError = (found.BottomBorder - chinY) / head;
  o.chin10 = std::abs(o.chinError) <= 0.10;
  // Without a crown, crown10 and cutInside stay false.
  if (!t.crown) return o;
  const double crownY = levelled(*t.crown);
  o.crownError = (found.TopBorder - crownY) / head;
  o.crown10 = std::abs(o.crownError) <= 0.10;

  TIdsnapCroper croper;
  croper.SetDstFormat(&rule.format);
  croper.SetCropInfo(found);
  const Rect r = croper.GetIdsnapRect();
  if (r.Height() == 0) return o;
  // The true head height as a share of the cut's pixel height, scaled to the format's height: 160
  // px in a 400 px cut of a 45 mm format gives 18 mm.
  o.headMm = std::abs(chinY - crownY) / std::abs(double(r.Height())) * rule.format.H;
  o.cutInside = o.headMm >= rule.minMm && o.headMm <= rule.maxMm;
  return o;
}

void Figures::Add(const Outcome& o) {
  ++pictures;
  // Each flag adds 0 or 1.
  withCrown += o.hasCrown;
  found += o.found;
  eyes5 += o.eyes5;
  eyes10 += o.eyes10;
  crown10 += o.crown10;
  chin10 += o.chin10;
  cutInside += o.cutInside;
}

bool HasFaceLibrary(const QString& programDir) {
  return QFileInfo(programDir + QLatin1String(kFaceLibraryFileName)).isFile();
}

struct EngineScope::Private {
  QTemporaryDir cascadesOnly;
  std::unique_ptr<PathsOverride> paths;
};

EngineScope::EngineScope(Engine engine, const QString& programDir) : d_(std::make_unique<Private>()) {
  // Drops any library bound earlier, so the new folder decides what binds.
  ReleaseFaceLibrary();
  QString dir = programDir;
  if (engine == Engine::Fallback) {
    // A program folder of the cascades alone: nothing to bind.
    if (!d_->cascadesOnly.isValid()) {
      error_ = QStringLiteral("cannot make a temporary folder");
      return;
    }
    dir = d_->cascadesOnly.path() + QLatin1Char('/');
    // Both cascade files are copied, and the library is never copied into the temporary folder.
    for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName}) {
      if (!QFile::copy(programDir + QLatin1String(name), dir + QLatin1String(name))) {
        error_ = QStringLiteral("no %1 in %2").arg(QLatin1String(name), programDir);
        return;
      }
    }
  }
  d_->paths = std::make_unique<PathsOverride>(dir, QString(), QString(), QString());
  const bool bound = BindFaceLibrary();
  // Binding is tried for both engines, but its failure is an error only for Library.
  if (engine == Engine::Library && !bound)
    error_ = QStringLiteral("no usable %1 in %2").arg(QLatin1String(kFaceLibraryFileName), programDir);
}

EngineScope::~EngineScope() {
  // The library is released and the path override dropped before Private, and with it the
  // temporary folder, is destroyed.
  ReleaseFaceLibrary();
  d_->paths.reset();
}

}  // namespace idsnap::faceeval
