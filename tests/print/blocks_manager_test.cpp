// Block printing without a window: the block files and their names, the
// scrambled pictures, laying blocks out with the turned try, the merged
// order, and print runs to numbered PDF files through the progress window.
#include "print/blocks_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/xor_scrambler.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using test::ScopedPrompts;
using test::ScopedScreenInfo;

// Each test gets settings reset to defaults, a global resolution of 300 dpi, an empty Blocks
// folder with a fresh manager, and a square page with no borders.
class BlocksTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    ApplicationSettings().GlobalDPI = 300;
    folder = TempPath("Blocks") + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The manager works over this folder. Its PrintManager holds the page settings, sheets and
    // images the tests inspect.
    manager = std::make_unique<TBlocksManager>(folder);
    // 100 × 100 mm at 300 dpi: 1181 pixels a side, no margins.
    TPageSettings& s = manager->PrintManager()->PageSettings();
    // With every border and gap at zero, the whole 1181-pixel square is usable. The page name
    // reaches order records as PageFormat.
    s.Units = unMm;
    s.PageW = s.PageH = 100;
    s.Portrait = true;
    s.BorderTop = s.BorderLeft = s.BorderRight = s.BorderBottom = s.BorderBlocks = s.BorderMarker = 0;
    s.Name = QStringLiteral("Квадрат");
  }
  void TearDown() override {
    // The manager goes first so it is gone before the settings are reset.
    manager.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // A scrambled block of one colour, as saving a sheet leaves it.
  QString WriteBlock(int number, int w, int h, int dpi = 300, QRgb color = 0xFF336699u) {
    // The resolution is stored as dots per metre: 300 / 0.0254 = 11811.02, rounded to 11811.
    // XorFile then scrambles the saved file in place with the block key, as real block files are
    // kept.
    const QString file = folder + BlockFileName(number);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    image.setDotsPerMeterX(Round(dpi / 0.0254));
    image.setDotsPerMeterY(Round(dpi / 0.0254));
    EXPECT_TRUE(image.save(file, "PNG"));
    XorFile(file, QLatin1String(kXorKeyPrintBlocks));
    return file;
  }
  void WriteRecord(const QString& block, double price, const QString& name) {
    // A one-photo order saved at the block's path plus the record suffix, where the manager looks
    // for it. The price goes through PriceText.
    TOrderRecord r;
    r.AddPhoto(name + ".jpg", QStringLiteral("3x4"), QStringLiteral("4"), PriceText(price));
    ASSERT_TRUE(r.SaveToFile(block + kBlockRecordSuffix));
  }
  // Null when the image at i is not a TBlockImage.
  TBlockImage* Block(int i) { return dynamic_cast<TBlockImage*>(manager->PrintManager()->GetImage(i)); }

  // A 1800 × 1200 screen at 96 dpi gives a 600 × 400 preview box, a third of each side.
  // ScopedPrompts records messages and progress windows instead of showing them.
  ScopedScreenInfo screen{QSize(1800, 1200), 96};
  ScopedPrompts prompts;
  QString folder;
  std::unique_ptr<TBlocksManager> manager;
};

TEST_F(BlocksTest, NamesTakeTheFirstFreeNumberWithTwoDigitsAtLeast) {
  // Numbers are padded to two digits but not capped, so 100 keeps three.
  EXPECT_EQ(BlockFileName(1), QStringLiteral("Блок 01.png"));
  EXPECT_EQ(BlockFileName(100), QStringLiteral("Блок 100.png"));
  WriteBlock(1, 10, 10);
  WriteBlock(3, 10, 10);
  // 1 and 3 are taken, so the first gap, 2, is chosen.
  EXPECT_EQ(NextBlockFile(folder), folder + QStringLiteral("Блок 02.png"));
  // Only the names matter, so empty files fill 1 to 99 and the next free number is 100.
  for (int n = 1; n <= 99; ++n) QFile(folder + BlockFileName(n)).open(QIODevice::WriteOnly);
  EXPECT_EQ(NextBlockFile(folder), folder + QStringLiteral("Блок 100.png"));

  const struct {
    const char* name;
    bool own;
  } cases[] = {{"Блок 01.png", true},  {"Блок 100.png", true},     {"Блок 1.png", false},
               {"Блок 01.jpg", false}, {"Мой Блок 01.png", false}, {"Блок 01.png.rec", false}};
  // Only the exact prefix, at least two digits and a .png ending count. A record file's name is
  // not a block.
  for (const auto& c : cases) EXPECT_EQ(IsBlockFileName(QString::fromUtf8(c.name)), c.own) << c.name;
}

