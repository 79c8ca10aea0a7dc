#include "photo/face_detect.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

// Guards the binding and the cascades, and keeps detections one at a time.
std::mutex gMutex;

struct FaceLibrary {
  std::unique_ptr<QLibrary> Library;
  TGetHeadProc GetHead = nullptr;
  bool Tried = false;  // bound, or found missing, since the last release
};
FaceLibrary gFace;

void ReleaseLocked() {
  gFace.GetHead = nullptr;
  if (gFace.Library) gFace.Library->unload();
  gFace.Library.reset();
  gFace.Tried = false;
}

bool BindLocked() {
  ReleaseLocked();
  gFace.Tried = true;
  // Only the program folder: never the loader's search path.
  const QString path = Paths::ProgramDir() + QLatin1String(kFaceLibraryFileName);
  if (!QFileInfo(path).isFile()) return false;
  auto library = std::make_unique<QLibrary>(path);
  if (!library->load()) return false;
  auto getHead = reinterpret_cast<TGetHeadProc>(library->resolve("GetHead"));
  if (!getHead) {
    library->unload();
    return false;
  }
  gFace.Library = std::move(library);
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

bool Inside(int32_t x, int32_t y, int width, int height) { return x >= 0 && y >= 0 && x < width && y < height; }

// Shared last steps: the crown never lies more than 1.45 eye-to-chin
// distances above the lower eye; the border lines are measured across the
// face turned upright about the eyes' middle.
void FinishMarks(TPoint leftEye, TPoint rightEye, TPoint crown, TPoint chin, TCropInfo& out) {
  const int32_t maxEye = std::max(leftEye.Y, rightEye.Y);
  crown.Y = std::max(crown.Y, maxEye - Round(std::abs(double(maxEye) - chin.Y) * 1.45));
  const float angle = GetEyesAngle(leftEye, rightEye);
  const TPoint centre{(leftEye.X + rightEye.X) / 2, (leftEye.Y + rightEye.Y) / 2};
  // Backward turns a point by −angle about the centre.
  const TRotation rotation(centre.X, centre.Y, angle);
  double x, top, bottom;
  rotation.Backward(crown.X, crown.Y, x, top);
  rotation.Backward(chin.X, chin.Y, x, bottom);
  out.LeftEye = leftEye;
  out.RightEye = rightEye;
  out.TopBorder = Round(top);
  out.BottomBorder = Round(bottom);
  out.CenterX = centre.X;
}

bool DetectWithLibrary(const Bitmap32& bitmap, TCropInfo& out) {
  if (bitmap.Empty() || !gFace.GetHead) return false;
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
  cv::Mat bgr(h, w, CV_8UC3, pixels.data(), size_t(w) * 3);
  cv::cvtColor(MatView(bitmap), bgr, cv::COLOR_BGRA2BGR);

  SpacelessCascades cascades;
  const QString dir = Paths::ProgramDir();
  if (!cascades.Prepare(dir + QLatin1String(kFaceCascadeFileName), dir + QLatin1String(kEyeCascadeFileName)))
    return false;
  int32_t v[8] = {};
  const int32_t status =
      gFace.GetHead(pixels.data(), w, h, 0.2, cascades.Face().constData(), cascades.Eye().constData(), &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  const TPoint left{v[0], v[1]}, right{v[2], v[3]}, crown{v[4], v[5]}, chin{v[6], v[7]};
  if (status < 0) return false;
  if (!(crown.Y < chin.Y && crown.Y < left.Y && crown.Y < right.Y && chin.Y > left.Y && chin.Y > right.Y)) return false;
  for (const TPoint& p : {left, right, crown, chin})
    if (!Inside(p.X, p.Y, w, h)) return false;
  FinishMarks(left, right, crown, chin, out);
  return true;
}

// The two cascades of the program folder, loaded once and kept; loaded again
// when the program folder changes or the last load failed.
struct Cascades {
  QString Dir;
  cv::CascadeClassifier Face, Eye;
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
  if (gCascades && gCascades->Dir == dir) return gCascades.get();
  gCascades.reset();
  auto fresh = std::make_unique<Cascades>();
  fresh->Dir = dir;
  if (!LoadCascade(dir + QLatin1String(kFaceCascadeFileName), fresh->Face) ||
      !LoadCascade(dir + QLatin1String(kEyeCascadeFileName), fresh->Eye))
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
  source.Resampler = TResamplerKind::rkLinear;
  Bitmap32 reduced;
  if (!ResizeBitmap32To(source, reduced, kReducedSize, kReducedSize, true) || reduced.Empty()) return false;
  const double r = bitmap.Width() >= bitmap.Height() ? double(bitmap.Width()) / reduced.Width()
                                                     : double(bitmap.Height()) / reduced.Height();
  cv::Mat grey;
  cv::cvtColor(MatView(std::as_const(reduced)), grey, cv::COLOR_BGRA2GRAY);

  std::vector<cv::Rect> faces;
  cascades->Face.detectMultiScale(grey, faces, 1.1, 3, 0, cv::Size(40, 40));
  if (faces.empty()) return false;
  // The largest face: a small false one beside the real face is common.
  const cv::Rect face = *std::max_element(faces.begin(), faces.end(),
                                          [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });

  std::vector<cv::Rect> found;
  cascades->Eye.detectMultiScale(grey(face), found, 1.15, 3, 0, cv::Size(25, 15));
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
  const int32_t crown = Round(faceTop - (eyes[0].x * r + eyes[1].x * r) / 2);
  const int32_t chin = std::max(eyeTops[0], eyeTops[1]) + std::abs(2 * (centres[1].X - centres[0].X));
  if (faceLeft == faceRight || crown == chin) return false;
  FinishMarks(centres[0], centres[1], TPoint{faceLeft, crown}, TPoint{faceRight, chin}, out);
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
    if (!gFace.Tried) BindLocked();
    TCropInfo marks = cropInfo;
    // A bound library's answer is final.
    const bool found = gFace.GetHead ? DetectWithLibrary(bitmap, marks) : DetectWithOpenCv(bitmap, marks);
    if (found) cropInfo = marks;
    return found;
  } catch (...) {
    return false;
  }
}

}  // namespace idsnap
