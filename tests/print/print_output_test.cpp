// The sheet leaving the program: printed through a real QPrinter writing a
// PDF into the test's folder (what CUPS would get), saved as pictures, and the
// two commands that record their orders and journal entries only when the
// output was made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QRegularExpression>

#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/sheet_commands.h"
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

  std::unique_ptr<QPrinter> printer_;
};

TEST_F(PrintOutputTest, APortraitSheetOnALandscapePrinterIsTurnedCounterClockwise) {
  ApplicationSettings().GlobalDPI = 600;
  SelectPaper(1);  // A4 at 600 dpi: 4961 × 7016
  ASSERT_EQ(View().Size(), QSize(4961, 7016));
  const QString path = TempPath("sheet.pdf");
  ASSERT_TRUE(actions_->PrintPage(PdfPrinter(path, QPageLayout::Landscape)));
  EXPECT_TRUE(prompts_.messages.empty());

  const Pdf pdf = ReadPdf(path);
  ASSERT_FALSE(pdf.bytes.isEmpty());
  EXPECT_EQ(pdf.Number("/Count"), 1) << "one page";
  EXPECT_TRUE(pdf.Has("/MediaBox [0 0 842.000000 595.000000]")) << "landscape A4";
  EXPECT_EQ(pdf.Count("/Subtype /Image"), 1);
  EXPECT_EQ(pdf.Number("/Width"), 7016);
  EXPECT_EQ(pdf.Number("/Height"), 4961);
  EXPECT_TRUE(pdf.Has("/Filter /FlateDecode")) << "lossless";
  EXPECT_FALSE(pdf.Has("/DCTDecode"));
  // From the paper's corner (device pixels of 1/1200 inch turned into points
  // with no margin), at twice its size: 1200 printer dots per 600 sheet pixels.
  const QByteArray contents = pdf.Contents();
  EXPECT_TRUE(contents.contains("0.060000000 0 0 -0.060000000 0 595 cm")) << contents.toStdString();
  EXPECT_TRUE(contents.contains("2 0 0 2 0 0 cm")) << contents.toStdString();

  // Counter-clockwise: the sheet's point (x, y) lands at (y, 4961 − 1 − x).
  const QByteArray rgb = pdf.ImagePixels(7016, 4961);
  ASSERT_EQ(rgb.size(), qsizetype(7016) * 4961 * 3);
  auto at = [&](int x, int y) {
    const qsizetype i = (qsizetype(y) * 7016 + x) * 3;
    return qRgb(uchar(rgb[i]), uchar(rgb[i + 1]), uchar(rgb[i + 2]));
  };
  const TPoint p = Manager().GetImage(0)->Position();
  const int x = p.X + 10, y = p.Y + 10;  // inside the first photo, near its top-left
  EXPECT_EQ(at(y, 4961 - 1 - x), kPhotoColour | 0xFF000000u);
  EXPECT_EQ(at(7016 - 1 - y, x), qRgb(255, 255, 255)) << "not turned clockwise";
}

TEST_F(PrintOutputTest, ASheetOnAPrinterOfItsOwnOrientationIsNotTurned) {
  const QString path = TempPath("portrait.pdf");
  ASSERT_TRUE(actions_->PrintPage(PdfPrinter(path, QPageLayout::Portrait)));
  const Pdf pdf = ReadPdf(path);
  EXPECT_TRUE(pdf.Has("/MediaBox [0 0 595.000000 842.000000]"));
  EXPECT_EQ(pdf.Number("/Width"), 2480);
  EXPECT_EQ(pdf.Number("/Height"), 3508);
}

TEST_F(PrintOutputTest, APrinterThatCannotBeginOrASheetPastTheCapFails) {
  EXPECT_FALSE(actions_->PrintPage(PdfPrinter(TempPath("no folder/sheet.pdf"), QPageLayout::Portrait)));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, kMsgCannotPrint);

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
    ApplicationSettings().GlobalDPI = c.dpi;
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

  // An unwritable folder and an unknown type: the message, False, no file.
  for (const char* bad : {"no folder/sheet.png", "sheet.xyz", "sheet.gif"}) {
    prompts_.messages.clear();
    EXPECT_FALSE(actions_->SavePageToFile(TempPath(bad), false)) << bad;
    ASSERT_EQ(prompts_.messages.size(), 1u) << bad;
    EXPECT_EQ(prompts_.messages[0].text, kMsgCannotCreateFile);
    EXPECT_FALSE(QFile::exists(TempPath(bad)));
  }
  EXPECT_GE(busy_.begins, 1) << "the hourglass";
  EXPECT_EQ(busy_.depth, 0);
}

