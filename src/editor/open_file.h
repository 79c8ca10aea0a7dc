// Opening a photo: the one road by which every picture enters the workflow
// (open dialog, file browser, desktop drops, comparison frames, recent files,
// web camera, camera program). The logic is headless; it works on what the
// main window hands it through OpenFileHost, so tests drive it with a double.
// Its widget parts, the drop targets and the window of a long load, are in
// ui/open_file_widgets.h.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/bitmap32.h"
#include "imaging/picture_files.h"
#include "photo/crop_info.h"
#include "photo/photo_workflow.h"
#include "photo/photo_workflow_host.h"

class QMimeData;

namespace idsnap {

class TIdsnapProject;
class TLogManager;

// OpenFile's answers.
enum class OpenFileResult {
  Nothing,    // nothing loaded (missing, unreadable, or kept after Yes)
  Loaded,     // the source bitmap is not empty
  Cancelled,  // cancelled at the save question or the save dialog
};

// SaveProjectImage's answers.
enum class SaveImageResult {
  Nothing,    // nothing saved
  Saved,      // saved (the source photo keeps ModifiedProject set)
  Cancelled,  // the save dialog was cancelled
};

// Texts.
inline const QString kMsgFileNotFound = QStringLiteral("Не удалось открыть фотографию. Файл не найден");
// A file that exists but cannot be read; what happened and what to do follow.
inline const QString kMsgOpenFailed = QStringLiteral("Не удалось открыть фотографию.");
// A second photo asked for while one is still being read.
inline const QString kMsgOpenBusy =
    QStringLiteral("Программа ещё открывает предыдущую фотографию. Дождитесь окончания и повторите.");
// The progress window of a long load.
inline const QString kLoadProgressText = QStringLiteral("Открывается фотография…");
inline const QString kLoadProgressCancel = QStringLiteral("Отмена");
// A load that lasts longer than this shows the progress window.
inline constexpr int kLoadProgressDelayMs = 1000;
inline const QString kAskSavePrepared = QStringLiteral("Сохранить подготовленную фотографию?");
inline const QString kFaceNotDetected =
    QStringLiteral("Программе не удалось распознать лицо автоматически. Пожалуйста, используйте ручную разметку.");
// The same place, when automatic detection is switched off.
inline const QString kFaceDetectionOff = QStringLiteral(
    "Автоматическое распознавание лица выключено. Разметьте лицо вручную или включите распознавание: \"Настройки\" → "
    "\"Основные настройки\" → \"Автоматическое распознавание лиц\".");

// The photo comparison as opening and drops need it (the comparison's
// controller implements it).
class PhotoComparison {
 public:
  virtual ~PhotoComparison() = default;
  // ButtonSelectPhoto is down.
  virtual bool Shown() const = 0;
  // ActionsSelectPhotos.AddPhoto: one more frame with that photo.
  virtual void AddPhoto(const QString& fileName) = 0;
  virtual int FrameCount() const = 0;
};

// What OpenFile needs of the main window and its working objects, beyond
// what every road into the workflow needs.
class OpenFileHost : public virtual PhotoWorkflowHost {
 public:
  // Null while the journal is missing (its data file failed): no record.
  virtual TLogManager* LogManager() = 0;
  // The recent photos list (ActionsRecents.AddRecentPhoto).
  virtual void AddRecentPhoto(const QString& fileName) = 0;

  virtual bool ModifiedProject() const = 0;

  // The index of the shown workflow page.
  virtual int PageIndex() const = 0;
  // The cropped photo view has no bitmap.
  virtual bool CroppedViewEmpty() const = 0;
  // Saving the source photo keeps ModifiedProject set.
  virtual SaveImageResult SaveProjectImage() = 0;

  // The window's part of the reset before a load: SEditRotate to 0
  // silently; IgnoreFaceArea and IgnoreEyeDistance cleared; the print
  // editor's selection and the print controller cleared; the cropped, print
  // and source views emptied; the markup layer freed and the source view's
  // layers cleared; corner handles repositioned; the processing page on its
  // first sub-page; the dropper released and ButtonBgDropperClick run.
  // (OpenFile itself clears ModifiedProject, stops the wizard and shows
  // PageFormat.)
  virtual void ResetWorkflow() = 0;
  // PanelNotFaceDetect over the source photo with `text` (kFaceNotDetected
  // or kFaceDetectionOff); an empty text hides it.
  virtual void ShowFaceNotice(const QString& text) = 0;
  // ButtonOpenFile2Click as sent by ButtonOpenFile2: the markup page with a
  // photo, the open dialog without one.
  virtual void ClickOpenFile2() = 0;
  // The open dialog, whether a photo is open or not (ButtonOpen).
  virtual void ShowOpenDialog() = 0;

