#include "face/head_finder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace idsnap::face {

namespace {

// The detector sees the picture shrunk to this longer side at most: enough
// for a face of a tenth of the picture, and bounded memory on any size.
constexpr int kWorkSize = 1024;
// The upright view: the face turned level and scaled to this eye distance,
// the eyes' middle at kAbove eye distances from the top.
constexpr double kEyes = 96;
constexpr double kViewWidth = 6.0, kAbove = 3.4, kBelow = 3.0;
// The outline of the chin below the mesh's chin point, in eye distances.
constexpr double kChinBelowMesh = 0.03;

// An area reduction of src to size, first by a whole factor (OpenCV's fast
// path: a 24-megapixel photo otherwise costs a tenth of a second), then the
// rest. sx, sy: the scale from src's pixels to dst's.
void Shrink(const cv::Mat& src, cv::Mat& dst, cv::Size size, double& sx, double& sy) {
  const int k = std::min(src.cols / size.width, src.rows / size.height);
  if (k < 2) {
    cv::resize(src, dst, size, 0, 0, cv::INTER_AREA);
    sx = double(size.width) / src.cols, sy = double(size.height) / src.rows;
    return;
  }
  const cv::Size whole(src.cols / k, src.rows / k);
  cv::Mat reduced;
  cv::resize(src(cv::Rect(0, 0, whole.width * k, whole.height * k)), reduced, whole, 0, 0, cv::INTER_AREA);
  cv::resize(reduced, dst, size, 0, 0, cv::INTER_AREA);
  sx = double(size.width) / (whole.width * k), sy = double(size.height) / (whole.height * k);
}

// The picture turned about the eyes' middle so that the eyes lie level,
// scaled to kEyes between them. Only the region the view shows is resampled.
class Upright {
 public:
  bool Make(const cv::Mat& picture, cv::Point2d left, cv::Point2d right) {
    const double d = cv::norm(right - left);
    if (!(d >= 2)) return false;
    const double f = kEyes / d;
    const double angle = std::atan2(right.y - left.y, right.x - left.x);
    cos_ = std::cos(angle), sin_ = std::sin(angle);
    centre_ = cv::Point2d(kViewWidth * kEyes / 2, kAbove * kEyes);
    const cv::Size size(int(kViewWidth * kEyes), int((kAbove + kBelow) * kEyes));
    const cv::Point2d middle = (left + right) * 0.5;
    // The picture's region under the view.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(size.width, 0), cv::Point2d(0, size.height),
                               cv::Point2d(size.width, size.height)}) {
      const cv::Point2d v = Turn(corner - centre_, cos_, sin_) / f + middle;
      x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    const cv::Rect whole(0, 0, picture.cols, picture.rows);
    const cv::Rect region =
        whole & cv::Rect(int(std::floor(std::max(x0 - 2, -1.0))), int(std::floor(std::max(y0 - 2, -1.0))),
                         int(std::min(x1 - x0 + 5, double(picture.cols) + 2)),
                         int(std::min(y1 - y0 + 5, double(picture.rows) + 2)));
    if (region.empty()) return false;
    origin_ = region.tl();
    const cv::Size scaledSize(std::max(1, int(std::lround(region.width * f))),
                              std::max(1, int(std::lround(region.height * f))));
    cv::Mat scaled;
    if (f < 1) {
      Shrink(picture(region), scaled, scaledSize, fx_, fy_);
    } else {
      cv::resize(picture(region), scaled, scaledSize, 0, 0, cv::INTER_LINEAR);
      fx_ = double(scaledSize.width) / region.width, fy_ = double(scaledSize.height) / region.height;
    }
    middle_ = Scale(middle);
    const cv::Matx23d toView(cos_, sin_, centre_.x - (cos_ * middle_.x + sin_ * middle_.y), -sin_, cos_,
                             centre_.y - (-sin_ * middle_.x + cos_ * middle_.y));
    cv::warpAffine(scaled, bgr, toView, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::warpAffine(cv::Mat(scaled.size(), CV_8U, cv::Scalar(255)), inside, toView, size, cv::INTER_NEAREST,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    return true;
  }

  cv::Point2d Centre() const { return centre_; }
  // View pixels per picture pixel.
  double Scale() const { return std::sqrt(fx_ * fy_); }
  cv::Point2d ToPicture(cv::Point2d u) const {
    const cv::Point2d q = Turn(u - centre_, cos_, sin_) + middle_;
    return {q.x / fx_ + origin_.x, q.y / fy_ + origin_.y};
  }
  cv::Point2d FromPicture(cv::Point2d p) const { return Turn(Scale(p) - middle_, cos_, -sin_) + centre_; }

  cv::Mat bgr;     // CV_8UC3
  cv::Mat inside;  // CV_8U: 255 where the view shows the picture

 private:
  static cv::Point2d Turn(cv::Point2d v, double c, double s) { return {c * v.x - s * v.y, s * v.x + c * v.y}; }
  cv::Point2d Scale(cv::Point2d p) const { return {(p.x - origin_.x) * fx_, (p.y - origin_.y) * fy_}; }

  double cos_ = 1, sin_ = 0, fx_ = 1, fy_ = 1;
  cv::Point2d centre_, middle_;
  cv::Point origin_;
};

// Faces of the shrunk picture; a face filling the picture is found on a grown
// canvas. The network sees heads rolled by 35° as well as upright ones.
std::vector<FaceBox> DetectFaces(FaceDetector& detector, const cv::Mat& work) {
  std::vector<FaceBox> faces = detector.Detect(work);
  if (!faces.empty()) return faces;
  const int margin = std::max(work.cols, work.rows) / 4;
  cv::Mat grown;
  cv::copyMakeBorder(work, grown, margin, margin, margin, margin, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
  faces = detector.Detect(grown);
  for (FaceBox& f : faces) {
    f.box.x -= margin, f.box.y -= margin;
    for (cv::Point2f& p : f.points) p -= cv::Point2f(float(margin), float(margin));
  }
  return faces;
}

// The largest face; among faces within a tenth of its size, the one nearest
// the centre.
const FaceBox* ChooseFace(const std::vector<FaceBox>& faces, cv::Size picture) {
  const FaceBox* best = nullptr;
  float largest = 0;
  for (const FaceBox& f : faces) largest = std::max(largest, f.box.width);
  const cv::Point2f middle(picture.width / 2.0f, picture.height / 2.0f);
  double nearest = 1e300;
  for (const FaceBox& f : faces) {
    if (f.box.width < 0.9f * largest) continue;
    const double d = cv::norm((f.box.tl() + f.box.br()) * 0.5f - middle);
    if (d < nearest) nearest = d, best = &f;
  }
  return best;
}

// Mean colour (CIELAB) of each row of a band about the axis; rows mostly
// outside the picture are marked invalid.
struct RowColours {
  std::vector<cv::Vec3f> lab;
  std::vector<bool> valid;
};

RowColours BandRows(const cv::Mat& lab, const cv::Mat& inside, int x0, int x1) {
  RowColours rows;
  rows.lab.assign(lab.rows, cv::Vec3f());
  rows.valid.assign(lab.rows, false);
  x0 = std::max(x0, 0), x1 = std::min(x1, lab.cols);
  for (int y = 0; y < lab.rows; ++y) {
    cv::Vec3d sum;
    int n = 0;
    for (int x = x0; x < x1; ++x)
      if (inside.at<uint8_t>(y, x)) sum += cv::Vec3d(lab.at<cv::Vec3f>(y, x)), ++n;
    if (n * 2 > x1 - x0 && n > 0) rows.lab[y] = cv::Vec3f(sum / n), rows.valid[y] = true;
  }
  return rows;
}

// CIELAB in floats (L 0–100), through OpenCV's fast 8-bit conversion.
cv::Mat ToLab(const cv::Mat& bgr) {
  cv::Mat lab8, lab;
  cv::cvtColor(bgr, lab8, cv::COLOR_BGR2Lab);
  lab8.convertTo(lab, CV_32FC3);
  lab = lab.reshape(1, int(lab.total()));
  lab.col(0) *= 100.0 / 255.0;
  lab.colRange(1, 3) -= 128.0;
  return lab.reshape(3, lab8.rows);
}

// Mean CIELAB of a rectangle of the view, rows y0..y1 and columns x0..x1.
std::optional<cv::Vec3f> MeanLab(const cv::Mat& lab, const cv::Mat& inside, double x0, double y0, double x1,
                                 double y1) {
  const cv::Rect r =
      cv::Rect(cv::Point(int(x0), int(y0)), cv::Point(int(x1), int(y1))) & cv::Rect(0, 0, lab.cols, lab.rows);
  if (r.area() < 4 || cv::countNonZero(inside(r)) * 2 < r.area()) return {};
  const cv::Scalar m = cv::mean(lab(r), inside(r));
  return cv::Vec3f(float(m[0]), float(m[1]), float(m[2]));
}

// The colour change at row y of the band: k rows above against k below
// (from y on); nothing where a row lies outside the picture.
std::optional<cv::Vec3f> Step(const RowColours& band, int y, int k) {
  if (y - k < 0 || y + k > int(band.lab.size())) return {};
  cv::Vec3f above, below;
  for (int i = 1; i <= k; ++i) {
    if (!band.valid[y - i] || !band.valid[y + i - 1]) return {};
    above += band.lab[y - i], below += band.lab[y + i - 1];
  }
  return (below - above) / k;
}

// Rows on each side of a step: a sharp edge, and a soft one (hair against
// a blurred backdrop), where averaging more rows lets a fainter change count.
const int kSharpRows = std::max(2, int(0.05 * kEyes)), kSoftRows = std::max(2, int(0.1 * kEyes));
constexpr double kOutlineStep = 15, kSoftOutlineStep = 12;  // CIELAB

// An outline on the axis between rows lo and hi: the row where the colour
// changes most (rows above against rows below), when the change is at least
// least (and, with lighterBelow, goes from dark to light). Backdrop that
// merely differs from the sides beside the head (a door, a shadow, the
// picture's own edge) ends at no clear outline.
std::optional<int> Outline(const RowColours& band, int lo, int hi, double least = kOutlineStep, int rows = kSharpRows,
                           bool lighterBelow = false) {
  double best = least;
  std::optional<int> at;
  for (int y = lo; y + rows <= hi; ++y) {
    const std::optional<cv::Vec3f> step = Step(band, y, rows);
    if (!step || (lighterBelow && (*step)[0] <= 0)) continue;
    if (cv::norm(*step) > best) best = cv::norm(*step), at = y;
  }
  return at;
}

// The first soft outline going up from row hi to row lo: the peak of the
// first change of at least kSoftOutlineStep.
std::optional<int> FirstOutlineAbove(const RowColours& band, int lo, int hi) {
  std::optional<int> at;
  double best = kSoftOutlineStep;
  for (int y = hi - kSoftRows; y >= lo; --y) {
    const std::optional<cv::Vec3f> step = Step(band, y, kSoftRows);
    const double size = step ? cv::norm(*step) : 0;
    if (size > best) {
      best = size, at = y;
    } else if (at) {
      break;
    }
  }
  return at;
}

// A full beard: the chin is the beard's bottom, below the jaw the mesh
// gives. Where the chin is much darker than the cheeks and greyer, the rows
// are followed down while they keep the beard's colour. L in 0–100.
constexpr double kBeardDarker = 22, kBeardSame = 14;
// The step from a beard to the neck below it, which may lie in the same
// shadow: fainter than a head's outline against the backdrop.
constexpr double kBeardStep = 7;

// The darker half of a rectangle's pixels: the beard's own colour where the
// sample mixes it with skin (between its hairs, or beside a narrow goatee).
cv::Vec3f DarkerHalf(const cv::Mat& lab, const cv::Mat& inside, cv::Rect r) {
  r &= cv::Rect(0, 0, lab.cols, lab.rows);
  std::vector<cv::Vec3f> pixels;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (inside.at<uint8_t>(y, x)) pixels.push_back(lab.at<cv::Vec3f>(y, x));
  const auto middle = pixels.begin() + pixels.size() / 2;
  std::nth_element(pixels.begin(), middle, pixels.end(),
                   [](const cv::Vec3f& a, const cv::Vec3f& b) { return a[0] < b[0]; });
  cv::Vec3d sum;
  for (auto p = pixels.begin(); p != middle; ++p) sum += cv::Vec3d(*p);
  return pixels.size() < 2 ? cv::Vec3f() : cv::Vec3f(sum / double(middle - pixels.begin()));
}

double BeardBottom(const cv::Mat& lab, const cv::Mat& inside, cv::Point2d centre, double meshChin) {
  const double d = kEyes;
  const auto leftCheek =
      MeanLab(lab, inside, centre.x - 0.75 * d, centre.y + 0.45 * d, centre.x - 0.4 * d, centre.y + 0.75 * d);
  const auto rightCheek =
      MeanLab(lab, inside, centre.x + 0.4 * d, centre.y + 0.45 * d, centre.x + 0.75 * d, centre.y + 0.75 * d);
  const cv::Rect chinRect(cv::Point(int(centre.x - 0.2 * d), int(meshChin - 0.2 * d)),
                          cv::Point(int(centre.x + 0.2 * d), int(meshChin - 0.05 * d)));
  const auto chin = MeanLab(lab, inside, chinRect.x, chinRect.y, chinRect.br().x, chinRect.br().y);
  if (!chin || (!leftCheek && !rightCheek)) return meshChin;
  // The lighter cheek: the other may lie in shadow.
  const cv::Vec3f cheek = leftCheek && (!rightCheek || (*leftCheek)[0] > (*rightCheek)[0]) ? *leftCheek : *rightCheek;
  // Hair is darker than skin and greyer; a chin in shadow keeps the skin's hue.
  const auto chroma = [](const cv::Vec3f& c) { return std::hypot(c[1], c[2]); };
  if (!(cheek[0] - (*chin)[0] > kBeardDarker) || !(chroma(*chin) < chroma(cheek))) return meshChin;
  const int half = int(0.2 * d);
  const RowColours rows = BandRows(lab, inside, int(centre.x) - half, int(centre.x) + half + 1);
  // The mesh's answer is bounded by its input square, not by the view.
  if (!(meshChin > 0.05 * d && meshChin < lab.rows)) return meshChin;
  const cv::Vec3f beard = DarkerHalf(lab, inside, chinRect);
  // The beard's underside in shadow is darker still, without more colour.
  auto beardLike = [&](const cv::Vec3f& c) {
    return cv::norm(c - beard) < kBeardSame || (c[0] < beard[0] && chroma(c) < chroma(beard) + kBeardSame / 2);
  };
  int bottom = int(meshChin);
  const int first = int(meshChin - 0.05 * d), last = std::min(lab.rows - 1, int(meshChin + 0.8 * d));
  int gap = 0;
  for (int y = first; y <= last; ++y) {
    if (!rows.valid[y]) break;
    if (beardLike(rows.lab[y])) {
      bottom = y, gap = 0;
    } else if (++gap > 0.04 * d) {
      break;
    }
  }
  // Rows of a neck in the beard's shadow pass for beard; the beard ends at
  // the run's clearest step from the dark beard to something lighter.
  const std::optional<int> step = Outline(rows, first + kSharpRows, bottom + kSharpRows, kBeardStep, kSharpRows, true);
  if (step) bottom = *step - 1;
  return std::max(meshChin, double(bottom));
}

// The backdrop as the picture's border shows it above the eyes: the median
// colour and its spread.
struct Backdrop {
  cv::Vec3f lab;
  double spread = 0;
  bool valid = false;
};

Backdrop ModelBackdrop(const cv::Mat& work, double eyeY) {
  Backdrop b;
  const int band = std::max(2, std::min(work.cols, work.rows) / 40);
  const int lower = std::clamp(int(eyeY), band, work.rows);
  std::vector<cv::Vec3f> samples;
  cv::Mat lab = ToLab(work(cv::Rect(0, 0, work.cols, lower)));
  for (int y = 0; y < lab.rows; ++y)
    for (int x = 0; x < lab.cols; ++x)
      if (y < band || x < band || x >= lab.cols - band) samples.push_back(lab.at<cv::Vec3f>(y, x));
  if (samples.size() < 16) return b;
  for (int c = 0; c < 3; ++c) {
    std::vector<float> v(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) v[i] = samples[i][c];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    b.lab[c] = v[v.size() / 2];
  }
  std::vector<float> d(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) d[i] = float(cv::norm(samples[i] - b.lab));
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  b.spread = d[d.size() / 2];
  b.valid = true;
  return b;
}

constexpr double kHeadSame = 8;  // CIELAB
// Crown heights over the eyes in eye-to-chin distances: a run ending below
// kShortHead is suspect; no crown lies above kTallHead.
constexpr double kShortHead = 0.75, kTallHead = 1.4;

// The crown: going up the axis from high on the forehead, as long as the
// rows differ from the backdrop beside the head at the same height (a wall's
// shading and gradient, or a busy background, stay out of it), and where the
// sides lie outside the picture, from the backdrop of the picture's border.
// The crown is then the clearest outline of that run. Its heights come from
// the face's own proportions (faceChinY: the jaw, not a beard's bottom). When the picture's top
// edge comes first with no outline, the head is cut there and the crown lies
// above it, where the usual head proportions put it.

double FindCrown(const cv::Mat& lab, const cv::Mat& inside, cv::Point2d centre, double faceChinY,
                 const Backdrop& backdrop) {
  const double eyeToChin = faceChinY - centre.y;
  const double estimate = centre.y - 0.9 * eyeToChin;
  const int cx = int(centre.x), half = int(0.25 * kEyes);
  const int near = int(1.6 * kEyes), far = int(2.4 * kEyes);
  const RowColours band = BandRows(lab, inside, cx - half, cx + half + 1);
  const RowColours left = BandRows(lab, inside, cx - far, cx - near);
  const RowColours right = BandRows(lab, inside, cx + near, cx + far);
  const double threshold = 9;
  const int gapRows = std::max(3, int(0.05 * kEyes));
  auto differs = [&](int y) {
    double d = 1e300;
    if (left.valid[y]) d = std::min(d, double(cv::norm(band.lab[y] - left.lab[y])));
    if (right.valid[y]) d = std::min(d, double(cv::norm(band.lab[y] - right.lab[y])));
    if (d == 1e300 && backdrop.valid) d = cv::norm(band.lab[y] - backdrop.lab);
    return d == 1e300 ? false : d > threshold;
  };
  // The top of the head lies well above 0.6 eye-to-chin distances over the
  // eyes on anyone; below that, skin may look like the backdrop.
  const int from = std::clamp(int(centre.y - 0.6 * eyeToChin), 0, lab.rows - 1);
  // Rows like the head where the run starts (a tall forehead, or hair
  // lower than usual) belong to the head even where they look like the
  // backdrop beside it, as long as they lie below where the head's
  // proportions put the crown.
  const auto start = MeanLab(lab, inside, cx - half, from, cx + half + 1, from + 0.15 * kEyes);
  auto headLike = [&](int y) { return start && y > estimate && cv::norm(band.lab[y] - *start) < kHeadSame; };
  auto cutHead = [&](int top) {
    const std::optional<int> outline = Outline(band, top, from);
    return outline ? double(*outline) : std::min(estimate, double(top) - 1);
  };
  int top = from, gap = 0;
  for (int y = from; y >= 0; --y) {
    // The picture's top edge: the head is cut there, unless backdrop rows
    // came between.
    if (!band.valid[y]) return gap >= 2 ? top : cutHead(top);
    if (differs(y) || headLike(y)) {
      top = y, gap = 0;
    } else if (++gap >= gapRows) {
      break;
    }
  }
  if (gap < gapRows && gap < 2) return cutHead(top);  // cut at the view's top
  if (top == from) return estimate;                   // a backdrop of the head's own colour
  // A run ending far below where the head's proportions put the crown met
  // hair of the backdrop's colour: the crown is then the first outline above
  // it, where the hair meets whatever lies behind the head.
  if (top > centre.y - kShortHead * eyeToChin) {
    const std::optional<int> above =
        FirstOutlineAbove(band, std::max(0, int(centre.y - kTallHead * eyeToChin)), top - int(0.1 * kEyes));
    if (above) return *above;
  }
  // The clearest outline of the run, sharp or else soft; below where the
  // head's proportions put the crown, an outline is the hairline.
  std::optional<int> outline = Outline(band, top, from);
  if (!outline) outline = Outline(band, top, from, kSoftOutlineStep, kSoftRows);
  return outline && *outline < estimate ? *outline : top;
}

}  // namespace

bool HeadFinder::Load(const std::string& folder) {
  const bool detector = detector_.Load(folder + kDetectorModelFileName);
  return landmarks_.Load(folder + kMeshModelFileName, folder + kIrisModelFileName) && detector;
}

std::optional<HeadMarks> HeadFinder::Find(const cv::Mat& bgr) {
  if (!detector_.Loaded() || bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols < 8 || bgr.rows < 8) return {};
  const double s = std::min(1.0, double(kWorkSize) / std::max(bgr.cols, bgr.rows));
  cv::Mat work = bgr;
  double sx = 1, sy = 1;
  if (s < 1) Shrink(bgr, work, cv::Size(std::max(1, int(bgr.cols * s)), std::max(1, int(bgr.rows * s))), sx, sy);
  auto toPicture = [&](cv::Point2f p) { return cv::Point2d(p.x / sx, p.y / sy); };

  const std::vector<FaceBox> faces = DetectFaces(detector_, work);
  const FaceBox* face = ChooseFace(faces, work.size());
  if (!face) return {};

  Upright coarse;
  if (!coarse.Make(bgr, toPicture(face->points[0]), toPicture(face->points[1]))) return {};
  // The mesh sees the detector's box grown by half, as it learnt faces.
  const cv::Point2d boxCentre = coarse.FromPicture(toPicture((face->box.tl() + face->box.br()) * 0.5f));
  const double boxSide = std::max(face->box.width / sx, face->box.height / sy) * coarse.Scale();
  const std::optional<FaceLandmarks> found = landmarks_.Find(coarse.bgr, boxCentre, 1.5 * boxSide);
  if (!found) return {};
  const cv::Point2d left = coarse.ToPicture(found->leftPupil), right = coarse.ToPicture(found->rightPupil);

  Upright view;
  if (!view.Make(bgr, left, right)) return {};
  const cv::Point2d centre = view.Centre();
  const cv::Mat lab = ToLab(view.bgr);
  // The mesh's chin point sits a little inside the outline.
  const double meshChin = view.FromPicture(coarse.ToPicture(found->chin)).y + kChinBelowMesh * kEyes;
  const double chinY = BeardBottom(lab, view.inside, centre, meshChin);
  const Backdrop backdrop = ModelBackdrop(work, std::min(left.y, right.y) * sy);
  // The crown is sought from the face's own proportions (the mesh's chin),
  // so that a beard found or missed does not move it.
  const double crownY = FindCrown(lab, view.inside, centre, meshChin, backdrop);

  HeadMarks marks;
  marks.leftEye = left;
  marks.rightEye = right;
  marks.crown = view.ToPicture({centre.x, crownY});
  marks.chin = view.ToPicture({centre.x, chinY});
  return marks;
}

}  // namespace idsnap::face
