// Makes the sample photos of the program folder's "Res/Samples/" from the
// public-domain astronaut portrait of the test packages: the person is cut
// from the studio backdrop, laid on a plain backdrop and warped so that the
// pupils, the crown and the chin land exactly on each sample's marks. Also
// writes each sample's grey twin, the markup help pictures and the pictures
// of the help windows "Проверка правильности разметки" and "Подробнее...".
//
// Usage: make_samples <astronaut.png> <output folder>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/numeric_locale.h"

namespace {

// Features of astronaut.png (512 x 512), read off enlarged crops: pupil
// centres, the topmost hair row and the lower edge of the chin, in pixel
// centre coordinates.
const cv::Point2d kLeftPupil(202.5, 101.0);
const cv::Point2d kRightPupil(246.0, 102.5);
const cv::Point2d kCrown(228.0, 15.5);
const cv::Point2d kChin(225.0, 177.0);
constexpr int kSourceSize = 512;

// What one sample must show: its marks (eye row, both pupils' x, crown and
// chin rows), its size and its backdrop (centre and edge colour, BGR).
struct SampleSpec {
  const char* number;
  bool mirrored;  // a second face from the one portrait
  double leftX, rightX, eyeY, crown, chin;
  int width, height;
  cv::Vec3d backdropCentre, backdropEdge;
};

// The marks are those the format preview and the catalogue editor give the
// samples; at most 700 x 800 so that a 1024 x 768 screen shows them unscaled.
const SampleSpec kSamples[] = {
    {"001", false, 314, 387, 270, 131, 400, 700, 800, {222, 222, 220}, {178, 180, 180}},
    {"002", true, 336, 415, 250, 105, 385, 700, 800, {240, 224, 200}, {200, 176, 150}},
    {"003", false, 292, 373, 295, 142, 440, 700, 800, {236, 240, 242}, {205, 212, 216}},
};

void Fail(const std::string& text) { throw std::runtime_error(text); }

cv::Mat LoadBgr(const QString& path) {
  QImage image(path);
  if (image.isNull()) Fail("cannot read " + path.toStdString());
  image = image.convertToFormat(QImage::Format_BGR888);
  cv::Mat view(image.height(), image.width(), CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
  return view.clone();
}

void Save(const cv::Mat& picture, const QString& path) {
  QImage image;
  if (picture.channels() == 1)
    image = QImage(picture.data, picture.cols, picture.rows, int(picture.step), QImage::Format_Grayscale8);
  else
    image = QImage(picture.data, picture.cols, picture.rows, int(picture.step), QImage::Format_BGR888);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) Fail("cannot write " + path.toStdString());
  QImageWriter writer(&file, "jpg");
  writer.setQuality(92);
  if (!writer.write(image) || !file.commit()) Fail("cannot write " + path.toStdString());
}

// The person (face, hair, suit, collar ring, helmet) as a soft alpha mask,
// cut with GrabCut from seeds drawn for this portrait.
cv::Mat PersonMask(const cv::Mat& source) {
  cv::Mat mask(source.size(), CV_8U, cv::Scalar(cv::GC_BGD));
  const std::vector<std::vector<cv::Point>> outline{
      {{150, 10}, {300, 10}, {310, 140}, {365, 290}, {370, 512}, {15, 512}, {20, 300}, {110, 250}, {140, 150}}};
  cv::fillPoly(mask, outline, cv::Scalar(cv::GC_PR_FGD));
  cv::ellipse(mask, {224, 110}, {40, 60}, 0, 0, 360, cv::Scalar(cv::GC_FGD), -1);   // face
  cv::ellipse(mask, {212, 222}, {82, 52}, 22, 0, 360, cv::Scalar(cv::GC_FGD), -1);  // collar ring
  cv::rectangle(mask, {190, 150}, {250, 190}, cv::Scalar(cv::GC_FGD), -1);          // neck
  cv::circle(mask, {395, 462}, 114, cv::Scalar(cv::GC_FGD), -1);                    // helmet
  cv::rectangle(mask, {60, 300}, {330, 512}, cv::Scalar(cv::GC_FGD), -1);           // suit
  cv::Mat bgModel, fgModel;
  cv::grabCut(source, mask, cv::Rect(), bgModel, fgModel, 5, cv::GC_INIT_WITH_MASK);
  cv::Mat alpha = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
  cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), 1.0);
  return alpha;
}

cv::Point2d Mirror(cv::Point2d p) { return {kSourceSize - 1 - p.x, p.y}; }

