#include "photo/ui/form_calibration.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/ui/gauge.h"
#include "journal/log_manager.h"
#include "photo/ui/background_panel.h"
#include "short_writes.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

class FormCalibrationTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(QColor(120, 120, 120));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(CalibrationPicturePath()).absolutePath()));
    ASSERT_TRUE(picture.save(CalibrationPicturePath()));
    ASSERT_TRUE(QDir().mkpath(TempPath("log")));
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  std::vector<TLogRecord> Records() {
    TLogManager reader(TempPath("log"));
    reader.LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : reader.List()) out.push_back(*r);
    return out;
  }
  test::ScopedPrompts prompts;
  TLogManager log{TempPath("log")};
};

TEST_F(FormCalibrationTest, GaugesAndSquares) {
  ApplicationSettings().CalibrationParams.Brightness = 30;
  ApplicationSettings().CalibrationParams.IntensityR = 95;
  ApplicationSettings().CalibrationParams.IntensityB = 5;
  TFormCalibration form(&log);
  form.resize(800, 500);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Калибровка монитора");
  EXPECT_EQ(form.GaugeBrightness->Progress(), 30);
  ASSERT_FALSE(form.ImageTestPhoto->pixmap().isNull());

  // Right press: neutral; the double click changes nothing; left press: the
  // position under the pointer.
  QTest::mouseClick(form.GaugeBrightness, Qt::RightButton);
  EXPECT_EQ(form.GaugeBrightness->Progress(), 50);
  const int w = form.GaugeContrast->width();
  QTest::mouseClick(form.GaugeContrast, Qt::LeftButton, {}, QPoint(w / 4, 5));
  const int quarter = form.GaugeContrast->Progress();
  EXPECT_NEAR(quarter, 25, 1);
  QTest::mouseDClick(form.GaugeContrast, Qt::LeftButton, {}, QPoint(w - 2, 5));
  QTest::mouseClick(form.GaugeContrast, Qt::RightButton);
  EXPECT_EQ(form.GaugeContrast->Progress(), 50);

  // The squares step by ten within 0..100.
  QTest::mouseClick(form.PlusSquares[0], Qt::LeftButton);
  EXPECT_EQ(form.GaugeIntensityR->Progress(), 100);
  QTest::mouseClick(form.MinusSquares[2], Qt::LeftButton);
  EXPECT_EQ(form.GaugeIntensityB->Progress(), 0);
  QTest::mouseClick(form.MinusSquares[1], Qt::LeftButton);
  EXPECT_EQ(form.GaugeIntensityG->Progress(), 40);

  form.ButtonReset->click();
  for (Gauge* g : form.Gauges) EXPECT_EQ(g->Progress(), 50);
}

TEST_F(FormCalibrationTest, ApplyStoresAndAlwaysJournals) {
  {
    TFormCalibration form(&log);
    form.ButtonApply->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.empty());
  }
  {
    TFormCalibration form(&log);
    form.GaugeGamma->SetProgress(70);
    form.GaugeIntensityB->SetProgress(10);
    form.ButtonApply->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kMsgCalibrationApplied);
    EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);
  }
  const TPhotoParams& p = ApplicationSettings().CalibrationParams;
  EXPECT_EQ(p.Gamma, 70);
  EXPECT_EQ(p.IntensityB, 10);
  EXPECT_EQ(p.Brightness, 50);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.IdAction, LogKind::Calibration);
    EXPECT_EQ(r.Msg, "Применение новых настроек калибровки монитора.");
  }

  TFormCalibration form(&log);
  form.GaugeGamma->SetProgress(10);
  form.ButtonCancel->click();
  EXPECT_EQ(form.result(), kCalibrationResultCancel);
  EXPECT_EQ(ApplicationSettings().CalibrationParams.Gamma, 70);
}

TEST_F(FormCalibrationTest, PrintsOnePageAndSaysWhenItCannot) {
  TFormCalibration form(&log);
  const QString pdf = TempPath("calibration.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    prompts.printAnswers = {PrintChoice{true, 1}};
    form.ButtonPrintClick(printer);
  }
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
  EXPECT_TRUE(prompts.messages.empty());

  // Cancelled: nothing; a file that cannot be made: the file's message.
  QPrinter cancelled(QPrinter::HighResolution);
  form.ButtonPrintClick(cancelled);
  EXPECT_TRUE(prompts.messages.empty());
  QPrinter broken(QPrinter::HighResolution);
  broken.setOutputFormat(QPrinter::PdfFormat);
  broken.setOutputFileName(TempPath("missing/folder/out.pdf"));
  prompts.printAnswers = {PrintChoice{true, 1}};
  form.ButtonPrintClick(broken);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::Unavailable, TempPath("missing/folder/out.pdf")));
}

// The test print to a PDF file the disk cuts short (a full disk, a file-size
// limit): the file's failure is told, and an older file of that name stays.
TEST_F(FormCalibrationTest, APrintToAFileTheDiskCutsShortIsToldAndKeepsTheOldFile) {
  // Noise, so the page is far larger than what the disk has left.
  QImage noise(600, 300, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
  ASSERT_TRUE(noise.save(CalibrationPicturePath()));
  TFormCalibration form(&log);
  test::ShortWriteCase print{"the calibration print",
                             [](const QString& folder) {
                               QFile old(folder + "/calibration.pdf");
                               EXPECT_TRUE(old.open(QIODevice::WriteOnly));
                               old.write(QByteArray(2000, 'o'));
                               return old.fileName();
                             },
                             [&](const QString& folder) {
                               prompts.messages.clear();
                               QPrinter printer(QPrinter::HighResolution);
                               printer.setOutputFormat(QPrinter::PdfFormat);
                               printer.setOutputFileName(folder + "/calibration.pdf");
                               prompts.printAnswers = {PrintChoice{true, 1}};
                               form.ButtonPrintClick(printer);
                               return prompts.messages.empty();
                             },
                             [&](const QString& folder) {
                               ASSERT_EQ(prompts.messages.size(), 1u);
                               EXPECT_EQ(prompts.messages[0].text,
                                         WriteFailureText(WriteFailure::DiskFull, folder + "/calibration.pdf"));
                             }};
  test::ExpectOldFilesKeptUnderAFileSizeLimit({print}, TempPath("limit"));
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs({print}, TempPath("disk"), &why)) GTEST_SKIP() << why;
}

TEST_F(FormCalibrationTest, MissingPictureLeavesTheViewEmpty) {
  ASSERT_TRUE(QFile::remove(CalibrationPicturePath()));
  TFormCalibration form(&log);
  EXPECT_TRUE(form.ImageTestPhoto->pixmap().isNull());
  QTest::mouseClick(form.PlusSquares[1], Qt::LeftButton);
  EXPECT_EQ(form.GaugeIntensityG->Progress(), 60);
  form.ButtonApply->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(FormCalibrationTest, FitsASmallScreen) {
  TFormCalibration form(&log);
  EXPECT_EQ(test::SmallScreenFaults(form), "");
}

}  // namespace
}  // namespace idsnap
