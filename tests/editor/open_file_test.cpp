/*
 * Tests opening a photo against a fake main window. OpenFile may ask whether to save a prepared
 * photo, then reads the file aside on a worker thread. Only on success does it swap the file into
 * the project, reset the workflow, propose face marks, write the journal and add a recent entry.
 * FakeHost records each host call as a string in `log`, so tests compare call order and check that
 * some calls never happened. ScopedPrompts supplies scripted answers to message boxes and records
 * the messages shown. Later tests cover the delayed progress window of a long load, the
 * client-base options, and drops of files and browser thumbnails.
 */
#include "editor/open_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/ui/open_file_widgets.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "journal/log_manager.h"
#include "photo/face_detect.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::ScopedPrompts;

// Writes its calls into the host's shared log, so their order can be checked against the host's
// own calls. SetFoundCrop keeps the proposed marks for the test to read.
class FakeMarkup : public MarkupStarter {
 public:
  explicit FakeMarkup(std::vector<std::string>& log) : log_(log) {}
  void StartCrop() override { log_.push_back("StartCrop"); }
  void StopCrop() override { log_.push_back("StopCrop"); }
  void SetFoundCrop(const TCropInfo& marks) override {
    log_.push_back("SetFoundCrop");
    found = marks;
  }
  TCropInfo found;

 private:
  std::vector<std::string>& log_;
};

// The `fails` flag makes AddPhoto throw, which drives the error path of drops. FrameCount follows
// the files added.
class FakeComparison : public PhotoComparison {
 public:
  bool Shown() const override { return shown; }
  void AddPhoto(const QString& fileName) override {
    if (fails) throw std::runtime_error("no memory for the frame");
    compared << fileName;
  }
  int FrameCount() const override { return int(compared.size()); }
  bool shown = false, fails = false;
  QStringList compared;
};

// The main window as OpenFile sees it: every call goes into `log`.
class FakeHost : public OpenFileHost {
 public:
  // Members are built in declaration order. `log` comes before `markup`, so the reference
  // FakeMarkup keeps is bound to a vector that already exists.
  explicit FakeHost(const QString& logFolder) : journal(logFolder), markup(log) {}

  TIdsnapProject& IdsnapProject() override { return project; }
  TLogManager* LogManager() override { return &journal; }
  void AddRecentPhoto(const QString& fileName) override {
    log.push_back("Recent");
    recents << fileName;
  }
  MarkupStarter* Markup() override { return &markup; }
  bool ModifiedProject() const override { return modified; }
  void SetModifiedProject(bool on) override { modified = on; }
  int PageIndex() const override { return page; }
  void ShowPage(int index) override {
    page = index;
    log.push_back("ShowPage " + std::to_string(index));
  }
  void PageControlMainChange() override { log.push_back("PageChange"); }
  bool CroppedViewEmpty() const override { return croppedEmpty; }
  // Returns the scripted result and sets `modified` to modifiedAfterSave. A save that leaves the
  // project still modified is what the "source saved" case needs.
  SaveImageResult SaveProjectImage() override {
    log.push_back("Save");
    modified = modifiedAfterSave;
    return saveResult;
  }
  void ResetWorkflow() override { log.push_back("Reset"); }
  void ShowLoadedPhoto() override { log.push_back("ShowLoaded"); }
  void SetRotateSilently(double degrees) override {
    rotate = degrees;
    log.push_back("Rotate");
  }
  // An empty text clears the notice, so the log tells clearing from showing without holding the
  // text.
  void ShowFaceNotice(const QString& text) override {
    log.push_back(text.isEmpty() ? "Notice off" : "Notice on");
    notice = text;
  }
  void ClickOpenFile2() override { log.push_back("OpenFile2"); }
  void ShowOpenDialog() override { log.push_back("OpenDialog"); }
  PhotoComparison* Comparison() override { return &comparison; }
  void RestartCloseFramesTimer() override { log.push_back("CloseFrames"); }
  // Lock and unlock adjust one counter. Each test expects 0 after OpenFile, proving every lock is
  // matched on every path, including failures and cancels.
  void LockWindowUpdates() override { ++locks; }
  void UnlockWindowUpdates() override { --locks; }

  // Tests whether a call happened at all, whatever its position in the log.
  bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

  TIdsnapProject project;
  TLogManager journal;
  std::vector<std::string> log;
  FakeMarkup markup;
  FakeComparison comparison;
  QStringList recents;
  QString notice;
  bool modified = false, croppedEmpty = false, modifiedAfterSave = false;
  SaveImageResult saveResult = SaveImageResult::Saved;
  // Starts on the editor page. Tests move it elsewhere to see whether OpenFile keeps the page,
  // returns to it or changes it.
  int page = kPageEditor;
  double rotate = 0;
  int locks = 0;
};

