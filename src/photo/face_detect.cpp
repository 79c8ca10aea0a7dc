#include "photo/face_detect.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

// Guards the binding and the cascades, and keeps detections one at a time.
std::mutex gMutex;

struct FaceLibrary {
  std::unique_ptr<QLibrary> library_;
  GetHeadProc GetHead = nullptr;
  bool tried_ = false;  // bound, or found missing, since the last release
};
FaceLibrary gFace;

void ReleaseLocked() {
  gFace.GetHead = nullptr;
  if (gFace.library_) gFace.library_->unload();
  gFace.library_.reset();
  gFace.tried_ = false;
}

bool BindLocked() {
  ReleaseLocked();
  gFace.tried_ = true;
  // Only the program folder: never the loader's search path.
  const QString path = Paths::ProgramDir() + QLatin1String(kFaceLibraryFileName);
  if (!QFileInfo(path).isFile()) return false;
  auto library = std::make_unique<QLibrary>(path);
  if (!library->load()) return false;
  auto getHead = reinterpret_cast<GetHeadProc>(library->resolve("GetHead"));
  if (!getHead) {
    library->unload();
    return false;
  }
  gFace.library_ = std::move(library);
  gFace.GetHead = getHead;
  return true;
}

bool HasBlank(const QString& path) {
  return std::any_of(path.begin(), path.end(), [](QChar c) { return c.isSpace(); });
}

// The cascade paths as the face library takes them: without blanks. A path
// with a blank is copied into a private temporary folder that lives as long
// as this object, so the copies go in every case.
class SpacelessCascades {
 public:
  bool Prepare(const QString& face, const QString& eye) { return Spaceless(face, face_) && Spaceless(eye, eye_); }
  const QByteArray& Face() const { return face_; }
  const QByteArray& Eye() const { return eye_; }

