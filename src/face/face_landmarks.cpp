#include "face/face_landmarks.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "face/face_detector.h"

namespace idsnap::face {

namespace {

constexpr int kMeshInput = 192, kMeshPoints = 468, kIrisInput = 64;
// Mesh points: the picture's left eye (outer, inner corner), the right eye
// (inner, outer), the bottom of the chin.
constexpr int kLeftOuter = 33, kLeftInner = 133, kRightInner = 362, kRightOuter = 263, kChin = 152;
// The eye network's output: 71 points of lids and brow, then 5 of the iris,
// its centre first; three values (x, y, depth) each.
constexpr int kIrisValues = 228, kIrisCentre = 71;
// The eye's square: about this many corner distances wide, as the network
// learnt (2.3).
constexpr double kEyeSpans[] = {2.2, 2.6};
constexpr float kMinFaceScore = 0.5f;

// The square of src about centre with the given side, resampled to size × size
// (mirrored left to right when flip), as the networks' NCHW RGB input in [0, 1].
cv::Mat Input(const cv::Mat& src, cv::Point2d centre, double side, int size, bool flip) {
  const double s = size / side;
  const double sx = flip ? -s : s;
  const cv::Matx23d m(sx, 0, size / 2.0 - sx * centre.x, 0, s, size / 2.0 - s * centre.y);
  cv::Mat crop;
  cv::warpAffine(src, crop, m, cv::Size(size, size), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return cv::dnn::blobFromImage(crop, 1.0 / 255, cv::Size(), cv::Scalar(), true, false, CV_32F);
}

bool Finite(const cv::Mat& m) { return cv::checkRange(m, true, nullptr, -1e6, 1e6); }

// A trial run on a blank input checks the output's size.
bool Answers(cv::dnn::Net& net, int input, const char* output, size_t values) {
  if (net.empty()) return false;
  net.setInput(cv::Mat(std::vector<int>{1, 3, input, input}, CV_32F, cv::Scalar(0)));
  const cv::Mat out = net.forward(output);
  return out.total() == values && out.type() == CV_32F;
}

}  // namespace

bool LandmarkFinder::Load(const std::string& meshPath, const std::string& irisPath) {
  loaded_ = false;
  try {
    mesh_ = ReadNetwork(meshPath);
    iris_ = ReadNetwork(irisPath);
    loaded_ = Answers(mesh_, kMeshInput, "Identity_2", kMeshPoints * 3) &&
              Answers(mesh_, kMeshInput, "Identity_1", 1) && Answers(iris_, kIrisInput, "Identity", kIrisValues);
  } catch (const cv::Exception&) {
    loaded_ = false;
  }
  return loaded_;
}

// The iris centre, averaged over two sizes of the eye's square, each seen
// as it is and mirrored: a single look errs by a few hundredths of the eye
// distance, on narrowed eyes and behind glasses' frames.
std::optional<cv::Point2d> LandmarkFinder::Iris(const cv::Mat& view, cv::Point2d outer, cv::Point2d inner) {
  const cv::Point2d centre = (outer + inner) * 0.5;
  const double corners = cv::norm(inner - outer);
  if (!(corners * kEyeSpans[0] >= 4)) return {};
  cv::Point2d sum;
  int looks = 0;
  for (double span : kEyeSpans)
    for (bool mirrored : {false, true}) {
      iris_.setInput(Input(view, centre, span * corners, kIrisInput, mirrored));
      const cv::Mat out = iris_.forward("Identity");
      if (!Finite(out)) return {};
      const float* v = out.ptr<float>();
      const double x = mirrored ? kIrisInput - v[3 * kIrisCentre] : v[3 * kIrisCentre];
      const double f = span * corners / kIrisInput;
      sum += cv::Point2d((x - kIrisInput / 2.0) * f, (v[3 * kIrisCentre + 1] - kIrisInput / 2.0) * f);
      ++looks;
    }
  return centre + sum / looks;
}

std::optional<FaceLandmarks> LandmarkFinder::Find(const cv::Mat& view, cv::Point2d centre, double side) {
  if (!loaded_ || view.empty() || view.type() != CV_8UC3 || !(side >= 8)) return {};
  mesh_.setInput(Input(view, centre, side, kMeshInput, false));
  std::vector<cv::Mat> out;
  mesh_.forward(out, std::vector<std::string>{"Identity_2", "Identity_1"});
  if (!Finite(out[0]) || !Finite(out[1])) return {};
  // The face flag comes out of a sigmoid already.
  if (!(out[1].ptr<float>()[0] >= kMinFaceScore)) return {};
  const float* mesh = out[0].ptr<float>();
  const double f = side / kMeshInput;
  auto point = [&](int i) {
    return centre + cv::Point2d((mesh[3 * i] - kMeshInput / 2.0) * f, (mesh[3 * i + 1] - kMeshInput / 2.0) * f);
  };
  const auto left = Iris(view, point(kLeftOuter), point(kLeftInner));
  const auto right = Iris(view, point(kRightOuter), point(kRightInner));
  if (!left || !right) return {};
  return FaceLandmarks{*left, *right, point(kChin)};
}

}  // namespace idsnap::face