// A PNG whose header declares `width` x `height` and carries no pixels.
QByteArray PngHeaderOnly(uint32_t width, uint32_t height) {
  // Builds the 8-byte PNG signature and a single IHDR chunk: big-endian length, type, the declared
  // size, then the remaining header fields. No image data follows.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR");
  uint32_t be[2] = {qToBigEndian(width), qToBigEndian(height)};
  ihdr.append(reinterpret_cast<const char*>(be), 8);
  ihdr.append("\x08\x06\x00\x00\x00", 5);
  const uint32_t length = qToBigEndian(uint32_t(13));
  png.append(reinterpret_cast<const char*>(&length), 4).append(ihdr);
  // The CRC covers the chunk type and data, as PNG requires. A reader therefore gets past the
  // header checks to the declared size.
  const uint32_t crc = qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), ihdr.size())));
  png.append(reinterpret_cast<const char*>(&crc), 4);
  return png;
}

class OpenFileTest : public test::TempDirTest {
 protected:
  // Settings are reset so changes such as FaceDetect do not leak between tests. The log folder is
  // made before the host's journal uses it. The sample pictures are copied so tests can work
  // beside them in the temporary folder.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    ASSERT_TRUE(QDir().mkpath(TempPath("Log")));
    host = std::make_unique<FakeHost>(TempPath("Log") + "/");
    rocket = TempPath("rocket.jpg");
    ASSERT_TRUE(QFile::copy(test::TestPicture("rocket.jpg"), rocket));
    portrait = TempPath("astronaut.png");
    ASSERT_TRUE(QFile::copy(test::TestPicture("astronaut.png"), portrait));
  }
  void TearDown() override {
    // The host goes first, so its journal is closed before the base removes the temporary folder
    // the journal writes into.
    host.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  static QByteArray Read(const QString& path) {
    QFile f(path);
    // Returns an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile f(TempPath(name));
    // A failed open is only an expectation failure, so the case still runs and reports what
    // follows.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  // A photo open and modified, as after processing.
  void OpenFirst() {
    // Marking the project modified makes the next OpenFile ask the save question. Clearing the log
    // and recents leaves only the next open's calls to inspect.
    ASSERT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
    host->modified = true;
    host->log.clear();
    host->recents.clear();
  }

  // OpenFirst, with marks set and the layout page shown.
  TCropInfo OpenFirstWithMarks() {
    OpenFirst();
    TCropInfo marks;
    marks.LeftEye = {10, 20};
    marks.RightEye = {30, 20};
    marks.BottomBorder = 60;
    // The marks go on the preview and the page moves to layout, so a refused or cancelled open can
    // be shown to leave both.
    host->project.SetPreviewCropInfo(marks);
    host->page = kPageLayout;
    return marks;
  }

  std::vector<TLogRecord> Journal() {
    // Each call reloads every record and copies it, so counts taken before and after an open can
    // be compared.
    host->journal.LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : host->journal.List()) out.push_back(*r);
    return out;
  }

  ScopedPrompts prompts;
  test::ScopedScreenInfo screen{QSize(1280, 1024), 96};
  test::ScopedBusyCursor busy;
  std::unique_ptr<FakeHost> host;
  QString rocket, portrait;
};

TEST_F(OpenFileTest, LoadsResetsRecordsAndUnlocks) {
  ASSERT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
  EXPECT_FALSE(host->project.SrcBitmap().Empty());
  EXPECT_EQ(host->project.SrcFile(), rocket);
  // The full host call order of a plain open onto an empty project. With no detection set up, the
  // notice is switched on.
  const std::vector<std::string> expected = {"StopCrop",   "Reset",     "ShowPage 0", "PageChange",
                                             "ShowLoaded", "Notice on", "Recent"};
  EXPECT_EQ(host->log, expected);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(host->locks, 0);
  // depth back to 0 means each busy cursor begun was ended; begins shows the cursor was used at
  // all.
  EXPECT_EQ(busy.depth, 0);
  EXPECT_GE(busy.begins, 1);
  const auto records = Journal();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].IdAction, LogKind::OpenFile);
  EXPECT_EQ(records[0].Msg, QStringLiteral("Открытие файла %1.").arg(rocket));
  EXPECT_EQ(host->recents, QStringList{rocket});
}

