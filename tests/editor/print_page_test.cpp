// The main window's print page driven as a user drives it: the sheet laid
// out on entering, the controls applied once through the help timer, the
// commands on the selected photo, printing to a PDF printer and saving the
// sheet or the photo with their orders and journal records.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "journal/orders_manager.h"
#include "main_window_fixture.h"
#include "print/actions_print.h"
#include "print/printer_paper.h"
#include "print/sheet_view.h"
#include "print/ui/paper_windows.h"
#include "short_writes.h"

namespace idsnap {
namespace {

using test::Settle;

class PrintPageTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ApplicationSettings().GlobalDPI = 300;  // small sheets keep the tests quick
  }

  print::TActionsPrint& Actions() { return *Ctx().ActionsPrint; }
  print::TPrintManager& Sheet() { return *Actions().PrintManager(); }
  // The marked photo on the print page.
  void EnterPrintPage() {
    OpenAndMark();
    if (HasFatalFailure()) return;
    form->ItemPageClick(kPagePrint);
    Settle();
    ASSERT_EQ(Page(), kPagePrint);
    ASSERT_GT(Sheet().GetImageCount(), 0);
  }
  std::vector<print::TImageLayer*> PhotoLayers() {
    std::vector<print::TImageLayer*> out;
    LayerCollection& layers = form->ImagePrintProject()->Layers();
    for (int i = 0; i < layers.Count(); ++i)
      if (auto* l = dynamic_cast<print::TImageLayer*>(layers.At(i))) out.push_back(l);
    return out;
  }
  // The armed help timer's action, run now.
  int RunHelpTimer() {
    QTimer* timer = Ctx().Timer(EditorTimer::Help);
    EXPECT_TRUE(timer->isActive());
    timer->stop();
    const int tag = Ctx().helpTag_;
    form->RunHelpAction(tag);
    Ctx().helpTag_ = 0;
    return tag;
  }
  std::vector<TOrderRecord> Orders() {
    Ctx().OrdersManager->LoadAllOrders();
    std::vector<TOrderRecord> out;
    for (const auto& o : Ctx().OrdersManager->List()) out.push_back(*o);
    return out;
  }
  QStringList Messages() {
    QStringList out;
    for (const auto& m : prompts.messages) out << m.text;
    return out;
  }
};

TEST_F(PrintPageTest, EnteringThePageLaysOutTheSheetOnTheRememberedPaper) {
  EnterPrintPage();
  EXPECT_EQ(form->PageControlProject()->currentIndex(), 2);
  EXPECT_EQ(Child<QToolButton>("ButtonPageFormat")->text(), QStringLiteral("Лист 10x15 см")) << "paper 1 by default";
  EXPECT_EQ(form->WindowValues().PageIndex, 1);
  EXPECT_EQ(int(PhotoLayers().size()), Sheet().GetImageCount());
  const QSize sheet = form->PrintSheet()->Size();
  EXPECT_EQ(form->ImagePrintProject()->Bitmap().Width(), sheet.width());
  EXPECT_EQ(form->ImagePrintProject()->Bitmap().Height(), sheet.height());
  QComboBox* count = Child<QComboBox>("ComboBoxPhotoCount");
  EXPECT_EQ(count->count(), Sheet().GetMaxImageCount(Sheet().GetImage(0)));

  // The full-screen view shows the sheet as it prints.
  form->ItemFullScreenClick();
  ASSERT_EQ(prompts.fullScreenPictures.size(), 1u);
  EXPECT_FALSE(prompts.fullScreenPictures.back().isNull());

  // Another paper; an index outside the list takes paper 1.
  form->SelectPageFormat(0, false, false);
  EXPECT_EQ(Child<QToolButton>("ButtonPageFormat")->text(), QStringLiteral("Лист 9x12 см"));
  EXPECT_EQ(form->WindowValues().PageIndex, 0);
  form->SelectPageFormat(999, false, false);
  EXPECT_EQ(Sheet().PageSettings().Tag, 1);

  // A new photo leaves no sheet behind.
  Ctx().ModifiedProject = false;
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  EXPECT_EQ(Sheet().GetImageCount(), 0);
  EXPECT_EQ(form->ImagePrintProject()->Layers().Count(), 0);
  EXPECT_TRUE(form->ImagePrintProject()->Bitmap().Empty());
}

