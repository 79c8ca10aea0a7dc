// The sheet leaving the program: printed through a real QPrinter writing a
// PDF into the test's folder (what CUPS would get) and saved as pictures.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPrinter>
#include <QRegularExpression>
#include <cerrno>

#include "fakes.h"
#include "foundation/failure_texts.h"
#include "print/printer_paper.h"
#include "print_page_fixture.h"

namespace idsnap::print {
namespace {

// The plain parts of a PDF written by Qt: its objects' dictionaries are
// text, the image's pixels one Flate stream.
struct Pdf {
  QByteArray bytes;

  bool Has(const QByteArray& text) const { return bytes.contains(text); }
  int Count(const QByteArray& text) const { return int(bytes.count(text)); }
  int Number(const char* key) const {
    const QRegularExpression re(QStringLiteral("%1 (\\d+)").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  // The page's drawing commands, inflated.
  QByteArray Contents() const {
    const int object = Number("/Contents");
    const qsizetype at = bytes.indexOf(QByteArray("\n") + QByteArray::number(object) + " 0 obj");
    const qsizetype begin = bytes.indexOf("stream\n", at);
    const qsizetype end = bytes.indexOf("\nendstream", begin);
    if (at < 0 || begin < 0 || end < 0) return {};
    return qUncompress(QByteArray("\0\1\0\0", 4) + bytes.mid(begin + 7, end - begin - 7));
  }
  // The first image's RGB bytes, inflated; empty when there is none.
  QByteArray ImagePixels(int width, int height) const {
    const qsizetype image = bytes.indexOf("/Subtype /Image");
    if (image < 0) return {};
    const qsizetype begin = bytes.indexOf("stream\n", image);
    const qsizetype end = bytes.indexOf("\nendstream", begin);
    if (begin < 0 || end < 0) return {};
    const qint64 size = qint64(width) * height * 3;
    QByteArray zlib;
    for (int shift = 24; shift >= 0; shift -= 8) zlib.append(char((size >> shift) & 0xFF));
    zlib.append(bytes.mid(begin + 7, end - begin - 7));
    return qUncompress(zlib);
  }
};

Pdf ReadPdf(const QString& path) {
  QFile f(path);
  return {f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()};
}

class PrintOutputTest : public test::PrintPageTest {
 protected:
  QPrinter& PdfPrinter(const QString& path, QPageLayout::Orientation orientation) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(orientation);
    return *printer_;
  }

  // Millimetres on paper per pixel of the page's picture: printer dots per
  // pixel, then 1/1200 inch per dot; 0 when the PDF does not say.
  static double MmPerPixel(const Pdf& pdf) {
    const QRegularExpressionMatch scale =
        QRegularExpression(QStringLiteral("([0-9.]+) 0 0 \\1 0 0 cm")).match(QString::fromLatin1(pdf.Contents()));
    return scale.hasMatch() ? scale.captured(1).toDouble() / 1200 * 25.4 : 0;
  }
  // The first photo's extent in the page's pixels, measured along its row
  // and column; empty when the page has no picture.
  QSize FirstPhotoExtent(const Pdf& pdf) const {
    const int w = pdf.Number("/Width"), h = pdf.Number("/Height");
    const QByteArray rgb = pdf.ImagePixels(w, h);
    if (rgb.size() != qsizetype(w) * h * 3) return {};
    auto isPhoto = [&](int x, int y) {
      const qsizetype i = (qsizetype(y) * w + x) * 3;
      return qRgb(uchar(rgb[i]), uchar(rgb[i + 1]), uchar(rgb[i + 2])) == (kPhotoColour | 0xFF000000u);
    };
    const TPoint p = Manager().GetImage(0)->Position();
    int right = p.X, bottom = p.Y;
    while (right < w && isPhoto(right, p.Y + 5)) ++right;
    while (bottom < h && isPhoto(p.X + 5, bottom)) ++bottom;
    return QSize(right - p.X, bottom - p.Y);
  }

  std::unique_ptr<QPrinter> printer_;
};

// The turn's direction shows as well at 300 dpi as at 600.
TEST_F(PrintOutputTest, APortraitSheetOnALandscapePrinterIsTurnedCounterClockwise) {
  StartAt(300);
  SelectPaper(1);  // A4 at 300 dpi: 2480 × 3508
  ASSERT_EQ(View().Size(), QSize(2480, 3508));
  const QString path = TempPath("sheet.pdf");
  ASSERT_TRUE(actions_->PrintPage(PdfPrinter(path, QPageLayout::Landscape)));
  EXPECT_TRUE(prompts_.messages.empty());

  const Pdf pdf = ReadPdf(path);
  ASSERT_FALSE(pdf.bytes.isEmpty());
  EXPECT_EQ(pdf.Number("/Count"), 1) << "one page";
  EXPECT_TRUE(pdf.Has("/MediaBox [0 0 842.000000 595.000000]")) << "landscape A4";
  EXPECT_EQ(pdf.Count("/Subtype /Image"), 1);
  EXPECT_EQ(pdf.Number("/Width"), 3508);
  EXPECT_EQ(pdf.Number("/Height"), 2480);
  EXPECT_TRUE(pdf.Has("/Filter /FlateDecode")) << "lossless";
  EXPECT_FALSE(pdf.Has("/DCTDecode"));
  // From the paper's corner (device pixels of 1/1200 inch turned into points
  // with no margin), at four times its size: 1200 printer dots per 300 sheet pixels.
  const QByteArray contents = pdf.Contents();
  EXPECT_TRUE(contents.contains("0.060000000 0 0 -0.060000000 0 595 cm")) << contents.toStdString();
  EXPECT_TRUE(contents.contains("4 0 0 4 0 0 cm")) << contents.toStdString();

  // Counter-clockwise: the sheet's point (x, y) lands at (y, 2480 − 1 − x).
  const QByteArray rgb = pdf.ImagePixels(3508, 2480);
  ASSERT_EQ(rgb.size(), qsizetype(3508) * 2480 * 3);
  auto at = [&](int x, int y) {
    const qsizetype i = (qsizetype(y) * 3508 + x) * 3;
    return qRgb(uchar(rgb[i]), uchar(rgb[i + 1]), uchar(rgb[i + 2]));
  };
  const TPoint p = Manager().GetImage(0)->Position();
  const int x = p.X + 10, y = p.Y + 10;  // inside the first photo, near its top-left
  EXPECT_EQ(at(y, 2480 - 1 - x), kPhotoColour | 0xFF000000u);
  EXPECT_EQ(at(3508 - 1 - y, x), qRgb(255, 255, 255)) << "not turned clockwise";
}

TEST_F(PrintOutputTest, AfterTheResolutionChangesWithoutRestartPhotosKeepTheirSizeOnPaper) {
  // The program started at 600 dpi: its photos are 35 × 45 mm at 600 dpi.
  ApplicationSettings().GlobalDPI = 600;
  project_.SetDPI(600);
  SetPhoto(kPhotoColour, 827, 1063);
  SelectPaper(2);  // A5
  // 300 dpi chosen in the settings, no restart: the next paper selection.
  ApplicationSettings().GlobalDPI = 300;
  SelectPaper(2);

  const QString path = TempPath("after.pdf");
  ASSERT_TRUE(actions_->PrintPage(PdfPrinter(path, QPageLayout::Portrait)));
  const Pdf pdf = ReadPdf(path);
  const int w = pdf.Number("/Width");
  const double mmPerPixel = MmPerPixel(pdf);
  ASSERT_GT(mmPerPixel, 0);
  const QSize photo = FirstPhotoExtent(pdf);
  EXPECT_NEAR(photo.width() * mmPerPixel, 35, 0.05);
  EXPECT_NEAR(photo.height() * mmPerPixel, 45, 0.05);

  // A saved sheet carries the resolution of its pixels.
  ASSERT_TRUE(actions_->SavePageToFile(TempPath("after.png"), false));
  const QImage saved(TempPath("after.png"));
  EXPECT_EQ(saved.width(), w);
  EXPECT_EQ(saved.dotsPerMeterX(), 23622) << "600 dpi";
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(PrintOutputTest, ASheetOnAPrinterOfItsOwnOrientationIsNotTurned) {
  const QString path = TempPath("portrait.pdf");
  ASSERT_TRUE(actions_->PrintPage(PdfPrinter(path, QPageLayout::Portrait)));
  const Pdf pdf = ReadPdf(path);
  EXPECT_TRUE(pdf.Has("/MediaBox [0 0 595.000000 842.000000]"));
  EXPECT_EQ(pdf.Number("/Width"), 2480);
  EXPECT_EQ(pdf.Number("/Height"), 3508);
}

TEST_F(PrintOutputTest, ThePrinterSetToTheSheetsPaperPrintsItOnAPageOfThatPaperWithPhotosAtTheirSize) {
  TPageFormat* photo = papers_.AddFormat();  // the initial "Лист 10x15 см"
  photo->Name = QStringLiteral("Лист 10x15 см");
  photo->Width = 102, photo->Height = 152, photo->IsLandscape = false;
  struct Case {
    int paper;
    bool landscape;
    double widthMm, heightMm;
  };
  for (const Case& c : {Case{4, false, 102, 152}, Case{1, false, 210, 297}, Case{2, true, 210, 148}}) {
    SCOPED_TRACE(papers_.GetFormat(c.paper)->Name.toStdString());
    papers_.GetFormat(c.paper)->IsLandscape = c.landscape;
    SelectPaper(c.paper);
    const QString path = TempPath(QStringLiteral("paper%1.pdf").arg(c.paper));
    QPrinter& printer = PdfPrinter(path, QPageLayout::Portrait);  // the dialog's A4 until set
    ASSERT_TRUE(SetPrinterToPaper(printer, Manager().PageSettings()));
    ASSERT_TRUE(actions_->PrintPage(printer));

    const Pdf pdf = ReadPdf(path);
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                                            .match(QString::fromLatin1(pdf.bytes));
    ASSERT_TRUE(box.hasMatch());
    // Qt writes the page in whole points: within half a point (0.18 mm).
    constexpr double kMmPerPoint = 25.4 / 72;
    EXPECT_NEAR(box.captured(1).toDouble() * kMmPerPoint, c.widthMm, 0.18);
    EXPECT_NEAR(box.captured(2).toDouble() * kMmPerPoint, c.heightMm, 0.18);

    // The sheet fills the page unturned, and its photos keep their size:
    // 300 × 400 pixels at 300 dpi.
    const int w = pdf.Number("/Width"), h = pdf.Number("/Height");
    EXPECT_EQ(QSize(w, h), View().Size());
    const double mmPerPixel = MmPerPixel(pdf);
    EXPECT_NEAR(w * mmPerPixel, c.widthMm, 0.2);
    EXPECT_NEAR(h * mmPerPixel, c.heightMm, 0.2);
    const QSize photo = FirstPhotoExtent(pdf);
    EXPECT_NEAR(photo.width() * mmPerPixel, kPhotoW / 300.0 * 25.4, 0.05);
    EXPECT_NEAR(photo.height() * mmPerPixel, kPhotoH / 300.0 * 25.4, 0.05);
  }
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(PrintOutputTest, APrinterThatCannotBeginOrASheetPastTheCapFails) {
  // Printing to a file in a folder that is gone: told as a file that cannot be written.
  EXPECT_FALSE(actions_->PrintPage(PdfPrinter(TempPath("no folder/sheet.pdf"), QPageLayout::Portrait)));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(WriteFailure::Unavailable, TempPath("no folder/sheet.pdf")));

  Manager().PageSettings().DPI = 100000;  // far beyond what may be allocated
  EXPECT_FALSE(actions_->PrintPage(PdfPrinter(TempPath("big.pdf"), QPageLayout::Portrait)));
  EXPECT_FALSE(actions_->SavePageToFile(TempPath("big.png"), false));
  ASSERT_EQ(prompts_.messages.size(), 3u);
  EXPECT_EQ(prompts_.messages[1].text, kMsgCannotCreatePage);
  EXPECT_EQ(prompts_.messages[2].text, kMsgCannotCreatePage);
  EXPECT_FALSE(QFile::exists(TempPath("big.png")));
  EXPECT_EQ(Manager().GetImageCount(), 4) << "the sheet stays";
}

TEST_F(PrintOutputTest, EveryPictureTypeIsSavedAtTheOutputResolutionWithoutAlpha) {
  struct Case {
    const char* name;
    int dpi;
    int dotsPerMetre;
  };
  for (const Case& c : {Case{"sheet.jpg", 300, 11811}, Case{"sheet.JPEG", 300, 11811}, Case{"sheet.png", 600, 23622},
                        Case{"sheet.tif", 300, 11811}, Case{"sheet.tiff", 600, 23622}, Case{"sheet.bmp", 300, 11811}}) {
    StartAt(c.dpi);
    SelectPaper(2);  // A5: smaller files
    const QSize sheet = View().Size();
    const QString path = TempPath(c.name);
    ASSERT_TRUE(actions_->SavePageToFile(path, false)) << c.name;
    QImageReader reader(path);
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << c.name << reader.errorString().toStdString();
    EXPECT_EQ(read.size(), sheet) << c.name;
    EXPECT_EQ(read.dotsPerMeterX(), c.dotsPerMetre) << c.name;
    EXPECT_EQ(read.dotsPerMeterY(), c.dotsPerMetre) << c.name;
    EXPECT_FALSE(read.hasAlphaChannel()) << c.name;
    const TPoint p = Manager().GetImage(0)->Position();
    if (QByteArray(c.name).endsWith("png")) {
      EXPECT_EQ(read.pixel(p.X + 5, p.Y + 5), kPhotoColour) << "lossless";
    }
  }
  EXPECT_TRUE(prompts_.messages.empty());

  // Clipped to the used area.
  ASSERT_TRUE(actions_->SavePageToFile(TempPath("block.png"), true));
  const QSize clipped = QImageReader(TempPath("block.png")).size();
  EXPECT_LT(clipped.height(), View().Height());

  // A missing folder and an unknown type: the message, False, no file.
  struct Bad {
    const char* name;
    WriteFailure failure;
  };
  for (const Bad& bad : {Bad{"no folder/sheet.png", WriteFailure::Unavailable}, Bad{"sheet.xyz", WriteFailure::Other},
                         Bad{"sheet.gif", WriteFailure::Other}}) {
    prompts_.messages.clear();
    EXPECT_FALSE(actions_->SavePageToFile(TempPath(bad.name), false)) << bad.name;
    ASSERT_EQ(prompts_.messages.size(), 1u) << bad.name;
    EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(bad.failure, TempPath(bad.name)));
    EXPECT_FALSE(QFile::exists(TempPath(bad.name)));
  }
  EXPECT_GE(busy_.begins, 1) << "the hourglass";
  EXPECT_EQ(busy_.depth, 0);
}

// A write the disk refuses says why in the user's words: a full disk is not
// "no rights", and what to do follows. The old file stays as it was.
TEST_F(PrintOutputTest, AFailedWriteSaysWhatHappenedAndWhatToDo) {
  idsnap::test::ScopedSaveCommit commit;
  const QString path = TempPath("sheet.png");
  ASSERT_TRUE(actions_->SavePageToFile(path, false));
  const QByteArray old = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  commit.refused << QFileInfo(path).absoluteFilePath();
  struct Case {
    int errnum;
    const char* says;
  };
  const Case cases[] = {
      {ENOSPC, "На диске не осталось свободного места. Освободите место на диске или выберите другую папку."},
      {EDQUOT, "На диске не осталось свободного места."},
      {EACCES, "Нет прав на запись в эту папку"},
      {EROFS, "Нет прав на запись в эту папку, или диск защищён от записи."},
      {EBUSY, "Файл занят другой программой."},
      {EIO, "диск отключён или папка удалена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnum);
    prompts_.messages.clear();
    commit.refusedErrno = c.errnum;
    EXPECT_FALSE(actions_->SavePageToFile(path, false));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const QString text = prompts_.messages[0].text;
    EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    EXPECT_TRUE(text.contains("\"sheet.png\"")) << "names the file";
    EXPECT_FALSE(text.contains(QRegularExpression("Error|error|EWrite"))) << text.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
  }
}

}  // namespace
}  // namespace idsnap::print