// The save question and the roads through the save, as the result table says.
TEST_F(OpenFileTest, SaveQuestionResults) {
  struct Case {
    const char* name;
    MsgResult answer;
    bool croppedEmpty;
    SaveImageResult saveResult;
    bool modifiedAfterSave;
    OpenFileResult expected;
    bool newPhoto;
  };
  // Cancel gives Cancelled, and No gives Loaded. Yes with nothing cropped gives Nothing without a
  // save. Yes with the save dialog cancelled gives Cancelled. Yes where the save clears the
  // modified flag loads the photo. Yes where the project stays modified after saving gives
  // Nothing. Yes where nothing was saved still loads.
  const Case cases[] = {
      {"cancel", MsgResult::Cancel, false, SaveImageResult::Saved, false, OpenFileResult::Cancelled, false},
      {"no", MsgResult::No, false, SaveImageResult::Saved, false, OpenFileResult::Loaded, true},
      {"yes, nothing cropped", MsgResult::Yes, true, SaveImageResult::Saved, false, OpenFileResult::Nothing, false},
      {"yes, save dialog cancelled", MsgResult::Yes, false, SaveImageResult::Cancelled, false,
       OpenFileResult::Cancelled, false},
      {"yes, photo saved", MsgResult::Yes, false, SaveImageResult::Saved, false, OpenFileResult::Loaded, true},
      {"yes, source saved", MsgResult::Yes, false, SaveImageResult::Saved, true, OpenFileResult::Nothing, false},
      {"yes, nothing saved", MsgResult::Yes, false, SaveImageResult::Nothing, false, OpenFileResult::Loaded, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFirst();
    // Starting on the print page lets the "source saved" row show the user is brought back to it.
    host->page = kPagePrint;
    host->croppedEmpty = c.croppedEmpty;
    host->saveResult = c.saveResult;
    host->modifiedAfterSave = c.modifiedAfterSave;
    prompts.messages.clear();
    prompts.messageAnswers = {c.answer};
    EXPECT_EQ(OpenFile(*host, portrait), c.expected);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kAskSavePrepared);
    EXPECT_EQ(prompts.messages[0].flags.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Question);
    EXPECT_EQ(host->project.SrcFile(), c.newPhoto ? portrait : rocket);
    EXPECT_FALSE(host->project.SrcBitmap().Empty());
    EXPECT_EQ(host->Logged("Reset"), c.newPhoto);
    EXPECT_EQ(host->recents.isEmpty(), !c.newPhoto);
    if (c.answer == MsgResult::Yes && !c.croppedEmpty && c.saveResult == SaveImageResult::Saved &&
        c.modifiedAfterSave) {
      EXPECT_EQ(host->page, kPagePrint);  // back where the user was
    }
    if (c.newPhoto) {
      EXPECT_FALSE(host->modified);
    }
    EXPECT_EQ(host->locks, 0);
    // Back to the first photo for the next case.
    host->modified = false;
    ASSERT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
  }
}

TEST_F(OpenFileTest, NoQuestionWhenUnmodifiedOrEmpty) {
  // The flag is set with no photo open, and the question is still not asked, because nothing is
  // there to save.
  host->modified = true;  // nothing open yet
  EXPECT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(OpenFile(*host, portrait), OpenFileResult::Loaded);  // open but not modified
  EXPECT_TRUE(prompts.messages.empty());
}

// Bad input never costs the photo that is open: a missing file is told
// before anything else; a file that cannot be read comes after the save
// question (answered No here), is read aside and refused with the loader's
// reason, and the photo, its marks and ModifiedProject stay. The journal
// names the file; the recent list does not take it.
TEST_F(OpenFileTest, BadInputKeepsTheOpenPhoto) {
  QFile::copy(test::TestPicture("truncated.jpg"), TempPath("truncated.jpg"));
  // The copy is removed at once, so the path once existed but is gone. A folder named like a
  // picture is treated the same as a missing file.
  QFile::copy(rocket, TempPath("vanishing.jpg"));
  const QString vanished = TempPath("vanishing.jpg");
  QFile::remove(vanished);
  QDir().mkpath(TempPath("folder.jpg"));
  // A pipe is there but is never opened (that would wait for a writer).
  const QString pipe = TempPath("pipe.avi");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QByteArray noise(4096, '\0');
  // The bytes are built from the index, so every run feeds the same noise.
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
  struct Case {
    QString path;
    bool notFoundMessage;
    LoadFailure failure;
  };
  // The first four rows are reported as not found before any question. The rest fail after the
  // save question, which is answered No. Each gets its own failure text, through too large,
  // unreadable or not a picture.
  const Case cases[] = {
      {TempPath("missing.jpg"), true, LoadFailure::NotFound},
      {vanished, true, LoadFailure::NotFound},
      {TempPath("folder.jpg"), true, LoadFailure::NotFound},
      {QString(), true, LoadFailure::NotFound},
      {pipe, false, LoadFailure::Unreadable},
      {Write("text.jpg", "this is not a picture"), false, LoadFailure::NotAPicture},
      {Write("noise.jpg", noise), false, LoadFailure::NotAPicture},
      {Write("empty.png", QByteArray()), false, LoadFailure::NotAPicture},
      {Write("header-only.png", PngHeaderOnly(200000, 200000)), false, LoadFailure::NotAPicture},
      {Write("huge.jpg", test::WithDeclaredSize(Read(rocket), 30000, 20000)), false, LoadFailure::TooLarge},
      {TempPath("truncated.jpg"), false, LoadFailure::NotAPicture},
      {Write("noise.avi", QByteArray("RIFF\0\x10\0\0AVI LIST", 16) + noise), false, LoadFailure::NotAPicture},
  };
  // The marks are set before the loop, and every row must leave them, the page and the modified
  // flag as they were.
  const TCropInfo marks = OpenFirstWithMarks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    prompts.messages.clear();
    prompts.messageAnswers = {MsgResult::No};
    host->log.clear();
    host->recents.clear();
    EXPECT_EQ(OpenFile(*host, c.path), OpenFileResult::Nothing);
    EXPECT_EQ(host->project.SrcFile(), rocket);
    EXPECT_FALSE(host->project.SrcBitmap().Empty());
    EXPECT_EQ(host->project.PreviewCropInfo(), marks);
    EXPECT_TRUE(host->modified);
    EXPECT_EQ(host->page, kPageLayout);
    EXPECT_FALSE(host->Logged("Reset"));
    EXPECT_FALSE(host->Logged("ShowLoaded"));
    if (c.notFoundMessage) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].text, kMsgFileNotFound);
      EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);
      EXPECT_TRUE(host->recents.isEmpty());
    } else {
      ASSERT_EQ(prompts.messages.size(), 2u);
      EXPECT_EQ(prompts.messages[0].text, kAskSavePrepared);
      const QString failed = prompts.messages[1].text;
      EXPECT_EQ(failed, OpenFailedText(c.failure));
      // What happened and what to do, in the user's words: the library's
      // English goes to the log only.
      EXPECT_FALSE(failed.contains(QRegularExpression("[A-Za-z]"))) << failed.toStdString();
      // The text must be longer than the base message plus one character, so a reason follows it.
      EXPECT_GT(failed.size(), kMsgOpenFailed.size() + 1);
      EXPECT_TRUE(host->recents.isEmpty()) << "a failed open went on the recent list";
      const auto records = Journal();
      ASSERT_FALSE(records.empty());
      // The journal names the failed file even though nothing opened.
      EXPECT_EQ(records.back().Msg, QStringLiteral("Открытие файла %1.").arg(c.path));
    }
    EXPECT_EQ(host->locks, 0);
  }
}

