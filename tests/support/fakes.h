// Test doubles of the foundation seams. Each Scoped* double installs itself
// for its lifetime and puts back whatever was installed before, so
//   ScopedPrompts prompts;
//   prompts.messageAnswers = {MsgResult::No};
// makes every ShowMessageBox in the test answer No, records the call and
// never opens a window.
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QSaveFile>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/desktop.h"
#include "foundation/process_launcher.h"
#include "foundation/prompts.h"
#include "foundation/save_commit.h"
#include "foundation/screen_info.h"

namespace idsnap::test {

// Installs `self` into the seam S for the scope of the double.
template <typename S>
class Installed {
 public:
  explicit Installed(S* self) : previous_(S::Install(self)) {}
  ~Installed() { S::Install(previous_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  S* previous_;
};

// Scripted answers, taken front first. With the script used up, a message
// box answers with its default button (as Enter would), a chooser or an
// input is cancelled, and a small dialog is closed (Cancel, Closed or
// nothing).
//
// An edit or preset answer that the caller's check refuses is skipped, as
// if the user typed again; the progress job runs at once and
// progressCancelAfter presses Cancel after that many ProcessMessages calls.
class FakePrompts : public Prompts {
 public:
  struct Message {
    QString text;
    MsgFlags flags;
  };
  enum class ChooserKind { Open, Save };
  struct Chooser {
    ChooserKind kind;
    FileRequest request;
  };
  struct Folder {
    QString caption, folder;
  };
  struct Input {
    QString caption, label, text;
  };
  // The printer as the print dialog found it.
  struct PrintDialog {
    QPageLayout::Orientation orientation;
    QString outputFileName;
    QPageSize pageSize;
  };

  struct Progress {
    QString caption, text;
    std::vector<int> positions;  // every SetPosition, in order
    MsgResult result = MsgResult::None;
  };

  std::deque<MsgResult> messageAnswers;
  std::deque<FileChoice> fileAnswers;
  std::deque<QString> folderAnswers;
  std::deque<std::optional<QString>> inputAnswers;
  // An accepted answer sets its copies on the printer, as the dialog does.
  std::deque<PrintChoice> printAnswers;
  std::deque<std::optional<QColor>> colorAnswers;
  std::deque<YesNoAnswer> yesNoAnswers;
  std::deque<MsgResult> confirmAnswers;
  std::deque<FinalSaveChoice> finalSaveAnswers;
  std::deque<std::optional<QString>> editAnswers;
  std::deque<std::optional<QString>> presetAnswers;
  std::deque<std::optional<QString>> externalEditorAnswers;
  int progressCancelAfter = -1;  // -1: never

  std::vector<Message> messages;
  std::vector<Chooser> choosers;
  std::vector<Folder> folders;
  std::vector<Input> inputs;
  std::vector<PrintDialog> printDialogs;
  std::vector<QColor> colorDialogs;  // the colour each dialog started at
  std::vector<QString> yesNoQuestions;
  std::vector<ConfirmRequest> confirms;
  std::vector<QString> finalSaves;
  std::vector<EditRequest> edits;
  std::vector<QString> presetRequests;  // the name each window started with
  std::vector<Progress> progresses;
  int aboutShown = 0;
  std::vector<QImage> fullScreenPictures;
  std::vector<HelpWindow> helpWindows;
  std::vector<QString> externalEditorRequests;  // the path each choice window started with

  // Every call of any kind.
  int CallCount() const {
    return static_cast<int>(messages.size() + choosers.size() + folders.size() + inputs.size() + printDialogs.size() +
                            colorDialogs.size() + yesNoQuestions.size() + confirms.size() + finalSaves.size() +
                            edits.size() + presetRequests.size() + progresses.size() + fullScreenPictures.size() +
                            helpWindows.size() + externalEditorRequests.size()) +
           aboutShown;
  }

  MsgResult ShowMessageBox(const QString& text, MsgFlags flags) override {
    messages.push_back({text, flags});
    return Take(messageAnswers, MsgDefaultResult(flags));
  }
  FileChoice OpenFiles(const FileRequest& request) override {
    choosers.push_back({ChooserKind::Open, request});
    return Take(fileAnswers, FileChoice{});
  }
  FileChoice SaveFile(const FileRequest& request) override {
    choosers.push_back({ChooserKind::Save, request});
    return Take(fileAnswers, FileChoice{});
  }
  QString ChooseFolder(const QString& caption, const QString& folder) override {
    folders.push_back({caption, folder});
    return Take(folderAnswers, QString());
  }
  PrintChoice ChoosePrinter(QPrinter& printer) override {
    printDialogs.push_back(
        {printer.pageLayout().orientation(), printer.outputFileName(), printer.pageLayout().pageSize()});
    const PrintChoice answer = Take(printAnswers, PrintChoice{});
    if (answer.accepted) printer.setCopyCount(answer.copies);
    return answer;
  }
  std::optional<QColor> ChooseColor(const QColor& initial) override {
    colorDialogs.push_back(initial);
    return Take(colorAnswers, std::optional<QColor>());
  }
  std::optional<QString> InputText(const QString& caption, const QString& label, const QString& text) override {
    inputs.push_back({caption, label, text});
    return Take(inputAnswers, std::optional<QString>());
  }
  YesNoAnswer AskYesNo(const QString& text) override {
    yesNoQuestions.push_back(text);
    return Take(yesNoAnswers, YesNoAnswer{MsgResult::Cancel, false});
  }
  // Runs as a confirmation is asked, before it is answered (the user acts
  // while it is on screen; may script the answer).
  std::function<void(const ConfirmRequest& request)> onConfirm;
  MsgResult Confirm(const ConfirmRequest& request) override {
    confirms.push_back(request);
    if (onConfirm) onConfirm(request);
    return Take(confirmAnswers, MsgResult::Cancel);
  }
  FinalSaveChoice FinalSave(const QString& path) override {
    finalSaves.push_back(path);
    return Take(finalSaveAnswers, FinalSaveChoice::Closed);
  }
  std::optional<QString> EditText(const EditRequest& request, const TextCheck& check) override {
    edits.push_back(request);
    while (!editAnswers.empty()) {
      std::optional<QString> answer = Take(editAnswers, std::optional<QString>());
      if (!answer || !check || check(*answer)) return answer;
    }
    return std::nullopt;
  }
  std::optional<QString> PresetName(const QString& initial, const NameExists& exists) override {
    presetRequests.push_back(initial);
    while (!presetAnswers.empty()) {
      std::optional<QString> answer = Take(presetAnswers, std::optional<QString>());
      if (!answer) return answer;
      if (answer->trimmed().isEmpty() || (exists && exists(*answer))) continue;
      return answer;
    }
    return std::nullopt;
  }
  MsgResult RunProgress(const QString& caption, const QString& text, const ProgressJob& job) override {
    progresses.push_back({caption, text, {}, MsgResult::None});
    Host host(progresses.back(), progressCancelAfter);
    if (job) job(host);
    return progresses.back().result;
  }
  void ShowAbout() override { ++aboutShown; }
  void ShowFullScreen(const QImage& picture) override { fullScreenPictures.push_back(picture); }
  void ShowHelp(HelpWindow window) override { helpWindows.push_back(window); }
  std::optional<QString> SelectExternalEditor(const QString& path) override {
    externalEditorRequests.push_back(path);
    return Take(externalEditorAnswers, std::optional<QString>());
  }

 private:
  class Host : public ProgressHost {
   public:
    Host(Progress& record, int cancelAfter) : record_(record), cancelAfter_(cancelAfter) {}
    void SetPosition(int position) override { record_.positions.push_back(position); }
    void ProcessMessages() override {
      if (cancelAfter_ >= 0 && ++pumped_ >= cancelAfter_ && record_.result == MsgResult::None)
        record_.result = MsgResult::Cancel;
    }
    MsgResult ModalResult() const override { return record_.result; }
    void SetModalResult(MsgResult result) override { record_.result = result; }

   private:
    Progress& record_;
    int cancelAfter_;
    int pumped_ = 0;
  };

  template <typename T>
  static T Take(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }
};

class ScopedPrompts : public FakePrompts {
 public:
  ScopedPrompts() : installed_(this) {}

 private:
  Installed<Prompts> installed_;
};

// Records every request; answers `result`.
class FakeDesktop : public Desktop {
 public:
  std::vector<QUrl> opened;
  bool result = true;
  bool Open(const QUrl& url) override {
    opened.push_back(url);
    return result;
  }
  // Files asked to be shown selected; showInFolderResult answers.
  std::vector<QString> shownInFolder;
  bool showInFolderResult = true;
  bool ShowInFolder(const QString& path) override {
    shownInFolder.push_back(path);
    return showInFolderResult;
  }
};

class ScopedDesktop : public FakeDesktop {
 public:
  ScopedDesktop() : installed_(this) {}

 private:
  Installed<Desktop> installed_;
};

// Records every start; starts nothing and answers `result`.
class FakeProcessLauncher : public ProcessLauncher {
 public:
  struct Start {
    QString program;
    QStringList arguments;
    QString workingFolder;
  };
  std::vector<Start> started;
  bool result = true;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
    started.push_back({program, arguments, workingFolder});
    return result;
  }
  // Programs run to their end: recorded, none started; `runResult` answers.
  std::vector<ProcessRun> runs;
  ProcessResult runResult;
  ProcessResult Run(const ProcessRun& run) override {
    runs.push_back(run);
    return runResult;
  }
};

class ScopedProcessLauncher : public FakeProcessLauncher {
 public:
  ScopedProcessLauncher() : installed_(this) {}

