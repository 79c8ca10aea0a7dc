// The editor's exit on a disk that refuses every write (no byte free, or
// remounted read-only): what the exit cannot write is told while the main
// window is still up, with the chance to free space and try again; printed
// orders left held are kept and reach the statistics exactly once at the
// next start.
#include "foundation/exit_writes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <functional>
#include <memory>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "foundation/ui/small_dialogs.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "short_writes.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

const QString kOrderFile = QStringLiteral("паспорт-Иванов.jpg");

// Everything the question shows, its list too.
QString Shown(const ConfirmRequest& request) { return request.text + QStringLiteral("\n") + request.details; }

class ExitWritesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    data_ = std::make_unique<test::SmallTmpfs>(TempPath("appdata"), 2048);
    config_ = std::make_unique<test::SmallTmpfs>(TempPath("config"), 256);
    // The temporary folder that survives a restart is there, as on every system.
    ASSERT_TRUE(QDir().mkpath(Paths::LastingTempRoot()));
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
  static void PrintOrder(EditorContext& ctx, const QString& file = kOrderFile) {
    TOrderRecord order;
    order.IdAction = idaPrint;
    order.Files = file;
    order.TotalPrice = 350;
    ASSERT_TRUE(ctx.OrdersManager);
    const size_t held = ctx.OrdersManager->HeldCount();
    EXPECT_FALSE(ctx.OrdersManager->AddRecord(&order).Written);
    EXPECT_EQ(ctx.OrdersManager->HeldCount(), held + 1);
  }

  // How many times the order is in the statistics on disk.
  int OrdersOnDisk(const QString& file = kOrderFile) const {
    TOrdersManager orders(appData_ + "/Orvel Software/Idsnap/Data/Stat/");
    orders.LoadAllOrders();
    int count = 0;
    for (const auto& o : orders.List()) count += o->Files == file ? 1 : 0;
    return count;
  }

  // How many times the journal on disk holds a record of `text`.
  int JournalOnDisk(const QString& text) const {
    TLogManager journal(appData_ + "/Orvel Software/Idsnap/Data/Log/");
    journal.LoadAllRecords();
    int count = 0;
    for (const auto& r : journal.List()) count += r->Msg == text ? 1 : 0;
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
  QString appData_ = TempPath("appdata");
};

// As an ordinary installation has it: the data and the settings folders on
// one disk, home; the runtime folder ("tmp/runtime/") and the temporary
// folder that survives a restart ("tmp/lasting/") elsewhere.
class FullHomeTest : public ExitWritesTest {
 protected:
  void SetUp() override {
    ExitWritesTest::SetUp();
    home_ = std::make_unique<test::SmallTmpfs>(TempPath("home"), 2048);
    for (const char* sub : {"home/appdata", "home/config"}) ASSERT_TRUE(QDir().mkpath(TempPath(sub)));
    paths_ = std::make_unique<PathsOverride>(TempPath("program"), TempPath("home/appdata"), TempPath("home/config"),
                                             TempPath("tmp"));
    appData_ = TempPath("home/appdata");
  }
  void TearDown() override {
    full_.reset();
    paths_.reset();
    home_.reset();
    ExitWritesTest::TearDown();
  }

  void FillHome() {
    full_ = std::make_unique<test::RefusingDisk>(*home_, TempPath("home"), test::DiskRefusal::Full);
    ASSERT_TRUE(full_->ok());
  }
  void FreeHome() { full_.reset(); }

  // This user's folder in the temporary folder that survives a restart.
  static QString LastingFolder() {
    return Paths::LastingTempRoot() + kProductName + QLatin1Char('-') + QString::number(::geteuid());
  }