  // Called as the road starts on a photo, before anything else is asked:
  // a photo that waits to be opened by itself (the camera program's) gives
  // way to this one.
  virtual void OpeningPhoto() {}

  // Null until the comparison exists: nothing is then compared.
  virtual PhotoComparison* Comparison() = 0;
  // Restarts TimerCloseFrames (closes the comparison 100 ms later).
  virtual void RestartCloseFramesTimer() = 0;
};

// Where the road differs by who opens the photo. The save question and its
// answers are the same for everyone: a Yes that saved nothing, or a cancelled
// save dialog, keeps the open photo.
struct OpenFileOptions {
  // Null: the program's DetectFace when the face library is bound or the
  // cascades lie in the program folder, else detection is skipped; tests
  // replace it to run without cascades.
  std::function<bool(const Bitmap32& bitmap, TCropInfo& cropInfo)> detect;

  // The journal record: "Открытие файла" naming the file, written also for
  // a file that could not be read; or, for a photo put back from the client
  // base, "Пользователь из базы", written only once the photo is open.
  enum class Journal { OpenFile, ClientBase };
  Journal journal = Journal::OpenFile;
  // The opened photo goes on the recent list (not the base's own copies).
  bool addRecent = true;
  // Face detection and StartCropAfterOpen run after the load (the client
  // base brings the stored marks and its page instead).
  bool proposeMarks = true;

  // Null: the project's SetSrcFile. Runs on a worker thread; tests replace
  // it to hold a load up.
  std::function<void(TIdsnapProject& project, const QString& fileName)> load;
};

// The options of a photo put back from the client base.
OpenFileOptions ClientBaseOpenOptions();

// TMainForm.OpenFile. Messages go through Prompts, the hourglass through
// BusyCursor. A missing file changes nothing. After the save question the
// picture is loaded into a project of its own (LoadAside); only when that
// succeeds is the workflow reset and the new source moved into the working
// project. A load the user cancels changes nothing and answers Cancelled. A
// file that cannot be read leaves the open photo, its marks, page, views and
// ModifiedProject as they were and says why (OpenFailedText); it stays off
// the recent list, and with StartCropAfterOpen the open dialog shows. Every
// failure is told here, so callers add no message of their own. While a
// load is under way a further call only says so (kMsgOpenBusy).
OpenFileResult OpenFile(OpenFileHost& host, const QString& fileName, const OpenFileOptions& options = {});

// A project made like `like` (calibration, its values, EXIF rotation) with
// fileName loaded: its source is empty and ErrorsLoad says why when the
// file cannot be read.
std::unique_ptr<TIdsnapProject> LoadLikeProject(const TIdsnapProject& like, const QString& fileName);
// LoadLikeProject on a worker thread, the window alive meanwhile: past
// kLoadProgressDelayMs the load progress window shows. Null when the user
// cancelled; the load then ends unseen and is dropped. Loads run one at a
// time. `load` as in OpenFileOptions.
std::unique_ptr<TIdsnapProject> LoadAside(const TIdsnapProject& like, const QString& fileName,
                                          const std::function<void(TIdsnapProject&, const QString&)>& load = {});
// True while LoadAside waits.
bool LoadInProgress();

// The modal window of a long load, with kLoadProgressText and "Отмена": it
// asks `ended` every few milliseconds and closes once it answers true.
// False when the user cancelled first. Asked only in a widget application.
// The editor's windows install theirs before main (ui/open_file_widgets.cpp);
// without one a load is waited for with no window and cannot be cancelled.
using LoadProgressWindow = std::function<bool(const std::function<bool()>& ended)>;
// Installs `window` (empty: none); returns the previous one.
LoadProgressWindow InstallLoadProgressWindow(LoadProgressWindow window);

// kMsgOpenFailed, then what happened and what to do.
QString OpenFailedText(LoadFailure failure);
// Shows OpenFailedText; the loader's own text goes to the log.
void ShowOpenFailed(const TIdsnapProject& failed);

// Whether the face detection can run at all (face library bound, or both
// cascades in the program folder).
bool FaceDetectionAvailable();

// ButtonOpenFile1Click (button "Открыть", double click, a thumbnail dropped
// on a photo page): to the comparison when it is shown, else OpenFile.
void OpenBrowserFile(OpenFileHost& host, const QString& fileName);

// WM_DROPFILES: keeps, in order, the existing files whose extension is in the
// image-file list; to the comparison (until it holds more than 5 frames) or
// the first opened. False when nothing was kept.
bool DropFiles(OpenFileHost& host, const QStringList& paths);
// Local paths of the files of a drop from the desktop.
QStringList DroppedPaths(const QMimeData* mime);

}  // namespace idsnap
