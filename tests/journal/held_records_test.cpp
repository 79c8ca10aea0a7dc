// Orders and journal records the disk refuses (a real short write past a
// file-size limit): the caller hears of it, the user is told once for a run
// of refusals, and the record is held and written in its time order with
// the next record that goes through, or at shut-down, into its own week's
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include "fakes.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "short_writes.h"
#include "week_fixtures.h"

namespace idsnap {
namespace {

// One of the two managers, seen the same way: records named by a text.
class Records {
 public:
  struct Loaded {
    QString name;
    QDateTime when;
    QString file;  // the week file's name
  };
  virtual ~Records() = default;
  virtual RecordResult Add(const QString& name) = 0;
  virtual RecordResult Flush() = 0;
  virtual std::vector<Loaded> Load() = 0;
  virtual void KeepIn(const QStringList& folders) = 0;
  virtual HeldWeekRecords::Restored Restore() = 0;
  virtual const HeldWeekRecords& Held() const = 0;
};

class Orders : public Records {
 public:
  explicit Orders(const QString& folder) : orders_(folder) {}
  RecordResult Add(const QString& name) override {
    TOrderRecord order;  // dated now
    order.IdAction = idaPrint;
    order.Files = name;
    return orders_.AddRecord(&order);
  }
  RecordResult Flush() override { return orders_.Flush(); }
  std::vector<Loaded> Load() override {
    orders_.LoadAllOrders();
    std::vector<Loaded> loaded;
    for (const auto& o : orders_.List())
      loaded.push_back({o->Files, o->DateTime, QFileInfo(o->FileNameXML).fileName()});
    return loaded;
  }
  void KeepIn(const QStringList& folders) override { orders_.KeepHeldIn(folders); }
  HeldWeekRecords::Restored Restore() override { return orders_.RestoreHeld(); }
  const HeldWeekRecords& Held() const override { return orders_.Held(); }

 private:
  TOrdersManager orders_;
};

class Journal : public Records {
 public:
  explicit Journal(const QString& folder) : log_(folder) {}
  RecordResult Add(const QString& name) override { return log_.AddRecord(LogKind::PrintSheet, name); }
  RecordResult Flush() override { return log_.Flush(); }
  std::vector<Loaded> Load() override {
    log_.LoadAllRecords();
    std::vector<Loaded> loaded;
    for (const auto& r : log_.List()) loaded.push_back({r->Msg, r->DateTime, QFileInfo(r->FileNameXML).fileName()});
    return loaded;
  }
  void KeepIn(const QStringList& folders) override { log_.KeepHeldIn(folders); }
  HeldWeekRecords::Restored Restore() override { return log_.RestoreHeld(); }
  const HeldWeekRecords& Held() const override { return log_.Held(); }