cv::Mat Backdrop(const SampleSpec& s) {
  cv::Mat out(s.height, s.width, CV_8UC3);
  const cv::Point2d centre((s.leftX + s.rightX) / 2, s.eyeY);
  const double far = std::hypot(std::max(centre.x, s.width - centre.x), std::max(centre.y, s.height - centre.y));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double t = std::pow(std::hypot(x - centre.x, y - centre.y) / far, 1.5);
      const cv::Vec3d c = s.backdropCentre * (1 - t) + s.backdropEdge * t;
      out.at<cv::Vec3b>(y, x) =
          cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]), cv::saturate_cast<uchar>(c[2]));
    }
  return out;
}

// Warps the cut-out person onto the sample's backdrop. Horizontally a
// similarity that levels the eye line and puts the pupils on their marks;
// vertically, along the face axis, a gentle quadratic through crown, eye line
// and chin, since the portrait's crown-to-eye and eye-to-chin proportions are
// not those of every sample.
cv::Mat MakeSample(const SampleSpec& s, const cv::Mat& source, const cv::Mat& alpha) {
  cv::Point2d left = kLeftPupil, right = kRightPupil, crown = kCrown, chin = kChin;
  cv::Mat image = source, mask = alpha;
  if (s.mirrored) {
    image = cv::Mat();
    mask = cv::Mat();
    cv::flip(source, image, 1);
    cv::flip(alpha, mask, 1);
    left = Mirror(kRightPupil);
    right = Mirror(kLeftPupil);
    crown = Mirror(kCrown);
    chin = Mirror(kChin);
  }
  const cv::Point2d mid = (left + right) * 0.5;
  const double theta = std::atan2(right.y - left.y, right.x - left.x);
  const cv::Point2d e1(std::cos(theta), std::sin(theta)), e2(-std::sin(theta), std::cos(theta));
  const double eyeDistance = std::hypot(right.x - left.x, right.y - left.y);
  const double vCrown = (crown - mid).dot(e2), vChin = (chin - mid).dot(e2);

  // v(t) = b·t + c·t² with t the row offset from the eye line.
  const double t1 = s.crown - s.eyeY, t2 = s.chin - s.eyeY;
  const double det = t1 * t2 * t2 - t2 * t1 * t1;
  const double b = (vCrown * t2 * t2 - vChin * t1 * t1) / det;
  const double c = (t1 * vChin - t2 * vCrown) / det;
  for (double t : {-s.eyeY, double(s.height) - s.eyeY})
    if (b + 2 * c * t <= 0) Fail(std::string("vertical warp folds over for sample ") + s.number);

  const double xScale = eyeDistance / (s.rightX - s.leftX);
  const double xMid = (s.leftX + s.rightX) / 2;
  cv::Mat mapX(s.height, s.width, CV_32F), mapY(s.height, s.width, CV_32F);
  for (int y = 0; y < s.height; ++y) {
    const double t = y - s.eyeY;
    const double v = b * t + c * t * t;
    for (int x = 0; x < s.width; ++x) {
      const double u = (x - xMid) * xScale;
      const cv::Point2d p = mid + e1 * u + e2 * v;
      mapX.at<float>(y, x) = float(p.x);
      mapY.at<float>(y, x) = float(p.y);
    }
  }
  cv::Mat person, personAlpha;
  cv::remap(image, person, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  cv::remap(mask, personAlpha, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));

  cv::Mat out = Backdrop(s);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double a = personAlpha.at<uchar>(y, x) / 255.0;
      const cv::Vec3b f = person.at<cv::Vec3b>(y, x);
      cv::Vec3b& o = out.at<cv::Vec3b>(y, x);
      for (int ch = 0; ch < 3; ++ch) o[ch] = cv::saturate_cast<uchar>(f[ch] * a + o[ch] * (1 - a));
    }
  return out;
}

// Help pictures of the markup pages: the head of a sample, enlarged around
// the face, with what the page asks the user to mark.
enum class Help { LeftEye, RightEye, Chin, Crown };

void DashedLine(cv::Mat& m, cv::Point2d a, cv::Point2d b, const cv::Scalar& colour, double on, double off) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const cv::Point2d d = (b - a) / length;
  for (double s = 0; s < length; s += on + off) {
    const cv::Point2d p = a + d * s, q = a + d * std::min(length, s + on);
    cv::line(m, cv::Point(cvRound(p.x * 16), cvRound(p.y * 16)), cv::Point(cvRound(q.x * 16), cvRound(q.y * 16)),
             colour, 2, cv::LINE_AA, 4);
  }
}

