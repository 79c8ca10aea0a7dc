// The face library built by the project, bound by the editor from its
// program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QLibrary>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "photo/face_detect.h"
#include "test_support.h"

namespace idsnap {
namespace {

#ifdef IDSNAP_FACE_LIBRARY
const QString kLibrary = QStringLiteral(IDSNAP_FACE_LIBRARY);
const QStringList kModels = QStringLiteral(IDSNAP_FACE_MODELS).split(u'|');
#else
const QString kLibrary;
const QStringList kModels;
#endif
const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");
// The networks' sums, which the build puts beside them.
const QString kProvenance = QStringLiteral("face_model_PROVENANCE");

// Pupil centres, topmost hair row and lower chin edge of astronaut.png, read
// off enlarged crops; heights along the face's axis from the eyes' middle.
const cv::Point2d kLeftPupil(202.5, 101.0), kRightPupil(246.0, 102.5);
constexpr double kCrownY = 15.5, kChinY = 177.0;
constexpr double kHead = kChinY - kCrownY;

cv::Mat AstronautBgr() {
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = test::TestPicture("astronaut.png")});
  EXPECT_TRUE(loaded.Ok());
  cv::Mat bgr;
  cv::cvtColor(MatView(std::as_const(loaded.bitmap)), bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

Bitmap32 ToBitmap(const cv::Mat& bgr) {
  Bitmap32 b(bgr.cols, bgr.rows);
  cv::cvtColor(bgr, MatView(b), cv::COLOR_BGR2BGRA);
  return b;
}

struct Answer {
  int32_t status = -100;
  int32_t v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
  cv::Point2d Left() const { return {double(v[0]), double(v[1])}; }
  cv::Point2d Right() const { return {double(v[2]), double(v[3])}; }
  cv::Point2d Crown() const { return {double(v[4]), double(v[5])}; }
  cv::Point2d Chin() const { return {double(v[6]), double(v[7])}; }
};

class FaceLibraryTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (kLibrary.isEmpty()) GTEST_SKIP() << "built without the face model: no face library";
    ReleaseFaceLibrary();
  }
  void TearDown() override {
    ReleaseFaceLibrary();
    if (library_.isLoaded()) library_.unload();
    TempDirTest::TearDown();
  }
  // The library (and its model) in dir, opened for direct calls.
  void Install(const QString& dir, bool withModel = true) {
    ASSERT_TRUE(QFile::copy(kLibrary, dir + kFaceLibraryFileName));
    if (withModel) {
      for (const QString& model : kModels) ASSERT_TRUE(QFile::copy(model, dir + QFileInfo(model).fileName()));
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + kProvenance, dir + kProvenance));
    }
    library_.setFileName(dir + kFaceLibraryFileName);
    ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
    getHead_ = reinterpret_cast<GetHeadProc>(library_.resolve("GetHead"));
    ASSERT_TRUE(getHead_);
  }
  Answer Call(const cv::Mat& bgr) {
    Answer a;
    const cv::Mat packed = bgr.isContinuous() ? bgr : bgr.clone();
    a.status = getHead_(packed.data, packed.cols, packed.rows, 0.2, "", "", &a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4],
                        &a.v[5], &a.v[6], &a.v[7]);
    return a;
  }

  QLibrary library_;
  GetHeadProc getHead_ = nullptr;
};

cv::Point2d Map(const cv::Matx23d& m, cv::Point2d p) {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}