TEST_F(PrintPageTest, ControlChangesApplyOnceThroughTheHelpTimer) {
  EnterPrintPage();
  // The test runs the timer itself: on a busy machine a change made while the
  // page was entered may still wait on it, and its own short interval could
  // end while a control's change spins the event loop.
  QTimer* help = Ctx().Timer(EditorTimer::Help);
  if (help->isActive()) RunHelpTimer();
  help->setInterval(3'600'000);
  Ctx().ModifiedProject = false;
  QComboBox* marker = Child<QComboBox>("ComboBoxMarker");
  marker->setCurrentIndex(print::mtLine);
  EXPECT_TRUE(Ctx().ModifiedProject);
  // A burst: the margin change finds the timer running and schedules nothing.
  Child<TsVnDecimalSpinEdit>("EditPageBorder5")->SetValue(3);
  EXPECT_EQ(RunHelpTimer(), 4);
  EXPECT_EQ(Sheet().PageSettings().MarkerType, print::mtLine);

  QComboBox* count = Child<QComboBox>("ComboBoxPhotoCount");
  ASSERT_GE(count->count(), 2);
  count->setCurrentIndex(1);
  EXPECT_EQ(RunHelpTimer(), 0);
  EXPECT_EQ(Sheet().GetImageCount(), 2);
  EXPECT_EQ(PhotoLayers().size(), 2u);
  EXPECT_DOUBLE_EQ(Sheet().PageSettings().BorderBlocks, 3);

  // A count that is no item of the list: the format's set.
  count->setEditText(QStringLiteral("два"));
  RunHelpTimer();
  EXPECT_EQ(Sheet().GetImageCount(), 4);
  EXPECT_EQ(count->currentText(), QStringLiteral("4"));

  // What the controller writes runs no handler.
  Actions().WriteToForm();
  EXPECT_FALSE(Ctx().Timer(EditorTimer::Help)->isActive());
}

