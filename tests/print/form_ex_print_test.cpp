// The block printing window offscreen over a temporary data folder: the page
// label and its navigation, the hint bar, deleting and clearing blocks with
// their journal records, the margin question under hand placement, the
// stored paper's fall-back, reopening, and the print button.
#include "print/ui/form_ex_print.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/xor_scrambler.h"
#include "journal/log_manager.h"
#include "print/page_formats.h"
#include "print/printer_paper.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// Each test starts from an empty blocks folder, a data folder with a Log subfolder, four portrait
// papers in millimetres without borders, a journal wired into the blocks manager, and the stored
// paper index 1; Open then builds the window over these. TearDown drops the window before the
// blocks manager and the journal it was built on, since the window holds references to both and
// still writes its settings while closing.
class FormExPrintTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // 300 dpi matches the blocks WriteBlock saves, so 1181 pixels make 1181 / 300 × 25.4 ≈ 100 mm,
    // the square paper's side.
    ApplicationSettings().GlobalDPI = 300;
    data = TempPath("appdata/Data") + "/";
    folder = TempPath("appdata/Blocks") + "/";
    QDir().mkpath(data + "Log");
    QDir().mkpath(folder);
    // The order fixes the indices the tests use: 0 the photo paper, 1 the square, 2 A5, 3 A4.
    AddPaper("Фото 10x15", 100, 150);
    AddPaper("Квадрат", 100, 100);
    AddPaper("Бумага A5", 148, 210);
    AddPaper("Бумага A4", 210, 297);
    log = std::make_unique<TLogManager>(data + "Log/");
    blocks = std::make_unique<TBlocksManager>(folder);
    // The journal is set on the blocks manager so that deleting and clearing write the records
    // Journal reads back.
    blocks->SetLog(log.get());
    Store().WriteInteger(kProductKey, "FormExPrintPageIndex", 1);  // the square
  }
  void TearDown() override {
    window.reset();
    blocks.reset();
    log.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  static SettingsStore& Store() { return SettingsStore::Instance(); }
  // Zero borders leave the whole sheet printable, so a block of exactly the paper's size fills one
  // sheet.
  void AddPaper(const QString& name, float w, float h) {
    TPageFormat* f = papers.AddFormat();
    f->Name = name;
    f->Units = unMm;
    f->Width = w;
    f->Height = h;
    f->IsLandscape = false;
    f->BorderTop = f->BorderLeft = f->BorderRight = f->BorderBottom = 0;
  }
  // A scrambled one-colour block of w × h pixels at 300 dpi.
  QString WriteBlock(int number, int w, int h) {
    // The block number gives both the file name and, through the hue below, a colour of its own.
    const QString file = folder + BlockFileName(number);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(number * 40 % 360, 160, 200));
    // 11811 dots per metre is 300 dpi (300 / 0.0254 ≈ 11811), keeping the block's physical size in
    // step with GlobalDPI.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    EXPECT_TRUE(image.save(file, "PNG"));
    // The PNG is saved plain first, which the EXPECT checks, and then scrambled in place with the
    // print-blocks key.
    XorFile(file, QLatin1String(kXorKeyPrintBlocks));
    return file;
  }
  // 1181 pixels: the square paper's side at 300 dpi.
  void WriteFullSheets(int count) {
    // Numbers start at 1 and each block takes a sheet of its own, so count blocks give count
    // pages.
    for (int i = 1; i <= count; ++i) WriteBlock(i, 1181, 1181);
  }
  void Open() {
    window = std::make_unique<TFormExPrint>(*blocks, papers, data, log.get(), printer);
    window->resize(884, 646);
    window->show();
    // Runs the show-page timer's handler at once instead of waiting for the timer, so the pages
    // are laid out and the wait panel hidden when Open returns.
    window->TimerShowPageTimer();
  }
  QString PageLabel() { return window->LabelPageCount()->text(); }
  std::vector<TLogRecord> Journal(LogKind kind) {
    // Records are reloaded from the journal's folder on each call, so a record written since the
    // last call is seen; the matching records are copied out.
    log->LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : log->List())
      if (r->IdAction == kind) out.push_back(*r);
    return out;
  }
  void SelectThumbnail(int row) { window->ImageBrowser()->setCurrentRow(row); }
  // Takes the first image layer of the sheet shown; null when the sheet holds none, which callers
  // assert against.
  TImageLayer* FirstLayer() {
    LayerCollection& layers = window->SheetOfView().Layers();
    for (int i = 0; i < layers.Count(); ++i)
      if (auto* l = dynamic_cast<TImageLayer*>(layers.At(i))) return l;
    return nullptr;
  }

  // The fixture's screen is 1500 × 900 at 96 dpi for every test; the small-screen test lays a
  // smaller one over it.
  test::ScopedScreenInfo screen{QSize(1500, 900), 96};
  // prompts records the messages, questions and print dialogs the window raises and answers them
  // from the queued answers; a print dialog with no answer queued counts as cancelled.
  test::ScopedPrompts prompts;
  QString data, folder;
  TPageManager papers;
  std::unique_ptr<TLogManager> log;
  std::unique_ptr<TBlocksManager> blocks;
  // The window gets this printer by reference, so a test may change its page size after Open.
  QPrinter printer{QPrinter::HighResolution};
  std::unique_ptr<TFormExPrint> window;
};