// The astronaut turned, scaled, cut and framed: the pupils, and the crown and
// chin at their heights along the face's axis, within a few percent.
TEST_F(FaceLibraryTest, FindsPupilsCrownAndChinOfTurnedCutAndFramedPortraits) {
  Install(Paths::ProgramDir());
  const cv::Mat astronaut = AstronautBgr();
  struct Case {
    const char* name;
    double angle, scale;
    cv::Size canvas;
    cv::Point2d faceAt;  // where the eyes' middle goes
    bool crownCut;
  };
  const Case cases[] = {
      {"as it is", 0, 1, {512, 512}, {224.25, 101.75}, false},
      {"rolled left", 18, 1.5, {900, 900}, {450, 380}, false},
      {"rolled right", -18, 1.5, {900, 900}, {450, 380}, false},
      {"rolled far", 30, 1.5, {900, 900}, {450, 380}, false},
      {"enlarged", 0, 5, {2400, 2600}, {1200, 1000}, false},
      {"loose uneven border", 4, 1, {1400, 1000}, {430, 330}, false},
      {"tight, the hair cut by the top", 0, 2, {520, 600}, {260, 120}, true},
  };
  const cv::Point2d middle = (kLeftPupil + kRightPupil) * 0.5;
  // Grown canvases continue the backdrop above her head.
  const cv::Scalar backdrop = cv::mean(astronaut(cv::Rect(190, 0, 70, 10)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Matx23d m(cv::getRotationMatrix2D(cv::Point2f(middle), c.angle, c.scale));
    m(0, 2) += c.faceAt.x - middle.x, m(1, 2) += c.faceAt.y - middle.y;
    cv::Mat picture;
    cv::warpAffine(astronaut, picture, m, c.canvas, cv::INTER_AREA, cv::BORDER_CONSTANT, backdrop);
    const Answer a = Call(picture);
    ASSERT_GE(a.status, 0);
    const cv::Point2d left = Map(m, kLeftPupil), right = Map(m, kRightPupil);
    const double eyes = cv::norm(right - left), head = kHead * c.scale;
    EXPECT_LT(cv::norm(a.Left() - left), 0.05 * eyes) << a.Left() << " " << left;
    EXPECT_LT(cv::norm(a.Right() - right), 0.05 * eyes) << a.Right() << " " << right;
    // Heights along the axis, from the found eyes' middle.
    const cv::Point2d mid = (a.Left() + a.Right()) * 0.5,
                      along = (a.Right() - a.Left()) / cv::norm(a.Right() - a.Left());
    const cv::Point2d down(-along.y, along.x);
    const double crown = (a.Crown() - mid).dot(down), chin = (a.Chin() - mid).dot(down);
    EXPECT_NEAR(chin, (kChinY - middle.y) * c.scale, 0.05 * head);
    EXPECT_LT(std::abs((a.Chin() - mid).dot(along)), 2.0) << "the chin on the axis";
    EXPECT_LT(std::abs((a.Crown() - mid).dot(along)), 2.0) << "the crown on the axis";
    if (c.crownCut) {
      EXPECT_LT(a.Crown().y, 0) << "a cut head's crown lies above the picture";
    } else {
      EXPECT_NEAR(crown, (kCrownY - middle.y) * c.scale, 0.05 * head);
    }
  }
}

// Of several faces the largest wins; among faces within a tenth of its
// size, the one nearest the centre.
TEST_F(FaceLibraryTest, ChoosesTheLargestFaceThenTheMostCentral) {
  Install(Paths::ProgramDir());
  const cv::Mat head = AstronautBgr()(cv::Rect(140, 0, 170, 230));
  struct Face {
    double scale;
    cv::Point at;  // top left
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    int chosen;
  };
  const Case cases[] = {
      {"larger beside the centre", {{1.0, {420, 150}}, {1.3, {20, 150}}}, 1},
      {"larger on the other side", {{1.3, {420, 150}}, {1.0, {20, 150}}}, 0},
      {"nearly equal, one nearer the centre", {{1.0, {20, 150}}, {1.05, {300, 150}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat canvas(600, 700, CV_8UC3, cv::Scalar(200, 200, 200));
    std::vector<cv::Point2d> lefts;
    for (const Face& f : c.faces) {
      cv::Mat scaled;
      cv::resize(head, scaled, cv::Size(), f.scale, f.scale, cv::INTER_AREA);
      scaled.copyTo(canvas(cv::Rect(f.at, scaled.size())));
      lefts.push_back(cv::Point2d(f.at) + (kLeftPupil - cv::Point2d(140, 0)) * f.scale);
    }
    const Answer a = Call(canvas);
    ASSERT_GE(a.status, 0);
    EXPECT_LT(cv::norm(a.Left() - lefts[c.chosen]), 4) << a.Left() << " " << lefts[c.chosen];
  }
}

TEST_F(FaceLibraryTest, NoFaceNoBadArgumentAndNoHostilePictureMakesAnAnswer) {
  Install(Paths::ProgramDir());
  cv::Mat noise(480, 640, CV_8UC3);
  cv::randu(noise, 0, 256);
  cv::Mat stripes(300, 300, CV_8UC3, cv::Scalar(0, 0, 0));
  for (int y = 0; y < 300; y += 2) stripes.row(y).setTo(cv::Scalar(255, 255, 255));
  auto load = [](const char* name) {
    PictureLoadResult loaded = LoadPictureToBitmap32({.source = test::TestPicture(name)});
    cv::Mat bgr;
    cv::cvtColor(MatView(std::as_const(loaded.bitmap)), bgr, cv::COLOR_BGRA2BGR);
    return bgr;
  };
  struct Case {
    const char* name;
    cv::Mat picture;
  };
  const Case cases[] = {
      {"coffee", load("coffee.png")},
      {"rocket", load("rocket.jpg")},
      {"flat grey", cv::Mat(480, 640, CV_8UC3, cv::Scalar(128, 128, 128))},
      {"noise", noise},
      {"stripes", stripes},
      {"1 x 1", cv::Mat(1, 1, CV_8UC3, cv::Scalar(9, 9, 9))},
      {"2 x 3000", cv::Mat(3000, 2, CV_8UC3, cv::Scalar(9, 9, 9))},
      {"3000 x 1", cv::Mat(1, 3000, CV_8UC3, cv::Scalar(9, 9, 9))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = Call(c.picture);
    EXPECT_LT(a.status, 0);
    EXPECT_EQ(a.v[0], -7) << "outputs untouched";
  }
  int32_t v[8] = {};
  const uint8_t pixel[3] = {};
  EXPECT_LT(getHead_(nullptr, 10, 10, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
  EXPECT_LT(getHead_(pixel, 0, 1, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
  EXPECT_LT(getHead_(pixel, 1, -1, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
  EXPECT_LT(getHead_(pixel, 1, 1, 0.2, nullptr, nullptr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr, &v[7]), 0);
}

// The models are looked for beside the library only: one in the working
// folder does not count, and without it there is no answer (and no crash).
TEST_F(FaceLibraryTest, WithoutItsModelBesideItTheLibraryAnswersNothing) {
  const QString dir = Paths::ProgramDir();
  Install(dir, false);
  const QString working = TempPath("working") + "/";
  ASSERT_TRUE(QDir().mkpath(working));
  for (const QString& model : kModels) ASSERT_TRUE(QFile::copy(model, working + QFileInfo(model).fileName()));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(working));
  const Answer a = Call(AstronautBgr());
  QDir::setCurrent(before);
  EXPECT_LT(a.status, 0);
  EXPECT_EQ(a.v[0], -7);
}

// A partial or damaged install, each network in turn missing, cut short,
// with one byte changed (OpenCV's reader would crash on it) or a FIFO in its
// place (opening it would wait for ever), and the sums beside them missing:
// the library says its model is missing rather than guess from the others.
TEST_F(FaceLibraryTest, AMissingOrDamagedNetworkLeavesItWithoutAnAnswer) {
  const cv::Mat astronaut = AstronautBgr();
  enum Damage { kMissing, kCut, kByteChanged, kFifo, kNoSums };
  const char* names[] = {"missing", "cut short", "one byte changed", "a FIFO", "no sums beside"};
  int install = 0;
  for (const QString& broken : kModels)
    for (const Damage damage : {kMissing, kCut, kByteChanged, kFifo, kNoSums}) {
      if (damage == kNoSums && broken != kModels.first()) continue;
      SCOPED_TRACE(QFileInfo(broken).fileName().toStdString() + ": " + names[damage]);
      // A folder of its own loads a library of its own.
      const QString dir = TempPath(QStringLiteral("install-%1").arg(install++)) + "/";
      ASSERT_TRUE(QDir().mkpath(dir));
      ASSERT_TRUE(QFile::copy(kLibrary, dir + kFaceLibraryFileName));
      if (damage != kNoSums) {
        ASSERT_TRUE(QFile::copy(kBuiltProgramDir + kProvenance, dir + kProvenance));
      }
      for (const QString& model : kModels) {
        const QString to = dir + QFileInfo(model).fileName();
        QFile from(model), copy(to);
        if (model != broken || damage == kNoSums) {
          ASSERT_TRUE(QFile::copy(model, to));
        } else if (damage == kCut || damage == kByteChanged) {
          ASSERT_TRUE(from.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly));
          QByteArray bytes = from.readAll();
          if (damage == kCut) {
            bytes.truncate(bytes.size() / 2);
          } else {
            bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x40);
          }
          ASSERT_EQ(copy.write(bytes), bytes.size());
        } else if (damage == kFifo) {
          ASSERT_EQ(mkfifo(QFile::encodeName(to).constData(), 0600), 0);
        }
      }
      QLibrary library(dir + kFaceLibraryFileName);
      ASSERT_TRUE(library.load()) << library.errorString().toStdString();
      getHead_ = reinterpret_cast<GetHeadProc>(library.resolve("GetHead"));
      ASSERT_TRUE(getHead_);
      const Answer a = Call(astronaut);
      EXPECT_EQ(a.status, -3);
      EXPECT_EQ(a.v[0], -7);
      library.unload();
    }
}

// A network failing its check leaves the editor with its cascades: the
// astronaut is still found, as the cascades find her.
TEST_F(FaceLibraryTest, TheEditorFallsBackToItsCascadesWhenANetworkFailsItsCheck) {
  const QString dir = Paths::ProgramDir();
  Install(dir);
  for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + QLatin1String(name), dir + QLatin1String(name))) << name;
  QFile mesh(dir + QFileInfo(kModels[1]).fileName());
  ASSERT_TRUE(mesh.open(QIODevice::ReadWrite));
  ASSERT_TRUE(mesh.seek(1000));
  ASSERT_EQ(mesh.write("x", 1), 1);
  mesh.close();
  ASSERT_TRUE(BindFaceLibrary());
  TCropInfo marks;
  ASSERT_TRUE(DetectFace(ToBitmap(AstronautBgr()), marks));
  EXPECT_NEAR(marks.LeftEye.X, kLeftPupil.x, 3);
  EXPECT_NEAR(marks.RightEye.X, kRightPupil.x, 3);
  // The cascades' crown, estimated from the face's box, sits under her hair.
  EXPECT_GT(marks.TopBorder, kCrownY + 0.04 * kHead);
}

// Bound by the editor, the library's answer is final: with no cascades in
// the program folder the astronaut is still found, with the crown on her hair
// (the cascades' estimate would sit under it).
TEST_F(FaceLibraryTest, TheEditorTakesTheLibrarysMarks) {
  Install(Paths::ProgramDir());
  ASSERT_TRUE(BindFaceLibrary());
  TCropInfo marks;
  ASSERT_TRUE(DetectFace(ToBitmap(AstronautBgr()), marks));
  EXPECT_NEAR(marks.LeftEye.X, kLeftPupil.x, 2.5);
  EXPECT_NEAR(marks.LeftEye.Y, kLeftPupil.y, 2.5);
  EXPECT_NEAR(marks.RightEye.X, kRightPupil.x, 2.5);
  EXPECT_NEAR(marks.RightEye.Y, kRightPupil.y, 2.5);
  EXPECT_NEAR(marks.TopBorder, kCrownY, 0.04 * kHead);
  EXPECT_NEAR(marks.BottomBorder, kChinY, 0.04 * kHead);
  TCropInfo none;
  EXPECT_FALSE(DetectFace(ToBitmap(cv::Mat(300, 300, CV_8UC3, cv::Scalar(128, 128, 128))), none));
}

}  // namespace
}  // namespace idsnap