 private:
  bool Spaceless(const QString& path, QByteArray& out) {
    QString result = path;
    if (HasBlank(path)) {
      if (!dir_) {
        dir_ = std::make_unique<QTemporaryDir>(Paths::TempRoot() + QStringLiteral("idsnap-face-XXXXXX"));
        if (!dir_->isValid()) return false;
      }
      result = dir_->filePath(QFileInfo(path).fileName());
      if (HasBlank(result) || !QFile::copy(path, result)) return false;
    }
    out = QFile::encodeName(result);
    return true;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray face_, eye_;
};

// A crown above the picture is common in a tight portrait, and an eye may
// lie beyond its edge; a point farther out than this many picture sizes is
// no face. It also keeps the arithmetic below far from overflowing.
constexpr int64_t kPluginReach = 3;

bool WithinReach(TPoint p, int width, int height) {
  const int64_t reach = kPluginReach * std::max(width, height);
  return p.X >= -reach && p.X <= width + reach && p.Y >= -reach && p.Y <= height + reach;
}

// Shared last steps. The crown never lies more than 1.45 eye-to-chin
// distances above the lower eye. Crown and chin are taken at their heights on
// the face's axis (the perpendicular through the eyes' middle) and carried
// into the frame the cut reads the lines in: the picture turned by the eye
// angle about the left eye, where the axis is the column through the middle.
void FinishMarks(TPoint leftEye, TPoint rightEye, int32_t crownY, int32_t chinY, TCropInfo& out) {
  const int32_t maxEye = std::max(leftEye.Y, rightEye.Y);
  crownY = std::max<int32_t>(crownY, maxEye - Round(std::abs(double(maxEye) - chinY) * 1.45));
  const float angle = GetEyesAngle(leftEye, rightEye);
  const TPoint centre{(leftEye.X + rightEye.X) / 2, (leftEye.Y + rightEye.Y) / 2};
  const Rotation level(leftEye.X, leftEye.Y, angle);
  double axisX, eyeLine;
  level.Forward(centre.X, centre.Y, axisX, eyeLine);
  // On the axis a height difference dy is a distance dy / cos(angle); the
  // angle of an eye line lies within ±90°, so the cosine is positive.
  out.LeftEye = leftEye;
  out.RightEye = rightEye;
  out.TopBorder = Round(eyeLine + (double(crownY) - centre.Y) / level.Cos);
  out.BottomBorder = Round(eyeLine + (double(chinY) - centre.Y) / level.Cos);
  out.CenterX = Round(axisX);
}

// The face library's status for a model beside it that is missing or fails
// its check: the library cannot answer at all.
constexpr int32_t kLibraryWithoutModel = -3;

bool DetectWithLibrary(const Bitmap32& bitmap, TCropInfo& out, bool& withoutModel) {
  withoutModel = false;
  if (bitmap.Empty() || !gFace.GetHead) return false;
  const int w = bitmap.Width(), h = bitmap.Height();
  const Bgr24Pixels pixels(bitmap);

  SpacelessCascades cascades;
  const QString dir = Paths::ProgramDir();
  if (!cascades.Prepare(dir + QLatin1String(kFaceCascadeFileName), dir + QLatin1String(kEyeCascadeFileName)))
    return false;
  int32_t v[8] = {};
  const int32_t status =
      gFace.GetHead(pixels.Data(), w, h, 0.2, cascades.Face().constData(), cascades.Eye().constData(), &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  const TPoint left{v[0], v[1]}, right{v[2], v[3]}, crown{v[4], v[5]}, chin{v[6], v[7]};
  withoutModel = status == kLibraryWithoutModel;
  if (status < 0) return false;
  for (const TPoint& p : {left, right, crown, chin})
    if (!WithinReach(p, w, h)) return false;
  if (!(crown.Y < chin.Y && crown.Y < left.Y && crown.Y < right.Y && chin.Y > left.Y && chin.Y > right.Y)) return false;
  FinishMarks(left, right, crown.Y, chin.Y, out);
  return true;
}

// The two cascades of the program folder, loaded once and kept; loaded again
// when the program folder changes or the last load failed.
struct Cascades {
  QString dir_;
  cv::CascadeClassifier face_, eye_;
};
std::unique_ptr<Cascades> gCascades;

constexpr qint64 kMaxCascadeBytes = 16 << 20;  // the stock cascades are below 3 MB

bool LoadCascade(const QString& path, cv::CascadeClassifier& cascade) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCascadeBytes) return false;
  const QByteArray bytes = file.read(kMaxCascadeBytes + 1);
  if (bytes.isEmpty() || bytes.size() > kMaxCascadeBytes) return false;
  cv::FileStorage storage(bytes.toStdString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  if (!storage.isOpened()) return false;
  return cascade.read(storage.getFirstTopLevelNode()) && !cascade.empty();
}

Cascades* CascadesLocked() {
  const QString dir = Paths::ProgramDir();
  if (gCascades && gCascades->dir_ == dir) return gCascades.get();
  gCascades.reset();
  auto fresh = std::make_unique<Cascades>();
  fresh->dir_ = dir;
  if (!LoadCascade(dir + QLatin1String(kFaceCascadeFileName), fresh->face_) ||
      !LoadCascade(dir + QLatin1String(kEyeCascadeFileName), fresh->eye_))
    return nullptr;
  gCascades = std::move(fresh);
  return gCascades.get();
}

constexpr int kReducedSize = 800;

bool DetectWithOpenCv(const Bitmap32& bitmap, TCropInfo& out) {
  if (bitmap.Empty()) return false;
  Cascades* cascades = CascadesLocked();
  if (!cascades) return false;

  // Reduced into 800 × 800 with proportions kept, and grey as the cascades
  // see it.
  Bitmap32 source = bitmap;  // shares the pixels
  source.Resampler = ResamplerKind::Linear;
  Bitmap32 reduced;
  if (!ResizeBitmap32To(source, reduced, kReducedSize, kReducedSize, true) || reduced.Empty()) return false;
  const double r = bitmap.Width() >= bitmap.Height() ? double(bitmap.Width()) / reduced.Width()
                                                     : double(bitmap.Height()) / reduced.Height();
  cv::Mat grey;
  cv::cvtColor(MatView(std::as_const(reduced)), grey, cv::COLOR_BGRA2GRAY);

  std::vector<cv::Rect> faces;
  cascades->face_.detectMultiScale(grey, faces, 1.1, 3, 0, cv::Size(40, 40));
  if (faces.empty()) return false;
  // The largest face: a small false one beside the real face is common.
  const cv::Rect face = *std::max_element(faces.begin(), faces.end(),
                                          [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });

  std::vector<cv::Rect> found;
  cascades->eye_.detectMultiScale(grey(face), found, 1.15, 3, 0, cv::Size(25, 15));
  // The two largest eyes in the upper half of the face, left to right.
  std::vector<cv::Rect> eyes;
  for (const cv::Rect& e : found)
    if (2 * e.y + e.height < face.height) eyes.push_back(e);
  if (eyes.size() < 2) return false;
  std::stable_sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
  eyes.resize(2);
  if (eyes[1].x < eyes[0].x) std::swap(eyes[0], eyes[1]);

  const int32_t faceLeft = Round(face.x * r), faceTop = Round(face.y * r);
  const int32_t faceRight = faceLeft + Round(face.width * r);
  TPoint centres[2];
  int32_t eyeTops[2];
  for (int i = 0; i < 2; ++i) {
    const int32_t x = Round((face.x + eyes[i].x) * r), y = Round((face.y + eyes[i].y) * r);
    const int32_t ew = Round(eyes[i].width * r), eh = Round(eyes[i].height * r);
    centres[i] = {x + ew / 2, y + eh / 2};
    eyeTops[i] = y;
  }
  // Two boxes on one eye: their centres lie close together, and the eye
  // line between them is meaningless.
  const double eyeDistance = std::hypot(double(centres[1].X) - centres[0].X, double(centres[1].Y) - centres[0].Y);
  if (5 * eyeDistance < faceRight - faceLeft) return false;
  const int32_t crown = Round(faceTop - (eyes[0].x * r + eyes[1].x * r) / 2);
  const int32_t chin = std::max(eyeTops[0], eyeTops[1]) + std::abs(2 * (centres[1].X - centres[0].X));
  if (faceLeft == faceRight || crown == chin) return false;
  FinishMarks(centres[0], centres[1], crown, chin, out);
  return true;
}

}  // namespace