// Three full sheets give three pages and the window opens on the last; the label counts pages from
// 1 while LastPageIndex counts from 0, so the first page is index 0.
TEST_F(FormExPrintTest, OpensOnTheLastSheetAndNavigates) {
  WriteFullSheets(3);
  Open();
  EXPECT_EQ(window->windowTitle(), kExPrintCaption);
  EXPECT_TRUE(window->PanelWait()->isHidden());
  EXPECT_EQ(window->ButtonPageFormat()->text(), QStringLiteral("Квадрат"));
  EXPECT_EQ(PageLabel(), QStringLiteral("Страница 3 из 3"));
  EXPECT_FALSE(window->findChild<QWidget*>("ButtonPageNext")->isEnabled());
  window->ButtonPagePrevClick();
  window->ButtonPagePrevClick();
  EXPECT_EQ(PageLabel(), QStringLiteral("Страница 1 из 3"));
  EXPECT_FALSE(window->findChild<QWidget*>("ButtonPagePrev")->isEnabled());
  window->ButtonPagePrevClick();  // no sheet before the first
  // A press before the first page leaves the index at 0 rather than going below it.
  EXPECT_EQ(blocks->LastPageIndex(), 0);
  window->ButtonPageNextClick();
  EXPECT_EQ(PageLabel(), QStringLiteral("Страница 2 из 3"));

  // Every thumbnail is placed: bold, without ".png".
  ASSERT_EQ(window->ImageBrowser()->count(), 3);
  EXPECT_EQ(window->ImageBrowser()->item(0)->text(), QStringLiteral("Блок 01"));
  EXPECT_TRUE(window->ImageBrowser()->item(0)->font().bold());
  EXPECT_FALSE(window->PanelTopHint()->isVisible());
}

// A 2000-pixel block is 2000 / 300 × 25.4 ≈ 169 mm, too large for the 100 mm square, so it is
// never placed; the hint shows with two such blocks but not with one.
TEST_F(FormExPrintTest, HintShowsWhenTwoListedBlocksFoundNoSheet) {
  struct Case {
    int fitting, tooLarge;
    bool hint;
  };
  for (const Case c : {Case{4, 1, false}, Case{3, 2, true}}) {
    // The folder is emptied here and the window dropped at the end of each case, so the cases do
    // not see each other's blocks.
    for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + f);
    WriteFullSheets(c.fitting);
    for (int i = 0; i < c.tooLarge; ++i) WriteBlock(c.fitting + 1 + i, 2000, 2000);
    Open();
    EXPECT_EQ(blocks->PlacedCount(), c.fitting);
    EXPECT_EQ(window->PanelTopHint()->isVisible(), c.hint) << c.fitting;
    window.reset();
  }
}

// BlockDeleted gets the number of blocks left: 1 after the first delete, 0 after the last.
// Deleting the last block asks a question of its own, empties the folder and ends the window with
// Abort without any print dialog.
TEST_F(FormExPrintTest, DeletingThumbnailsWritesTheBlocksLeftAndTheLastOneAborts) {
  WriteFullSheets(2);
  Open();
  SelectThumbnail(0);
  // One Yes is queued for the confirmation each delete asks.
  prompts.messageAnswers = {MsgResult::Yes};
  window->ButtonDeleteClick();
  EXPECT_EQ(prompts.messages.back().text, kAskDeleteBlock);
  EXPECT_EQ(window->ImageBrowser()->count(), 1);
  EXPECT_EQ(PageLabel(), QStringLiteral("Страница 1 из 1"));
  ASSERT_EQ(Journal(LogKind::DeleteBlock).size(), 1u);
  EXPECT_EQ(Journal(LogKind::DeleteBlock)[0].Msg, LogText::BlockDeleted(1));
  EXPECT_EQ(window->Result(), MsgResult::None);

  SelectThumbnail(0);
  prompts.messageAnswers = {MsgResult::Yes};
  window->ButtonDeleteClick();
  EXPECT_EQ(prompts.messages.back().text, kAskDeleteLastBlock);
  EXPECT_EQ(window->Result(), MsgResult::Abort);
  EXPECT_EQ(Journal(LogKind::DeleteBlock).back().Msg, LogText::BlockDeleted(0));
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(prompts.printDialogs.empty());
}

