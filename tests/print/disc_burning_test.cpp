/*
 * Tests the disc-burning helpers against a ScriptedBurner whose answers the test sets and which
 * records each write speed it is asked for. The speed list is built by probing the drive through
 * SetDeviceSpeed, so the recorded speeds show the order of probing. The other tests cover reading
 * a speed back from its caption, the volume label and per-day folder names, the numbered files
 * prepared for a disc, and the order record of a burn.
 */
#include "print/disc_burning.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <map>

#include "print/actions_print.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// A drive whose answers the test sets.
class ScriptedBurner : public DiscBurner {
 public:
  // One drive by default, so the helpers always have something to list.
  QStringList drives{"stdio:/tmp/disc"};
  bool canWrite = true;
  bool writable = true;
  DiscKind kind = DiscKind::CD;
  int32_t maxSpeed = 0;
  // By default the drive takes any speed it is asked for; a test replaces this to cap the speed.
  std::function<int32_t(int32_t)> accept = [](int32_t asked) { return asked; };
  // Every write speed passed to SetDeviceSpeed, in call order.
  std::vector<int32_t> asked;

  QStringList Drives() override { return drives; }
  bool SelectDrive(int) override { return true; }
  bool DriveCanWrite() override { return canWrite; }
  bool Writable() override { return writable; }
  DiscKind Disc() override { return kind; }
  int32_t MaxWriteSpeed() override { return maxSpeed; }
  int32_t SetDeviceSpeed(int32_t, int32_t write) override {
    asked.push_back(write);
    return accept(write);
  }
  QString SetVolumeLabel(const QString& label) override { return label; }
  void SetMultisession(bool) override {}
  QStringList FoldersOnDisc() override { return {}; }
  // Start fails and the remaining calls do nothing, because these helper tests never burn.
  bool Start(const QString&, const QStringList&) override { return false; }
  std::pair<int64_t, int64_t> Progress() override { return {0, 0}; }
  void Cancel() override {}
  bool WaitIdle(int) override { return true; }
  void ReleaseDrive() override {}
  QString LastError() override { return {}; }
};

TEST(DiscBurning, SpeedListFromTheFastestWithoutRepeats) {
  ScriptedBurner cd;
  cd.maxSpeed = 1412;  // 8 x 176.46, rounded
  const QStringList items = UpdateSpeedList(cd);
  ASSERT_EQ(8, items.size());
  // The expected caption uses the Russian group separator, so the test reads it from QLocale
  // instead of writing the character.
  const QString group = QLocale(QLocale::Russian, QLocale::Russia).groupSeparator();
  EXPECT_EQ("8x (1" + group + "412 КБ/сек.)", items.front());
  EXPECT_EQ("1x (176 КБ/сек.)", items.back());
  // The first probe is the drive's maximum and the last is the 1x speed, so the list runs from the
  // fastest down.
  EXPECT_EQ(1412, cd.asked.front());
  EXPECT_EQ(176, cd.asked.back());

  // A drive that writes nothing faster than 4x lists 4x once.
  ScriptedBurner slow;
  slow.maxSpeed = cd.maxSpeed;
  // With the cap at 706, every probe from 8x down to 4x comes back as the same speed. That speed
  // is listed once, leaving 4x, 3x, 2x and 1x: four items.
  slow.accept = [](int32_t asked) { return std::min(asked, 706); };
  const QStringList fewer = UpdateSpeedList(slow);
  ASSERT_EQ(4, fewer.size());
  EXPECT_TRUE(fewer.front().startsWith("4x ("));

  ScriptedBurner reader;
  // A drive that cannot write gets a single caption instead of speeds.
  reader.canWrite = false;
  EXPECT_EQ(QStringList{"Не поддерживает запись"}, UpdateSpeedList(reader));
}

TEST(DiscBurning, ChosenSpeedByTheDisc) {
  const std::tuple<QString, DiscKind, int32_t> cases[] = {
      {"4x (17 982 КБ/сек.)", DiscKind::BluRay, 17982},
      {"8x (11 080 КБ/сек.)", DiscKind::DVD, 11080},
      {"24x (4 235 КБ/сек.)", DiscKind::CD, 4235},
      {"Не поддерживает запись", DiscKind::CD, 0},
  };
  // For each disc kind the expected speed equals the figure in the caption. A caption with no
  // speed gives 0.
  for (const auto& [item, kind, speed] : cases) EXPECT_EQ(speed, ReadSpeed(item, kind)) << item.toStdString();
}