// The main window as the two commands see it.
class FakeCommandsHost : public SheetCommandsHost {
 public:
  FakeCommandsHost(TActionsPrint& actions, const QString& folder)
      : actions_(actions), orders_(folder + "/Stat/"), log_(folder + "/Log/") {
    QDir().mkpath(folder + "/Stat");
    QDir().mkpath(folder + "/Log");
  }
  bool CheckFormat() override { return formatChecked; }
  bool PhotoLoaded() const override { return photoLoaded; }
  bool UnlockFunction(int function) override {
    unlockAsked.push_back(function);
    return unlocked;
  }
  bool PrintPageShown() const override { return printPage; }
  QString SourceFile() const override { return QStringLiteral("/photos/ivanov.jpg"); }
  TActionsPrint& ActionsPrint() override { return actions_; }
  TOrdersManager* Orders() override { return &orders_; }
  TLogManager* Log() override { return &log_; }
  void AddRecentMaket(const QString& fileName) override { recents.push_back(fileName); }
  void SetModifiedProject(bool modified) override { this->modified = modified; }

  std::vector<std::unique_ptr<TOrderRecord>> RecordedOrders() const {
    TOrdersManager reader(orders_.Folder());
    reader.LoadAllOrders();
    std::vector<std::unique_ptr<TOrderRecord>> out;
    for (const auto& o : reader.List()) out.push_back(std::make_unique<TOrderRecord>(*o));
    return out;
  }
  std::vector<TLogRecord> Journal() const {
    TLogManager reader(log_.Folder());
    reader.LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : reader.List()) out.push_back(*r);
    return out;
  }

  bool formatChecked = true, photoLoaded = true, unlocked = true, printPage = true;
  bool modified = true;
  std::vector<int> unlockAsked;
  std::vector<QString> recents;

 private:
  TActionsPrint& actions_;
  TOrdersManager orders_;
  TLogManager log_;
};

class SheetCommandsTest : public test::PrintPageTest {
 protected:
  void SetUp() override {
    PrintPageTest::SetUp();
    commands_ = std::make_unique<FakeCommandsHost>(*actions_, TempPath("data"));
    format_.PriceArray = {50, 90, 120, 150};
  }
  std::unique_ptr<FakeCommandsHost> commands_;
};

TEST_F(SheetCommandsTest, SavingTheSheetRecordsItsOrderAndAnswersNothingSaved) {
  ApplicationSettings().PriceSavePage = 1234.56f;
  const QString file = TempPath("pivanov.png");
  prompts_.fileAnswers = {{true, {file}, QStringLiteral("Изображения PNG (*.png)")}};
  SaveDialogType type;
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::Other, type), SaveProjectResult::NothingSaved);
  EXPECT_TRUE(QFile::exists(file));
  ASSERT_EQ(prompts_.choosers.size(), 1u);
  const FileRequest& asked = prompts_.choosers[0].request;
  EXPECT_EQ(asked.fileName, "pivanov");
  EXPECT_EQ(asked.defaultSuffix, "jpg");
  EXPECT_EQ(asked.selectedFilter, "Изображения JPEG (*.jpg *.jpeg)");
  EXPECT_EQ(type.index, 2) << "the type chosen is kept";
  EXPECT_EQ(commands_->unlockAsked, std::vector<int>{kFunctionSave});

  const auto orders = commands_->RecordedOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->IdAction, idaSavePage);
  EXPECT_EQ(orders[0]->CopyCount, 1);
  EXPECT_DOUBLE_EQ(orders[0]->TotalPrice, double(1234.56f));
  EXPECT_EQ(orders[0]->PhotosPrice, "1234,56");
  EXPECT_EQ(orders[0]->PhotosCount, "4\r\n");
  const auto journal = commands_->Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].IdAction, LogKind::SaveSheet);
  EXPECT_EQ(journal[0].Msg, "Макет печати сохранен в " + file + ".");
  EXPECT_EQ(commands_->recents, std::vector<QString>{file});
  EXPECT_FALSE(commands_->modified);
  EXPECT_EQ(prompts_.finalSaves, std::vector<QString>{file});

  // The quick-save items preselect their type.
  prompts_.fileAnswers = {{}};
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::QuickBmp, type), SaveProjectResult::Cancelled);
  EXPECT_EQ(prompts_.choosers.back().request.defaultSuffix, "bmp");
  EXPECT_EQ(type.index, 4);
  SaveProjectImage(*commands_, SaveSender::QuickTiff, type);
  EXPECT_EQ(prompts_.choosers.back().request.selectedFilter, "Изображения TIFF (*.tif *.tiff)");
  EXPECT_EQ(commands_->RecordedOrders().size(), 1u) << "a cancelled dialog records nothing";
}

