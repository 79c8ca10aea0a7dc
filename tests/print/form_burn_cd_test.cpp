/*
 * Drives the TFormBurnCD window end to end with a scripted drive, real order and log managers in a
 * temp folder, a fixed clock and captured prompts. The window reads and writes its settings
 * through a SettingsStore and fills its drive and speed lists from the burner. On Burn it prepares
 * numbered files in the temp folder, starts the burner and follows progress from a timer.
 * OnWriteDone then either records an order and a log entry or reports the error. Closing during a
 * burn asks first, then cancels, waits for idle and releases the drive before the files are
 * removed.
 */
#include "print/ui/form_burn_cd.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// A drive whose answers the test sets; it records what the window asks.
class ScriptedBurner : public DiscBurner {
 public:
  // The caption has a prefix before the first comma, which the window drops (see the first test).
  QStringList drives{"0,1,0 PIONEER DVD-RW"};
  // When grabs is false, SelectDrive fails and DriveCanWrite and Writable also return false.
  bool grabs = true, canWrite = true, writable = true, starts = true, idle = true;
  DiscKind kind = DiscKind::CD;
  // The product is converted from double to int32_t, so the fraction is dropped.
  int32_t maxSpeed = 8 * 176.46;
  // Every read/write pair the window sets, in order; the burn test checks the last pair.
  std::vector<std::pair<int32_t, int32_t>> speeds;
  // The text LastError returns. SelectDrive replaces it for a busy drive, so the window's message
  // can be checked.
  QString label, error = "no reason";
  bool multisession = false;
  // folders is what FoldersOnDisc reports, used for the day-folder suffix. startFolder collects
  // the folder passed to each Start call.
  QStringList folders, startFolder, startFiles;
  std::pair<int64_t, int64_t> progress{0, 0};
  // The order of calls to the drive, used to check the stop sequence.
  QStringList calls;
  // Whether the prepared files still existed when the wait for idle ran.
  bool filesAtWaitIdle = false;

  QStringList Drives() override { return drives; }
  bool SelectDrive(int index) override {
    calls << "select " + QString::number(index);
    if (!grabs) error = drives.value(index) + ": busy";
    return grabs;
  }
  bool DriveCanWrite() override { return grabs && canWrite; }
  bool Writable() override { return grabs && writable; }
  DiscKind Disc() override { return kind; }
  int32_t MaxWriteSpeed() override { return maxSpeed; }
  int32_t SetDeviceSpeed(int32_t read, int32_t write) override {
    speeds.push_back({read, write});
    return write;
  }
  // Keeps only the first 8 characters, so a test can see the edit show the label the burner kept.
  QString SetVolumeLabel(const QString& l) override { return label = l.left(8); }
  void SetMultisession(bool open) override { multisession = open; }
  QStringList FoldersOnDisc() override { return folders; }
  bool Start(const QString& folder, const QStringList& files) override {
    calls << "start";
    startFolder << folder;
    startFiles = files;
    return starts;
  }
  std::pair<int64_t, int64_t> Progress() override { return progress; }
  void Cancel() override { calls << "cancel"; }
  bool WaitIdle(int) override {
    calls << "wait";
    // Checked at the moment of waiting, which shows the files are removed only after the wait.
    filesAtWaitIdle = !startFiles.isEmpty() && QFile::exists(startFiles[0]);
    return idle;
  }
  void ReleaseDrive() override { calls << "release"; }
  QString LastError() override { return error; }
};

class BurnCDTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(TempPath("Stat")));
    ASSERT_TRUE(QDir().mkpath(TempPath("Log")));
    // Orders and the log go to separate folders, which the helpers below read back from disk.
    orders_ = std::make_unique<TOrdersManager>(TempPath("Stat"));
    log_ = std::make_unique<TLogManager>(TempPath("Log"));
  }
  BurnCDSources Sources() {
    BurnCDSources s;
    s.Files.SourceFile = test::TestPicture("rocket.jpg");
    s.Files.SourceBitmap = Bitmap32(60, 80);
    s.Files.SourceBitmap.Clear(0xFF336699u);
    s.Files.FinalBitmap = Bitmap32(35, 45);
    s.Files.FinalBitmap.Clear(0xFF996633u);
    s.Files.SavePage = [](const QString& name) {
      QImage page(100, 140, QImage::Format_ARGB32);
      page.fill(Qt::white);
      return page.save(name, "PNG");
    };
    s.CropPicture = QImage(35, 45, QImage::Format_ARGB32);
    s.CropPicture.fill(Qt::gray);
    s.SheetPicture = [] {
      QImage page(100, 140, QImage::Format_ARGB32);
      page.fill(Qt::white);
      return page;
    };
    s.TempFolder = TempPath("Temp");
    s.PriceBurnCD = 200;
    s.Orders = orders_.get();
    s.Log = log_.get();
    // Counts how many times the window reports a saved order.
    s.OnOrderSaved = [this] { ++saved_; };
    return s;
  }
  // A fresh manager reads the orders, so only what reached disk counts.
  std::vector<TIdAction> Orders() {
    TOrdersManager m(TempPath("Stat"));
    m.LoadAllOrders();
    std::vector<TIdAction> ids;
    for (const auto& o : m.List()) ids.push_back(o->IdAction);
    return ids;
  }
  std::vector<LogKind> LogKinds() {
    TLogManager m(TempPath("Log"));
    m.LoadAllRecords();
    std::vector<LogKind> kinds;
    for (const auto& r : m.List()) kinds.push_back(r->IdAction);
    return kinds;
  }
  QStringList TempFiles() { return QDir(TempPath("Temp")).entryList(QDir::Files); }

  test::ScopedPrompts prompts_;
  // The fixed clock sets the day folder and the order time.
  test::ScopedClock clock_{QDateTime(QDate(2026, 5, 20), QTime(12, 0))};
  std::unique_ptr<TOrdersManager> orders_;
  std::unique_ptr<TLogManager> log_;
  int saved_ = 0;
};