// A ring round the point with a cross that leaves the pupil itself visible.
void Target(cv::Mat& m, cv::Point2d p, const cv::Scalar& colour) {
  const cv::Point c(cvRound(p.x * 16), cvRound(p.y * 16));
  cv::circle(m, c, 11 * 16, colour, 2, cv::LINE_AA, 4);
  for (const cv::Point d : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)})
    cv::line(m, c + d * (5 * 16), c + d * (16 * 16), colour, 1, cv::LINE_AA, 4);
}

cv::Mat MakeHelp(const SampleSpec& s, const cv::Mat& sample, Help what) {
  constexpr int kWidth = 240, kHeight = 300;
  const double head = s.chin - s.crown;
  const double top = s.crown - head / 4, boxHeight = head * 1.5, boxWidth = boxHeight * kWidth / kHeight;
  const double left = (s.leftX + s.rightX) / 2 - boxWidth / 2;
  const double scale = kHeight / boxHeight;
  const cv::Mat warp = (cv::Mat_<double>(2, 3) << scale, 0, -left * scale, 0, scale, -top * scale);
  cv::Mat out;
  cv::warpAffine(sample, out, warp, cv::Size(kWidth, kHeight), cv::INTER_AREA, cv::BORDER_REPLICATE);
  auto at = [&](double x, double y) { return cv::Point2d((x - left) * scale, (y - top) * scale); };

  const cv::Scalar red(40, 40, 230), green(60, 190, 60), yellow(0, 220, 255), white(250, 250, 250);
  const cv::Point2d leftEye = at(s.leftX, s.eyeY), rightEye = at(s.rightX, s.eyeY);
  switch (what) {
    case Help::LeftEye:
      Target(out, leftEye, red);
      break;
    case Help::RightEye:
      Target(out, leftEye, green);
      Target(out, rightEye, red);
      break;
    case Help::Chin:
    case Help::Crown: {
      const double centreX = at((s.leftX + s.rightX) / 2, 0).x;
      DashedLine(out, {0, leftEye.y}, {double(kWidth), leftEye.y}, yellow, 8, 5);
      DashedLine(out, {centreX, 0}, {centreX, double(kHeight)}, white, 2, 4);
      const double chinY = at(0, s.chin).y;
      DashedLine(out, {0, chinY}, {double(kWidth), chinY}, what == Help::Chin ? red : green, 8, 5);
      if (what == Help::Crown) {
        const double crownY = at(0, s.crown).y;
        DashedLine(out, {0, crownY}, {double(kWidth), crownY}, red, 8, 5);
      }
      break;
    }
  }
  return out;
}

// The crop frame of a 35 x 45 mm format on a sample: the head (crown to chin)
// three quarters of its height, a tenth of the height above the crown,
// centred between the pupils.
cv::Rect2d FormatFrame(const SampleSpec& s) {
  const double height = (s.chin - s.crown) / 0.75, width = height * 35 / 45;
  return {(s.leftX + s.rightX) / 2 - width / 2, s.crown - height / 10, width, height};
}

cv::Point Fixed(cv::Point2d p) { return {cvRound(p.x * 16), cvRound(p.y * 16)}; }