TEST_F(PrintPageTest, CommandsNeedASelectedPhoto) {
  EnterPrintPage();
  Child<QToolButton>("ButtonPrintDelete")->click();
  Child<QToolButton>("ButtonPrintRotate1")->click();
  form->findChild<QAction*>(QStringLiteral("ItemPrintCopy"))->trigger();
  Child<QToolButton>("ButtonSetFormat")->click();
  EXPECT_EQ(Messages(),
            (QStringList{kMsgSelectToDelete, kMsgSelectToRotate, kMsgSelectToRotate, kMsgSelectToChangeFormat}));
  EXPECT_EQ(Sheet().GetImageCount(), int(PhotoLayers().size()));

  const int n = Sheet().GetImageCount();
  Actions().PageEditor()->SetSelection(PhotoLayers().front());
  form->MenuPrintLayersPopup();
  for (QAction* a : form->MenuPrintLayers()->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  form->findChild<QAction*>(QStringLiteral("ItemPrintCopy"))->trigger();
  EXPECT_EQ(Sheet().GetImageCount(), n + 1);
  EXPECT_TRUE(Sheet().HandPositions());
  EXPECT_TRUE(Child<QToolButton>("ButtonPrintReset")->isEnabled()) << "placed by hand";

  Ctx().ModifiedProject = false;
  Child<QToolButton>("ButtonPrintRotate2")->click();
  EXPECT_TRUE(Ctx().ModifiedProject);
  Child<QToolButton>("ButtonPrintDelete")->click();
  EXPECT_EQ(Sheet().GetImageCount(), n);

  // "Сбросить все": No keeps the hand placement, Yes lays the sheet out again.
  prompts.yesNoAnswers = {{MsgResult::No, false}, {MsgResult::Yes, false}};
  Child<QToolButton>("ButtonPrintReset")->click();
  EXPECT_TRUE(Sheet().HandPositions());
  Child<QToolButton>("ButtonPrintReset")->click();
  EXPECT_EQ(prompts.yesNoQuestions, (std::vector<QString>{kAskResetSheet, kAskResetSheet}));
  EXPECT_FALSE(Sheet().HandPositions());
  EXPECT_FALSE(Child<QToolButton>("ButtonPrintReset")->isEnabled());
}

TEST_F(PrintPageTest, PrintingRecordsOnlyWhatThePrinterTook) {
  EnterPrintPage();
  const QString pdf = TempPath("sheet.pdf");
  form->Printer().setOutputFormat(QPrinter::PdfFormat);
  form->Printer().setOutputFileName(pdf);
  Ctx().ModifiedProject = true;

  prompts.printAnswers = {PrintChoice{false, 1}};
  Child<QPushButton>("ButtonPrintPage")->click();
  EXPECT_EQ(prompts.printDialogs.size(), 1u);
  EXPECT_EQ(prompts.printDialogs.back().orientation, QPageLayout::Portrait);
  EXPECT_TRUE(Orders().empty());
  EXPECT_TRUE(Journal(LogKind::PrintSheet).empty());
  EXPECT_TRUE(Ctx().ModifiedProject);

  prompts.printAnswers = {PrintChoice{true, 3}};
  Child<QPushButton>("ButtonPrintPage")->click();
  ASSERT_TRUE(QFileInfo(pdf).size() > 0);
  const std::vector<TOrderRecord> orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].IdAction, idaPrint);
  EXPECT_EQ(orders[0].CopyCount, 3);
  EXPECT_EQ(orders[0].PageFormat, QStringLiteral("Лист 10x15 см"));
  const auto printed = Journal(LogKind::PrintSheet);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].Msg, LogText::SheetPrinted(Sheet().GetImageCount(), QStringLiteral("Лист 10x15 см")));
  EXPECT_FALSE(Ctx().ModifiedProject);

  // From another page the sheet is shown first and the user asked.
  form->ItemPageClick(kPageEditor);
  prompts.messageAnswers = {MsgResult::No};
  form->PanelButton(pbPrint)->click();
  EXPECT_EQ(Page(), kPagePrint);
  EXPECT_EQ(prompts.messages.back().text, kAskPrintSheet);
  EXPECT_EQ(prompts.printDialogs.size(), 2u) << "No stops before the print dialog";
}

// Printing to a file the disk cuts short is a failed print: the user reads
// why, the older file of that name stays, nothing is billed or journaled.
TEST_F(PrintPageTest, APrintToAFileTheDiskCutsShortRecordsNothingAndKeepsTheOldFile) {
  EnterPrintPage();
  const QString folder = TempPath("out");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString pdf = folder + "/sheet.pdf";
  const QByteArray old = "%PDF-1.4 an earlier sheet";
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  form->Printer().setOutputFormat(QPrinter::PdfFormat);
  form->Printer().setOutputFileName(pdf);
  Ctx().ModifiedProject = true;

  prompts.printAnswers = {PrintChoice{true, 1}};
  test::WithFileSizeLimit(test::kShortWriteLimit, [&] {
    Child<QPushButton>("ButtonPrintPage")->click();
    return 0;
  });
  EXPECT_EQ(Messages(), QStringList{WriteFailureText(WriteFailure::DiskFull, pdf)});
  QFile kept(pdf);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), old);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.pdf"}) << "no stray file";
  EXPECT_TRUE(Orders().empty());
  EXPECT_TRUE(Journal(LogKind::PrintSheet).empty());
  EXPECT_TRUE(Ctx().ModifiedProject);
}

