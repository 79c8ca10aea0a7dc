/*
 * Runs a single-shot face network through OpenCV. Load checks the network's four outputs with a
 * trial run, and Detect finds nothing until Load has succeeded. Detect letterboxes a BGR picture
 * into the 256 × 256 input and decodes a score and 16 regression values for each anchor of two
 * grids. Outputs 0 and 1 are taken as the scores of the 16-cell and 8-cell grids, and outputs 2
 * and 3 as their regressions. Detect maps boxes and points back to picture pixels with the same
 * scale and offsets it used for the input, then blends overlapping boxes.
 */
#include "face/face_detector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "face/network_file.h"

namespace idsnap::face {

namespace {

constexpr int kInput = 256;  // the network's square input, NHWC, RGB in [-1, 1]
// Drops any anchor whose sigmoid score falls below this.
constexpr float kMinScore = 0.75f;
// Blends a box into a higher-scored seed when their intersection over union reaches this.
constexpr float kMergeOverlap = 0.3f;

// The two output scales: 16 × 16 cells with 2 anchors each, 8 × 8 with 6.
struct Scale {
  int cells, anchors;
};
// Gives 16·16·2 + 8·8·6 = 512 + 384 = 896 anchors in all.
constexpr Scale kScales[2] = {{16, 2}, {8, 6}};

// Clamping keeps exp from overflowing when x is very negative.
float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-std::clamp(x, -80.0f, 80.0f))); }

float Overlap(const cv::Rect2f& a, const cv::Rect2f& b) {
  const float inter = (a & b).area();
  const float uni = a.area() + b.area() - inter;
  // Returns 0 for two empty boxes instead of dividing by zero.
  return uni > 0 ? inter / uni : 0;
}

// Overlapping boxes of one face are blended, weighted by their scores: the
// points of one box jitter by a few input pixels.
std::vector<FaceBox> Merge(std::vector<FaceBox> boxes) {
  // Sorting highest score first means each group is seeded by its best box and the result stays in
  // best-first order.
  std::sort(boxes.begin(), boxes.end(), [](const FaceBox& a, const FaceBox& b) { return a.score > b.score; });
  std::vector<FaceBox> merged;
  std::vector<bool> used(boxes.size(), false);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (used[i]) continue;
    double weight = 0, x = 0, y = 0, w = 0, h = 0, px[6] = {}, py[6] = {};
    for (size_t j = i; j < boxes.size(); ++j) {
      // Picks members by their overlap with seed i only. j starts at i so the seed joins its own
      // group, which keeps weight above zero.
      if (used[j] || Overlap(boxes[i].box, boxes[j].box) < kMergeOverlap) continue;
      used[j] = true;
      const FaceBox& b = boxes[j];
      weight += b.score;
      x += b.score * b.box.x, y += b.score * b.box.y, w += b.score * b.box.width, h += b.score * b.box.height;
      for (int k = 0; k < 6; ++k) px[k] += b.score * b.points[k].x, py[k] += b.score * b.points[k].y;
    }
    FaceBox m;
    // The blended face keeps the seed's score rather than an average.
    m.score = boxes[i].score;
    m.box = cv::Rect2f(float(x / weight), float(y / weight), float(w / weight), float(h / weight));
    for (int k = 0; k < 6; ++k) m.points[k] = cv::Point2f(float(px[k] / weight), float(py[k] / weight));
    merged.push_back(m);
  }
  return merged;
}

}  // namespace

cv::dnn::Net ReadNetwork(const std::string& path) {
  const std::vector<char> bytes = ReadCheckedNetwork(path);
  if (bytes.empty()) return {};
  try {
    return cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
  } catch (const cv::Exception&) {
    return {};
  }
}

bool FaceDetector::Load(const std::string& modelPath) {
  loaded_ = false;
  try {
    net_ = ReadNetwork(modelPath);
    if (net_.empty()) return false;
    outputs_ = net_.getUnconnectedOutLayersNames();
    // Expects exactly four outputs, in the order that out[s] and out[s + 2] assume below.
    if (outputs_.size() != 4) return false;
    // A trial run checks the shapes the decoding relies on.
    int dims[4] = {1, kInput, kInput, 3};
    net_.setInput(cv::Mat(4, dims, CV_32F, cv::Scalar(0)));
    std::vector<cv::Mat> out;
    net_.forward(out, outputs_);
    for (int s = 0; s < 2; ++s) {
      // For scale 0 this is 16·16·2 = 512 scores and 512·16 = 8192 regression values.
      const int n = kScales[s].cells * kScales[s].cells * kScales[s].anchors;
      if (out[s].total() != size_t(n) || out[s + 2].total() != size_t(n) * 16 || out[s].type() != CV_32F ||
          out[s + 2].type() != CV_32F)
        return false;
    }
    loaded_ = true;
  } catch (const cv::Exception&) {
    loaded_ = false;
  }
  return loaded_;
}