TEST_F(BurnCDTest, OpensWithTheDriveItsSpeedsAndTheStoredSettings) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  burner.drives = {"0,1,0 PIONEER DVD-RW", "1,0,0 ASUS BW-16D1HT"};
  // The stored index is 7 but there are only two drives, so the window clamps it to index 1.
  store.WriteInteger(QString(kProductKey), "FormBurnCDDevice", 7);
  // An empty stored label makes the edit show the default "PhotoCD".
  store.WriteString(QString(kProductKey), "FormBurnCDVolume", "");
  store.WriteBool(QString(kProductKey), "FormBurnCDFinalize", true);
  {
    TFormBurnCD form(Sources(), store, burner);
    EXPECT_EQ("Запись файлов на CD/DVD", form.windowTitle());
    EXPECT_EQ(form.PageFiles(), form.PageControl()->currentWidget());
    // The text after the first comma; the stored index clamped to the list.
    EXPECT_EQ("1,0 PIONEER DVD-RW", form.ComboBoxDrives()->itemText(0));
    EXPECT_EQ(1, form.ComboBoxDrives()->currentIndex());
    // The clamped drive is also the one selected on the burner.
    EXPECT_TRUE(burner.calls.contains("select 1"));
    ASSERT_EQ(8, form.ComboBoxSpeeds()->count());
    EXPECT_EQ(QString::fromUtf8("8x (1\u00A0412 КБ/сек.)"), form.ComboBoxSpeeds()->itemText(0));
    EXPECT_EQ(0, form.ComboBoxSpeeds()->currentIndex());
    EXPECT_EQ("PhotoCD", form.EditVolumeCD()->text());
    EXPECT_EQ(11, form.EditVolumeCD()->maxLength());
    EXPECT_TRUE(form.CheckBoxFinalize()->isChecked());
    // The stored finalize setting, true, reaches the burner as SetMultisession(true); unticking
    // the box later sends false.
    EXPECT_TRUE(burner.multisession);
    for (int i = 0; i < kDiscItems; ++i) {
      EXPECT_TRUE(form.Chosen(i));
      EXPECT_EQ(DiscItemCaptions()[size_t(i)], form.ButtonLabel(i)->text());
      EXPECT_FALSE(form.ImageFile(i)->pixmap().isNull()) << i;
    }
    // The burner may keep a shorter label: the edit shows the one kept.
    QTest::keyClicks(form.EditVolumeCD(), "Ivanov");
    // Typing after "PhotoCD" gives "PhotoCDIvanov". The burner keeps 8 characters, "PhotoCDI", and
    // that is what the edit shows.
    EXPECT_EQ("PhotoCDI", form.EditVolumeCD()->text());
    QTest::mouseClick(form.CheckBoxFinalize(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(burner.multisession);
    // A click on an item's panel toggles its choice, and the check button's image index drops to
    // 0.
    QTest::mouseClick(form.PanelFile(1), Qt::LeftButton);
    EXPECT_FALSE(form.Chosen(1));
    EXPECT_EQ(0, form.ButtonCheck(1)->property("imageIndex").toInt());
  }
  // The settings are written when the window is destroyed at the end of the scope above.
  EXPECT_EQ(1, store.ReadInteger(QString(kProductKey), "FormBurnCDDevice"));
  EXPECT_EQ("PhotoCDI", store.ReadString(QString(kProductKey), "FormBurnCDVolume"));
  EXPECT_EQ(false, store.ReadBool(QString(kProductKey), "FormBurnCDFinalize"));
}

TEST_F(BurnCDTest, WithoutADriveOrWithOneThatCannotBeHadNothingBurns) {
  SettingsStore store(TempPath("config"));
  {
    ScriptedBurner burner;
    burner.drives.clear();
    TFormBurnCD form(Sources(), store, burner);
    // With no drives the list shows one placeholder, and every control, including Burn, is
    // disabled.
    EXPECT_EQ("Устройства не найдены", form.ComboBoxDrives()->currentText());
    for (QWidget* w : std::initializer_list<QWidget*>{form.ComboBoxDrives(), form.ComboBoxSpeeds(), form.EditVolumeCD(),
                                                      form.CheckBoxFinalize(), form.ButtonBurn()})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  {
    ScriptedBurner burner;
    burner.grabs = false;
    TFormBurnCD form(Sources(), store, burner);
    // The drive's error text appears in the speed list, and pressing Burn gives exactly one
    // message.
    EXPECT_EQ("0,1,0 PIONEER DVD-RW: busy", form.ComboBoxSpeeds()->currentText());
    EXPECT_FALSE(form.ComboBoxSpeeds()->isEnabled());
    form.ButtonBurn()->click();
    ASSERT_EQ(1u, prompts_.messages.size());
    EXPECT_TRUE(prompts_.messages[0].text.startsWith("К сожалению, не удалось определить"));
  }
  {
    ScriptedBurner burner;
    burner.canWrite = false;
    TFormBurnCD form(Sources(), store, burner);
    EXPECT_EQ(QStringList{"Не поддерживает запись"}, QStringList{form.ComboBoxSpeeds()->itemText(0)});
    EXPECT_FALSE(form.ComboBoxSpeeds()->isEnabled());
  }
  // None of the three windows recorded an order.
  EXPECT_TRUE(Orders().empty());
}

TEST_F(BurnCDTest, RefusalsBeforeWritingLeaveNoOrderAndNoFiles) {
  SettingsStore store(TempPath("config"));
  struct Case {
    const char* name;
    std::function<void(ScriptedBurner&, TFormBurnCD&)> setup;
    QString message;
  };
  const Case cases[] = {
      {"no medium", [](ScriptedBurner& b, TFormBurnCD&) { b.writable = false; },
       "Запись невозможна. Возможно в приводе отсутствует диск или он недоступен для записи."},
      {"nothing chosen",
       [](ScriptedBurner&, TFormBurnCD& f) {
         // All items start ticked, so one press on each unticks all four.
         for (int i = 0; i < kDiscItems; ++i) f.PanelFileMouseDown(i);
       },
       "Для записи необходимо выделить нужные файлы для записи."},
      {"failing start", [](ScriptedBurner& b, TFormBurnCD&) { b.starts = false; },
       "Не удалось начать запись.\r\nno reason"},
  };
  for (const Case& c : cases) {
    prompts_.messages.clear();
    ScriptedBurner burner;
    {
      TFormBurnCD form(Sources(), store, burner);
      c.setup(burner, form);
      form.ButtonBurn()->click();
      ASSERT_EQ(1u, prompts_.messages.size()) << c.name;
      EXPECT_EQ(c.message, prompts_.messages[0].text) << c.name;
      EXPECT_EQ(form.PageFiles(), form.PageControl()->currentWidget()) << c.name;
    }
    // After each refusal, the temp folder is empty once the window is gone.
    EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
  }
  EXPECT_TRUE(Orders().empty());
  EXPECT_TRUE(LogKinds().empty());
}

TEST_F(BurnCDTest, ABurnNumbersTheChosenFilesShowsProgressAndRecordsOneOrder) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  burner.kind = DiscKind::BluRay;
  // 4 x 4495.5 = 17982, the speed the 4x item carries.
  burner.maxSpeed = 4 * 4495.5;
  // The day's folder is already on the disc, so this burn goes to the _0 folder.
  burner.folders = {"20.05.2026"};
  TFormBurnCD form(Sources(), store, burner);
  form.show();
  form.ComboBoxSpeeds()->setCurrentIndex(0);
  ASSERT_TRUE(form.ComboBoxSpeeds()->currentText().startsWith("4x"));
  // Items 0 and 1 are unticked, so items 2 and 3 become "Фото 1" and "Фото 2".
  QTest::mouseClick(form.PanelFile(0), Qt::LeftButton);
  QTest::mouseClick(form.PanelFile(1), Qt::LeftButton);
  // Clears the speeds set while the window opened, so only those set by the burn remain.
  burner.speeds.clear();
  form.ButtonBurn()->click();
  ASSERT_EQ(QStringList{"20.05.2026_0"}, burner.startFolder);
  ASSERT_EQ(2, burner.startFiles.size());
  EXPECT_EQ("Фото 1.png", QFileInfo(burner.startFiles[0]).fileName());
  EXPECT_EQ("Фото 2.png", QFileInfo(burner.startFiles[1]).fileName());
  ASSERT_FALSE(burner.speeds.empty());
  EXPECT_EQ(std::make_pair(17982, 17982), burner.speeds.back());
  EXPECT_EQ(form.PageBurn(), form.PageControl()->currentWidget());
  EXPECT_TRUE(form.ButtonBurn()->isHidden());
  // The bar starts at 1 before any progress has been reported.
  EXPECT_EQ(1, form.ProgressBurn()->value());
  EXPECT_TRUE(form.ProgressTimer().isActive());

  burner.progress = {50, 100};
  // Calls the timer handler directly. A progress of 50 out of 100 sets the bar to 50.
  form.ProgressTimerTimer();
  EXPECT_EQ(50, form.ProgressBurn()->value());
  EXPECT_TRUE(form.LabelTime()->text().startsWith("Прошло времени: 0:00:")) << form.LabelTime()->text().toStdString();

  // The argument marks failure, so false means the write succeeded. The bar goes to 100, the
  // window closes, and exactly one order and one BurnDisc log entry are saved.
  burner.OnWriteDone(false);
  EXPECT_EQ(100, form.ProgressBurn()->value());
  EXPECT_FALSE(form.isVisible());
  ASSERT_FALSE(prompts_.messages.empty());
  EXPECT_EQ("Диск с фотографиями успешно создан.", prompts_.messages.back().text);
  TOrdersManager m(TempPath("Stat"));
  m.LoadAllOrders();
  ASSERT_EQ(1u, m.List().size());
  const TOrderRecord& order = *m.List()[0];
  EXPECT_EQ(idaBurnCD, order.IdAction);
  EXPECT_EQ("Готовая фотография\r\nТекущий макет для печати", order.Formats);
  EXPECT_EQ(200, order.TotalPrice);
  EXPECT_EQ(std::vector<LogKind>{LogKind::BurnDisc}, LogKinds());
  EXPECT_EQ(1, saved_);
}

TEST_F(BurnCDTest, AFailedWriteTellsWhyAndRecordsNothing) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  TFormBurnCD form(Sources(), store, burner);
  // All four items are ticked by default, so Burn starts at once.
  form.ButtonBurn()->click();
  burner.error = "write error";
  // true reports a failed write; the message ends with the burner's LastError text.
  burner.OnWriteDone(true);
  EXPECT_EQ("Не удалось создать диск с фотографиями.\r\nwrite error", prompts_.messages.back().text);
  EXPECT_TRUE(Orders().empty());
  EXPECT_EQ(0, saved_);
}

