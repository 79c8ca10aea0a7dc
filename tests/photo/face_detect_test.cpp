#include "photo/face_detect.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "face_plugin/face_plugin.h"
#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "photo/crop_core.h"
#include "test_support.h"

namespace idsnap {
namespace {

const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

// Pupil centres, topmost hair row and lower chin edge of astronaut.png, read
// off enlarged crops (pixel-centre coordinates).
const cv::Point2d kLeftPupil(202.5, 101.0), kRightPupil(246.0, 102.5);
constexpr double kCrownY = 15.5, kChinY = 177.0;

Bitmap32 Load(const QString& path) {
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = path});
  EXPECT_TRUE(loaded.Ok()) << path.toStdString() << ": " << loaded.error.toStdString();
  return loaded.bitmap;
}

Bitmap32 Astronaut() { return Load(test::TestPicture("astronaut.png")); }

Bitmap32 FromMat(const cv::Mat& bgra) {
  Bitmap32 b(bgra.cols, bgra.rows);
  bgra.copyTo(MatView(b));
  return b;
}

// Blurs the eye band of the astronaut (rect in its pixels): the face stays,
// the eyes go.
Bitmap32 AstronautBlurred(const cv::Rect& band) {
  Bitmap32 b = Astronaut();
  cv::Mat region = MatView(b)(band);
  cv::GaussianBlur(region, region, cv::Size(0, 0), 6);
  return b;
}

double Angle(cv::Point2d left, cv::Point2d right) {
  return std::atan((left.y - right.y) / (left.x - right.x)) * 180.0 / M_PI;
}

class FaceDetectTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ReleaseFaceLibrary();
  }
  void TearDown() override {
    ReleaseFaceLibrary();
    if (control_.isLoaded()) control_.unload();
    TempDirTest::TearDown();
  }

  static void InstallCascades(const QString& dir) {
    for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + QLatin1String(name), dir + QLatin1String(name))) << name;
  }
  // Copies the stand-in library into dir and opens it for scripting; the
  // editor's binding of the same file shares its state.
  void InstallPlugin(const QString& dir) {
    const QString path = dir + QLatin1String(kFaceLibraryFileName);
    ASSERT_TRUE(QFile::copy(QStringLiteral(IDSNAP_FACE_TEST_PLUGIN), path));
    control_.setFileName(path);
    ASSERT_TRUE(control_.load()) << control_.errorString().toStdString();
    script_ = reinterpret_cast<FaceTestScriptProc>(control_.resolve("FaceTestScript"));
    lastCall_ = reinterpret_cast<FaceTestLastCallProc>(control_.resolve("FaceTestLastCall"));
    ASSERT_TRUE(script_ && lastCall_);
  }
  void Script(int32_t status, std::initializer_list<int32_t> answer) {
    ASSERT_EQ(answer.size(), 8u);
    script_(status, answer.begin());
  }
  const FaceTestCall& LastCall() const { return *lastCall_(); }

  QLibrary control_;
  FaceTestScriptProc script_ = nullptr;
  FaceTestLastCallProc lastCall_ = nullptr;
};

TEST_F(FaceDetectTest, FindsTheAstronautsMarks) {
  InstallCascades(Paths::ProgramDir());
  TCropInfo marks;
  marks.AngleEye = 7.5;
  // The picture also holds a small false face on the suit's patch; the
  // largest face is the real one.
  ASSERT_TRUE(DetectFace(Astronaut(), marks));
  EXPECT_EQ(marks.AngleEye, 7.5);
  // Eye boxes sit centred on the eyes: within 3 px of the pupils.
  EXPECT_NEAR(marks.LeftEye.X, kLeftPupil.x, 3);
  EXPECT_NEAR(marks.LeftEye.Y, kLeftPupil.y, 3);
  EXPECT_NEAR(marks.RightEye.X, kRightPupil.x, 3);
  EXPECT_NEAR(marks.RightEye.Y, kRightPupil.y, 3);
  EXPECT_NEAR(marks.CenterX, (kLeftPupil.x + kRightPupil.x) / 2, 3);
  // Crown and chin are estimated from the face and eye boxes, not found: the
  // chin as twice the eye distance below the eye boxes, the crown from the
  // face box top, which does not see the hair. 5 % and 7 % of the head's
  // 162 px.
  EXPECT_NEAR(marks.BottomBorder, kChinY, 8);
  EXPECT_NEAR(marks.TopBorder, kCrownY, 12);
}