 private:
  Installed<ProcessLauncher> installed_;
};

// Stands still at `now` until moved.
class FakeClock : public Clock {
 public:
  QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
  QDateTime Now() override { return now; }
  void Set(const QDateTime& moment) { now = moment; }
  void Advance(qint64 milliseconds) { now = now.addMSecs(milliseconds); }
};

class ScopedClock : public FakeClock {
 public:
  ScopedClock() : installed_(this) {}
  explicit ScopedClock(const QDateTime& moment) : installed_(this) { now = moment; }

 private:
  Installed<Clock> installed_;
};

// A fixed screen: full HD at 96 dots per inch unless told otherwise.
class FakeScreenInfo : public ScreenInfo {
 public:
  QSize size = QSize(1920, 1080);
  int dpi = 96;
  QSize ScreenSize() override { return size; }
  int Dpi() override { return dpi; }
};

class ScopedScreenInfo : public FakeScreenInfo {
 public:
  ScopedScreenInfo() : installed_(this) {}
  ScopedScreenInfo(QSize fixedSize, int fixedDpi) : installed_(this) {
    size = fixedSize;
    dpi = fixedDpi;
  }

 private:
  Installed<ScreenInfo> installed_;
};

// Counts hourglass scopes: `depth` now, the deepest nesting and the total.
class FakeBusyCursor : public BusyCursorBackend {
 public:
  int depth = 0;
  int maxDepth = 0;
  int begins = 0;
  void Begin() override {
    ++begins;
    maxDepth = std::max(maxDepth, ++depth);
  }
  void End() override { --depth; }
};

class ScopedBusyCursor : public FakeBusyCursor {
 public:
  ScopedBusyCursor() : installed_(this) {}