  // Two paid orders and two journal records the full home refuses, and the
  // exit, where the user leaves ("Выйти"); the question asked.
  ConfirmRequest SaveTwoAndLeave(test::ScopedPrompts& prompts) {
    auto form = StartEditor();
    FillHome();
    EditorContext& ctx = form->Context();
    for (const QString& file : kFiles) PrintOrder(ctx, file);
    for (const QString& text : kTexts) ctx.LogManager->AddRecord(LogKind::PrintSheet, text);
    prompts.confirms.clear();
    EXPECT_TRUE(form->close());
    form.reset();
    if (prompts.confirms.size() != 1) {
      ADD_FAILURE() << prompts.confirms.size() << " questions at the exit";
      return {};
    }
    return prompts.confirms[0];
  }

  // Each of the two orders and journal records on disk `times` times more
  // than the rounds before wrote (`rounds_`).
  void ExpectOnDisk(int times) const {
    for (const QString& file : kFiles) EXPECT_EQ(OrdersOnDisk(file), rounds_ + times) << file.toStdString();
    for (const QString& text : kTexts) EXPECT_EQ(JournalOnDisk(text), rounds_ + times) << text.toStdString();
  }

  const QString kFiles[2] = {QStringLiteral("паспорт-Петров.jpg"), QStringLiteral("виза-Сидорова.jpg")};
  const QString kTexts[2] = {QStringLiteral("Печать листа: Петров"), QStringLiteral("Печать листа: Сидорова")};
  std::unique_ptr<test::SmallTmpfs> home_;
  std::unique_ptr<PathsOverride> paths_;
  std::unique_ptr<test::RefusingDisk> full_;
  int rounds_ = 0;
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
      const QString question = Shown(prompts.confirms[0]);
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

// Every write refused, on a laptop's screen: the question fits it, what
// must be read (the order, where it waits, what the buttons do) is in view
// without scrolling, and the long list scrolls below it.
TEST_F(ExitWritesTest, TheQuestionWithEveryWriteRefusedIsReadWholeOnASmallScreen) {
  for (const auto& [how, failure] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    if (!Mounted()) GTEST_SKIP() << data_->why();
    test::ScopedPrompts prompts;
    auto form = StartEditor();
    Refuse(how);
    PrintOrder(form->Context());
    prompts.onConfirm = [&](const ConfirmRequest& request) {
      TFormConfirm dialog;
      dialog.Setup(request);
      EXPECT_EQ(test::SmallScreenFaults(dialog), "");
      dialog.show();
      QApplication::processEvents();
      EXPECT_EQ(test::CrushedControls(dialog).join("; ").toStdString(), "");
      const QString text = dialog.LabelText->text();
      for (const QString& key :
           {QStringLiteral("1 оплаченный заказ не записан в статистику заказов: "),
            QStringLiteral("Заказы сохранены в файле «"), QStringLiteral("«Повторить»"), QStringLiteral("«Выйти»")})
        EXPECT_TRUE(text.contains(key)) << key.toStdString() << " in view: " << text.toStdString();
      for (QWidget* w = dialog.LabelText->parentWidget(); w && w != &dialog; w = w->parentWidget())
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(w)) << "the text is never scrolled away";
      EXPECT_TRUE(dialog.rect().contains(QRect(dialog.LabelText->mapTo(&dialog, QPoint()), dialog.LabelText->size())));
      // The rest: every data file of the data folder on one line, scrolled.
      EXPECT_TRUE(dialog.ScrollDetails->isVisible());
      EXPECT_EQ(dialog.ScrollDetails->widget(), dialog.LabelDetails);
      const QStringList folded = request.details.split('\n').filter(QStringLiteral("• файлы «"));
      ASSERT_EQ(folded.size(), 1) << request.details.toStdString();
      EXPECT_GE(folded[0].count(QStringLiteral("«")), 5) << folded[0].toStdString();
      EXPECT_FALSE(request.details.contains(QStringLiteral("• файл «"))) << request.details.toStdString();
    };
    EXPECT_TRUE(form->close());
    ASSERT_EQ(prompts.confirms.size(), 1u);
    form.reset();
    TakeWritesAgain();
  }
}