TEST_F(FaceDetectTest, RecoversTheAngleOfATurnedEnlargedPortrait) {
  InstallCascades(Paths::ProgramDir());
  struct Case {
    double angle, scale;
  };
  for (const Case c : {Case{5, 2.5}, Case{-4, 4.0}, Case{0, 1.5}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees, x" << c.scale);
    const int size = int(512 * c.scale);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(256, 256), c.angle, c.scale);
    m.at<double>(0, 2) += size / 2.0 - 256;
    m.at<double>(1, 2) += size / 2.0 - 256;
    cv::Mat turned;
    cv::warpAffine(MatView(Astronaut()), turned, m, cv::Size(size, size), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    auto map = [&](cv::Point2d p) {
      return cv::Point2d(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2),
                         m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2));
    };
    const cv::Point2d left = map(kLeftPupil), right = map(kRightPupil);
    TCropInfo marks;
    ASSERT_TRUE(DetectFace(FromMat(turned), marks));
    EXPECT_LT(marks.LeftEye.X, marks.RightEye.X);
    // Eye boxes come from the 800-pixel reduction: 3 reduced pixels each way.
    const double tolerance = 3 * size / 800.0;
    EXPECT_NEAR(marks.LeftEye.X, left.x, tolerance);
    EXPECT_NEAR(marks.LeftEye.Y, left.y, tolerance);
    EXPECT_NEAR(marks.RightEye.X, right.x, tolerance);
    EXPECT_NEAR(marks.RightEye.Y, right.y, tolerance);
    // 3 px of eye error across the 70 px eye distance of the reduction turn
    // the line by up to 2.5 degrees.
    EXPECT_NEAR(GetEyesAngle(marks.LeftEye, marks.RightEye), Angle(left, right), 2.5);
  }
}

// Where the cut made from the marks puts the magenta marker of the picture:
// the centroid row of its pixels in the document photo.
double MarkerRow(const Bitmap32& picture, const TCropInfo& marks) {
  TFormatInfo f;
  f.Units = unPixels;
  f.W = 120, f.H = 160, f.BorderTop = 20, f.BorderBottom = 40;
  TIdsnapCroper croper;
  croper.SetDstFormat(&f);
  croper.SetCropInfo(marks);
  TPoint offset;
  EXPECT_TRUE(croper.IdsnapCrop(picture, cmFull, nullptr, offset)) << croper.ErrorsCrop().toStdString();
  const Bitmap32& out = croper.DstBitmap();
  double count = 0, rows = 0;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const uint32_t p = out.Pixel(x, y);
      if (RedOf(p) > 200 && GreenOf(p) < 60 && BlueOf(p) > 200) count += 1, rows += y;
    }
  EXPECT_GT(count, 2);
  return count > 0 ? rows / count : -1;
}