TEST_F(BurnCDTest, ClosingDuringABurnAsksThenStopsWaitsAndOnlyThenDeletesTheFiles) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  TFormBurnCD form(Sources(), store, burner);
  form.show();
  form.ButtonBurn()->click();
  ASSERT_EQ(4, form.FilesForBurn().size());

  // Answering No leaves the burn running and the window open.
  prompts_.messageAnswers = {MsgResult::No};
  form.ButtonCancel()->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(burner.calls.contains("cancel"));
  EXPECT_EQ("Остановить запись на диск?", prompts_.messages.back().text);

  prompts_.messageAnswers = {MsgResult::Yes};
  // After Yes, the calls end with cancel, wait and release in that order. The files still exist at
  // the wait and are gone afterwards.
  form.close();
  EXPECT_FALSE(form.isVisible());
  const QStringList tail = burner.calls.mid(burner.calls.indexOf("cancel"));
  EXPECT_EQ((QStringList{"cancel", "wait", "release"}), tail);
  EXPECT_TRUE(burner.filesAtWaitIdle);
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_EQ("Запись на диск была остановлена.", prompts_.messages.back().text);
  EXPECT_TRUE(Orders().empty());
  EXPECT_TRUE(LogKinds().empty());
}

TEST_F(BurnCDTest, AStoppedWriteThatDoesNotEndInTimeKeepsTheFilesItMayStillRead) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  // WaitIdle fails, so the drive is not released and the four files stay, because the drive may
  // still be reading them.
  burner.idle = false;
  {
    TFormBurnCD form(Sources(), store, burner);
    form.show();
    form.ButtonBurn()->click();
    prompts_.messageAnswers = {MsgResult::Yes};
    form.close();
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_FALSE(burner.calls.contains("release"));
  EXPECT_EQ(4, TempFiles().size());
  EXPECT_TRUE(Orders().empty());
}

TEST_F(BurnCDTest, FitsASmallScreen) {
  SettingsStore store(TempPath("config"));
  ScriptedBurner burner;
  TFormBurnCD form(Sources(), store, burner);
  // An empty string means no faults were found.
  EXPECT_EQ(idsnap::test::SmallScreenFaults(form), "");
}

}  // namespace
}  // namespace idsnap::print