TEST_F(PrintPageTest, TheSheetIsPrintedOnItsPaperOrNotAtAll) {
  EnterPrintPage();
  const QString pdf = TempPath("sheet.pdf");
  QPrinter& printer = form->Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));  // what a printer offers first

  // "Лист 10x15 см": the dialog opens on it and the page is that paper.
  prompts.printAnswers = {PrintChoice{true, 1}};
  Child<QPushButton>("ButtonPrintPage")->click();
  ASSERT_EQ(prompts.printDialogs.size(), 1u);
  EXPECT_NEAR(prompts.printDialogs[0].pageSize.size(QPageSize::Millimeter).width(), 102, 0.01);
  EXPECT_NEAR(prompts.printDialogs[0].pageSize.size(QPageSize::Millimeter).height(), 152, 0.01);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("/MediaBox [0 0 289.000000 431.000000]")) << "102 x 152 mm in whole points";
  file.close();
  ASSERT_EQ(Orders().size(), 1u);

  // A printer of A4 only: told before anything is printed or recorded.
  print::PrinterPapers office;
  office.Name = QStringLiteral("Офисный");
  office.Sizes = {QPageSize(QPageSize::A4)};
  print::SetPrinterPapersSource([&](const QPrinter&) { return office; });
  const auto restore = qScopeGuard([] { print::SetPrinterPapersSource({}); });
  ASSERT_TRUE(QFile::remove(pdf));
  prompts.printAnswers = {PrintChoice{true, 2}};
  Child<QPushButton>("ButtonPrintPage")->click();
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, print::PrinterRefusesPaperText(printer, Sheet().PageSettings()));
  EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("\"Офисный\"")));
  EXPECT_EQ(prompts.messages.back().flags.icon, MsgIcon::Warning);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(Orders().size(), 1u);
  EXPECT_EQ(Journal(LogKind::PrintSheet).size(), 1u);
}

// The JPEG's chroma subsampling (TJSAMP_*) and the mean difference of its
// colour channels from the reference.
std::pair<int, double> JpegAgainst(const QString& jpeg, const QImage& reference) {
  QFile file(jpeg);
  if (!file.open(QIODevice::ReadOnly)) return {-1, 255};
  const QByteArray bytes = file.readAll();
  tjhandle t = tjInitDecompress();
  int w = 0, h = 0, subsamp = -1, colorspace = -1;
  tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &w, &h, &subsamp,
                      &colorspace);
  tjDestroy(t);
  const QImage read = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
  const QImage ref = reference.convertToFormat(QImage::Format_RGB32);
  if (read.size() != ref.size()) return {subsamp, 255};
  double sum = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const QRgb p = read.pixel(x, y), q = ref.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return {subsamp, sum / (3.0 * ref.width() * ref.height())};
}

TEST_F(PrintPageTest, SavedSheetsAndPhotosAreFullColourHighQualityJpeg) {
  EnterPrintPage();
  const QString jpeg = SaveImageDialogRequest(0).selectedFilter, png = SaveImageDialogRequest(1).selectedFilter;
  // The sheet, once lossless as the reference.
  prompts.fileAnswers = {FileChoice{true, {TempPath("sheet.png")}, png},
                         FileChoice{true, {TempPath("sheet.jpg")}, jpeg}};
  form->SaveProjectImage(-1);
  form->SaveProjectImage(-1);
  const auto [sheetSampling, sheetError] = JpegAgainst(TempPath("sheet.jpg"), QImage(TempPath("sheet.png")));
  EXPECT_EQ(sheetSampling, TJSAMP_444);
  EXPECT_LT(sheetError, 1.0);
  EXPECT_EQ(QImage(TempPath("sheet.jpg")).dotsPerMeterX(), QImage(TempPath("sheet.png")).dotsPerMeterX())
      << "the sheet's resolution, as before";

  // The finished photo and the source photo.
  form->ItemPageClick(kPageEditor);
  prompts.fileAnswers = {FileChoice{true, {TempPath("final.jpg")}, jpeg}};
  ASSERT_EQ(form->SaveProjectImage(-1), SaveImageResult::Saved);
  const auto [finalSampling, finalError] = JpegAgainst(TempPath("final.jpg"), Project().FinalBitmap()->Image());
  EXPECT_EQ(finalSampling, TJSAMP_444);
  EXPECT_LT(finalError, 1.5);
  form->ItemPageClick(kPageFormat);
  prompts.fileAnswers = {FileChoice{true, {TempPath("source.jpg")}, jpeg}};
  ASSERT_EQ(form->SaveProjectImage(-1), SaveImageResult::Saved);
  const auto [sourceSampling, sourceError] = JpegAgainst(TempPath("source.jpg"), Project().SrcBitmap().Image());
  EXPECT_EQ(sourceSampling, TJSAMP_444);
  EXPECT_LT(sourceError, 1.5);
}