// A load held up by the test, as a huge picture holds it up: it blocks on
// the worker thread until Release(), then loads the file for real.
class HeldLoad {
 public:
  std::function<void(TIdsnapProject&, const QString&)> Fn() {
    // Waits for release_, then unlocks during the real load, so Release and WaitEnded never block
    // on it. It then sets ended_ and wakes the same condition variable that serves both waits.
    return [this](TIdsnapProject& project, const QString& fileName) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      lock.unlock();
      project.SetSrcFile(fileName);
      lock.lock();
      ended_ = true;
      released_.notify_all();
    };
  }
  void Release() {
    // Release may come before or after the worker starts waiting. The predicate makes both orders
    // work.
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  // Waits for the worker to finish the load.
  bool WaitEnded() {
    std::unique_lock lock(mutex_);
    // Returns false if the load has not ended within kHangMs.
    return released_.wait_for(lock, std::chrono::milliseconds(test::kHangMs), [this] { return ended_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false, ended_ = false;
};

QProgressDialog* ShownLoadProgress() {
  // Returns the first visible progress dialog among top-level windows, or null when none is up.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// Counts progress windows shown while it lives.
class ProgressWatch : public QObject {
 public:
  // An application-wide filter sees Show events of all widgets. It returns false, so every event
  // still reaches its target.
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched)) ++shown;
    return false;
  }
};

// A load that lasts shows a progress window with "Отмена" after about a
// second, and the window stays alive meanwhile. Cancel leaves the open photo,
// its marks, page and ModifiedProject as they were and records nothing; a
// second photo asked for meanwhile waits. A load that ends while the window
// is up opens the photo; a small photo shows no window at all.
TEST_F(OpenFileTest, LongLoadShowsProgressAndCancelKeepsThePhoto) {
  const TCropInfo marks = OpenFirstWithMarks();
  const QImage before = host->project.SrcBitmap().Image();
  const size_t journalBefore = Journal().size();

  // Runs once with a cancel and once with a load that ends while the window is up.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "ended while shown");
    host->log.clear();
    prompts.messages.clear();
    prompts.messageAnswers = {MsgResult::No};  // the prepared photo is not saved
    HeldLoad held;
    OpenFileOptions options;
    options.load = held.Fn();
    QString label, button;
    qint64 shownAfter = -1;
    OpenFileResult nested = OpenFileResult::Loaded;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    // Every 20 ms it looks for the window. At the first sight it records the time, label and
    // button, and tries a second OpenFile, which must be refused with the busy message. It then
    // cancels or releases the load.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QProgressDialog* dialog = ShownLoadProgress();
      if (!dialog || shownAfter >= 0) return;
      shownAfter = clock.elapsed();
      label = dialog->labelText();
      auto* cancelButton = dialog->findChild<QPushButton*>();
      if (cancelButton) button = cancelButton->text();
      EXPECT_EQ(busy.depth, 1) << "the hourglass stays";
      // The nested open is refused while the first is running. Its busy message follows the save
      // question among the messages.
      nested = OpenFile(*host, rocket);
      if (cancel && cancelButton) {
        cancelButton->click();
      } else {
        held.Release();
      }
    });
    poll.start(20);
    const OpenFileResult result = OpenFile(*host, portrait, options);
    poll.stop();
    // The load is released again whatever happened, and its end awaited. The worker must finish
    // before this iteration's HeldLoad is destroyed. A second Release is harmless.
    held.Release();
    ASSERT_TRUE(held.WaitEnded());
    // Lets pending events run before the test checks that no progress window is left.
    QCoreApplication::processEvents();

    EXPECT_GE(shownAfter, kLoadProgressDelayMs) << "no window for the first second";
    EXPECT_EQ(label, kLoadProgressText);
    EXPECT_EQ(button, "Отмена");
    EXPECT_EQ(nested, OpenFileResult::Nothing);
    ASSERT_GE(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, kMsgOpenBusy);
    EXPECT_EQ(ShownLoadProgress(), nullptr);
    EXPECT_EQ(host->locks, 0);
    EXPECT_EQ(busy.depth, 0);
    if (cancel) {
      EXPECT_EQ(result, OpenFileResult::Cancelled);
      EXPECT_EQ(host->project.SrcFile(), rocket);
      EXPECT_EQ(host->project.SrcBitmap().Image(), before);
      EXPECT_EQ(host->project.PreviewCropInfo(), marks);
      EXPECT_TRUE(host->modified);
      EXPECT_EQ(host->page, kPageLayout);
      EXPECT_FALSE(host->Logged("Reset"));
      EXPECT_TRUE(host->recents.isEmpty());
      // The record count taken before the loop must be unchanged, so a cancel writes nothing to
      // the journal.
      EXPECT_EQ(Journal().size(), journalBefore) << "a cancelled open is not recorded";
    } else {
      EXPECT_EQ(result, OpenFileResult::Loaded);
      EXPECT_EQ(host->project.SrcFile(), portrait);
      EXPECT_FALSE(host->modified);
      EXPECT_EQ(host->recents, QStringList{portrait});
    }
  }

  // Installed only now, so the earlier long loads are not counted.
  ProgressWatch watch;
  host->modified = false;
  ASSERT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
  EXPECT_EQ(watch.shown, 0) << "a small photo opens without a progress window";
}