// A No leaves both files and the result unset; a Yes removes every file, writes one clear record
// and ends the window with Abort.
TEST_F(FormExPrintTest, ClearingDeletesEveryBlockAndAborts) {
  WriteFullSheets(2);
  Open();
  prompts.messageAnswers = {MsgResult::No};
  window->ButtonClearClick();
  EXPECT_EQ(window->Result(), MsgResult::None);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  prompts.messageAnswers = {MsgResult::Yes};
  window->ButtonClearClick();
  EXPECT_EQ(window->Result(), MsgResult::Abort);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  ASSERT_EQ(Journal(LogKind::ClearBlocks).size(), 1u);
  EXPECT_EQ(Journal(LogKind::ClearBlocks)[0].Msg, QStringLiteral("Все блоки для последующей печати удалены."));
}

// Two 300 × 200 pixel blocks, about 25 × 17 mm, share one sheet. Rotating a selected block turns
// on hand placement; a margin change then starts the help timer, whose handler asks whether to
// give up the hand layout.
TEST_F(FormExPrintTest, MarginChangeUnderHandPlacementAsksAndNoKeepsEverything) {
  WriteBlock(1, 300, 200);
  WriteBlock(2, 300, 200);
  Open();
  window->ButtonPrintRotateClick(true);  // nothing selected
  EXPECT_EQ(prompts.messages.back().text, kMsgSelectToRotate);
  TImageLayer* layer = FirstLayer();
  ASSERT_TRUE(layer);
  blocks->PageEditor()->SetSelection(layer);
  window->ButtonPrintRotateClick(true);
  ASSERT_TRUE(blocks->PrintManager()->HandPositions());
  // The rotated block's angle is kept to check that No leaves the hand layout untouched.
  const int angle = dynamic_cast<TBlockImage*>(layer->PrintImage())->Angle();

  window->EditPageBorder(1)->SetValue(5);
  // Change is emitted by hand so the edit's change handler runs and starts the help timer.
  emit window->EditPageBorder(1)->Change();
  EXPECT_TRUE(window->HelpTimer()->isActive());
  prompts.yesNoAnswers = {YesNoAnswer{MsgResult::No, false}};
  // The handler is run directly rather than waiting for the timer to fire.
  window->HelpTimerTimer();
  ASSERT_EQ(prompts.yesNoQuestions.size(), 1u);
  EXPECT_EQ(prompts.yesNoQuestions[0], kMsgAskDisableBlockLayout);
  // No puts the edit back to 0 and keeps the top border at 0, hand placement on and the block's
  // angle as it was, which shows that EditPageBorder(1) drives BorderTop.
  EXPECT_EQ(double(window->EditPageBorder(1)->Value()), 0.0);
  EXPECT_TRUE(blocks->PrintManager()->HandPositions());
  EXPECT_EQ(blocks->PrintManager()->PageSettings().BorderTop, 0.f);
  ASSERT_TRUE(FirstLayer());
  EXPECT_EQ(dynamic_cast<TBlockImage*>(FirstLayer()->PrintImage())->Angle(), angle);

  // Yes applies the margin and lays the blocks out automatically.
  window->EditPageBorder(1)->SetValue(5);
  // This time only SetValue runs before the handler, and the handler still takes the edit's new 5.
  prompts.yesNoAnswers = {YesNoAnswer{MsgResult::Yes, false}};
  window->HelpTimerTimer();
  EXPECT_FALSE(blocks->PrintManager()->HandPositions());
  EXPECT_EQ(blocks->PrintManager()->PageSettings().BorderTop, 5.f);
}

// With the stored index out of range, 99 or -5, the cases show the fallback: a paper named "Бумага
// A4" wins even at A5 size; without that name, four papers give the fourth, which measures 210 ×
// 297, and three papers give the first.
TEST_F(FormExPrintTest, StoredPaperThatIsGoneFallsBack) {
  WriteBlock(1, 100, 100);
  struct Case {
    int stored;
    bool keepA4;
    int papers;
    int expected;
  };
  for (const Case c : {Case{99, true, 4, 3}, Case{-5, true, 4, 3}, Case{99, false, 4, 3}, Case{99, false, 3, 0}}) {
    QFile::remove(data + kPageSettingsBlocksFile);  // its name would stand
    papers.Clear();
    AddPaper("Фото 10x15", 100, 150);
    AddPaper(c.keepA4 ? "Свой" : "Квадрат", 100, 100);
    AddPaper(c.keepA4 ? "Бумага A4" : "Бумага A5", 148, 210);
    if (c.papers > 3) AddPaper("Последняя", 210, 297);
    // Tag is set to -1 before every opening, so each case starts from the same page settings.
    blocks->PrintManager()->PageSettings().Tag = -1;
    Store().WriteInteger(kProductKey, "FormExPrintPageIndex", c.stored);
    Open();
    const int expected = c.keepA4 ? 2 : c.expected;
    EXPECT_EQ(window->PaperIndex(), expected) << c.stored << " " << c.keepA4 << " " << c.papers;
    EXPECT_EQ(window->ButtonPageFormat()->text(), papers.GetFormat(expected)->Name);
    window.reset();
    // The paper chosen is kept at closing.
    EXPECT_EQ(Store().ReadInteger(kProductKey, "FormExPrintPageIndex"), expected);
    // Closing also writes the page settings file again.
    EXPECT_TRUE(QFileInfo::exists(data + kPageSettingsBlocksFile));
  }
}