// A head rolled by about 10°: the chin that the detected marks cut must sit
// where the true marks (the upright portrait's detected marks carried
// through the same roll) put it.
TEST_F(FaceDetectTest, RolledHeadKeepsItsChinInTheCut) {
  InstallCascades(Paths::ProgramDir());
  Bitmap32 upright = Astronaut();
  // A marker on the chin, on the face's axis.
  for (int y = int(kChinY) - 3; y <= int(kChinY) + 3; ++y)
    for (int x = 221; x <= 227; ++x) upright.SetPixel(x, y, 0xFFFF00FFu);
  TCropInfo found;
  ASSERT_TRUE(DetectFace(upright, found));
  found.AngleEye = GetEyesAngle(found.LeftEye, found.RightEye);
  const double uprightRow = MarkerRow(upright, found);

  for (double roll : {10.0, -10.0, 13.0}) {
    SCOPED_TRACE(testing::Message() << "roll " << roll);
    Bitmap32 rolled = upright;
    RotateBitmap32(rolled, 256, 256, roll);
    // The true marks: the eyes follow the roll; the levelled frame is the
    // upright one shifted with the left eye.
    const Rotation turn(256, 256, roll);
    double lx, ly, rx, ry;
    turn.Forward(found.LeftEye.X, found.LeftEye.Y, lx, ly);
    turn.Forward(found.RightEye.X, found.RightEye.Y, rx, ry);
    TCropInfo truth;
    truth.LeftEye = {Round(lx), Round(ly)};
    truth.RightEye = {Round(rx), Round(ry)};
    const int32_t dx = truth.LeftEye.X - found.LeftEye.X, dy = truth.LeftEye.Y - found.LeftEye.Y;
    truth.TopBorder = found.TopBorder + dy;
    truth.BottomBorder = found.BottomBorder + dy;
    truth.CenterX = found.CenterX + dx;
    truth.AngleEye = found.AngleEye - roll;
    const double trueRow = MarkerRow(rolled, truth);
    EXPECT_NEAR(trueRow, uprightRow, 1.0) << "the true marks cut the rolled head as the upright one";

    TCropInfo detected;
    ASSERT_TRUE(DetectFace(rolled, detected));
    detected.AngleEye = GetEyesAngle(detected.LeftEye, detected.RightEye);
    const double detectedRow = MarkerRow(rolled, detected);
    // Eye boxes and the chin estimate shift by a pixel or two on a turned
    // picture: 2.5 rows of a 100-row head. Marks taken across the face box
    // miss by 4 to 10 rows here.
    EXPECT_NEAR(detectedRow, trueRow, 2.5);
  }
}

// The astronaut with one eye: the right one blurred away, the left one shown
// twice, one copy above the other, so the eye cascade finds two eyes that are
// one.
Bitmap32 AstronautWithOneEyeDoubled(int shift) {
  Bitmap32 b = AstronautBlurred(cv::Rect(228, 86, 40, 30));
  const Bitmap32 original = Astronaut();
  const cv::Rect eye(182, 86, 42, 30);
  MatView(original)(eye).copyTo(MatView(b)(eye - cv::Point(0, shift)));
  return b;
}