// The window of a long load decides it: a cancel counts even when the load
// ended at the same moment, and without a window the load is waited for to
// its end.
TEST_F(OpenFileTest, LongLoadIsDecidedByItsProgressWindow) {
  struct Case {
    const char* name;
    bool window;
    bool opened;
  };
  // With a window, the window function releases the load, waits until it has ended, then answers
  // false, which cancels. LoadAside must still return null. Without a window, the releaser thread
  // lets the load go a little after the delay, and LoadAside waits it out and returns the loaded
  // project.
  for (const Case& c : {Case{"cancelled as it ended", true, false}, Case{"no window", false, true}}) {
    SCOPED_TRACE(c.name);
    HeldLoad held;
    QElapsedTimer clock;
    clock.start();
    qint64 askedAfter = -1;
    LoadProgressWindow window;
    if (c.window) {
      window = [&](const std::function<bool()>& ended) {
        askedAfter = clock.elapsed();
        EXPECT_FALSE(ended());
        held.Release();
        while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
      };
    }
    // Returns the previous window function, which is put back after the load so other tests keep
    // it.
    const LoadProgressWindow previous = InstallLoadProgressWindow(window);
    // Without a window nothing else lets the load go.
    std::thread releaser([&] {
      // With a window, the window releases the load itself.
      if (c.window) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLoadProgressDelayMs + 200));
      held.Release();
    });
    // Loads into a separate project and leaves the open one untouched. It returns null when the
    // load is refused or cancelled.
    const std::unique_ptr<TIdsnapProject> loaded = LoadAside(host->project, portrait, held.Fn());
    releaser.join();
    InstallLoadProgressWindow(previous);
    ASSERT_TRUE(held.WaitEnded());
    EXPECT_EQ(loaded != nullptr, c.opened);
    if (loaded) {
      EXPECT_EQ(loaded->SrcFile(), portrait);
    }
    if (c.window) {
      EXPECT_GE(askedAfter, kLoadProgressDelayMs) << "no window for the first second";
    }
  }
}

// With nothing open a failure leaves the project empty, says why, stays off
// the recent list, and with StartCropAfterOpen shows the open dialog;
// nothing is searched for a face.
TEST_F(OpenFileTest, UnreadableWithNothingOpen) {
  ApplicationSettings().StartCropAfterOpen = true;
  ApplicationSettings().FaceDetect = true;
  int detections = 0;
  OpenFileOptions options;
  // The comma expression counts the call and returns false, meaning no face found.
  options.detect = [&](const Bitmap32&, TCropInfo&) { return ++detections, false; };
  // The second file declares 90000 x 90000 in its header and carries no pixels.
  for (const QString& path : {Write("text.jpg", "not a picture"), Write("huge.png", PngHeaderOnly(90000, 90000))}) {
    SCOPED_TRACE(path.toStdString());
    host->log.clear();
    prompts.messages.clear();
    EXPECT_EQ(OpenFile(*host, path, options), OpenFileResult::Nothing);
    EXPECT_TRUE(host->project.SrcBitmap().Empty());
    EXPECT_FALSE(host->Logged("Reset"));
    EXPECT_TRUE(host->Logged("OpenDialog"));
    EXPECT_FALSE(host->Logged("OpenFile2"));
    EXPECT_FALSE(host->Logged("Recent"));
    EXPECT_FALSE(host->Logged("Notice on"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgOpenFailed));
  }
  EXPECT_EQ(detections, 0);
}