bool BindFaceLibrary() {
  std::lock_guard lock(gMutex);
  try {
    return BindLocked();
  } catch (...) {
    return false;
  }
}

// Every byte is written by the conversion, so the buffer is not filled first.
Bgr24Pixels::Bgr24Pixels(const Bitmap32& bitmap)
    : bytes_(AllocatePictureMemory(size_t(bitmap.Width()) * size_t(bitmap.Height()) * 3)) {
  if (!bytes_) throw OutOfMemory();
  if (bitmap.Empty()) return;
  cv::Mat bgr(bitmap.Height(), bitmap.Width(), CV_8UC3, bytes_.get(), size_t(bitmap.Width()) * 3);
  cv::cvtColor(MatView(bitmap), bgr, cv::COLOR_BGRA2BGR);
}

void ReleaseFaceLibrary() {
  std::lock_guard lock(gMutex);
  ReleaseLocked();
}

bool FaceLibraryBound() {
  std::lock_guard lock(gMutex);
  return gFace.GetHead != nullptr;
}

bool DetectFace(const Bitmap32& bitmap, TCropInfo& cropInfo) {
  std::lock_guard lock(gMutex);
  try {
    if (!gFace.tried_) BindLocked();
    TCropInfo marks = cropInfo;
    // A bound library's answer is final, unless it has no model to answer
    // with (missing, or failing its check): the cascades then stand in, as
    // without the library.
    bool withoutModel = false;
    bool found = gFace.GetHead ? DetectWithLibrary(bitmap, marks, withoutModel) : DetectWithOpenCv(bitmap, marks);
    if (!found && withoutModel) found = DetectWithOpenCv(bitmap, marks);
    if (found) cropInfo = marks;
    return found;
  } catch (...) {
    return false;
  }
}

}  // namespace idsnap
