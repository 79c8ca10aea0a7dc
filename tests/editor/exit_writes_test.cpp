// The editor's exit on a disk that refuses every write (no byte free, or
// remounted read-only): what the exit cannot write is told while the main
// window is still up, with the chance to free space and try again; printed
// orders left held are kept and reach the statistics exactly once at the
// next start.
#include "foundation/exit_writes.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <memory>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "journal/orders_manager.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

const QString kOrderFile = QStringLiteral("паспорт-Иванов.jpg");

class ExitWritesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    data_ = std::make_unique<test::SmallTmpfs>(TempPath("appdata"), 2048);
    config_ = std::make_unique<test::SmallTmpfs>(TempPath("config"), 256);
  }
  void TearDown() override {
    refusing_.clear();
    config_.reset();
    data_.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  bool Mounted() const { return data_->ok() && config_->ok(); }

  // Both the data folder's disk and the settings folder's refuse.
  void Refuse(test::DiskRefusal how) {
    refusing_.push_back(std::make_unique<test::RefusingDisk>(*data_, TempPath("appdata"), how));
    refusing_.push_back(std::make_unique<test::RefusingDisk>(*config_, TempPath("config"), how));
    for (const auto& r : refusing_) ASSERT_TRUE(r->ok());
  }
  void TakeWritesAgain() { refusing_.clear(); }

  static std::unique_ptr<TMainForm> StartEditor() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QApplication::processEvents();
    return form;
  }

  // A printed order the statistics' disk refuses: held.
  static void PrintOrder(EditorContext& ctx) {
    TOrderRecord order;
    order.IdAction = idaPrint;
    order.Files = kOrderFile;
    order.TotalPrice = 350;
    ASSERT_TRUE(ctx.OrdersManager);
    EXPECT_FALSE(ctx.OrdersManager->AddRecord(&order).Written);
    EXPECT_EQ(ctx.OrdersManager->HeldCount(), 1u);
  }

  // How many times the order is in the statistics on disk.
  int OrdersOnDisk() const {
    TOrdersManager orders(TempPath("appdata") + "/Orvel Software/Idsnap/Data/Stat/");
    orders.LoadAllOrders();
    int count = 0;
    for (const auto& o : orders.List()) count += o->Files == kOrderFile ? 1 : 0;
    return count;
  }

  // Kept files of held records anywhere below the test's folders.
  QStringList KeptFiles() const {
    QStringList kept;
    QDirIterator it(TempPath(""), {"*.held"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) kept << it.next();
    return kept;
  }

  std::unique_ptr<test::SmallTmpfs> data_, config_;
  std::vector<std::unique_ptr<test::RefusingDisk>> refusing_;
};

// The exit with the disk still refusing, and the user leaves: told before
// the window goes, the order kept, and written once at the next start
// (a third start writes nothing again).
TEST_F(ExitWritesTest, AnOrderTheDiskStillRefusesAtTheExitReachesTheStatisticsOnceAfterARestart) {
  for (const auto& [how, failure] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    if (!Mounted()) GTEST_SKIP() << data_->why();
    test::ScopedPrompts prompts;
    const int before = OrdersOnDisk();
    {
      auto form = StartEditor();
      Refuse(how);
      PrintOrder(form->Context());
      bool upWhenAsked = false;
      prompts.onConfirm = [&](const ConfirmRequest&) { upWhenAsked = form->isVisible(); };
      EXPECT_TRUE(form->close());
      ASSERT_EQ(prompts.confirms.size(), 1u) << "one question at the exit";
      EXPECT_TRUE(upWhenAsked) << "asked while the window is still up";
      const QString question = prompts.confirms[0].text;
      EXPECT_EQ(prompts.confirms[0].yes, kExitRetry);
      EXPECT_EQ(prompts.confirms[0].no, kExitLeave);
      EXPECT_TRUE(
          question.contains("1 оплаченный заказ не записан в статистику заказов: " + WriteFailureCause(failure)))
          << question.toStdString();
      EXPECT_TRUE(question.contains("Заказы сохранены в файле «")) << question.toStdString();
      EXPECT_TRUE(question.contains(kWhatSettings + ": " + WriteFailureCause(failure))) << question.toStdString();
      const size_t told = prompts.messages.size();
      form.reset();  // the exit, the disk still refusing
      EXPECT_EQ(prompts.messages.size(), told) << "nothing told after the window has gone";
      for (size_t i = told; i < prompts.messages.size(); ++i) ADD_FAILURE() << prompts.messages[i].text.toStdString();
      EXPECT_EQ(KeptFiles().size(), 2u) << "the orders and the journal, each kept";
      TakeWritesAgain();
    }
    EXPECT_EQ(OrdersOnDisk(), before);
    StartEditor().reset();
    EXPECT_EQ(OrdersOnDisk(), before + 1) << "written at the next start";
    EXPECT_TRUE(KeptFiles().isEmpty());
    StartEditor().reset();
    EXPECT_EQ(OrdersOnDisk(), before + 1) << "and never again";
  }
}

// The user frees space and tries again: the order and the settings are
// written before the exit, and nothing is left kept.
TEST_F(ExitWritesTest, TryingAgainAfterFreeingSpaceWritesEverythingBeforeTheExit) {
  for (const auto& [how, failure] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    if (!Mounted()) GTEST_SKIP() << data_->why();
    test::ScopedPrompts prompts;
    const int before = OrdersOnDisk();
    auto form = StartEditor();
    Refuse(how);
    PrintOrder(form->Context());
    form->Context().ActiveCountry = "Германия";
    // "Повторить" once the space is free; "Выйти" should it still refuse.
    prompts.onConfirm = [&](const ConfirmRequest&) {
      TakeWritesAgain();
      prompts.confirmAnswers.push_back(prompts.confirms.size() == 1 ? MsgResult::Yes : MsgResult::No);
    };
    EXPECT_TRUE(form->close());
    ASSERT_EQ(prompts.confirms.size(), 1u) << "the second attempt went through";
    EXPECT_EQ(OrdersOnDisk(), before + 1) << "written before the exit";
    EXPECT_TRUE(KeptFiles().isEmpty());
    SettingsStore reread(TempPath("config"));
    EXPECT_EQ(reread.ReadString(kProductKey, "APP_Country"), "Германия");
    form.reset();
    EXPECT_EQ(OrdersOnDisk(), before + 1);
  }
}

}  // namespace
}  // namespace idsnap