 private:
  Installed<BusyCursorBackend> installed_;
};

// Whole-file writes that fail as an unwritable folder (or a full disk)
// makes them fail: a commit of a path in `refused` leaves the old file as it
// was, sets errno to `refusedErrno` and answers false. Every commit is
// recorded, refused or not.
class ScopedSaveCommit : public SaveCommit {
 public:
  ScopedSaveCommit() : installed_(this) {}
  QStringList refused;    // absolute paths
  QStringList committed;  // every path asked for, in order
  int refusedErrno = EACCES;
  // The first commits of each refused path that still go through (a picture
  // written before the step under test).
  int letThrough = 0;

  // Paths whose sync answers that a write was lost (errno syncErrno), as a
  // network share or a failing disk does.
  QStringList lostAtSync;
  int syncErrno = EIO;

  bool Sync(QSaveFile& file) override {
    if (lostAtSync.contains(QFileInfo(file.fileName()).absoluteFilePath())) {
      errno = syncErrno;
      return false;
    }
    return SaveCommit::Sync(file);
  }
  bool Commit(QSaveFile& file) override {
    const QString path = QFileInfo(file.fileName()).absoluteFilePath();
    committed << path;
    if (refused.contains(path) && committed.count(path) > letThrough) {
      file.cancelWriting();
      errno = refusedErrno;
      return false;
    }
    return file.commit();
  }

 private:
  Installed<SaveCommit> installed_;
};

}  // namespace idsnap::test