// The working project takes the loaded source as SetSrcFile gives it: the
// adjustments go, the marks stay with the new picture.
TEST_F(OpenFileTest, TakenSourceIsTheLoadedOne) {
  OpenFirst();
  // A brightness change shows the adjustments are dropped. `direct` is loaded straight through
  // SetSrcFile as the reference for both bitmaps.
  host->project.Effects().PhotoParams.Brightness = 80;
  TIdsnapProject direct;
  direct.SetSrcFile(portrait);
  ASSERT_EQ(OpenFile(*host, portrait), OpenFileResult::Loaded);
  EXPECT_EQ(host->project.SrcFile(), portrait);
  EXPECT_EQ(host->project.SrcBitmap().Image(), direct.SrcBitmap().Image());
  EXPECT_EQ(host->project.PreviewSrcBitmap().Image(), direct.PreviewSrcBitmap().Image());
  EXPECT_TRUE(host->project.ErrorsLoad().isEmpty());
  EXPECT_EQ(host->project.Effects().PhotoParams.Brightness, TPhotoParams::kNeutral);
}

TEST_F(OpenFileTest, FoundFaceProposesTheMarks) {
  ApplicationSettings().FaceDetect = true;
  TCropInfo detected;
  detected.LeftEye = {100, 200};
  detected.RightEye = {300, 100};  // a steep eye line: the angle field stops at 45
  detected.TopBorder = 40;
  detected.BottomBorder = 400;
  detected.CenterX = 200;
  OpenFileOptions options;
  // The detector checks it gets a loaded bitmap and reports the chosen marks in full-size
  // coordinates.
  options.detect = [&](const Bitmap32& bitmap, TCropInfo& marks) {
    EXPECT_FALSE(bitmap.Empty());
    marks = detected;
    return true;
  };
  // astronaut.png is 512 x 512: a screen of 600 x 300 makes a 260 x 260 preview.
  screen.size = QSize(620, 300);
  ASSERT_EQ(OpenFile(*host, portrait, options), OpenFileResult::Loaded);
  const Bitmap32& preview = host->project.PreviewSrcBitmap();
  ASSERT_LT(preview.Width(), 512);
  // The last eight calls: the notice is cleared, then the markup starts, takes the marks, the
  // photo is rotated, the markup stops, the editor page shows, and the recent entry is added.
  const std::vector<std::string> tail(host->log.end() - 8, host->log.end());
  const std::vector<std::string> expected = {"Notice off", "StartCrop",  "SetFoundCrop", "Rotate",
                                             "StopCrop",   "ShowPage 0", "PageChange",   "Recent"};
  EXPECT_EQ(tail, expected);
  // Marks are scaled by preview width over 512. With a 260-wide preview, f is about 0.508, so an
  // eye x of 100 becomes Round(50.78) = 51.
  const float f = float(preview.Width()) / 512;
  const TCropInfo& m = host->markup.found;
  EXPECT_EQ(m.LeftEye.X, Round(100 * f));
  EXPECT_EQ(m.RightEye.Y, Round(100 * f));
  EXPECT_EQ(m.BottomBorder, Round(400 * f));
  EXPECT_EQ(m.TopBorder, Round(40 * f));
  const float angle = GetEyesAngle(detected.LeftEye, detected.RightEye);
  EXPECT_FLOAT_EQ(float(m.AngleEye), angle);
  // The rotation takes the angle clamped to ±45, while the marks keep the full angle.
  EXPECT_DOUBLE_EQ(host->rotate, std::clamp<double>(angle, -45, 45));
}

TEST_F(OpenFileTest, AngleFieldIsLimited) {
  ApplicationSettings().FaceDetect = true;
  OpenFileOptions options;
  options.detect = [](const Bitmap32&, TCropInfo& marks) {
    marks.LeftEye = {100, 300};
    marks.RightEye = {150, 100};  // about 76 degrees
    marks.TopBorder = 10;
    marks.BottomBorder = 500;
    return true;
  };
  ASSERT_EQ(OpenFile(*host, portrait, options), OpenFileResult::Loaded);
  EXPECT_EQ(std::abs(host->rotate), 45.0);
  EXPECT_GT(std::abs(host->markup.found.AngleEye), 45.0);  // the marks keep the true angle
}

// The notice over the photo says why there are no marks: none was found, or
// detection is off (as on a new installation) and where to switch it on.
TEST_F(OpenFileTest, NoticeSaysNoFaceFoundOrDetectionOff) {
  // With detection on but no face found, the notice says so and no markup starts. With detection
  // off, the notice says where to switch it on, and the detector is not called, so the count stays
  // 1.
  ApplicationSettings().FaceDetect = true;
  int detections = 0;
  OpenFileOptions none;
  none.detect = [&](const Bitmap32&, TCropInfo&) { return ++detections, false; };
  ASSERT_EQ(OpenFile(*host, rocket, none), OpenFileResult::Loaded);
  EXPECT_TRUE(host->Logged("Notice off"));
  EXPECT_EQ(host->notice, kFaceNotDetected);
  EXPECT_FALSE(host->Logged("StartCrop"));

  host->log.clear();
  ApplicationSettings().FaceDetect = false;
  ASSERT_EQ(OpenFile(*host, portrait, none), OpenFileResult::Loaded);
  EXPECT_EQ(host->notice, kFaceDetectionOff);
  EXPECT_TRUE(kFaceDetectionOff.contains("Автоматическое распознавание лиц")) << "the settings' own check box";
  EXPECT_FALSE(host->Logged("StartCrop"));
  EXPECT_EQ(detections, 1);
}