TEST_F(BlocksTest, ScrambledBlockLoadsBackAndBadFilesLoadEmpty) {
  const QString file = WriteBlock(1, 40, 30, 300, 0xFF102030u);
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().startsWith("\x89PNG"));  // not readable as it lies
  // LoadBlockPicture unscrambles in memory, and the size and colour come back unchanged.
  const QImage back = LoadBlockPicture(file);
  ASSERT_EQ(back.size(), QSize(40, 30));
  EXPECT_EQ(back.pixel(5, 5), 0xFF102030u);

  // Plain PNG (never scrambled), truncated, gone, a declared 100000² picture.
  QImage plain(8, 8, QImage::Format_RGB32);
  plain.fill(Qt::red);
  plain.save(folder + "plain.png", "PNG");
  QFile::copy(file, folder + "cut.png");
  QFile cut(folder + "cut.png");
  cut.resize(cut.size() / 2);
  // The header is scrambled with the block key like a real block. It must still load as null, with
  // nothing else after it.
  QByteArray huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0", 33);
  XorBytes(huge, QLatin1String(kXorKeyPrintBlocks));
  QFile h(folder + "huge.png");
  ASSERT_TRUE(h.open(QIODevice::WriteOnly));
  h.write(huge);
  h.close();
  for (const char* bad : {"plain.png", "cut.png", "gone.png", "huge.png"})
    EXPECT_TRUE(LoadBlockPicture(folder + bad).isNull()) << bad;

  // A block whose picture cannot be read is not placed; nothing crashes.
  manager->UpdateListBlocks();
  manager->AddAllBlocks();
  ASSERT_EQ(manager->PrintManager()->GetImageCount(), 1);
  EXPECT_EQ(Block(0)->BlockFile(), file);
  EXPECT_FALSE(Block(0)->Bitmap().Empty());
}

