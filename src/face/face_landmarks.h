// Landmarks of one face from two small networks: the face mesh (468 points,
// among them the eye corners and the chin on the lower face outline) and the
// eye network (the iris centre of one eye at a time).
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <optional>
#include <string>

namespace idsnap::face {

inline constexpr char kMeshModelFileName[] = "face_mesh_192x192.onnx";
inline constexpr char kIrisModelFileName[] = "iris_landmark_64x64.onnx";

struct FaceLandmarks {
  // Iris centres, the picture's left eye first, and the bottom of the chin,
  // in the pixels of the view they were found in.
  cv::Point2d leftPupil, rightPupil, chin;
};

class LandmarkFinder {
 public:
  // False when either file is missing, unreadable or not the expected network.
  bool Load(const std::string& meshPath, const std::string& irisPath);
  bool Loaded() const { return loaded_; }
  // The landmarks of the face in a square of view (a 3-channel BGR picture in
  // which the eyes lie about level) of the given centre and side; nothing
  // when the mesh does not take it for a face.
  std::optional<FaceLandmarks> Find(const cv::Mat& view, cv::Point2d centre, double side);

 private:
  std::optional<cv::Point2d> Iris(const cv::Mat& view, cv::Point2d outer, cv::Point2d inner);

  cv::dnn::Net mesh_, iris_;
  bool loaded_ = false;
};

}  // namespace idsnap::face