// Rotating a block turns hand placement on; closing the window empties the print manager but
// leaves the block files, and the next opening lays both blocks out automatically with angle 0.
TEST_F(FormExPrintTest, ReopeningLaysEveryBlockOutAfresh) {
  WriteFullSheets(2);
  Open();
  TImageLayer* layer = FirstLayer();
  ASSERT_TRUE(layer);
  blocks->PageEditor()->SetSelection(layer);
  window->ButtonPrintRotateClick(false);
  ASSERT_TRUE(blocks->PrintManager()->HandPositions());
  window.reset();
  EXPECT_EQ(blocks->PrintManager()->GetImageCount(), 0);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);  // the files stay

  Open();
  EXPECT_FALSE(blocks->PrintManager()->HandPositions());
  EXPECT_EQ(blocks->PlacedCount(), 2);
  for (int i = 0; i < blocks->PrintManager()->GetImageCount(); ++i)
    EXPECT_EQ(blocks->PrintManager()->GetImage(i)->Angle(), 0);
}

TEST_F(FormExPrintTest, PrintButtonAcceptedClosesWithOkAndItsCopies) {
  WriteFullSheets(1);
  Open();
  window->ButtonSaveClick();  // the dialog cancelled
  EXPECT_EQ(window->Result(), MsgResult::None);
  prompts.printAnswers = {PrintChoice{true, 3}};
  window->ButtonSaveClick();
  // Both dialogs, the cancelled one included, are recorded; the accepted one's copy count becomes
  // the window's Copies.
  EXPECT_EQ(prompts.printDialogs.size(), 2u);
  EXPECT_EQ(window->Result(), MsgResult::OK);
  EXPECT_EQ(window->Copies(), 3);
}

// The printer's papers are faked as one that offers only A4, which cannot take the 100 × 100 mm
// square; the refusal message is built from the printer and the block page settings, and the
// window stays open with no result.
TEST_F(FormExPrintTest, PrintDialogOpensOnTheBlockPaperAndAPrinterThatCannotTakeItKeepsTheWindowOpen) {
  WriteFullSheets(1);
  Open();
  printer.setPageSize(QPageSize(QPageSize::A4));
  PrinterPapers office;
  office.Name = QStringLiteral("Офисный");
  office.Sizes = {QPageSize(QPageSize::A4)};
  SetPrinterPapersSource([&](const QPrinter&) { return office; });
  // The guard clears the fake papers at the end of the test, even when an ASSERT returns early.
  const auto restore = qScopeGuard([] { SetPrinterPapersSource({}); });
  prompts.printAnswers = {PrintChoice{true, 2}};
  window->ButtonSaveClick();
  ASSERT_EQ(prompts.printDialogs.size(), 1u);
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, PrinterRefusesPaperText(printer, blocks->PrintManager()->PageSettings()));
  EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("\"Квадрат\" (100 x 100 мм)")));
  EXPECT_EQ(window->Result(), MsgResult::None) << "open: another paper can be chosen";

  SetPrinterPapersSource({});  // a printer that takes it
  prompts.printAnswers = {PrintChoice{true, 2}};
  window->ButtonSaveClick();
  ASSERT_EQ(prompts.printDialogs.size(), 2u);
  // The dialog opens on the square paper, 100 × 100 mm, though the printer was set to A4 before.
  const QSizeF shown = prompts.printDialogs[1].pageSize.size(QPageSize::Millimeter);
  EXPECT_NEAR(shown.width(), 100, 0.01);
  EXPECT_NEAR(shown.height(), 100, 0.01);
  EXPECT_EQ(window->Result(), MsgResult::OK);
}

// The local ScopedScreenInfo gives 1366 × 768; the window is built but neither shown nor resized,
// and an empty fault text means it fits.
TEST_F(FormExPrintTest, FitsASmallScreen) {
  WriteFullSheets(2);
  test::ScopedScreenInfo small(QSize(1366, 768), 96);
  window = std::make_unique<TFormExPrint>(*blocks, papers, data, log.get(), printer);
  EXPECT_EQ(idsnap::test::SmallScreenFaults(*window), "");
}

}  // namespace
}  // namespace idsnap::print