TEST_F(BlocksTest, FullA4SheetAt600DpiLoadsBackEqual) {
  // Saved as the print page saves a sheet, then scrambled in place.
  QImage sheet(4961, 7016, QImage::Format_RGB32);
  for (int y = 0; y < sheet.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
    for (int x = 0; x < sheet.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  const QString file = folder + BlockFileName(1);
  Bitmap32 bitmap;
  bitmap.Image() = sheet;
  ASSERT_TRUE(SaveBitmap32ToFile(bitmap, file, 600));
  XorFile(file, QLatin1String(kXorKeyPrintBlocks));
  const QImage back = LoadBlockPicture(file);
  ASSERT_EQ(back.size(), sheet.size());
  EXPECT_TRUE(back == sheet);
  // The 600 dpi written with the sheet is read back from dots per metre.
  EXPECT_EQ(Round(back.dotsPerMeterX() * 0.0254), 600);
}

TEST_F(BlocksTest, DeletingTakesTheRecordAndClearingLeavesForeignFiles) {
  const QString a = WriteBlock(1, 100, 100), b = WriteBlock(2, 100, 100);
  WriteRecord(a, 10, "a");
  WriteRecord(b, 20, "b");
  QImage own(4, 4, QImage::Format_RGB32);
  own.fill(Qt::white);
  // Files that are not blocks: a picture and a text file sharing the folder.
  ASSERT_TRUE(own.save(folder + "мой снимок.png"));
  QFile(folder + "заметки.txt").open(QIODevice::WriteOnly);

  manager->AddAllBlocks();
  ASSERT_EQ(manager->BlockFiles().size(), 3);
  // Deleting by index removes the block file, its record and its added mark.
  manager->DeleteBlock(manager->BlockFiles().indexOf(a));
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_FALSE(QFileInfo::exists(a + kBlockRecordSuffix));
  EXPECT_FALSE(manager->IsBlockAdded(a));
  EXPECT_TRUE(manager->IsBlockAdded(b.toUpper()));  // without regard to case

  manager->ClearBlocks();
  EXPECT_TRUE(manager->BlockFiles().isEmpty());
  // Clearing removes every block and its record. The two files that are not blocks stay, sorted by
  // name.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("заметки.txt"), QStringLiteral("мой снимок.png")}));
}

TEST_F(BlocksTest, BlockThatFitsTurnedGoesOnTheLastSheetElseOnANewOneUnturned) {
  WriteBlock(1, 1181, 700);  // the whole width, 481 rows left below
  WriteBlock(2, 400, 600);   // only turned (600 × 400) under the first
  WriteBlock(3, 700, 600);   // neither way: a sheet of its own
  manager->AddAllBlocks();
  TPrintManager& pm = *manager->PrintManager();
  ASSERT_EQ(pm.GetPageCount(), 2);
  // The first block leaves 481 rows. Block 2 needs 600 rows unturned, but turned it is 600 × 400
  // and fits, so it sits on sheet 0 at 270 degrees.
  EXPECT_EQ(Block(1)->Angle(), 270);
  EXPECT_EQ(pm.FindOnPages(Block(1)), 0);
  EXPECT_EQ((Block(1)->GetSize()), (TPoint{600, 400}));
  EXPECT_EQ(Block(2)->Angle(), 0);
  // Block 3, 700 × 600, fits under the first block in neither direction and opens sheet 1
  // unturned.
  EXPECT_EQ(pm.FindOnPages(Block(2)), 1);
  EXPECT_EQ(manager->LastPageIndex(), 1);
}

TEST_F(BlocksTest, BlockThatFitsNowhereTurnedOpensANewSheetUnturned) {
  TPageSettings& s = manager->PrintManager()->PageSettings();
  // 150 mm at 300 dpi: 150 / 25.4 × 300 = 1771.65, rounded to 1772.
  s.PageH = 150;  // 1181 × 1772
  WriteBlock(1, 1181, 700);
  // Turned, it would be 1772 wide on a sheet 1181 wide, so it fits nowhere that way. It goes
  // unturned onto a new sheet, and both blocks are placed.
  WriteBlock(2, 1181, 1772);  // a whole sheet: turned it fits on none
  manager->AddAllBlocks();
  EXPECT_EQ(manager->PrintManager()->GetPageCount(), 2);
  EXPECT_EQ(Block(1)->Angle(), 0);
  EXPECT_EQ(manager->PrintManager()->FindOnPages(Block(1)), 1);
  EXPECT_EQ(manager->PlacedCount(), 2);
}

TEST_F(BlocksTest, FourLeftTurnsRestoreAngleSizeAndPreview) {
  WriteBlock(1, 300, 100);
  manager->AddAllBlocks();
  SheetView view;
  // Shows sheet 0 in a view. Its layer 0 is this block's layer.
  manager->ShowPage(0, &view);
  auto* layer = dynamic_cast<TImageLayer*>(view.Layers().At(0));
  ASSERT_TRUE(layer);
  TBlockImage* block = Block(0);
  const QSize preview = block->Bitmap().Image().size();
  const QRectF before = layer->Location();
  // true turns left: the angle goes from 0 to 270, and the size, preview and layer width all swap.
  // A turn by hand also switches on hand positions.
  manager->RotateBlock(layer, true);
  EXPECT_EQ(block->Angle(), 270);
  EXPECT_EQ((block->GetSize()), (TPoint{100, 300}));
  EXPECT_EQ(block->Bitmap().Image().size(), preview.transposed());
  EXPECT_NEAR(layer->Location().width(), before.height(), 1e-9);
  EXPECT_TRUE(manager->PrintManager()->HandPositions());
  // Three more left turns complete the circle and restore everything.
  for (int i = 0; i < 3; ++i) manager->RotateBlock(layer, true);
  EXPECT_EQ(block->Angle(), 0);
  EXPECT_EQ((block->GetSize()), (TPoint{300, 100}));
  EXPECT_EQ(block->Bitmap().Image().size(), preview);
  EXPECT_NEAR(layer->Location().width(), before.width(), 1e-9);
}

TEST_F(BlocksTest, SizeOnTheSheetFollowsTheStoredResolutionAndPreviewIsAThirdOfTheScreen) {
  WriteBlock(1, 1200, 600, 600);  // saved while the program printed at 600 dpi
  WriteBlock(2, 1200, 600, 300);
  manager->AddAllBlocks();
  // The size on the sheet is pixels × 300 / stored dpi. 1200 × 600 at 600 dpi gives 600 × 300; at
  // 300 dpi it stays 1200 × 600.
  EXPECT_EQ((Block(0)->GetSize()), (TPoint{600, 300}));
  EXPECT_EQ((Block(1)->GetSize()), (TPoint{1200, 600}));
  // The preview scale is min(600/1200, 400/600) = 0.5, giving 600 × 300.
  EXPECT_EQ(Block(1)->Bitmap().Image().size(), QSize(600, 300));  // fitted into 600 × 400
}

TEST_F(BlocksTest, OrderMergesTheRecordsOfPlacedBlocksWhateverTheCopies) {
  const QString a = WriteBlock(1, 100, 100), b = WriteBlock(2, 100, 100);
  WriteRecord(a, 150, "a");
  WriteRecord(b, 200, "b");
  manager->AddAllBlocks();
  TOrderRecord order;
  order.CopyCount = 3;
  manager->SetOrderInfo(&order);
  // CopyCount 3 does not multiply the sum: 150 + 200 = 350. Files and formats are joined with CRLF
  // after each entry.
  EXPECT_DOUBLE_EQ(order.TotalPrice, 350);
  EXPECT_EQ(order.Files, QStringLiteral("a.jpg\r\nb.jpg\r\n"));
  EXPECT_EQ(order.PageFormat, QStringLiteral("Квадрат"));

  // The same block placed twice is printed twice and counted twice.
  manager->AddBlockToPage(0);
  TOrderRecord twice;
  manager->SetOrderInfo(&twice);
  EXPECT_DOUBLE_EQ(twice.TotalPrice, 500);
  EXPECT_EQ(twice.Formats.count(QStringLiteral("\r\n")), 3);
}

TEST_F(BlocksTest, HandPlacedDeleteDropsTheEmptiedSheet) {
  const QString a = WriteBlock(1, 1181, 1181), b = WriteBlock(2, 1181, 1181);
  manager->AddAllBlocks();
  ASSERT_EQ(manager->PrintManager()->GetPageCount(), 2);
  // With hand positions on, deleting a removes its image and the sheet it emptied, and hand mode
  // stays on.
  manager->PrintManager()->SetHandPositions(true);
  manager->DeleteBlock(manager->BlockFiles().indexOf(a));
  EXPECT_EQ(manager->PrintManager()->GetPageCount(), 1);
  EXPECT_EQ(manager->PrintManager()->GetImageCount(), 1);
  EXPECT_TRUE(manager->PrintManager()->HandPositions());
  EXPECT_EQ(manager->PlacedCount(), 1);
}

class BlocksPrintTest : public BlocksTest {
 protected:
  // PrintPages numbers each sheet's file after this base name.
  void SetUp() override {
    BlocksTest::SetUp();
    log = std::make_unique<TLogManager>(TempPath("Log") + "/");
    QDir().mkpath(TempPath("Log"));
    manager->SetLog(log.get());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(TempPath("out/blocks.pdf"));
    QDir().mkpath(TempPath("out"));
  }
  void TearDown() override {
    log.reset();
    BlocksTest::TearDown();
  }
  // The file names in the output folder, sorted.
  QStringList Pdfs() { return QDir(TempPath("out")).entryList(QDir::Files, QDir::Name); }
  // Reloads the journal and keeps only records of the given kind.
  std::vector<TLogRecord> Journal(LogKind kind) {
    log->LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : log->List())
      if (r->IdAction == kind) out.push_back(*r);
    return out;
  }

  std::unique_ptr<TLogManager> log;
  QPrinter printer{QPrinter::HighResolution};
};

TEST_F(BlocksPrintTest, FinishedRunPrintsOneFilePerSheetAndDeletesOnlyThePrinted) {
  const QString a = WriteBlock(1, 1181, 1181), b = WriteBlock(2, 1181, 1181);
  WriteRecord(a, 10, "a");
  manager->AddAllBlocks();
  ASSERT_EQ(manager->PrintManager()->GetPageCount(), 2);
  EXPECT_EQ(manager->PrintPages(printer), BlocksPrintResult::Done);
  // One numbered file per sheet, and the printer's output name is set back afterwards.
  EXPECT_EQ(Pdfs(), (QStringList{"blocks-1.pdf", "blocks-2.pdf"}));
  EXPECT_EQ(printer.outputFileName(), TempPath("out/blocks.pdf"));
  QFile first(TempPath("out/blocks-1.pdf"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  // 100 mm = 100 / 25.4 × 72 = 283.46 points, written as 283.
  EXPECT_TRUE(first.readAll().contains("/MediaBox [0 0 283.000000 283.000000]")) << "the 100 mm square paper";
  ASSERT_EQ(prompts.progresses.size(), 1u);
  EXPECT_EQ(prompts.progresses[0].caption, kBlocksPrintCaption);
  // One progress step per sheet: with two sheets, 50 then 100.
  EXPECT_EQ(prompts.progresses[0].positions, (std::vector<int>{50, 100}));
  EXPECT_EQ(prompts.progresses[0].result, MsgResult::OK);
  // Every printed block and its record are gone, and one automatic-clear entry is journalled.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
  ASSERT_EQ(Journal(LogKind::ClearBlocks).size(), 1u);
  EXPECT_EQ(Journal(LogKind::ClearBlocks)[0].Msg, LogText::BlocksClearedAutomatically());
}

TEST_F(BlocksPrintTest, BlocksOnNoSheetSurviveTheRunWithTheirRecords) {
  const QString a = WriteBlock(1, 1181, 1181), b = WriteBlock(2, 1181, 1181);
  WriteRecord(b, 10, "b");
  manager->AddAllBlocks();
  SheetView view;
  manager->ShowPage(1, &view);
  // Block 1 is taken off its sheet by hand, leaving one sheet. Only a is printed and deleted. b is
  // on no sheet, so it stays with its record, and no clear entry is written while a block remains.
  manager->DelBlockFromPage(Block(1), &view);  // taken off by hand
  ASSERT_EQ(manager->PrintManager()->GetPageCount(), 1);
  EXPECT_EQ(manager->PrintPages(printer), BlocksPrintResult::Done);
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_TRUE(QFileInfo::exists(b));
  EXPECT_TRUE(QFileInfo::exists(b + kBlockRecordSuffix));
  EXPECT_TRUE(Journal(LogKind::ClearBlocks).empty());
}

TEST_F(BlocksPrintTest, AnUnreadableBlockIsSkippedNamedUnbilledAndKept) {
  const QString a = WriteBlock(1, 1181, 1181);
  const QString bad = folder + BlockFileName(2);
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x'));  // a PNG's signature, then nothing
  }
  // Scrambled like a real block, so loading fails only on its content.
  XorFile(bad, QLatin1String(kXorKeyPrintBlocks));
  WriteRecord(a, 150, "a");
  WriteRecord(bad, 200, "bad");

  manager->AddAllBlocks();
  EXPECT_EQ(manager->PrintManager()->GetImageCount(), 1) << "not placed, not even at 0 x 0";
  EXPECT_FALSE(manager->IsBlockAdded(bad));
  // The first report names the unreadable block, and a second call adds no message.
  manager->ReportUnreadable();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgUnreadableBlocks.arg(BlockFileName(2)));
  manager->ReportUnreadable();
  EXPECT_EQ(prompts.messages.size(), 1u) << "named once";

  TOrderRecord order;
  manager->SetOrderInfo(&order);
  EXPECT_DOUBLE_EQ(order.TotalPrice, 150) << "only what is printed is billed";
  // The unreadable block was never placed, so the run keeps it and its record.
  EXPECT_EQ(manager->PrintPages(printer), BlocksPrintResult::Done);
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_TRUE(QFileInfo::exists(bad));
  EXPECT_TRUE(QFileInfo::exists(bad + kBlockRecordSuffix));

  // Readable when laid out, unreadable by the print: the run stops before that
  // sheet; the sheet printed before it is billed and its block goes.
  const QString c = WriteBlock(3, 1181, 1181), d = WriteBlock(4, 1181, 1181);
  WriteRecord(c, 300, "c");
  WriteRecord(d, 400, "d");
  manager->AddAllBlocks();
  ASSERT_EQ(manager->PrintManager()->GetPageCount(), 2);
  {
    QFile f(d);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
  }
  prompts.messages.clear();
  ASSERT_TRUE(QDir().mkpath(TempPath("Stat")));
  TOrdersManager orders(TempPath("Stat"));
  // The billing writes an order for the printed sheets into orders, with copy count 1.
  EXPECT_EQ(manager->PrintPages(printer, {&orders, 1}), BlocksPrintResult::Failed);
  ASSERT_EQ(prompts.messages.size(), 1u);
  // The message joins the reason naming block 4, the printed block 3, and the kept blocks 2 and 4
  // separated by a newline.
  EXPECT_EQ(prompts.messages[0].text,
            kMsgBlocksStopped.arg(kMsgUnreadableBlocksPrint.arg(BlockFileName(4)), BlockFileName(3),
                                  BlockFileName(2) + "\n" + BlockFileName(4)));
  EXPECT_FALSE(QFileInfo::exists(c));
  for (const QString& kept : {bad, d}) EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 1u);
  // One order, for c's 300 alone.
  EXPECT_DOUBLE_EQ(orders.List()[0]->TotalPrice, 300);
}

