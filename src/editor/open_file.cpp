#include "editor/open_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/screen_info.h"
#include "imaging/image_utils.h"
#include "journal/log_manager.h"
#include "photo/face_detect.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

class UpdateLock {
 public:
  explicit UpdateLock(OpenFileHost& host) : host_(host) { host_.LockWindowUpdates(); }
  ~UpdateLock() { host_.UnlockWindowUpdates(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  OpenFileHost& host_;
};

// The rotation field's range.
constexpr double kMaxRotate = 45.0;

bool DetectWithProgram(const Bitmap32& bitmap, TCropInfo& cropInfo) { return DetectFace(bitmap, cropInfo); }

// The journal and the recent list. Only a photo that opened goes on the
// list: a failed one would be offered again only to fail again.
void AddJournal(OpenFileHost& host, const QString& fileName, const OpenFileOptions& options, bool opened) {
  if (TLogManager* log = host.LogManager()) {
    if (options.journal == OpenFileOptions::Journal::OpenFile)
      log->AddRecord(LogKind::OpenFile, LogText::FileOpened(fileName));
    else if (opened)
      log->AddRecord(LogKind::ClientBase, LogText::ClientLoaded());
  }
  if (opened && options.addRecent) host.AddRecentPhoto(fileName);
}

// Step 7: detection proposes the marks, or the notice says it found none.
// With detection off the notice says so: a new installation starts with it
// off, and a photo without marks must not look like a failed search.
void ProposeMarks(OpenFileHost& host, const OpenFileOptions& options) {
  if (!ApplicationSettings().FaceDetect) {
    host.ShowFaceNotice(kFaceDetectionOff);
    return;
  }
  host.ShowFaceNotice(QString());
  std::function<bool(const Bitmap32&, TCropInfo&)> detect = options.detect;
  if (!detect) {
    if (!FaceDetectionAvailable()) return;
    detect = DetectWithProgram;
  }
  TIdsnapProject& project = host.IdsnapProject();
  const Bitmap32& src = project.SrcBitmap();
  // An empty picture is not searched: nothing was loaded.
  if (src.Empty()) return;
  TCropInfo found;
  if (!detect(src, found)) {
    host.ShowFaceNotice(kFaceNotDetected);
    return;
  }
  const float angle = GetEyesAngle(found.LeftEye, found.RightEye);
  MarkupStarter* markup = host.Markup();
  if (!markup) return;
  const Bitmap32& preview = project.PreviewSrcBitmap();
  const float scaleX = preview.Empty() ? 1.0f : float(preview.Width()) / float(src.Width());
  const float scaleY = preview.Empty() ? 1.0f : float(preview.Height()) / float(src.Height());
  TCropInfo marks;
  ScaleCropInfo(found, marks, scaleX, scaleY, 0, 0);
  marks.AngleEye = angle;
  markup->StartCrop();
  markup->SetFoundCrop(marks);
  host.SetRotateSilently(std::clamp(double(angle), -kMaxRotate, kMaxRotate));
  markup->StopCrop();
  host.ShowPage(kPageFormat);
  host.PageControlMainChange();
}

// The comparison when it is shown, else null.
PhotoComparison* ShownComparison(OpenFileHost& host) {
  PhotoComparison* comparison = host.Comparison();
  return comparison && comparison->Shown() ? comparison : nullptr;
}

// A project without a source, reading pictures as `like` does.
std::unique_ptr<TIdsnapProject> EmptyLike(const TIdsnapProject& like) {
  auto project = std::make_unique<TIdsnapProject>();
  project->SetEnableCalibration(like.EnableCalibration());
  project->SetCalibrationParams(like.CalibrationParams());
  project->SetAutoRotatePhoto(like.AutoRotatePhoto());
  project->SetUseImageProfile(like.UseImageProfile());
  return project;
}

// The load of LoadAside, shared with its worker: a cancelled wait leaves the
// worker the only owner.
struct AsideJob {
  std::unique_ptr<TIdsnapProject> project;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Loads run one at a time: one abandoned by "Отмена" still holds its memory
// until it ends, and a second at once would double the peak.
std::mutex gLoadMutex;
// LoadAside calls waiting on the GUI thread.
int gWaiting = 0;

// Small photos end within this without the event loop ever running.
constexpr std::chrono::milliseconds kQuietWait(100);

bool Done(AsideJob& job) {
  std::lock_guard lock(job.mutex);
  return job.done;
}

// The window of a long load; a function's own, so the windows' library can
// install it before main.
struct ProgressWindowSlot {
  std::mutex mutex;
  LoadProgressWindow window;
};
ProgressWindowSlot& ProgressWindow() {
  static ProgressWindowSlot slot;
  return slot;
}

// Waits for the job with the GUI alive: window system and timer events are
// handled, user input waits; past kLoadProgressDelayMs the progress window
// takes over, and its "Отмена" ends the wait. False when cancelled.
bool WaitForJob(AsideJob& job) {
  {
    std::unique_lock lock(job.mutex);
    if (job.finished.wait_for(lock, kQuietWait, [&] { return job.done; })) return true;
  }
  LoadProgressWindow window;
  {
    std::lock_guard lock(ProgressWindow().mutex);
    window = ProgressWindow().window;
  }
  // Only a widget application has windows to keep alive.
  const QCoreApplication* app = QCoreApplication::instance();
  if (!window || !app || !app->inherits("QApplication")) {
    std::unique_lock lock(job.mutex);
    job.finished.wait(lock, [&] { return job.done; });
    return true;
  }
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (Done(job) || clock.elapsed() + kQuietWait.count() >= kLoadProgressDelayMs) loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  poll.stop();
  if (Done(job)) return true;
  // Cancel holds even when the load ended at the same moment.
  return window([&job] { return Done(job); }) && Done(job);
}

}  // namespace

std::unique_ptr<TIdsnapProject> LoadAside(const TIdsnapProject& like, const QString& fileName,
                                          const std::function<void(TIdsnapProject&, const QString&)>& load) {
  auto job = std::make_shared<AsideJob>();
  job->project = EmptyLike(like);
  // The screen is asked here: the worker must not touch the GUI.
  job->project->SetPreviewScreen(ScreenInfo::Current().ScreenSize());

  std::function<void(TIdsnapProject&, const QString&)> run = load;
  if (!run) run = [](TIdsnapProject& p, const QString& name) { p.SetSrcFile(name); };
  QThreadPool::globalInstance()->start([job, run, fileName] {
    {
      std::lock_guard serial(gLoadMutex);
      try {
        run(*job->project, fileName);
      } catch (...) {
        // The source stays empty: the photo is refused as unreadable.
        job->project->ReplaceSrcBitmap(Bitmap32());
      }
    }
    std::lock_guard lock(job->mutex);
    job->done = true;
    job->finished.notify_all();
  });

  ++gWaiting;
  const std::unique_ptr<int, void (*)(int*)> waiting(&gWaiting, [](int* n) { --*n; });
  if (!WaitForJob(*job)) return nullptr;
  // The worker has let go of the project: it only flags `done` after.
  std::unique_ptr<TIdsnapProject> loaded = std::move(job->project);
  loaded->SetPreviewScreen(QSize());
  return loaded;
}

bool LoadInProgress() { return gWaiting > 0; }

LoadProgressWindow InstallLoadProgressWindow(LoadProgressWindow window) {
  std::lock_guard lock(ProgressWindow().mutex);
  std::swap(ProgressWindow().window, window);
  return window;
}

bool FaceDetectionAvailable() {
  if (FaceLibraryBound()) return true;
  const QString dir = Paths::ProgramDir();
  return QFileInfo(dir + QLatin1String(kFaceCascadeFileName)).isFile() &&
         QFileInfo(dir + QLatin1String(kEyeCascadeFileName)).isFile();
}

OpenFileResult OpenFile(OpenFileHost& host, const QString& fileName, const OpenFileOptions& options) {
  if (LoadInProgress()) {
    Prompts::Current().ShowMessageBox(kMsgOpenBusy, {MsgButtons::OK, MsgIcon::Information});
    return OpenFileResult::Nothing;
  }
  // The later choice wins over a photo still waiting to open.
  host.OpeningPhoto();
  BusyCursor busy;
  UpdateLock lock(host);
  TIdsnapProject& project = host.IdsnapProject();

  // A pipe or a device is there: the loader refuses it as unreadable.
  if (fileName.isEmpty() || !QFileInfo::exists(fileName) || QFileInfo(fileName).isDir()) {
    Prompts::Current().ShowMessageBox(kMsgFileNotFound, {MsgButtons::OK, MsgIcon::Information});
    return OpenFileResult::Nothing;
  }

  if (host.ModifiedProject() && !project.SrcBitmap().Empty()) {
    const MsgResult answer =
        Prompts::Current().ShowMessageBox(kAskSavePrepared, {MsgButtons::YesNoCancel, MsgIcon::Question});
    if (answer == MsgResult::Yes) {
      const int page = host.PageIndex();
      host.ShowPage(kPageEditor);
      host.PageControlMainChange();
      if (host.CroppedViewEmpty()) return OpenFileResult::Nothing;
      const SaveImageResult saved = host.SaveProjectImage();
      if (saved == SaveImageResult::Cancelled) return OpenFileResult::Cancelled;
      if (saved == SaveImageResult::Saved && host.ModifiedProject()) {
        host.ShowPage(page);
        host.PageControlMainChange();
        return OpenFileResult::Nothing;
      }
    } else if (answer != MsgResult::No) {
      return OpenFileResult::Cancelled;  // Cancel, or the box closed otherwise
    }
  }

  // The picture is read aside first: one that cannot be read must not cost
  // the photo that is open, its marks or its page.
  std::unique_ptr<TIdsnapProject> loaded = LoadAside(project, fileName, options.load);
  if (!loaded) return OpenFileResult::Cancelled;
  if (loaded->SrcBitmap().Empty()) {
    ShowOpenFailed(*loaded);
    if (options.proposeMarks && ApplicationSettings().StartCropAfterOpen) host.ShowOpenDialog();
    AddJournal(host, fileName, options, false);
    if (ShownComparison(host)) host.RestartCloseFramesTimer();
    return OpenFileResult::Nothing;
  }

  // The workflow starts over with the new photo.
  host.SetModifiedProject(false);
  if (MarkupStarter* markup = host.Markup()) markup->StopCrop();
  host.ResetWorkflow();
  host.ShowPage(kPageFormat);
  host.PageControlMainChange();

  project.TakeSource(*loaded);
  host.ShowLoadedPhoto();

  if (options.proposeMarks) {
    ProposeMarks(host, options);
    if (ApplicationSettings().StartCropAfterOpen) host.ClickOpenFile2();
  }
  AddJournal(host, fileName, options, true);
  if (ShownComparison(host)) host.RestartCloseFramesTimer();
  return OpenFileResult::Loaded;
}

OpenFileOptions ClientBaseOpenOptions() {
  OpenFileOptions options;
  options.journal = OpenFileOptions::Journal::ClientBase;
  options.addRecent = false;
  options.proposeMarks = false;
  return options;
}

std::unique_ptr<TIdsnapProject> LoadLikeProject(const TIdsnapProject& like, const QString& fileName) {
  std::unique_ptr<TIdsnapProject> loaded = EmptyLike(like);
  loaded->SetSrcFile(fileName);
  return loaded;
}

QString OpenFailedText(LoadFailure failure) {
  const QString reason = failure == LoadFailure::None
                             ? QStringLiteral("Попробуйте открыть её ещё раз или выберите другой файл.")
                             : LoadFailureText(failure);
  return kMsgOpenFailed + QLatin1Char('\n') + reason;
}

void ShowOpenFailed(const TIdsnapProject& failed) {
  LogFailureDetail(QStringLiteral("Opening \"%1\"").arg(failed.SrcFile()), failed.ErrorsLoad());
  Prompts::Current().ShowMessageBox(OpenFailedText(failed.LoadFailureKind()), {MsgButtons::OK, MsgIcon::Warning});
}

void OpenBrowserFile(OpenFileHost& host, const QString& fileName) {
  if (fileName.isEmpty()) return;
  if (PhotoComparison* comparison = ShownComparison(host))
    comparison->AddPhoto(fileName);
  else
    OpenFile(host, fileName);
}

bool DropFiles(OpenFileHost& host, const QStringList& paths) {
  BusyCursor busy;
  QStringList kept;
  for (const QString& path : paths) {
    if (path.isEmpty() || path.size() > 4096) continue;
    if (!QFileInfo(path).isFile()) continue;  // folders and vanished files
    if (!IsFileOfKind(path, ImageFilesExt())) continue;
    kept << path;
  }
  if (kept.isEmpty()) return false;
  try {
    if (PhotoComparison* comparison = ShownComparison(host)) {
      for (const QString& path : kept) {
        comparison->AddPhoto(path);
        if (comparison->FrameCount() > 5) break;
      }
    } else {
      OpenFile(host, kept.front());
    }
  } catch (...) {
    // A drop never takes the window down, but the user hears it failed.
    Prompts::Current().ShowMessageBox(OpenFailedText(LoadFailure::None), {MsgButtons::OK, MsgIcon::Warning});
  }
  return true;
}

QStringList DroppedPaths(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace idsnap
