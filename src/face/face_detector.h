// The neural face detector: faces with six coarse points (both eyes, nose
// tip, mouth, both ears) from a small single-shot network run with OpenCV.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

namespace idsnap::face {

inline constexpr char kDetectorModelFileName[] = "face_detection_back_256x256_barracuda.onnx";

struct FaceBox {
  cv::Rect2f box;
  // Eyes as the picture shows them (left one first), nose tip, mouth, ears.
  cv::Point2f points[6];
  float score = 0;
};

// An ONNX network read whole from a regular file of bounded size whose
// SHA-256 the provenance beside it records (network_file.h); empty when the
// file is missing, not a regular file, too large, fails that check or is not
// a network OpenCV reads.
cv::dnn::Net ReadNetwork(const std::string& path);

class FaceDetector {
 public:
  // False when the file is missing, unreadable or not the expected network.
  bool Load(const std::string& modelPath);
  bool Loaded() const { return loaded_; }
  // Faces of a 3-channel BGR picture, in its pixels, best first.
  std::vector<FaceBox> Detect(const cv::Mat& bgr);

 private:
  cv::dnn::Net net_;
  std::vector<std::string> outputs_;
  bool loaded_ = false;
};

}  // namespace idsnap::face