// Cancel keeps every block and bills nothing, naming the blocks already
// printed. A failure bills the sheets that went to the printer in one order
// and removes their blocks; the rest stays, and its message names both.
TEST_F(BlocksPrintTest, CancelKeepsEveryBlockAndAFailingPrinterBillsOnlyThePrintedSheets) {
  const QString a = WriteBlock(1, 1181, 1181), b = WriteBlock(2, 1181, 1181);
  WriteRecord(a, 150, "a");
  WriteRecord(b, 200, "b");
  ASSERT_TRUE(QDir().mkpath(TempPath("Stat")));
  TOrdersManager orders(TempPath("Stat"));
  auto orderCount = [&] {
    orders.LoadAllOrders();
    return orders.List().size();
  };
  // The orders manager and copy count 2 used when billing.
  const BlocksBilling billing{&orders, 2};
  manager->AddAllBlocks();
  // Progress cancels after the second step. Only the first sheet's file is written, both blocks
  // and their records (four files) stay, the message names block 1 as printed, and nothing is
  // billed.
  prompts.progressCancelAfter = 2;
  EXPECT_EQ(manager->PrintPages(printer, billing), BlocksPrintResult::Cancelled);
  EXPECT_EQ(Pdfs(), QStringList{"blocks-1.pdf"});
  EXPECT_EQ(manager->BlockFiles().size(), 2);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgBlocksCancelled.arg(BlockFileName(1)));
  EXPECT_EQ(orderCount(), 0u);

  // The printer fails on the first sheet: nothing went out.
  prompts.progressCancelAfter = -1;
  prompts.messages.clear();
  // The output folder does not exist, so the first sheet fails as Unavailable at its numbered
  // path, and nothing is billed or deleted.
  printer.setOutputFileName(TempPath("no folder/blocks.pdf"));
  EXPECT_EQ(manager->PrintPages(printer, billing), BlocksPrintResult::Failed);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgBlocksStoppedAtOnce.arg(WriteFailureText(
                                          WriteFailure::Unavailable, TempPath("no folder/blocks-1.pdf"))));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  EXPECT_EQ(orderCount(), 0u);

  // It fails on the second: the first sheet is billed alone, its block goes.
  prompts.messages.clear();
  printer.setOutputFileName(TempPath("out/blocks.pdf"));
  ASSERT_TRUE(QDir().mkpath(TempPath("out/blocks-2.pdf")));  // a folder where the sheet's file should go
  EXPECT_EQ(manager->PrintPages(printer, billing), BlocksPrintResult::Failed);
  ASSERT_EQ(prompts.messages.size(), 1u);
  // Failure kind Other. The message names the failure, the printed block 1 and the kept block 2.
  EXPECT_EQ(prompts.messages[0].text,
            kMsgBlocksStopped.arg(WriteFailureText(WriteFailure::Other, TempPath("out/blocks-2.pdf")), BlockFileName(1),
                                  BlockFileName(2)));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{BlockFileName(2), BlockFileName(2) + ".rec"}));
  EXPECT_EQ(manager->BlockFiles(), QStringList{b});
  ASSERT_EQ(orderCount(), 1u);
  const TOrderRecord& order = *orders.List()[0];
  EXPECT_EQ(order.IdAction, idaExPrint);
  // CopyCount 2 comes from the billing, yet TotalPrice stays 150, so copies do not multiply the
  // price.
  EXPECT_EQ(order.CopyCount, 2);
  EXPECT_DOUBLE_EQ(order.TotalPrice, 150);
  EXPECT_EQ(order.Files, QStringLiteral("a.jpg\r\n"));
  EXPECT_EQ(order.PageFormat, QStringLiteral("Квадрат"));
  EXPECT_TRUE(Journal(LogKind::ClearBlocks).empty()) << "a block is left";
}