std::vector<FaceBox> FaceDetector::Detect(const cv::Mat& bgr) {
  std::vector<FaceBox> found;
  // An unloaded network, an empty picture or any type other than 8-bit with 3 channels yields no
  // faces.
  if (!loaded_ || bgr.empty() || bgr.type() != CV_8UC3) return found;
  // Shrunk into the square input, centred, the rest mid-grey (0 in the
  // network's range).
  const int longer = std::max(bgr.cols, bgr.rows);
  const double f = double(kInput) / longer;
  // For example, a 640 × 480 picture gives f = 0.4, w = 256 and h = 192, with offsets ox = 0 and
  // oy = 32.
  const int w = std::clamp(int(std::lround(bgr.cols * f)), 1, kInput);
  const int h = std::clamp(int(std::lround(bgr.rows * f)), 1, kInput);
  cv::Mat square(kInput, kInput, CV_8UC3, cv::Scalar(128, 128, 128));
  const int ox = (kInput - w) / 2, oy = (kInput - h) / 2;
  // Resizes straight into the centred region of square, using area averaging when shrinking and
  // bilinear when enlarging.
  cv::resize(bgr, square(cv::Rect(ox, oy, w, h)), cv::Size(w, h), 0, 0, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::Mat rgb, input;
  cv::cvtColor(square, rgb, cv::COLOR_BGR2RGB);
  // Maps 0…255 to −1…1, so the grey 128 becomes about 0.004.
  rgb.convertTo(input, CV_32F, 2.0 / 255.0, -1.0);
  int dims[4] = {1, kInput, kInput, 3};
  net_.setInput(cv::Mat(4, dims, CV_32F, input.data));
  std::vector<cv::Mat> out;
  net_.forward(out, outputs_);

  // Input pixels back to the picture's.
  auto back = [&](float x, float y) { return cv::Point2f(float((x - ox) / f), float((y - oy) / f)); };
  std::vector<FaceBox> boxes;
  for (int s = 0; s < 2; ++s) {
    const float* scores = out[s].ptr<float>();
    const float* regress = out[s + 2].ptr<float>();
    const int cells = kScales[s].cells, anchors = kScales[s].anchors;
    for (int i = 0; i < cells * cells * anchors; ++i) {
      const float score = Sigmoid(scores[i]);
      // The negated test drops a NaN score as well.
      if (!(score >= kMinScore)) continue;
      const int cell = i / anchors;
      // Places each anchor at the middle of its cell in input pixels. The anchors of one cell are
      // consecutive and the cells run row by row; on the 16 grid, column 0 lies at 8 and column 1
      // at 24.
      const float ax = (float(cell % cells) + 0.5f) / cells * kInput,
                  ay = (float(cell / cells) + 0.5f) / cells * kInput;
      // Each anchor's 16 values are the centre offset (x, y), the width, the height, then six
      // points as (x, y) offsets from the anchor.
      const float* r = regress + size_t(i) * 16;
      FaceBox b;
      b.score = score;
      const cv::Point2f c = back(ax + r[0], ay + r[1]);
      // Sizes are only scaled, with no letterbox offset.
      const float bw = float(r[2] / f), bh = float(r[3] / f);
      if (!(bw > 0 && bh > 0 && std::isfinite(c.x) && std::isfinite(c.y))) continue;
      b.box = cv::Rect2f(c.x - bw / 2, c.y - bh / 2, bw, bh);
      for (int k = 0; k < 6; ++k) b.points[k] = back(ax + r[4 + 2 * k], ay + r[5 + 2 * k]);
      boxes.push_back(b);
    }
  }
  found = Merge(std::move(boxes));
  for (FaceBox& b : found)
    if (b.points[1].x < b.points[0].x) std::swap(b.points[0], b.points[1]);
  return found;
}

}  // namespace idsnap::face