TEST_F(PrintPageTest, SavingTheSheetOrThePhotoRecordsItsPrice) {
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Nothing);
  EXPECT_EQ(Messages().back(), kMsgLoadPhotoToSave);
  EnterPrintPage();
  ApplicationSettings().PriceSavePage = 12.5f;
  ApplicationSettings().PriceSavePhoto = 1234.56f;
  Ctx().ModifiedProject = true;

  // The sheet: PNG chosen, the extension added; the answer stays "nothing".
  const QString png = SaveImageDialogRequest(1).selectedFilter;
  prompts.fileAnswers = {FileChoice{true, {TempPath("sheet")}, png}};
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Nothing);
  EXPECT_EQ(prompts.choosers.back().request.fileName, QStringLiteral("pphoto"));
  const QString sheetFile = TempPath("sheet.png");
  QImageReader reader(sheetFile);
  EXPECT_EQ(reader.size(), form->PrintSheet()->Size());
  EXPECT_EQ(prompts.finalSaves, (std::vector<QString>{sheetFile}));
  ASSERT_EQ(Journal(LogKind::SaveSheet).size(), 1u);
  EXPECT_EQ(Journal(LogKind::SaveSheet)[0].Msg, LogText::SheetSaved(sheetFile));
  std::vector<TOrderRecord> orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].IdAction, idaSavePage);
  EXPECT_DOUBLE_EQ(orders[0].TotalPrice, 12.5);
  EXPECT_EQ(orders[0].PhotosPrice, QStringLiteral("12,50"));
  EXPECT_FALSE(Ctx().ModifiedProject);

  // An unwritable place: the message, nothing recorded; the type is remembered.
  prompts.fileAnswers = {FileChoice{true, {TempPath("no/such/folder/sheet.png")}, png}};
  form->SaveProjectImage(-1);
  EXPECT_EQ(prompts.choosers.back().request.selectedFilter, png);
  EXPECT_EQ(Messages().back(), WriteFailureText(WriteFailure::Unavailable, TempPath("no/such/folder/sheet.png")));
  EXPECT_EQ(Orders().size(), 1u);

  // The finished photo from the processing page.
  form->ItemPageClick(kPageEditor);
  Ctx().ModifiedProject = true;
  prompts.fileAnswers = {FileChoice{true, {TempPath("final.jpg")}, SaveImageDialogRequest(0).selectedFilter}};
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Saved);
  EXPECT_EQ(QImageReader(TempPath("final.jpg")).size(), Project().FinalBitmap()->Image().size());
  EXPECT_EQ(Journal(LogKind::SaveFinishedPhoto).size(), 1u);
  EXPECT_FALSE(Ctx().ModifiedProject);
  orders = Orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[1].IdAction, idaSavePhoto);
  EXPECT_EQ(orders[1].PhotosPrice, QStringLiteral("1234,56"));

  // A photo that cannot be written: the sheet's message, nothing recorded,
  // still modified.
  Ctx().ModifiedProject = true;
  const qsizetype messagesBefore = Messages().size();
  prompts.fileAnswers = {
      FileChoice{true, {TempPath("no/such/folder/final.jpg")}, SaveImageDialogRequest(0).selectedFilter}};
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Nothing);
  ASSERT_EQ(Messages().size(), messagesBefore + 1);
  EXPECT_EQ(Messages().back(), WriteFailureText(WriteFailure::Unavailable, TempPath("no/such/folder/final.jpg")));
  EXPECT_EQ(Orders().size(), 2u);
  EXPECT_EQ(Journal(LogKind::SaveFinishedPhoto).size(), 1u);
  EXPECT_TRUE(Ctx().ModifiedProject);

  // The source photo from the format page keeps the project modified.
  form->ItemPageClick(kPageFormat);
  Ctx().ModifiedProject = true;
  prompts.fileAnswers = {FileChoice{true, {TempPath("source.bmp")}, SaveImageDialogRequest(3).selectedFilter}};
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Saved);
  EXPECT_EQ(QImageReader(TempPath("source.bmp")).size(), Project().SrcBitmap().Image().size());
  EXPECT_EQ(Journal(LogKind::SaveSourcePhoto).size(), 1u);
  EXPECT_TRUE(Ctx().ModifiedProject);

  // Cancelled.
  prompts.fileAnswers = {FileChoice{}};
  EXPECT_EQ(form->SaveProjectImage(-1), SaveImageResult::Cancelled);

  // The quick-save items preselect their type, which the next save keeps.
  for (const auto& [item, type] :
       {std::pair{"ItemQuickSaveBMP", 3}, {"ItemQuickSaveTIFF", 2}, {"ItemQuickSaveJPEG", 0}}) {
    prompts.fileAnswers = {FileChoice{}};
    form->findChild<QAction*>(QLatin1String(item))->trigger();
    EXPECT_EQ(prompts.choosers.back().request.selectedFilter, SaveImageDialogRequest(type).selectedFilter) << item;
    EXPECT_EQ(prompts.choosers.back().request.defaultSuffix, SaveImageDialogRequest(type).defaultSuffix) << item;
  }
  prompts.fileAnswers = {FileChoice{}};
  form->SaveProjectImage(-1);
  EXPECT_EQ(prompts.choosers.back().request.defaultSuffix, QStringLiteral("jpg"));
}

