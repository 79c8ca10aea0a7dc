// Finds the head of a portrait: both pupils, the crown (top of the hair or
// headwear against the backdrop) and the chin, the last two as points on the
// face's axis (the perpendicular to the eye line through the eyes' middle).
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "face/face_detector.h"
#include "face/face_landmarks.h"

namespace idsnap::face {

struct HeadMarks {
  // In pixels of the picture; the left eye is the one the picture shows on
  // the left. The crown may lie above the picture when the head is cut there.
  cv::Point2d leftEye, rightEye, crown, chin;
};

class HeadFinder {
 public:
  // The three networks from folder (ending in a slash); false when any fails.
  bool Load(const std::string& folder);
  bool Loaded() const { return detector_.Loaded() && landmarks_.Loaded(); }
  // Nothing when no usable face is found. Of several faces the largest wins;
  // among faces within a tenth of its size, the one nearest the centre.
  std::optional<HeadMarks> Find(const cv::Mat& bgr);

 private:
  FaceDetector detector_;
  LandmarkFinder landmarks_;
};

}  // namespace idsnap::face
