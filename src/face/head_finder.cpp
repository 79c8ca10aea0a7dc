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

cv::Mat DiscKernel(int radius) {
  cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
  k.convertTo(k, CV_32F);
  return k / cv::sum(k)[0];
}

// A pupil candidate in the upright view and how strongly it stands out.
struct Pupil {
  cv::Point2d at;
  double strength;
};

// Pupil candidates near guess in the upright view, strongest first: dark
// round blobs of an iris's size, darker than the ring around them (lids,
// brows and glasses' frames are long, not round).
std::vector<Pupil> PupilCandidates(const cv::Mat& view, cv::Point2d guess) {
  const int inner = int(0.07 * kEyes), outer = int(0.15 * kEyes);
  const int rx = int(0.26 * kEyes), ry = int(0.18 * kEyes);
  const cv::Rect window(int(guess.x) - rx - outer, int(guess.y) - ry - outer, 2 * (rx + outer) + 1,
                        2 * (ry + outer) + 1);
  const cv::Rect patchRect = window & cv::Rect(0, 0, view.cols, view.rows);
  if (patchRect.width < 2 * outer + 3 || patchRect.height < 2 * outer + 3) return {{guess, 0}};
  cv::Mat channels[3];
  cv::split(view(patchRect), channels);
  // Red and green: a blue or green iris is dark there too, skin is bright.
  cv::Mat dark;
  cv::addWeighted(channels[2], -0.5, channels[1], -0.5, 255.0, dark, CV_32F);
  cv::GaussianBlur(dark, dark, cv::Size(0, 0), 1.2);
  cv::Mat innerMean, outerMean;
  cv::filter2D(dark, innerMean, CV_32F, DiscKernel(inner), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  cv::filter2D(dark, outerMean, CV_32F, DiscKernel(outer), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  auto area = [](int r) {
    return cv::countNonZero(cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
  };
  const double innerArea = area(inner), outerArea = area(outer);
  const double spread = 0.2 * kEyes;
  cv::Mat response(dark.size(), CV_32F, cv::Scalar(-1e9));
  for (int y = outer; y < dark.rows - outer; ++y)
    for (int x = outer; x < dark.cols - outer; ++x) {
      const double px = patchRect.x + x - guess.x, py = patchRect.y + y - guess.y;
      if (std::abs(px) > rx || std::abs(py) > ry) continue;
      const double in = innerMean.at<float>(y, x);
      const double ring = (outerMean.at<float>(y, x) * outerArea - in * innerArea) / (outerArea - innerArea);
      response.at<float>(y, x) = float((in - ring) + 0.5 * in - 30 * (px * px + py * py) / (spread * spread));
    }
  // Local maxima, with a parabola through the neighbours placing each
  // between pixels.
  auto offset = [](double a, double b, double c) {
    const double den = a - 2 * b + c;
    return den < 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
  };
  std::vector<Pupil> found;
  for (int y = outer + 1; y < dark.rows - outer - 1; ++y)
    for (int x = outer + 1; x < dark.cols - outer - 1; ++x) {
      const float r = response.at<float>(y, x);
      if (r <= -1e8) continue;
      bool peak = true;
      for (int dy = -2; dy <= 2 && peak; ++dy)
        for (int dx = -2; dx <= 2 && peak; ++dx) {
          const int yy = std::clamp(y + dy, 0, dark.rows - 1), xx = std::clamp(x + dx, 0, dark.cols - 1);
          if ((dx || dy) && response.at<float>(yy, xx) > r) peak = false;
        }
      if (!peak) continue;
      const double ox = offset(response.at<float>(y, x - 1), r, response.at<float>(y, x + 1));
      const double oy = offset(response.at<float>(y - 1, x), r, response.at<float>(y + 1, x));
      found.push_back({{patchRect.x + x + ox, patchRect.y + y + oy}, r});
    }
  std::sort(found.begin(), found.end(), [](const Pupil& a, const Pupil& b) { return a.strength > b.strength; });
  if (found.size() > 6) found.resize(6);
  if (found.empty()) found.push_back({guess, 0});
  return found;
}

// Both pupils at once: the strongest pair that keeps the eye line and the
// eye distance the detector saw (a glasses' frame beside one eye breaks both).
std::pair<cv::Point2d, cv::Point2d> FindPupils(const cv::Mat& view, cv::Point2d left, cv::Point2d right) {
  const std::vector<Pupil> ls = PupilCandidates(view, left), rs = PupilCandidates(view, right);
  const double sy = 0.06 * kEyes, sx = 0.1 * kEyes;
  double best = -1e300;
  std::pair<cv::Point2d, cv::Point2d> chosen(ls[0].at, rs[0].at);
  for (const Pupil& l : ls)
    for (const Pupil& r : rs) {
      const double dy = ((r.at.y - l.at.y) - (right.y - left.y)) / sy;
      const double dx = ((r.at.x - l.at.x) - (right.x - left.x)) / sx;
      const double score = l.strength + r.strength - 15 * (dx * dx + dy * dy);
      if (score > best) best = score, chosen = {l.at, r.at};
    }
  return chosen;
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

// The chin: the lower face outline where it crosses the axis, the strongest
// change of colour below the mouth, most often from the lit chin to the
// shadowed neck, weighed by where faces usually have it.
double FindChin(const cv::Mat& lab, const cv::Mat& inside, cv::Point2d centre, double mouthY) {
  double em = mouthY - centre.y;
  if (!(em > 0.75 * kEyes && em < 1.5 * kEyes)) em = 1.1 * kEyes;
  const double expected = centre.y + 1.62 * em;
  const int half = int(0.2 * kEyes);
  RowColours rows = BandRows(lab, inside, int(centre.x) - half, int(centre.x) + half + 1);
  const int k = int(0.06 * kEyes);
  const int from = int(centre.y + 1.25 * em), to = std::min(int(centre.y + 2.3 * em), lab.rows - k - 1);
  double best = -1, bestY = expected;
  for (int y = std::max(from, k); y <= to; ++y) {
    cv::Vec3d above, below;
    bool ok = true;
    for (int i = 1; i <= k && ok; ++i) {
      ok = rows.valid[y - i] && rows.valid[y + i - 1];
      above += cv::Vec3d(rows.lab[y - i]), below += cv::Vec3d(rows.lab[y + i - 1]);
    }
    if (!ok) continue;
    above /= k, below /= k;
    const double edge = cv::norm(above - below) + 0.5 * std::max(0.0, above[0] - below[0]);
    const double z = (y - expected) / (0.2 * em);
    const double score = std::min(edge, 30.0) * (0.2 + std::exp(-0.5 * z * z));
    if (score > best) best = score, bestY = y;
  }
  return bestY;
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

// The crown: going up the axis from high on the forehead, as long as the
// rows differ from the backdrop beside the head at the same height (a wall's
// shading and gradient, or a busy background, stay out of it), and where the
// sides lie outside the picture, from the backdrop of the picture's border.
// When the picture's top edge comes first, the head is cut there and the
// crown lies above it, where the usual head proportions put it.
double FindCrown(const cv::Mat& lab, const cv::Mat& inside, cv::Point2d centre, double chinY,
                 const Backdrop& backdrop) {
  const double eyeToChin = chinY - centre.y;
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
  int top = from, gap = 0;
  for (int y = from; y >= 0; --y) {
    // The picture's top edge: the head is cut there, unless backdrop rows
    // came between.
    if (!band.valid[y]) return gap >= 2 ? top : std::min(estimate, double(top) - 1);
    if (differs(y)) {
      top = y, gap = 0;
    } else if (++gap >= gapRows) {
      break;
    }
  }
  if (gap < gapRows && gap < 2) return std::min(estimate, double(top) - 1);  // cut at the view's top
  if (top == from) return estimate;                                          // a backdrop of the head's own colour
  return top;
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
  const double chinY = view.FromPicture(coarse.ToPicture(found->chin)).y;
  const Backdrop backdrop = ModelBackdrop(work, std::min(left.y, right.y) * sy);
  const double crownY = FindCrown(lab, view.inside, centre, chinY, backdrop);

  HeadMarks marks;
  marks.leftEye = left;
  marks.rightEye = right;
  marks.crown = view.ToPicture({centre.x, crownY});
  marks.chin = view.ToPicture({centre.x, chinY});
  return marks;
}

}  // namespace idsnap::face