TEST_F(SheetCommandsTest, SavingNeedsAMarkedPhotoAnOpenFunctionAndAWritableFile) {
  SaveDialogType type;
  commands_->photoLoaded = false;
  commands_->formatChecked = false;
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::Other, type), SaveProjectResult::NothingSaved);
  commands_->photoLoaded = true;
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::Other, type), SaveProjectResult::NothingSaved);
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, kMsgLoadPhotoFirst);
  EXPECT_EQ(prompts_.messages[1].text, kMsgMarkPhotoFirst);
  EXPECT_TRUE(commands_->unlockAsked.empty());

  commands_->formatChecked = true;
  commands_->unlocked = false;
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::Other, type), SaveProjectResult::NothingSaved);
  EXPECT_TRUE(prompts_.choosers.empty()) << "a closed function shows no dialog";

  commands_->unlocked = true;
  prompts_.fileAnswers = {{true, {TempPath("no folder/p.png")}, {}}};
  EXPECT_EQ(SaveProjectImage(*commands_, SaveSender::Other, type), SaveProjectResult::NothingSaved);
  EXPECT_EQ(prompts_.messages.back().text, kMsgCannotCreateFile);
  EXPECT_TRUE(commands_->RecordedOrders().empty());
  EXPECT_TRUE(commands_->Journal().empty());
  EXPECT_TRUE(commands_->modified);
}

TEST_F(SheetCommandsTest, OnlyAPrintedSheetRecordsItsOrderWithTheCopies) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(TempPath("printed.pdf"));
  form_.state.Portrait = false;

  // Cancelled.
  EXPECT_FALSE(PrintSheet(*commands_, printer));
  ASSERT_EQ(prompts_.printDialogs.size(), 1u);
  EXPECT_EQ(prompts_.printDialogs[0].orientation, QPageLayout::Landscape) << "as the page's buttons say";
  EXPECT_FALSE(QFile::exists(TempPath("printed.pdf")));

  // Failing: the printer cannot begin.
  printer.setOutputFileName(TempPath("no folder/printed.pdf"));
  prompts_.printAnswers = {{true, 2}};
  EXPECT_FALSE(PrintSheet(*commands_, printer));
  EXPECT_EQ(prompts_.messages.back().text, kMsgCannotPrint);
  EXPECT_TRUE(commands_->RecordedOrders().empty());
  EXPECT_TRUE(commands_->Journal().empty());
  EXPECT_TRUE(commands_->modified);

  // Printed, three copies.
  form_.state.Portrait = true;
  printer.setOutputFileName(TempPath("printed.pdf"));
  prompts_.printAnswers = {{true, 3}};
  EXPECT_TRUE(PrintSheet(*commands_, printer));
  EXPECT_TRUE(QFile::exists(TempPath("printed.pdf")));
  EXPECT_EQ(printer.copyCount(), 3);
  const auto orders = commands_->RecordedOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->IdAction, idaPrint);
  EXPECT_EQ(orders[0]->CopyCount, 3);
  EXPECT_EQ(orders[0]->PhotosCount, "4\r\n");
  EXPECT_EQ(orders[0]->PhotosPrice, "150,00\r\n");
  EXPECT_DOUBLE_EQ(orders[0]->TotalPrice, 450);
  EXPECT_EQ(orders[0]->PageFormat, "Бумага A4");
  const auto journal = commands_->Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].IdAction, LogKind::PrintSheet);
  EXPECT_EQ(journal[0].Msg, "Печать \"4\" фото на \"Бумага A4\".");
  EXPECT_FALSE(commands_->modified);
}

}  // namespace
}  // namespace idsnap::print