 private:
  TLogManager log_;
};

struct Kind {
  std::string what;
  QString ext;
  QString toldStart;  // how the message to the user begins
  std::function<std::unique_ptr<Records>(const QString& folder)> make;
};

std::vector<Kind> Kinds() {
  return {
      {"orders", ".stat", "Заказ напечатан, но не записан в статистику заказов: ",
       [](const QString& folder) { return std::make_unique<Orders>(folder); }},
      {"journal", ".slg", "Запись журнала действий не сохранена: ",
       [](const QString& folder) { return std::make_unique<Journal>(folder); }},
  };
}

const QString kDiskFull = "на диске не осталось свободного места";

bool PutBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Another running program: a child process that runs each step it is given
// and answers once the step is done. Killed as a crash would end it, with no
// clean-up of its own.
class OtherProgram {
 public:
  explicit OtherProgram(std::function<void(char step)> act) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0) return;
    if (::pipe(fromChild) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      char step = 0;
      while (::read(toChild[0], &step, 1) == 1) {
        act(step);
        if (::write(fromChild[1], &step, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
  }
  ~OtherProgram() {
    Kill();
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Runs `step` there and waits until it is done; false when it did not
  // answer.
  bool Run(char step) {
    char done = 0;
    return pid_ > 0 && ::write(to_, &step, 1) == 1 && ::read(from_, &done, 1) == 1 && done == step;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

class HeldRecordsTest : public test::TempDirTest {
 protected:
  // A folder whose week file already holds 60 records (well above the
  // limit), the last one a minute before `until`.
  QString Seeded(const Kind& kind, test::ScopedClock& clock, const QDateTime& until) {
    const QString folder = TempPath(QString::fromStdString(kind.what) + QString::number(++folders_));
    QDir().mkpath(folder);
    auto records = kind.make(folder);
    clock.Set(until.addSecs(-3600));
    for (int i = 0; i < 60; ++i) {
      EXPECT_TRUE(records->Add(QStringLiteral("seed %1").arg(i)).Written);
      clock.Advance(50 * 1000);
    }
    clock.Set(until);
    return folder;
  }

  int folders_ = 0;

  static QStringList Tail(const std::vector<Records::Loaded>& loaded, size_t count) {
    QStringList names;
    for (size_t i = loaded.size() - std::min(count, loaded.size()); i < loaded.size(); ++i) names << loaded[i].name;
    return names;
  }
};

TEST_F(HeldRecordsTest, ARefusedRecordIsToldOnceAndWrittenWithTheNextOne) {
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    test::ScopedClock clock;
    test::ScopedPrompts prompts;
    const QString folder = Seeded(kind, clock, monday);
    auto records = kind.make(folder);

    RecordResult first, second;
    {
      test::FileSizeLimit limit(test::kShortWriteLimit);
      first = records->Add("refused 1");
      clock.Advance(60 * 1000);
      second = records->Add("refused 2");
    }
    EXPECT_FALSE(first.Written);
    EXPECT_TRUE(first.FirstOfRun);
    EXPECT_EQ(first.Failure.kind, WriteFailure::DiskFull);
    EXPECT_FALSE(second.Written);
    EXPECT_FALSE(second.FirstOfRun) << "the same run of refusals";
    ASSERT_EQ(prompts.messages.size(), 1u) << "told once for two refusals in a row";
    EXPECT_TRUE(prompts.messages[0].text.startsWith(kind.toldStart + kDiskFull))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.endsWith(QDir::toNativeSeparators(folder) + "/"))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(Tail(records->Load(), 1), QStringList{"seed 59"}) << "nothing of the refused records on disk yet";

    clock.Advance(60 * 1000);
    const RecordResult next = records->Add("next");
    EXPECT_TRUE(next.Written);
    EXPECT_FALSE(next.FirstOfRun);
    const auto loaded = records->Load();
    ASSERT_EQ(loaded.size(), 63u);
    EXPECT_EQ(Tail(loaded, 3), QStringList({"refused 1", "refused 2", "next"}));
    EXPECT_EQ(loaded[60].when, monday) << "dated when it happened, not when written";
    EXPECT_EQ(loaded[61].when, monday.addSecs(60));
    EXPECT_EQ(test::FileNames(folder), QStringList{"0001" + kind.ext}) << "one week, one file";
    EXPECT_EQ(prompts.messages.size(), 1u);

    // A success ended the run: the next refusal is told again.
    {
      test::FileSizeLimit limit(test::kShortWriteLimit);
      EXPECT_TRUE(records->Add("refused 3").FirstOfRun);
    }
    EXPECT_EQ(prompts.messages.size(), 2u);
  }
}

// A disk with no byte free, or read-only, refuses even the lock file of the
// week folder: the refusal is told by its cause, never as files another
// program holds, and the record is written once the disk takes it.
TEST_F(HeldRecordsTest, ARefusedLockFileIsToldByItsCause) {
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  const std::tuple<test::DiskRefusal, WriteFailure, QString> cases[] = {
      {test::DiskRefusal::Full, WriteFailure::DiskFull, kDiskFull},
      {test::DiskRefusal::ReadOnly, WriteFailure::NoRights, "нет прав на запись в папку, или диск защищён от записи"}};
  for (const auto& [how, kind, cause] : cases) {
    for (const Kind& manager : Kinds()) {
      SCOPED_TRACE(test::Describe(how) + ", " + manager.what);
      const QString root =
          TempPath(QStringLiteral("disk-%1-%2").arg(int(how)).arg(QString::fromStdString(manager.what)));
      test::SmallTmpfs disk(root, 256);
      if (!disk.ok()) GTEST_SKIP() << disk.why();
      test::ScopedClock clock(monday);
      test::ScopedPrompts prompts;
      const QString folder = root + "/records";
      ASSERT_TRUE(QDir().mkpath(folder));
      auto records = manager.make(folder);
      ASSERT_TRUE(records->Add("before").Written);
      const QByteArray before = test::FileBytes(folder + "/0001" + manager.ext);

      RecordResult refused;
      {
        test::RefusingDisk refusing(disk, root, how);
        ASSERT_TRUE(refusing.ok());
        clock.Advance(60 * 1000);
        refused = records->Add("refused");
      }
      EXPECT_FALSE(refused.Written);
      EXPECT_EQ(refused.Failure.kind, kind) << refused.Failure.detail.toStdString();
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_TRUE(prompts.messages[0].text.startsWith(manager.toldStart + cause))
          << prompts.messages[0].text.toStdString();
      EXPECT_EQ(test::FileBytes(folder + "/0001" + manager.ext), before);
      EXPECT_EQ(test::FileNames(folder), QStringList{"0001" + manager.ext}) << "no lock or stray file left";

      clock.Advance(60 * 1000);
      EXPECT_TRUE(records->Add("after").Written);
      EXPECT_EQ(Tail(records->Load(), 3), QStringList({"before", "refused", "after"}));
    }
  }
}

// Held records of two weeks, written at shut-down by an explicit flush or by
// the manager's end: each goes into its own week's file, and the earlier
// week's file keeps its week.
TEST_F(HeldRecordsTest, HeldRecordsReachTheirOwnWeekFilesAtShutDown) {
  const QDateTime friday = test::At(2024, 5, 17, 18, 0, 0);
  const QDateTime monday = test::At(2024, 5, 20, 9, 0, 0);
  for (const bool explicitFlush : {true, false}) {
    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(kind.what + (explicitFlush ? " flushed" : " destroyed"));
      test::ScopedClock clock;
      test::ScopedPrompts prompts;
      const QString folder = Seeded(kind, clock, friday);
      auto records = kind.make(folder);
      {
        test::FileSizeLimit limit(test::kShortWriteLimit);
        EXPECT_FALSE(records->Add("friday").Written);
        clock.Set(monday);
        EXPECT_FALSE(records->Add("monday").Written);
      }
      clock.Set(monday.addSecs(3600));
      if (explicitFlush) {
        const RecordResult flushed = records->Flush();
        EXPECT_TRUE(flushed.Written);
      }
      records.reset();

      const auto loaded = kind.make(folder)->Load();
      ASSERT_EQ(loaded.size(), 62u);
      EXPECT_EQ(Tail(loaded, 2), QStringList({"friday", "monday"}));
      EXPECT_EQ(loaded[60].when, friday);
      EXPECT_EQ(loaded[60].file, "0001" + kind.ext) << "Friday's record in its week's file";
      EXPECT_EQ(loaded[61].when, monday);
      EXPECT_EQ(loaded[61].file, "0002" + kind.ext) << "Monday's in the next week's";

      // A record of this week goes on in the new week's file, not in last
      // week's.
      kind.make(folder)->Add("later");
      EXPECT_EQ(kind.make(folder)->Load().back().file, "0002" + kind.ext);
      EXPECT_EQ(prompts.messages.size(), 1u);
    }
  }
}

// Records still refused at the exit are kept in a file beside them and
// written at the next start once the disk takes them, each exactly once:
// also when the next start finds them written already (a crash between the
// week file and the removal of the kept file) or two programs take them.
TEST_F(HeldRecordsTest, RecordsRefusedAtTheExitAreWrittenOnceAtTheNextStart) {
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  for (const auto& [how, cause] : test::kDiskRefusals) {
    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(test::Describe(how) + ", " + kind.what);
      const QString root = TempPath(QStringLiteral("kept-%1-%2").arg(int(how)).arg(QString::fromStdString(kind.what)));
      test::SmallTmpfs disk(root, 256);
      if (!disk.ok()) GTEST_SKIP() << disk.why();
      test::ScopedClock clock(monday);
      test::ScopedPrompts prompts;
      const QString folder = root + "/records";
      ASSERT_TRUE(QDir().mkpath(folder));
      // The settings folder shares the refusing disk; the next place takes it.
      const QStringList keep = {root + "/settings", TempPath("data-" + QString::number(++folders_))};
      QString kept;
      {
        auto records = kind.make(folder);
        records->KeepIn(keep);
        ASSERT_TRUE(records->Add("before").Written);
        test::RefusingDisk refusing(disk, root, how);
        ASSERT_TRUE(refusing.ok());
        clock.Advance(60 * 1000);
        EXPECT_FALSE(records->Add("refused 1").Written);
        clock.Advance(60 * 1000);
        EXPECT_FALSE(records->Add("refused 2").Written);
        kept = records->Held().KeptFile();
        ASSERT_FALSE(kept.isEmpty()) << records->Held().KeepFailure().detail.toStdString();
        EXPECT_TRUE(kept.startsWith(keep[1] + "/")) << kept.toStdString();
        EXPECT_TRUE(kept.endsWith(kind.ext + ".held")) << kept.toStdString();
        EXPECT_TRUE(QFileInfo::exists(kept)) << "kept as soon as held: a kill loses nothing told";
        EXPECT_FALSE(records->Flush().Written) << "the exit, the disk still refusing";
        records.reset();
      }
      ASSERT_TRUE(QFileInfo::exists(kept)) << "kept past the exit";
      const QByteArray keptBytes = test::FileBytes(kept);

      clock.Advance(3600 * 1000);
      auto next = kind.make(folder);
      next->KeepIn(keep);
      const HeldWeekRecords::Restored restored = next->Restore();
      EXPECT_EQ(restored.Count, 2u);
      EXPECT_TRUE(restored.Result.Written);
      EXPECT_TRUE(restored.Damaged.isEmpty());
      EXPECT_FALSE(QFileInfo::exists(kept)) << "removed once written";
      auto loaded = next->Load();
      EXPECT_EQ(Tail(loaded, 3), QStringList({"before", "refused 1", "refused 2"}));
      ASSERT_EQ(loaded.size(), 3u);
      EXPECT_EQ(loaded[1].when, monday.addSecs(60)) << "dated when it happened";

      // The kept file back as a crash before its removal would leave it, and
      // two programs taking it: nothing is written twice.
      ASSERT_TRUE(PutBytes(kept, keptBytes));
      auto first = kind.make(folder);
      auto second = kind.make(folder);
      first->KeepIn(keep);
      second->KeepIn(keep);
      EXPECT_EQ(first->Restore().Count, 2u);
      EXPECT_TRUE(second->Restore().Result.Written);
      EXPECT_EQ(Tail(kind.make(folder)->Load(), 4), QStringList({"before", "refused 1", "refused 2"}));
      EXPECT_FALSE(QFileInfo::exists(kept));
      EXPECT_EQ(prompts.messages.size(), 1u) << "told once, at the first refusal";
    }
  }
}

// The lasting temporary folder is every user's: a folder of the user's name
// that another user made there since the start takes no record; one that
// went is made again, private.
TEST_F(HeldRecordsTest, RecordsAreKeptOnlyInFoldersOfTheUsersOwn) {
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const uid_t other = 65534;
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const QString root = TempPath("own-" + QString::fromStdString(kind.what));
    test::SmallTmpfs disk(root, 256);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    test::ScopedClock clock(monday);
    test::ScopedPrompts prompts;
    const QString folder = root + "/records";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString foreign = TempPath("lasting-" + QString::fromStdString(kind.what)) + "/Idsnap-x";
    const QString gone = TempPath("gone-" + QString::fromStdString(kind.what)) + "/Idsnap-y";
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), other, other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
    auto records = kind.make(folder);
    records->KeepIn({root + "/settings", foreign + "/Held", gone + "/Held"});
    ASSERT_TRUE(records->Add("before").Written);
    test::RefusingDisk refusing(disk, root, test::DiskRefusal::Full);
    ASSERT_TRUE(refusing.ok());
    EXPECT_FALSE(records->Add("refused").Written);
    const QString kept = records->Held().KeptFile();
    EXPECT_TRUE(kept.startsWith(gone + "/Held/")) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(foreign + "/Held")) << "nothing made in another user's folder";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(gone).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "made again private";
  }
}

