// Holds the face evaluation's figures on the real portraits: each figure may
// not fall more than five points below what it was when it landed. Skips
// only when the portraits were never fetched (scripts/install-deps.sh).
#include "face_eval.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "imaging/image_utils.h"
#include "test_support.h"

namespace idsnap::faceeval {
namespace {

const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

// Percentages at landing: found, both eyes within 5 % and within 10 %, crown
// and chin within 10 %, head inside the cut's rule.
struct Percentages {
  double found, eyes5, eyes10, crown10, chin10, cutInside;
};
constexpr Percentages kCascadesLanding{79.5, 52.3, 77.3, 40.0, 75.0, 28.0};
// Measured with the face library running its landmark networks.
constexpr Percentages kLibraryLanding{100.0, 90.5, 100.0, 99.0, 100.0, 91.0};

// Each figure may fall five points, and the library, which replaces the
// cascades, never below what they got.
Percentages Floors(const Percentages& landing, const Percentages& atLeast) {
  auto f = [](double a, double b) { return std::max(a - 5, b); };
  return {f(landing.found, atLeast.found),   f(landing.eyes5, atLeast.eyes5),
          f(landing.eyes10, atLeast.eyes10), f(landing.crown10, atLeast.crown10),
          f(landing.chin10, atLeast.chin10), f(landing.cutInside, atLeast.cutInside)};
}

// Each engine is a test of its own, so ctest runs the two side by side.
class FaceEvalTest : public test::TempDirTest {
 protected:
  // Runs the engine over the data set and checks its floors; skips when the
  // portraits were never fetched.
  void ExpectFloors(Engine engine, const Percentages& floors) {
    const QString dir = QStringLiteral(IDSNAP_FACEEVAL_DIR);
    if (!QFileInfo(dir).isDir())
      GTEST_SKIP() << "the face evaluation portraits are missing in " IDSNAP_FACEEVAL_DIR
                      ": run scripts/install-deps.sh";
    const TruthFile truth = ReadTruth(QStringLiteral(IDSNAP_FACEEVAL_TRUTH));
    ASSERT_TRUE(truth.error.isEmpty()) << truth.error.toStdString();
    // Fetched but incomplete is a fault, not a skip.
    const DataSet set = LoadDataSet(dir, truth.rows);
    ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
    ASSERT_GE(set.people, 40);
    QString error;
    const std::optional<CutRule> rule = FindCutRule(kBuiltProgramDir, &error);
    ASSERT_TRUE(rule) << error.toStdString();

    EngineScope scope(engine, kBuiltProgramDir);
    ASSERT_TRUE(scope.Ok()) << scope.Error().toStdString();
    Figures f;
    for (const Sample& s : set.samples) f.Add(Evaluate(s, *rule));
    EXPECT_GE(f.Found(), floors.found);
    EXPECT_GE(f.Eyes5(), floors.eyes5);
    EXPECT_GE(f.Eyes10(), floors.eyes10);
    EXPECT_GE(f.Crown10(), floors.crown10);
    EXPECT_GE(f.Chin10(), floors.chin10);
    EXPECT_GE(f.CutInside(), floors.cutInside);
  }
};

TEST_F(FaceEvalTest, CascadesHoldTheirFloors) { ExpectFloors(Engine::Fallback, Floors(kCascadesLanding, {})); }

TEST_F(FaceEvalTest, FaceLibraryHoldsItsFloors) {
  if (!HasFaceLibrary(kBuiltProgramDir)) GTEST_SKIP() << "no face library in " << IDSNAP_BUILT_PROGRAM_DIR;
  ExpectFloors(Engine::Library, Floors(kLibraryLanding, kCascadesLanding));
}

// A truth file is outside bytes too: a bad row says where it is and yields
// no portraits.
TEST_F(FaceEvalTest, TruthFileRejectsBadRows) {
  const struct {
    const char* row;
    const char* why;
  } cases[] = {
      {"a.jpg\t1\t2\t3\n", "expected 9 fields"},
      {"a.jpg\t10\t50\tx\t50\t30\t5\t30\t100\n", "no coordinate"},
      {"a.jpg\t50\t50\t10\t50\t30\t5\t30\t100\n", "left eye must come first"},
      {"a.jpg\t10\t50\t50\t50\t30\t5\t30\t40\n", "out of order"},
      {"a.jpg\t10\t50\t50\t50\t30\t60\t30\t100\n", "out of order"},
      {"../a.jpg\t10\t50\t50\t50\t30\t5\t30\t100\n", "bad picture path"},
      {"a.jpg\t10\t50\t50\t50\t30\t5\t30\t1e300\n", "no coordinate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const QString path = TempPath(QStringLiteral("truth.tsv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("# header\n") + c.row);
    file.close();
    const TruthFile t = ReadTruth(path);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_TRUE(t.error.contains(QLatin1String(c.why))) << t.error.toStdString();
    EXPECT_TRUE(t.error.contains(QLatin1String(":2:"))) << t.error.toStdString();
  }
}

// Every variant carries the truth with its pixels: a dot drawn at each mark
// of the original lies under the transformed mark.
TEST_F(FaceEvalTest, VariantsCarryTheTruth) {
  Bitmap32 picture(300, 360);
  cv::Mat m = MatView(picture);
  m.setTo(cv::Scalar(255, 255, 255, 255));
  const Truth truth{QStringLiteral("dots"), {110, 150}, {190, 140}, Point{150, 40}, {155, 300}};
  for (Point p : {truth.left, truth.right, *truth.crown, truth.chin})
    cv::circle(m, cv::Point(int(p.x), int(p.y)), 3, cv::Scalar(0, 0, 0, 255), cv::FILLED);
  for (int index : {0, 1}) {
    const std::vector<Sample> variants = MakeVariants(picture, truth, index);
    ASSERT_EQ(variants.size(), 4u);
    for (const Sample& s : variants) {
      SCOPED_TRACE(s.name.toStdString() + " " + std::to_string(index));
      const cv::Mat v = MatView(s.bitmap);
      std::vector<Point> marks{s.truth.left, s.truth.right, s.truth.chin};
      ASSERT_TRUE(s.truth.crown);
      marks.push_back(*s.truth.crown);
      for (Point p : marks) {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < v.cols && y < v.rows);
        EXPECT_LT(v.at<cv::Vec4b>(y, x)[1], 128) << p.x << ", " << p.y;
      }
    }
  }
}

}  // namespace
}  // namespace idsnap::faceeval