// The picture of the markup check: a sample around its format frame with the
// lines of a correct markup (crown, eyes, chin, centre) and the frame well
// inside the photo; what the frame leaves out is dimmed.
cv::Mat MakeInstruction(const SampleSpec& s, const cv::Mat& sample) {
  constexpr int kWidth = 300, kHeight = 375;
  const cv::Rect2d frame = FormatFrame(s);
  const double boxHeight = frame.height * 1.45, boxWidth = boxHeight * kWidth / kHeight;
  const cv::Rect box(cvRound(frame.x + frame.width / 2 - boxWidth / 2),
                     cvRound(frame.y + frame.height / 2 - boxHeight / 2), cvRound(boxWidth), cvRound(boxHeight));
  if ((box & cv::Rect(0, 0, s.width, s.height)) != box) Fail(std::string("frame too large for sample ") + s.number);
  cv::Mat out;
  cv::resize(sample(box), out, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
  const double sx = double(kWidth) / box.width, sy = double(kHeight) / box.height;
  auto at = [&](double x, double y) { return cv::Point2d((x - box.x) * sx, (y - box.y) * sy); };

  const cv::Point2d frameTopLeft = at(frame.x, frame.y), frameBottomRight = at(frame.br().x, frame.br().y);
  cv::Mat outside(out.size(), CV_8U, cv::Scalar(255));
  cv::rectangle(outside, Fixed(frameTopLeft), Fixed(frameBottomRight), cv::Scalar(0), cv::FILLED, cv::LINE_8, 4);
  cv::Mat dimmed = out * 0.6;
  dimmed.copyTo(out, outside);

  const cv::Scalar green(60, 190, 60), yellow(0, 220, 255), white(250, 250, 250), blue(235, 150, 40);
  const double eyeY = at(0, s.eyeY).y, centreX = at((s.leftX + s.rightX) / 2, 0).x;
  DashedLine(out, {0, eyeY}, {double(kWidth), eyeY}, yellow, 8, 5);
  DashedLine(out, {centreX, 0}, {centreX, double(kHeight)}, white, 2, 4);
  for (double y : {s.crown, s.chin}) {
    const double row = at(0, y).y;
    DashedLine(out, {0, row}, {double(kWidth), row}, green, 8, 5);
  }
  cv::rectangle(out, Fixed(frameTopLeft), Fixed(frameBottomRight), blue, 2, cv::LINE_AA, 4);
  return out;
}

// The picture of the automatic background extension: a sample shot too
// tight for the format frame (the sides and the top cut inside it), extended
// to the frame by repeating its edge under a blur, as the program does. The
// extended band is hatched and the edge of the shot dashed.
cv::Mat MakeInfoLayout(const SampleSpec& s, const cv::Mat& sample) {
  constexpr int kWidth = 280, kHeight = 360;
  const cv::Rect2d frame = FormatFrame(s);
  const cv::Rect f(cvRound(frame.x), cvRound(frame.y), cvRound(frame.width), cvRound(frame.height));
  if ((f & cv::Rect(0, 0, s.width, s.height)) != f) Fail(std::string("frame too large for sample ") + s.number);
  const int side = cvRound(f.width * 0.14), above = cvRound(f.height * 0.07);
  const cv::Rect shot(f.x + side, f.y + above, f.width - 2 * side, f.height - above);

  cv::Mat extended, smooth;
  cv::copyMakeBorder(sample(shot), extended, above, 0, side, side, cv::BORDER_REPLICATE);
  cv::GaussianBlur(extended, smooth, cv::Size(0, 0), f.width * 0.03);
  cv::Mat band(extended.size(), CV_8U, cv::Scalar(255));
  band(cv::Rect(side, above, shot.width, shot.height)).setTo(0);
  smooth.copyTo(extended, band);

  cv::Mat out, bandOut;
  cv::resize(extended, out, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
  cv::resize(band, bandOut, out.size(), 0, 0, cv::INTER_NEAREST);
  const cv::Scalar orange(30, 120, 245), red(40, 40, 230);
  cv::Mat hatch = out.clone();
  for (int d = -kHeight; d < kWidth; d += 9) cv::line(hatch, {d, kHeight}, {d + kHeight, 0}, orange, 2, cv::LINE_AA);
  cv::Mat marked;
  cv::addWeighted(out, 0.55, hatch, 0.45, 0, marked);
  marked.copyTo(out, bandOut);

  const double x0 = side * double(kWidth) / f.width, x1 = (side + shot.width) * double(kWidth) / f.width;
  const double y0 = above * double(kHeight) / f.height;
  DashedLine(out, {x0, y0}, {x1, y0}, red, 8, 5);
  DashedLine(out, {x0, y0}, {x0, double(kHeight)}, red, 8, 5);
  DashedLine(out, {x1, y0}, {x1, double(kHeight)}, red, 8, 5);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // The portrait carries a colour profile libpng grumbles about.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_samples <astronaut.png> <output folder>\n");
    return 2;
  }
  try {
    const cv::Mat source = LoadBgr(QString::fromLocal8Bit(argv[1]));
    if (source.cols != kSourceSize || source.rows != kSourceSize) Fail("unexpected portrait size");
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(".")) Fail("cannot create the output folder");
    const cv::Mat alpha = PersonMask(source);
    for (const SampleSpec& s : kSamples) {
      const cv::Mat sample = MakeSample(s, source, alpha);
      const QString base = out.filePath(QString::fromLatin1(s.number));
      Save(sample, base + ".jpg");
      cv::Mat grey;
      cv::cvtColor(sample, grey, cv::COLOR_BGR2GRAY);
      Save(grey, base + "_gray.jpg");
      Save(MakeHelp(s, sample, Help::Chin), base + "_step3.jpg");
      Save(MakeHelp(s, sample, Help::Crown), base + "_step4.jpg");
      if (&s == &kSamples[0]) {
        Save(MakeHelp(s, sample, Help::LeftEye), out.filePath("Step1.jpg"));
        Save(MakeHelp(s, sample, Help::RightEye), out.filePath("Step2.jpg"));
        Save(MakeInstruction(s, sample), out.filePath("Instruction.jpg"));
      }
      if (&s == &kSamples[2]) Save(MakeInfoLayout(s, sample), out.filePath("InfoLayout.jpg"));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