// Home full at the exit, the user leaves, the computer restarts (the
// runtime folder emptied), then room is made: both paid orders and the
// journal's records reach the disk once each, and never again.
TEST_F(FullHomeTest, HeldRecordsSurviveARestartOfTheComputer) {
  if (!home_->ok()) GTEST_SKIP() << home_->why();
  test::ScopedPrompts prompts;
  const ConfirmRequest asked = SaveTwoAndLeave(prompts);
  EXPECT_TRUE(asked.text.contains("Заказы сохранены в файле «" + QDir::toNativeSeparators(LastingFolder())))
      << asked.text.toStdString();
  EXPECT_FALSE(asked.text.contains("до выключения компьютера")) << asked.text.toStdString();

  ASSERT_TRUE(QDir(Paths::RuntimeRoot()).removeRecursively());
  FreeHome();
  ExpectOnDisk(0);
  StartEditor().reset();
  ExpectOnDisk(1);
  EXPECT_TRUE(KeptFiles().isEmpty()) << KeptFiles().join(", ").toStdString();
  StartEditor().reset();
  ExpectOnDisk(1);
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(LastingFolder()).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's alone";
}

// Where the folder that survives a restart takes nothing, the runtime
// folder holds the records and the question's first line says they last
// only until the computer is switched off or the user logs out, and how to
// save them; a start that finds them there writes them once.
TEST_F(FullHomeTest, RecordsOnlyTheRuntimeFolderTakesAreSaidToLastUntilSwitchingOff) {
  if (!home_->ok()) GTEST_SKIP() << home_->why();
  const QString elsewhere = TempPath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  std::unique_ptr<test::SmallTmpfs> lastingDisk;
  const std::pair<const char*, std::function<void()>> refusals[] = {
      {"its disk has no byte free",
       [&] {
         lastingDisk = std::make_unique<test::SmallTmpfs>(Paths::LastingTempRoot(), 64);
         ASSERT_TRUE(lastingDisk->ok()) << lastingDisk->why();
         test::FillLeaving(Paths::LastingTempRoot(), 0);
       }},
      {"the user's folder there is someone else's",
       [&] {
         ASSERT_EQ(::mkdir(QFile::encodeName(LastingFolder()).constData(), 0700), 0);
         ASSERT_EQ(::chown(QFile::encodeName(LastingFolder()).constData(), 54321, 54321), 0);
       }},
      {"the user's folder there is a link", [&] { ASSERT_TRUE(QFile::link(elsewhere, LastingFolder())); }},
  };
  for (const auto& [what, refuse] : refusals) {
    SCOPED_TRACE(what);
    refuse();
    if (HasFatalFailure()) return;
    test::ScopedPrompts prompts;
    const ConfirmRequest asked = SaveTwoAndLeave(prompts);
    const QString first = asked.text.section('\n', 0, 0);
    EXPECT_TRUE(first.startsWith("Заказы сохранены только до выключения компьютера или выхода из системы"))
        << asked.text.toStdString();
    EXPECT_TRUE(first.contains("Освободите место на диске")) << first.toStdString();
    EXPECT_TRUE(first.contains("«Повторить»")) << first.toStdString();
    EXPECT_TRUE(asked.text.section('\n', 1, 1).startsWith("Записи журнала сохранены только до выключения"))
        << asked.text.toStdString();
    EXPECT_FALSE(asked.text.contains("при следующем запуске")) << asked.text.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing through a link";

    FreeHome();
    StartEditor().reset();
    ExpectOnDisk(1);
    EXPECT_TRUE(KeptFiles().isEmpty()) << KeptFiles().join(", ").toStdString();

    // The next row starts from a clean temporary folder.
    lastingDisk.reset();
    QFile::remove(LastingFolder());
    ::rmdir(QFile::encodeName(LastingFolder()).constData());
    ++rounds_;
  }
}

}  // namespace
}  // namespace idsnap