// Two programs at once on a disk that refuses the statistics: the second
// starts while the first still holds and adds to its kept file. The second
// neither takes nor removes that file, even once the disk takes writes
// again; after the first is killed, the next start writes every record the
// first kept, each once.
TEST_F(HeldRecordsTest, AKeptFileOfARunningProgramIsLeftToIt) {
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const QString root = TempPath("busy-" + QString::fromStdString(kind.what));
    test::SmallTmpfs disk(root, 256);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    test::ScopedClock clock(monday);
    test::ScopedPrompts prompts;
    const QString folder = root + "/records";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString held = TempPath("held-" + QString::fromStdString(kind.what));
    const QStringList keep = {root + "/settings", held};
    ASSERT_TRUE(kind.make(folder)->Add("before").Written);

    std::unique_ptr<Records> theirs;
    OtherProgram first([&](char step) {
      if (step == 1) {
        theirs = kind.make(folder);
        theirs->KeepIn(keep);
      }
      clock.Advance(60 * 1000);
      theirs->Add(QStringLiteral("order %1").arg(int(step)));
    });
    auto second = kind.make(folder);
    QString kept;
    {
      test::RefusingDisk refusing(disk, root, test::DiskRefusal::Full);
      ASSERT_TRUE(refusing.ok());
      ASSERT_TRUE(first.Run(1));
      const QStringList keptFiles = QDir(held).entryList({"*" + kind.ext + ".held"}, QDir::Files);
      ASSERT_EQ(keptFiles.size(), 1) << "the first program keeps its refused record";
      kept = held + "/" + keptFiles[0];

      second->KeepIn(keep);
      const HeldWeekRecords::Restored restored = second->Restore();
      EXPECT_EQ(restored.Count, 0u) << "the first program still runs: its file is its own";
      EXPECT_TRUE(restored.Damaged.isEmpty());
      ASSERT_TRUE(first.Run(2));
    }
    EXPECT_TRUE(second->Add("second's own").Written);
    EXPECT_TRUE(QFileInfo::exists(kept)) << "not removed while its program runs";

    first.Kill();
    auto next = kind.make(folder);
    next->KeepIn(keep);
    const HeldWeekRecords::Restored restored = next->Restore();
    EXPECT_EQ(restored.Count, 2u);
    EXPECT_TRUE(restored.Result.Written);
    QStringList names;
    for (const auto& loaded : next->Load()) names << loaded.name;
    names.sort();
    EXPECT_EQ(names, QStringList({"before", "order 1", "order 2", "second's own"})) << "every record, each once";
    EXPECT_EQ(test::FileNames(held), QStringList()) << "neither the kept file nor its lock stays";
  }
}