// The program's own detection, on the cascades beside the program.
TEST_F(OpenFileTest, RealDetectionFindsTheAstronaut) {
  ApplicationSettings().FaceDetect = true;
  const QString program = Paths::ProgramDir();
  // Without the cascades (and the face library) detection is skipped silently.
  ReleaseFaceLibrary();
  ASSERT_FALSE(FaceDetectionAvailable());
  ASSERT_EQ(OpenFile(*host, portrait), OpenFileResult::Loaded);
  EXPECT_TRUE(host->Logged("Notice off"));
  EXPECT_FALSE(host->Logged("Notice on"));
  EXPECT_FALSE(host->Logged("StartCrop"));

  // Copies both cascade files from the system install into the program folder, after which
  // detection becomes available.
  for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/opencv4/haarcascades/") + name, program + name));
  ASSERT_TRUE(FaceDetectionAvailable());
  host->log.clear();
  ASSERT_EQ(OpenFile(*host, portrait), OpenFileResult::Loaded);
  EXPECT_TRUE(host->Logged("SetFoundCrop"));
  EXPECT_FALSE(host->Logged("Notice on"));
  const TCropInfo& m = host->markup.found;
  // The astronaut's pupils lie near (202, 101) and (246, 102) of 512 x 512.
  const double f = double(host->project.PreviewSrcBitmap().Width()) / 512;
  EXPECT_NEAR(m.LeftEye.X, 202 * f, 12 * f);
  EXPECT_NEAR(m.RightEye.X, 246 * f, 12 * f);
  EXPECT_LT(m.TopBorder, m.LeftEye.Y);
  EXPECT_GT(m.BottomBorder, m.LeftEye.Y);
}

TEST_F(OpenFileTest, StartCropAfterOpenAndComparisonTimer) {
  ApplicationSettings().StartCropAfterOpen = true;
  host->comparison.shown = true;
  ASSERT_EQ(OpenFile(*host, rocket), OpenFileResult::Loaded);
  // With StartCropAfterOpen on and the comparison shown, the open ends with the second open step,
  // the recent entry and the close-frames timer, in that order.
  const std::vector<std::string> tail(host->log.end() - 3, host->log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"OpenFile2", "Recent", "CloseFrames"}));
}

// A photo put back from the client base: the base's journal record only once
// the photo is open, no recent entry, no detection and no markup start (the
// stored marks follow), and the save question as for any photo.
TEST_F(OpenFileTest, ClientBaseOptions) {
  ApplicationSettings().StartCropAfterOpen = true;
  ApplicationSettings().FaceDetect = true;
  int detections = 0;
  // Client-base options with a counting detector put in, to prove detection is skipped.
  OpenFileOptions options = ClientBaseOpenOptions();
  options.detect = [&](const Bitmap32&, TCropInfo&) { return ++detections, false; };
  OpenFirst();
  const size_t before = Journal().size();

  const QString bad = Write("stored.jpg", "not a picture");
  prompts.messageAnswers = {MsgResult::No};
  EXPECT_EQ(OpenFile(*host, bad, options), OpenFileResult::Nothing);
  EXPECT_EQ(host->project.SrcFile(), rocket);
  EXPECT_TRUE(host->modified);
  // A failed open writes no client-base record and does not show the open dialog, though
  // StartCropAfterOpen is on.
  EXPECT_EQ(Journal().size(), before) << "a failed open journalled";
  EXPECT_FALSE(host->Logged("OpenDialog"));

  // Yes with nothing cut keeps the prepared photo; a cancelled save dialog cancels.
  host->croppedEmpty = true;
  prompts.messageAnswers = {MsgResult::Yes};
  EXPECT_EQ(OpenFile(*host, portrait, options), OpenFileResult::Nothing);
  host->croppedEmpty = false;
  host->saveResult = SaveImageResult::Cancelled;
  prompts.messageAnswers = {MsgResult::Yes};
  EXPECT_EQ(OpenFile(*host, portrait, options), OpenFileResult::Cancelled);
  EXPECT_EQ(host->project.SrcFile(), rocket);
  EXPECT_FALSE(host->Logged("Reset"));

  prompts.messageAnswers = {MsgResult::No};
  EXPECT_EQ(OpenFile(*host, portrait, options), OpenFileResult::Loaded);
  EXPECT_EQ(host->project.SrcFile(), portrait);
  const auto records = Journal();
  // Only the successful open adds a record, of the client-base kind. It adds no recent entry, no
  // second open step, no notice and no detection.
  ASSERT_EQ(records.size(), before + 1);
  EXPECT_EQ(records.back().IdAction, LogKind::ClientBase);
  EXPECT_EQ(records.back().Msg, QStringLiteral("Пользователь из базы"));
  EXPECT_TRUE(host->recents.isEmpty());
  EXPECT_FALSE(host->Logged("OpenFile2"));
  EXPECT_FALSE(host->Logged("Notice on"));
  EXPECT_EQ(detections, 0);
}

