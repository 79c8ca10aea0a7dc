// Block printing from the main window: the print page's sheet saved as a
// block with its record, the block window opened over the saved blocks and
// the print run after it to numbered PDF files, with the order counted only
// for a run that sent every sheet; the blocks end with the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>

#include "foundation/data_files.h"
#include "foundation/xor_scrambler.h"
#include "journal/orders_manager.h"
#include "main_window_fixture.h"
#include "print/actions_print.h"
#include "print/blocks_manager.h"
#include "print/ui/form_ex_print.h"

namespace idsnap {
namespace {

using test::Settle;

class BlocksCommandsTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ApplicationSettings().GlobalDPI = 300;  // small sheets keep the tests quick
    Ctx().ActionsPrint->PrintManager()->PageSettings().DPI = 300;
    folder = Ctx().PrintBlocksManager->Folder();
  }
  void EnterPrintPage() {
    OpenAndMark();
    if (HasFatalFailure()) return;
    form->ItemPageClick(kPagePrint);
    Settle();
    ASSERT_EQ(Page(), kPagePrint);
  }
  std::vector<TOrderRecord> Orders() {
    Ctx().OrdersManager->LoadAllOrders();
    std::vector<TOrderRecord> out;
    for (const auto& o : Ctx().OrdersManager->List()) out.push_back(*o);
    return out;
  }
  QStringList Pdfs() { return QDir(TempPath("out")).entryList(QDir::Files, QDir::Name); }
  void PdfPrinter() {
    QDir().mkpath(TempPath("out"));
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(TempPath("out/blocks.pdf"));
  }
  // The window opened, its blocks loaded, and "Печать блоков" accepted.
  void PrintFromWindow() {
    prompts.printAnswers = {PrintChoice{true, 2}};
    form->ShowExPrintWindow = [](print::TFormExPrint& window) {
      window.TimerShowPageTimer();
      window.ButtonSaveClick();
      return window.Result();
    };
    form->ItemExPrintSaveClick();
  }

  QString folder;
};

TEST_F(BlocksCommandsTest, ButtonOpensTheMenuOfTheTwoCommands) {
  EnterPrintPage();
  auto* button = Child<QPushButton>("ButtonExPrint");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  QStringList items;
  for (QAction* a : form->MenuExPrint()->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Сохранить для последующей печати", "Перейти к печати блоков"}));

  // With no block saved the window does not open.
  bool opened = false;
  form->ShowExPrintWindow = [&](print::TFormExPrint&) {
    opened = true;
    return MsgResult::Cancel;
  };
  form->ItemExPrintSaveClick();
  EXPECT_FALSE(opened);
  EXPECT_EQ(prompts.messages.back().text, print::kMsgNoBlocks);
}

TEST_F(BlocksCommandsTest, ABlockThatCannotBeScrambledIsRemovedAndReported) {
  EnterPrintPage();
  Ctx().ModifiedProject = true;
  form->BlockScrambleRetry = {2, 1};
  const QString first = folder + "Блок 01.png";
  test::ScopedSaveCommit commits;
  commits.refused << QFileInfo(first).absoluteFilePath();
  commits.letThrough = 1;  // the block's picture is written; its scrambling fails
  form->ItemExPrintOpenClick();

  EXPECT_FALSE(QFileInfo::exists(first)) << "a plain picture would later decode as garbage";
  EXPECT_FALSE(QFileInfo::exists(first + print::kBlockRecordSuffix));
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, print::kMsgBlockNotSaved + u'\n' + FileNotWrittenText(first));
  EXPECT_TRUE(Journal(LogKind::AddBlock).empty());
  EXPECT_TRUE(Ctx().ModifiedProject) << "nothing was saved";
}

TEST_F(BlocksCommandsTest, SavedBlocksPrintOnceAndTheOrderCountsOnlyAFinishedRun) {
  EnterPrintPage();
  Ctx().ModifiedProject = true;
  form->ItemExPrintOpenClick();
  form->ItemExPrintOpenClick();
  EXPECT_EQ(prompts.messages.back().text, print::kMsgBlockSaved);
  EXPECT_FALSE(Ctx().ModifiedProject);
  const QString first = folder + "Блок 01.png";
  ASSERT_TRUE(QFileInfo::exists(first));
  ASSERT_TRUE(QFileInfo::exists(folder + "Блок 02.png.rec"));
  EXPECT_FALSE(print::LoadBlockPicture(first).isNull());
  const auto added = Journal(LogKind::AddBlock);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].Msg,
            LogText::BlockAdded(Ctx().ActionsPrint->PrintManager()->GetImageCount(), QStringLiteral("Лист 10x15 см")));

  // Cancelled before a sheet went out: every block stays, no order.
  PdfPrinter();
  prompts.progressCancelAfter = 1;
  PrintFromWindow();
  EXPECT_TRUE(Pdfs().isEmpty());
  EXPECT_EQ(Journal(LogKind::PrintBlocks).size(), 1u);
  EXPECT_TRUE(Orders().empty());
  EXPECT_EQ(Ctx().PrintBlocksManager->BlockFiles().size(), 2);
  EXPECT_EQ(Ctx().PrintBlocksManager->PrintManager()->GetImageCount(), 0) << "the window took them off";

  // A finished run: one file per sheet, the blocks gone, one order.
  prompts.progressCancelAfter = -1;
  PrintFromWindow();
  ASSERT_FALSE(Pdfs().isEmpty());
  EXPECT_EQ(Pdfs().front(), QStringLiteral("blocks-1.pdf"));
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  ASSERT_EQ(Journal(LogKind::ClearBlocks).size(), 1u);
  const std::vector<TOrderRecord> orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].IdAction, idaExPrint);
  EXPECT_EQ(orders[0].CopyCount, 2);
  EXPECT_EQ(orders[0].Files.count(QStringLiteral("\r\n")), 2);
}

TEST_F(BlocksCommandsTest, FramesFollowTheStoredValueAndTheEndDeletesOnlyBlocks) {
  EXPECT_TRUE(Ctx().PrintBlocksManager->Markers());
  EnterPrintPage();
  form->ItemExPrintOpenClick();
  QImage own(4, 4, QImage::Format_RGB32);
  own.fill(Qt::white);
  ASSERT_TRUE(own.save(folder + "своё.png"));
  Ctx().PrintBlocksManager->SetMarkers(false);
  Ctx().ModifiedProject = false;
  form.reset();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("своё.png")});
  EXPECT_EQ(SettingsStore::Instance().ReadBool(kProductKey, "MainFormExPrintBorder"), false);

  form = std::make_unique<TMainForm>();
  EXPECT_FALSE(Ctx().PrintBlocksManager->Markers());
}

}  // namespace
}  // namespace idsnap