// What a kept file's place holds may be no file at all: a pipe, or a link
// to a pipe or to a file elsewhere. The start never opens it (a pipe would
// stop it until something writes there); it sets it aside, names it, and
// reads the sound files beside it. A link's target stays untouched.
TEST_F(HeldRecordsTest, ANonRegularKeptFileIsSetAsideUnread) {
  const QString folder = TempPath("records");
  const QString keep = TempPath("held");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(keep));
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  const auto record = [&](const QString& name) {
    return EncodeHeldRecords({{QUuid::createUuid(),
                               monday,
                               {"Record", {{"DT", QString::number(DateTimeToFileDate(monday))}, {"FL", name}}}}});
  };
  ASSERT_TRUE(PutBytes(keep + "/sound.stat.held", record("sound")));
  const QString elsewhere = TempPath("elsewhere.stat.held");
  const QByteArray elsewhereBytes = record("elsewhere");
  ASSERT_TRUE(PutBytes(elsewhere, elsewhereBytes));
  const QString pipe = keep + "/pipe.stat.held", otherPipe = TempPath("other.fifo");
  for (const QString& path : {pipe, otherPipe}) ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(otherPipe, keep + "/link-to-pipe.stat.held"));
  ASSERT_TRUE(QFile::link(elsewhere, keep + "/link-to-file.stat.held"));

  std::atomic<bool> done = false;
  HeldWeekRecords::Restored restored;
  std::thread start([&] {
    WeekFolder files(folder, ".stat");
    HeldWeekRecords held;
    held.KeepIn({keep}, ".stat");
    restored = held.Restore(files);
    done = true;
  });
  const bool returned = QTest::qWaitFor([&] { return done.load(); }, test::kHangMs);
  // A start stuck on a pipe goes on once a writer comes and goes.
  while (!done.load()) {
    for (const QString& path : {pipe, otherPipe}) {
      const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    QTest::qWaitFor([&] { return done.load(); }, 100);
  }
  start.join();
  ASSERT_TRUE(returned) << "a pipe in the folder stopped the start";

  EXPECT_EQ(restored.Count, 1u) << "the sound file is read";
  QStringList damaged = restored.Damaged;
  damaged.sort();
  EXPECT_EQ(damaged, QStringList({keep + "/link-to-file.stat.held", keep + "/link-to-pipe.stat.held", pipe}));
  for (const QString& path : damaged) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path + ".bad").constData(), &st), 0) << path.toStdString() << " set aside";
  }
  EXPECT_EQ(test::FileBytes(elsewhere), elsewhereBytes) << "a link's target is not touched";
  TOrdersManager orders(folder);
  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 1u);
  EXPECT_EQ(orders.List()[0]->Files, "sound");
}