// ---------------------------------------------------------------------------
// Drops

TEST_F(OpenFileTest, DroppedFilesOpenTheFirstPicture) {
  const QString jpegUpper = TempPath("B.JPEG");
  QFile::copy(rocket, jpegUpper);
  QFile::copy(rocket, TempPath("c.jpe"));
  QDir().mkpath(TempPath("dir.jpg"));
  // The folder, the missing file, the .txt file and the .jpe file are skipped. The upper-case
  // .JPEG is the first picture taken, so the extension check ignores case.
  const QStringList dropped = {
      TempPath("dir.jpg"), TempPath("gone.jpg"), Write("notes.txt", "x"), TempPath("c.jpe"), jpegUpper, portrait};
  EXPECT_TRUE(DropFiles(*host, dropped));
  EXPECT_EQ(host->project.SrcFile(), jpegUpper);
  EXPECT_TRUE(host->comparison.compared.isEmpty());
  EXPECT_EQ(busy.depth, 0);

  host->log.clear();
  // A drop with no usable file returns false, calls nothing on the host and shows no message.
  EXPECT_FALSE(DropFiles(*host, {TempPath("dir.jpg"), TempPath("notes.txt"), TempPath("c.jpe")}));
  EXPECT_TRUE(host->log.empty());
  EXPECT_EQ(host->project.SrcFile(), jpegUpper);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(OpenFileTest, DroppedFilesGoToTheComparisonSixAtMost) {
  host->comparison.shown = true;
  QStringList dropped;
  for (int i = 0; i < 10; ++i) {
    dropped << TempPath(QStringLiteral("p%1.jpg").arg(i));
    QFile::copy(rocket, dropped.back());
  }
  // With the comparison shown, the drop goes there, only the first six files are taken, and the
  // project stays empty.
  EXPECT_TRUE(DropFiles(*host, dropped));
  EXPECT_EQ(host->comparison.compared, dropped.mid(0, 6));
  EXPECT_TRUE(host->project.SrcBitmap().Empty());

  // A drop that fails on the way is told, not dropped in silence.
  host->comparison.fails = true;
  // The thrown error becomes the generic open-failed message, and the drop still counts as
  // handled.
  EXPECT_TRUE(DropFiles(*host, dropped));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, OpenFailedText(LoadFailure::None));
}

// Drop targets: thumbnails from the browser only on photo pages (the photo
// page opens, the comparison page compares), files from the desktop
// everywhere.
TEST_F(OpenFileTest, DropTargets) {
  QWidget window, photoPage(&window), comparePage(&window);
  InstallDropTarget(&window, *host, DropTarget::Window);
  InstallDropTarget(&photoPage, *host, DropTarget::PhotoPage);
  InstallDropTarget(&comparePage, *host, DropTarget::Comparison);
  EXPECT_TRUE(photoPage.acceptDrops());

  // Ownership of the mime data passes to the unique_ptr. It carries both the browser's type and a
  // file URL.
  const auto browserMime = [](const QString& path) {
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kBrowserDragMime), path.toUtf8());
    mime->setUrls({QUrl::fromLocalFile(path)});
    return std::unique_ptr<QMimeData>(mime);
  };
  const auto enterAccepted = [](QWidget& w, const QMimeData* mime) {
    QDragEnterEvent e(QPoint(1, 1), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
    return e.isAccepted();
  };
  // Qt hands a drop to the widget that accepted the drag's entry.
  const auto drop = [&](QWidget& w, const QMimeData* mime) {
    // The drop is sent only after an accepted entry, as Qt would do.
    if (!enterAccepted(w, mime)) return;
    QDropEvent e(QPointF(1, 1), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  };

  const auto thumb = browserMime(rocket);
  // The window refuses a thumbnail even though it carries a file URL. The browser type is seen
  // first.
  EXPECT_FALSE(enterAccepted(window, thumb.get()));
  // The comparison page adds the thumbnail to the comparison, though the comparison is not shown,
  // and the project stays empty.
  drop(comparePage, thumb.get());
  EXPECT_EQ(host->comparison.compared, QStringList{rocket});
  EXPECT_TRUE(host->project.SrcBitmap().Empty());
  drop(photoPage, thumb.get());
  EXPECT_EQ(host->project.SrcFile(), rocket);

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(TempPath("none.jpg")), QUrl::fromLocalFile(portrait)});
  EXPECT_TRUE(enterAccepted(window, &files));
  // Files from the desktop open on the main window. The missing first file is skipped and the
  // portrait opens.
  drop(window, &files);
  EXPECT_EQ(host->project.SrcFile(), portrait);
}

}  // namespace
}  // namespace idsnap