// A disk that takes the first sheet's file and cuts the second's short stops
// the run there, as a failing printer does: the first sheet alone is billed
// and its block deleted, the second's block stays with its record, and the
// file of that name from an earlier run keeps its bytes.
TEST_F(BlocksPrintTest, ASheetFileTheDiskCutsShortStopsTheRunAndKeepsTheOldFile) {
  const QString a = WriteBlock(1, 1181, 1181);  // one colour: a sheet file of a few KB
  const QString b = folder + BlockFileName(2);
  {
    // Noise: a sheet file of megabytes, far past the limit.
    QImage noise(1181, 1181, QImage::Format_RGB32);
    // The fixed seed makes the noise and the file size repeat on every run.
    QRandomGenerator random(57);
    for (int y = 0; y < noise.height(); ++y)
      random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    noise.setDotsPerMeterX(Round(300 / 0.0254));
    noise.setDotsPerMeterY(Round(300 / 0.0254));
    ASSERT_TRUE(noise.save(b, "PNG"));
    ASSERT_TRUE(XorFile(b, QLatin1String(kXorKeyPrintBlocks)));
  }
  WriteRecord(a, 150, "a");
  WriteRecord(b, 200, "b");
  const QString second = TempPath("out/blocks-2.pdf");
  // Contents from an earlier run at the second sheet's path.
  const QByteArray old = "%PDF-1.4 an earlier run";
  {
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  ASSERT_TRUE(QDir().mkpath(TempPath("Stat")));
  TOrdersManager orders(TempPath("Stat"));
  manager->AddAllBlocks();
  ASSERT_EQ(manager->PrintManager()->GetPageCount(), 2);

  // Writes are capped at 256 KiB while PrintPages runs. The plain first sheet fits; the noisy
  // second exceeds the cap and is reported as DiskFull.
  const BlocksPrintResult result = test::WithFileSizeLimit(256 * 1024, [&] {
    return manager->PrintPages(printer, {&orders, 1});
  });
  EXPECT_EQ(result, BlocksPrintResult::Failed);
  EXPECT_EQ(Pdfs(), (QStringList{"blocks-1.pdf", "blocks-2.pdf"})) << "no stray file";
  QFile first(TempPath("out/blocks-1.pdf"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_TRUE(first.readAll().endsWith("%%EOF\n")) << "the first sheet's file is whole";
  QFile kept(second);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The failed write left the earlier file byte for byte as it was.
  EXPECT_EQ(kept.readAll(), old);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{BlockFileName(2), BlockFileName(2) + ".rec"}));
  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 1u);
  EXPECT_DOUBLE_EQ(orders.List()[0]->TotalPrice, 150);
  EXPECT_TRUE(Journal(LogKind::ClearBlocks).empty());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgBlocksStopped.arg(WriteFailureText(WriteFailure::DiskFull, second),
                                                            BlockFileName(1), BlockFileName(2)));
}