TEST_F(PrintPageTest, ThePaperButtonDropsThePickerAndThePickSwitchesTheSheet) {
  print::TFormPageFormats picker;
  form->SetPagePicker(&picker);
  EnterPrintPage();
  QToolButton* paper = Child<QToolButton>("ButtonPageFormat");
  paper->setDown(true);
  emit paper->pressed();
  ASSERT_TRUE(picker.isVisible());
  // Under the button's bottom-left corner, one pixel lower (the offscreen
  // platform may add its frame of a couple of pixels).
  const QPoint below = paper->mapToGlobal(QPoint(0, paper->height() + 1));
  EXPECT_LE((picker.pos() - below).manhattanLength(), 4);
  EXPECT_EQ(picker.ListFormats()->currentRow(), 1);

  // The paper in use only closes the picker.
  Ctx().ModifiedProject = false;
  picker.ListFormatsClick(1);
  EXPECT_FALSE(picker.isVisible());
  EXPECT_FALSE(Ctx().ModifiedProject);

  emit paper->pressed();
  const QString third = picker.ListFormats()->item(2)->text();
  picker.ListFormatsClick(2);
  EXPECT_EQ(Sheet().PageSettings().Tag, 2);
  EXPECT_EQ(paper->text(), third);
  EXPECT_TRUE(Ctx().ModifiedProject);
  EXPECT_EQ(RunHelpTimer(), 0);
  EXPECT_GT(Sheet().GetImageCount(), 0);
}

TEST_F(PrintPageTest, ThePanelOverTheSheetDropsCaptionsWhenNarrow) {
  EnterPrintPage();
  QWidget* panel = Child<QWidget>("PanelPrint1");
  QToolButton* setFormat = Child<QToolButton>("ButtonSetFormat");
  QToolButton* reset = Child<QToolButton>("ButtonPrintReset");
  struct Case {
    int width;
    bool setFormatCaption, resetCaption;
  };
  for (const Case c :
       {Case{419, false, false}, Case{420, true, false}, Case{499, true, false}, Case{500, true, true}}) {
    panel->setFixedWidth(c.width);
    form->PanelPrint1Resize();
    EXPECT_EQ(!setFormat->text().isEmpty(), c.setFormatCaption) << c.width;
    EXPECT_EQ(setFormat->width(), c.setFormatCaption ? 229 : 37) << c.width;
    EXPECT_EQ(!reset->text().isEmpty(), c.resetCaption) << c.width;
    EXPECT_EQ(reset->width(), c.resetCaption ? 126 : 37) << c.width;
  }
}

}  // namespace
}  // namespace idsnap