TEST(DiscBurning, LabelAndDayFolder) {
  EXPECT_EQ("PhotoCD", DiscVolumeLabel(""));
  // A long name is shortened: these 15 characters become the first 11. An empty name falls back to
  // "PhotoCD".
  EXPECT_EQ("Ivanov 2026", DiscVolumeLabel("Ivanov 2026 May"));
  EXPECT_EQ("Фото", DiscVolumeLabel("Фото"));
  const QDate day(2026, 5, 20);
  EXPECT_EQ("20.05.2026", UniqueDiscFolder(day, {}));
  // A day that already has its folder gets the suffix _0, and _1 once _0 is also taken. Folders of
  // other days do not count.
  EXPECT_EQ("20.05.2026_0", UniqueDiscFolder(day, {"20.05.2026"}));
  EXPECT_EQ("20.05.2026_1", UniqueDiscFolder(day, {"20.05.2026", "20.05.2026_0", "19.05.2026"}));
}

class DiscFilesTest : public test::TempDirTest {
 protected:
  DiscSources Sources() {
    DiscSources s;
    s.SourceFile = test::TestPicture("rocket.jpg");
    s.SourceBitmap = Bitmap32(40, 30);
    s.SourceBitmap.Clear(0xFF336699u);
    s.FinalBitmap = Bitmap32(35, 45);
    s.FinalBitmap.Clear(0xFF996633u);
    // The page saver writes a small PNG, so each item produces a real file.
    s.SavePage = [](const QString& name) { return QImage(20, 10, QImage::Format_RGB32).save(name, "PNG"); };
    return s;
  }
};

TEST_F(DiscFilesTest, NumberingSkipsUntickedItems) {
  const QString folder = TempPath("Temp");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Only items 2 and 3 are ticked, and they are numbered 1 and 2, so unticked items take no
  // number.
  QStringList files = SaveFiles(Sources(), {false, false, true, true}, folder);
  EXPECT_EQ((QStringList{folder + "/Фото 1.png", folder + "/Фото 2.png"}), files);
  ClearFiles(files);
  EXPECT_TRUE(QDir(folder).isEmpty());

  files = SaveFiles(Sources(), {true, false, true, false}, folder);
  // Item 0 is a byte-for-byte copy of the source file and keeps its .jpg extension.
  ASSERT_EQ((QStringList{folder + "/Фото 1.jpg", folder + "/Фото 2.png"}), files);
  QFile copy(files[0]), original(test::TestPicture("rocket.jpg"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), copy.readAll());

  // An item that cannot be written takes no number.
  DiscSources broken = Sources();
  // A source file that does not exist, so item 0 cannot be written.
  broken.SourceFile = TempPath("gone.jpg");
  ClearFiles(files);
  // Item 0 fails, so item 1 takes number 1.
  EXPECT_EQ(QStringList{folder + "/Фото 1.jpg"}, SaveFiles(broken, {true, true, false, false}, folder));
}

TEST(DiscBurning, OrderListsTheChosenItems) {
  const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
  // Two ticked items give two CRLF-joined lines in Formats and in PhotosCount. The price of 300
  // becomes both the total and the price text.
  const TOrderRecord both = DiscOrder("/photos/a.jpg", {false, false, true, true}, 300, now);
  EXPECT_EQ(idaBurnCD, both.IdAction);
  EXPECT_EQ("/photos/a.jpg", both.Files);
  EXPECT_EQ("Готовая фотография\r\nТекущий макет для печати", both.Formats);
  EXPECT_EQ("1\r\n1", both.PhotosCount);
  EXPECT_EQ(PriceText(300), both.PhotosPrice);
  EXPECT_EQ(300, both.TotalPrice);
  EXPECT_EQ(1, both.CopyCount);
  EXPECT_EQ(now, both.DateTime);
  // A single ticked item still ends its Formats line with CRLF.
  EXPECT_EQ("Исходная фотография\r\n", DiscOrder("", {true, false, false, false}, 0, now).Formats);
}

}  // namespace
}  // namespace idsnap::print