// Two eye boxes a fifth of the face apart or closer are one eye seen twice:
// no detection, as for one eye, rather than a head turned by 87°.
TEST_F(FaceDetectTest, TwoEyesCloseTogetherAreOne) {
  InstallCascades(Paths::ProgramDir());
  cv::CascadeClassifier faces(QFile::encodeName(Paths::ProgramDir() + kFaceCascadeFileName).toStdString());
  cv::CascadeClassifier eyes(QFile::encodeName(Paths::ProgramDir() + kEyeCascadeFileName).toStdString());
  for (int shift : {18, 21}) {
    SCOPED_TRACE(shift);
    const Bitmap32 picture = AstronautWithOneEyeDoubled(shift);
    // The cascades see a face with two eyes in its upper half, at most a
    // fifth of its width apart, in the 800-pixel reduction.
    cv::Mat reduced, grey;
    cv::resize(MatView(picture), reduced, cv::Size(800, 800), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(reduced, grey, cv::COLOR_BGRA2GRAY);
    std::vector<cv::Rect> found, inFace;
    faces.detectMultiScale(grey, found, 1.1, 3, 0, cv::Size(40, 40));
    ASSERT_FALSE(found.empty());
    const cv::Rect face = *std::max_element(found.begin(), found.end(),
                                            [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
    eyes.detectMultiScale(grey(face), inFace, 1.15, 3, 0, cv::Size(25, 15));
    std::erase_if(inFace, [&](const cv::Rect& e) { return 2 * e.y + e.height >= face.height; });
    ASSERT_EQ(inFace.size(), 2u);
    const cv::Point2d c0 = (inFace[0].tl() + inFace[0].br()) / 2, c1 = (inFace[1].tl() + inFace[1].br()) / 2;
    ASSERT_LT(5 * cv::norm(c0 - c1), face.width);

    TCropInfo marks;
    marks.TopBorder = 77;
    EXPECT_FALSE(DetectFace(picture, marks));
    EXPECT_EQ(marks.TopBorder, 77);
  }
}

TEST_F(FaceDetectTest, FailsWithoutAFaceOrItsEyes) {
  InstallCascades(Paths::ProgramDir());
  cv::CascadeClassifier faces(QFile::encodeName(Paths::ProgramDir() + kFaceCascadeFileName).toStdString());
  auto hasFace = [&](const Bitmap32& b) {
    cv::Mat grey;
    cv::cvtColor(MatView(b), grey, cv::COLOR_BGRA2GRAY);
    std::vector<cv::Rect> found;
    faces.detectMultiScale(grey, found, 1.1, 3, 0, cv::Size(40, 40));
    return !found.empty();
  };
  Bitmap32 grey(640, 480);
  grey.Clear(0xFF808080u);
  struct Case {
    const char* name;
    Bitmap32 picture;
    bool faceSeen;
  };
  const Case cases[] = {
      {"coffee", Load(test::TestPicture("coffee.png")), false},
      {"rocket", Load(test::TestPicture("rocket.jpg")), false},
      {"cat", Load(test::TestPicture("chelsea.png")), false},
      {"flat grey", grey, false},
      {"both eyes blurred", AstronautBlurred(cv::Rect(185, 88, 80, 26)), true},
      {"one eye blurred", AstronautBlurred(cv::Rect(230, 88, 35, 26)), true},
      {"empty", Bitmap32(), false},
      {"1 x 1", Bitmap32(1, 1), false},
      {"2 x 3000", Bitmap32(2, 3000), false},
      {"3000 x 1", Bitmap32(3000, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A face without eyes must reach the eye step to test it.
    if (c.faceSeen) {
      ASSERT_TRUE(hasFace(c.picture));
    }
    TCropInfo marks;
    marks.TopBorder = 77;
    EXPECT_FALSE(DetectFace(c.picture, marks));
    EXPECT_EQ(marks.TopBorder, 77);
  }
}

TEST_F(FaceDetectTest, FailsWithAMissingOrBrokenCascade) {
  const QString dir = Paths::ProgramDir();
  const Bitmap32 astronaut = Astronaut();
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  TCropInfo marks;
  EXPECT_FALSE(DetectFace(astronaut, marks)) << "no cascade";
  ASSERT_TRUE(QFile::copy(kBuiltProgramDir + kFaceCascadeFileName, dir + kFaceCascadeFileName));
  EXPECT_FALSE(DetectFace(astronaut, marks)) << "no eye cascade";
  write(kEyeCascadeFileName, "");
  EXPECT_FALSE(DetectFace(astronaut, marks)) << "empty eye cascade";
  write(kEyeCascadeFileName, "<?xml version=\"1.0\"?>\n<opencv_storage><cascade>garbage");
  EXPECT_FALSE(DetectFace(astronaut, marks)) << "broken eye cascade";
  QFile::remove(dir + kEyeCascadeFileName);
  ASSERT_TRUE(QFile::copy(kBuiltProgramDir + kEyeCascadeFileName, dir + kEyeCascadeFileName));
  EXPECT_TRUE(DetectFace(astronaut, marks)) << "a failed load is not kept";
}

TEST_F(FaceDetectTest, PluginAnswersAreCheckedAndFinished) {
  const QString dir = Paths::ProgramDir();
  InstallPlugin(dir);
  // 201 pixels a row: 603 bytes, so row padding would show.
  Bitmap32 picture(201, 150);
  picture.Clear(0xFF000000u);
  picture.SetPixel(0, 0, 0xFF112233u);
  picture.SetPixel(0, 1, 0xFF445566u);
  picture.SetPixel(200, 149, 0x80778899u);

  struct Case {
    const char* name;
    int32_t status;
    std::initializer_list<int32_t> answer;  // left eye, right eye, crown, chin
    bool found;
    TCropInfo marks;
  };
  const Case cases[] = {
      {"level eyes", 0, {60, 50, 100, 50, 80, 10, 80, 120}, true, {{60, 50}, {100, 50}, 10, 120, 80, 0}},
      {"status above 0", 3, {60, 50, 100, 50, 80, 10, 80, 120}, true, {{60, 50}, {100, 50}, 10, 120, 80, 0}},
      // Eye angle atan(10 / 40) = 14.04°, eyes' middle (80, 55). Crown and
      // chin are taken on the axis through the middle at heights 10 and 120
      // and turned about the left eye: the middle goes to the eye row 50 at
      // x 60 + √(20² + 5²) = 80.6; down the axis, heights grow by 1 / cos:
      // 50 - 45 / 0.97014 = 3.6 and 50 + 65 / 0.97014 = 117.0. The points'
      // own x does not count.
      {"tilted eyes", 0, {60, 50, 100, 60, 90, 10, 70, 120}, true, {{60, 50}, {100, 60}, 4, 117, 81, 0}},
      {"tilted eyes, other x", 0, {60, 50, 100, 60, 0, 10, 200, 120}, true, {{60, 50}, {100, 60}, 4, 117, 81, 0}},
      // Crown more than 1.45 eye-to-chin distances above the lower eye: moved
      // down to 60 - Round(20 x 1.45) = 31.
      {"crown clamped", 0, {60, 60, 100, 60, 80, 0, 80, 80}, true, {{60, 60}, {100, 60}, 31, 80, 80, 0}},
      // A tight portrait: points beyond the picture still make a face.
      {"crown above the picture", 0, {60, 50, 100, 50, 80, -5, 80, 120}, true, {{60, 50}, {100, 50}, -5, 120, 80, 0}},
      {"chin below the picture", 0, {60, 50, 100, 50, 80, 10, 80, 150}, true, {{60, 50}, {100, 50}, 10, 150, 80, 0}},
      {"eye right of the picture", 0, {60, 50, 201, 50, 80, 10, 80, 120}, true, {{60, 50}, {201, 50}, 10, 120, 130, 0}},
      // Three picture sizes (603) above the top: clamped to 50 - Round(101.5).
      {"crown far above", 0, {60, 50, 100, 50, 80, -603, 80, 120}, true, {{60, 50}, {100, 50}, -52, 120, 80, 0}},
      {"failure status", -1, {60, 50, 100, 50, 80, 10, 80, 120}, false, {}},
      {"chin above an eye", 0, {60, 50, 100, 70, 80, 10, 80, 65}, false, {}},
      {"crown below an eye", 0, {60, 50, 100, 50, 80, 55, 80, 120}, false, {}},
      {"crown under chin", 0, {60, 50, 100, 50, 80, 130, 80, 120}, false, {}},
      // Farther out than three picture sizes is no face, and no overflow.
      {"crown beyond reach", 0, {60, 50, 100, 50, 80, -604, 80, 120}, false, {}},
      {"chin beyond reach", 0, {60, 50, 100, 50, 80, 10, 80, 150 + 604}, false, {}},
      {"eyes at the ends of the range", 0, {INT32_MIN, 50, INT32_MAX, 50, 80, 10, 80, 120}, false, {}},
      {"chin at the end of the range", 0, {60, 50, 100, 50, 80, INT32_MIN, 80, INT32_MAX}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(c.status, c.answer);
    TCropInfo marks;
    marks.AngleEye = 3;
    ASSERT_EQ(DetectFace(picture, marks), c.found);
    TCropInfo expected = c.found ? c.marks : TCropInfo{};
    expected.AngleEye = 3;
    EXPECT_EQ(marks, expected);
  }
  EXPECT_TRUE(FaceLibraryBound()) << "bound on first use";

  const FaceTestCall& call = LastCall();
  EXPECT_EQ(call.Calls, int(std::size(cases)));
  EXPECT_EQ(call.Width, 201);
  EXPECT_EQ(call.Height, 150);
  EXPECT_EQ(call.Param, 0.2);
  EXPECT_EQ(QString::fromLocal8Bit(call.FaceCascade), dir + kFaceCascadeFileName);
  EXPECT_EQ(QString::fromLocal8Bit(call.EyeCascade), dir + kEyeCascadeFileName);
  // Blue, green, red; rows without padding.
  EXPECT_EQ(std::vector<int>(call.FirstPixel, call.FirstPixel + 3), (std::vector<int>{0x33, 0x22, 0x11}));
  EXPECT_EQ(std::vector<int>(call.SecondRowPixel, call.SecondRowPixel + 3), (std::vector<int>{0x66, 0x55, 0x44}));
  EXPECT_EQ(std::vector<int>(call.LastPixel, call.LastPixel + 3), (std::vector<int>{0x99, 0x88, 0x77}));

  TCropInfo marks;
  EXPECT_FALSE(DetectFace(Bitmap32(), marks));
  EXPECT_EQ(LastCall().Calls, int(std::size(cases))) << "an empty picture never reaches the library";
}

// A bound library's answer is final, unless it has no model to answer with
// (-3: missing, or failing its check): then the cascades answer.
TEST_F(FaceDetectTest, BoundPluginIsFinalEvenWhenOpenCvWouldFindTheFace) {
  InstallCascades(Paths::ProgramDir());
  InstallPlugin(Paths::ProgramDir());
  ASSERT_TRUE(BindFaceLibrary());
  int calls = 0;
  for (const auto& [status, cascadesAnswer] : {std::pair{-1, false}, {-2, false}, {-4, false}, {-3, true}}) {
    SCOPED_TRACE(status);
    Script(status, {0, 0, 0, 0, 0, 0, 0, 0});
    TCropInfo marks;
    EXPECT_EQ(DetectFace(Astronaut(), marks), cascadesAnswer);
    EXPECT_EQ(LastCall().Calls, ++calls);
    if (cascadesAnswer) {
      EXPECT_NEAR(marks.LeftEye.X, kLeftPupil.x, 3);
    }
  }
}

TEST_F(FaceDetectTest, PluginGetsBlankFreeCascadeCopiesRemovedAfterwards) {
  const QString dir = TempPath("program dir") + "/";
  ASSERT_TRUE(QDir().mkpath(dir));
  PathsOverride paths(dir, TempPath("appdata"), TempPath("config"), TempPath("tmp"));
  InstallCascades(dir);
  InstallPlugin(dir);
  ASSERT_TRUE(BindFaceLibrary());
  const qint64 faceSize = QFileInfo(dir + kFaceCascadeFileName).size();
  const qint64 eyeSize = QFileInfo(dir + kEyeCascadeFileName).size();
  Bitmap32 picture(160, 160);
  picture.Clear(0xFF808080u);
  for (int status : {0, -1}) {  // removed in every case
    SCOPED_TRACE(status);
    Script(status, {60, 50, 100, 50, 80, 10, 80, 120});
    TCropInfo marks;
    EXPECT_EQ(DetectFace(picture, marks), status == 0);
    const FaceTestCall& call = LastCall();
    const QString face = QString::fromLocal8Bit(call.FaceCascade), eye = QString::fromLocal8Bit(call.EyeCascade);
    EXPECT_FALSE(face.contains(' ')) << face.toStdString();
    EXPECT_FALSE(eye.contains(' ')) << eye.toStdString();
    EXPECT_TRUE(face.startsWith(TempPath("tmp") + "/")) << face.toStdString();
    EXPECT_EQ(call.FaceCascadeSize, faceSize);
    EXPECT_EQ(call.EyeCascadeSize, eyeSize);
    EXPECT_FALSE(QFile::exists(face));
    EXPECT_FALSE(QFile::exists(eye));
    EXPECT_TRUE(QDir(TempPath("tmp")).isEmpty());
  }
}

TEST_F(FaceDetectTest, LibraryWithoutGetHeadLeavesDetectionToOpenCv) {
  const QString dir = Paths::ProgramDir();
  InstallCascades(dir);
  QFile fake(dir + kFaceLibraryFileName);
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("not a library");
  fake.close();
  EXPECT_FALSE(BindFaceLibrary());
  TCropInfo marks;
  EXPECT_TRUE(DetectFace(Astronaut(), marks));
}

// Each sample photo's marks as the format preview and the catalogue editor
// give them.
struct SampleMarks {
  const char* number;
  TCropInfo marks;
};
const SampleMarks kSampleMarks[] = {
    {"001", {{314, 270}, {387, 270}, 131, 400, 350, 0}},
    {"002", {{336, 250}, {415, 250}, 105, 385, 375, 0}},
    {"003", {{292, 295}, {373, 295}, 142, 440, 334, 0}},
};

TEST_F(FaceDetectTest, SamplePhotosShowTheirMarks) {
  InstallCascades(Paths::ProgramDir());
  const QString samples = kBuiltProgramDir + "Res/Samples/";
  for (const SampleMarks& s : kSampleMarks) {
    SCOPED_TRACE(s.number);
    const QString base = samples + s.number;
    const Bitmap32 photo = Load(base + ".jpg");
    TCropInfo marks;
    ASSERT_TRUE(DetectFace(photo, marks));
    // The pupils are warped exactly onto the marks; the eye boxes, sized in
    // steps of 1.15 (about 7 px at this size), centre on them within 5 px.
    EXPECT_NEAR(marks.LeftEye.X, s.marks.LeftEye.X, 5);
    EXPECT_NEAR(marks.LeftEye.Y, s.marks.LeftEye.Y, 5);
    EXPECT_NEAR(marks.RightEye.X, s.marks.RightEye.X, 5);
    EXPECT_NEAR(marks.RightEye.Y, s.marks.RightEye.Y, 5);
    EXPECT_NEAR(marks.CenterX, s.marks.CenterX, 5);
    // Crown and chin are estimates (see the astronaut test): 5 % of the head
    // for the chin; 8 % for the crown, which the estimate puts below the hair.
    const double head = s.marks.BottomBorder - s.marks.TopBorder;
    EXPECT_NEAR(marks.BottomBorder, s.marks.BottomBorder, 0.05 * head);
    EXPECT_NEAR(marks.TopBorder, s.marks.TopBorder, 0.08 * head);

    // The grey twin has the same geometry.
    const Bitmap32 grey = Load(base + "_gray.jpg");
    ASSERT_EQ(grey.Width(), photo.Width());
    ASSERT_EQ(grey.Height(), photo.Height());
    const uint32_t p = grey.Pixel(s.marks.LeftEye.X, s.marks.LeftEye.Y);
    EXPECT_TRUE(RedOf(p) == GreenOf(p) && GreenOf(p) == BlueOf(p));
    TCropInfo greyMarks;
    ASSERT_TRUE(DetectFace(grey, greyMarks));
    EXPECT_NEAR(greyMarks.LeftEye.X, s.marks.LeftEye.X, 5);
    EXPECT_NEAR(greyMarks.RightEye.X, s.marks.RightEye.X, 5);

    for (const char* help : {"_step3.jpg", "_step4.jpg"}) EXPECT_FALSE(Load(base + help).Empty()) << help;
  }
  for (const char* help : {"Step1.jpg", "Step2.jpg"}) EXPECT_FALSE(Load(samples + help).Empty()) << help;
  EXPECT_FALSE(QFile::exists(samples + "004.jpg")) << "the preview's next button stops at the last sample";
}

}  // namespace
}  // namespace idsnap