// A kept file damaged on disk is outside input at the next start: set
// aside, named to the caller, never read as records or a crash.
TEST_F(HeldRecordsTest, ADamagedKeptFileIsSetAside) {
  const QString folder = TempPath("records");
  const QString keep = TempPath("settings");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(keep));
  const QString good = keep + "/x.stat.held";
  const QDateTime monday = test::At(2024, 5, 13, 10, 0, 0);
  const HeldRecord kept{QUuid::createUuid(),
                        monday,
                        {"Record", {{"DT", QString::number(DateTimeToFileDate(monday))}, {"AC", "1"}, {"FL", "kept"}}}};
  ASSERT_TRUE(PutBytes(good, EncodeHeldRecords({kept})));
  const QByteArray bytes = test::FileBytes(good);
  ASSERT_FALSE(bytes.isEmpty());
  const std::pair<std::string, QByteArray> damages[] = {
      {"empty", {}},
      {"cut short", bytes.left(bytes.size() - 1)},
      {"one byte changed", QByteArray(bytes).replace(20, 1, "\x7f")},
      {"another head", "IDSHELD2" + bytes.mid(8)},
      {"bytes added", bytes + "x"},
  };
  for (const auto& [what, damaged] : damages) {
    SCOPED_TRACE(what);
    const QString path = keep + "/damaged.stat.held";
    ASSERT_TRUE(PutBytes(path, damaged));
    TOrdersManager orders(folder);
    orders.KeepHeldIn({keep});
    // The good file is taken again each time: it is put back below.
    const HeldWeekRecords::Restored restored = orders.RestoreHeld();
    EXPECT_EQ(restored.Damaged, QStringList{path});
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(path + ".bad"));
    EXPECT_EQ(restored.Count, 1u) << "the sound file beside it is still read";
    QFile::remove(path + ".bad");
    ASSERT_TRUE(PutBytes(good, bytes));
  }
  TOrdersManager orders(folder);
  orders.LoadAllOrders();
  EXPECT_EQ(orders.List().size(), 1u) << "the kept order, once";
}

}  // namespace
}  // namespace idsnap