TEST_F(BlocksPrintTest, PrintedSheetCarriesTheBlockAtFullSizeWithItsFrame) {
  WriteBlock(1, 600, 400, 300, 0xFF0000FFu);
  manager->AddAllBlocks();
  // RenderPage draws the sheet at print size, 1181 × 1181, not at preview size.
  const QImage sheet = manager->RenderPage(0);
  ASSERT_EQ(sheet.size(), QSize(1181, 1181));
  const TPoint at = Block(0)->Position();  // the row is centred
  // With markers on, the block's top-left and bottom-right pixels carry the frame colour, its
  // inside keeps the block colour, and the pixels just right of it and just below it are white.
  EXPECT_EQ(sheet.pixel(at.X, at.Y), kBlockFrameColor);
  EXPECT_EQ(sheet.pixel(at.X + 599, at.Y + 399), kBlockFrameColor);
  EXPECT_EQ(sheet.pixel(at.X + 300, at.Y + 200), 0xFF0000FFu);
  EXPECT_EQ(sheet.pixel(at.X + 600, at.Y + 200), 0xFFFFFFFFu);
  EXPECT_EQ(sheet.pixel(at.X + 300, at.Y + 400), 0xFFFFFFFFu);
  manager->SetMarkers(false);
  // Markers off removes the frame, so the corner shows the block's own colour.
  EXPECT_EQ(manager->RenderPage(0).pixel(at.X, at.Y), 0xFF0000FFu);
  // The preview stays as it was.
  EXPECT_EQ(Block(0)->Bitmap().Image().size(), QSize(600, 400));
}

}  // namespace
}  // namespace idsnap::print
