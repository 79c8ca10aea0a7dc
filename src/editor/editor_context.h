// The editor's working state without any widget: the objects the main window
// owns, made in a fixed order at start and saved and freed in a fixed order
// at the end, the window's values in the settings store, the first-start
// welcome page, the close question and the window's timers. The window
// (TMainForm) builds its widgets and binds to this through MainFormHost, and
// hands it the objects that are widget code of other libraries behind their
// headless faces: the skin component and the markup manager.
//
// Each step of the start runs on its own: a step that raises (a damaged data
// file) is remembered and reported once the window is shown, and every
// object is created before its data is read, so no other object is missing.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/app_data_manager.h"
#include "foundation/exception_report.h"
#include "foundation/exit_writes.h"
#include "journal/week_files.h"
#include "photo/photo_workflow.h"

class QTimer;

namespace idsnap {

class SettingsStore;
class TAppDataManager;
class TAppSkinManager;
class SkinSwitch;
class TFormatInfo;
class TFormatManager;
class TIdsnapProject;
class TLogManager;
class TOrdersManager;
class TGimpLevelsManager;
class TPhotoLightParamsManager;
class TBackgroundParamsManager;
class TPhotoParamsManager;
class TActionsRecents;
class TActionsSelectPhotos;
class ComparisonHost;
namespace handover {
class HandoverServer;
struct HandoverFrame;
}  // namespace handover
namespace print {
class TActionsPrint;
class TBlocksManager;
class TTemplateList;
class TClientBase;
class AdsRenderer;
class TPageManager;
}  // namespace print

// The window's name: its values in the store are this + a suffix.
inline const QString kMainFormName = QStringLiteral("MainForm");
// The preview project renders the format on a sample photo at this resolution.
inline constexpr int32_t kPreviewProjectDPI = 180;
// The country whose default format is taken when none is set.
inline const QString kDefaultFormatCountry = QStringLiteral("Россия");
// Shown once the window is up when a step of the start failed.
inline const QString kMsgStartupProblems =
    QStringLiteral("При запуске программы не удалось загрузить некоторые данные:");
// The start-up problem when the data folder (%1) cannot be made.
inline const QString kMsgNoDataFolder = QStringLiteral("Не удалось создать папку данных %1");

// The main window's timers. Every handler stops its timer first, so each
// fires once per start.
enum class EditorTimer { FormatPreview, Help, OpenFile, CloseFrames, AutoUpdateFormats, ShowNews, RepaintForms };

struct EditorTimerSpec {
  EditorTimer id;
  const char* name;
  int interval;  // milliseconds
  bool enabledAtCreation;
};

inline constexpr std::array<EditorTimerSpec, 7> kEditorTimers = {{
    {EditorTimer::FormatPreview, "TimerFormatPreview", 55, false},
    {EditorTimer::Help, "TimerHelp", 200, false},
    {EditorTimer::OpenFile, "TimerOpenFile", 55, false},
    {EditorTimer::CloseFrames, "TimerCloseFrames", 100, false},
    {EditorTimer::AutoUpdateFormats, "TimerAutoUpdateFormats", 5000, false},
    {EditorTimer::ShowNews, "TimerShowNews", 3000, true},
    {EditorTimer::RepaintForms, "TimerRepaintForms", 300, false},
}};

const EditorTimerSpec& TimerSpec(EditorTimer id);

// The window's own values in the product key, each named "MainForm" + the
// field's name. Absent values are neither applied nor written.
struct MainFormValues {
  std::optional<QString> Path;       // the browser's folder
  std::optional<int32_t> ShellW;     // width of PanelLeft
  std::optional<int32_t> ShellH;     // height of the folder tree
  std::optional<int32_t> PageIndex;  // the print sheet's paper format
  std::optional<bool> PanelT;        // toolbar shown
  std::optional<bool> PanelL;        // file browser shown
  std::optional<bool> Large;         // toolbar with 32-pixel icons
  std::optional<bool> ShowAds;
  std::optional<bool> ExPrintBorder;
  std::optional<bool> NeedResetPageFormats;
};

// Values of another type read as absent; a missing key gives no values.
MainFormValues ReadMainFormValues(SettingsStore& store);
// In the order Path, ShellW, ShellH, PageIndex, PanelT, PanelL, Large,
// ShowAds, ExPrintBorder, NeedResetPageFormats, in one write. Errors are
// swallowed.
void WriteMainFormValues(SettingsStore& store, const MainFormValues& values);

// What the context asks of the window.
class MainFormHost {
 public:
  virtual ~MainFormHost() = default;

  // Window placement ("MainForm_W", "_H", "_WS"), maximized by default.
  virtual void LoadFormPlacement() = 0;
  virtual void SaveFormPlacement() = 0;
  // The window's values: applied at start, collected at the end.
  virtual void ApplyWindowValues(const MainFormValues& values) = 0;
  virtual MainFormValues WindowValues() const = 0;

  // The index of the shown workflow page (0 format, 1 markup, 2
  // processing, 3 print).
  virtual int MainPageIndex() const = 0;
  virtual bool IsMaximized() const = 0;

  // Refresh operations of the workflow pages.
  virtual void UpdateFormat() = 0;
  virtual void UpdateIdsnapPreview() = 0;
  virtual void PageControlMainResize() = 0;
  // ButtonSave: saves the photo and clears ModifiedProject when it did.
  virtual void ClickSave() = 0;

  // The print controller was made: the window gives it its page and sheet view.
  virtual void AttachActionsPrint(print::TActionsPrint& actions) = 0;
  // Paper format Index for the print sheet (FirstSelect: the stored page
  // settings are read).
  virtual void SelectPageFormat(int Index, bool FirstSelect, bool FromTemplate) = 0;

  // Timer actions.
  virtual void RunHelpAction(int tag) = 0;
  virtual void OpenFrameFile(const QString& fileName) = 0;
  virtual void CloseComparison() = 0;
  virtual void UpdateFormatsOnline() = 0;
  // True when it showed the review request.
  virtual bool ShowReviewRequest() = 0;
  virtual void CheckOrvelNews() = 0;
  virtual void RepaintForms() = 0;
  // The automatic update check; true when it ran a check.
  virtual bool CheckForUpdatesAuto() = 0;
};

class EditorContext : public QObject {
  Q_OBJECT
 public:
  // Host and skin are not owned; the host may be null (nothing of the window
  // is asked), so may the skin (none is loaded). The markup manager is owned
  // from here on; without one no markup is ever on the photo. A save that
  // fails at the end goes to `report` (null: stderr). The timers exist from
  // here on; TimerShowNews is already running.
  EditorContext(MainFormHost* host, SkinSwitch* skinManager, std::unique_ptr<MarkupManager> markup = nullptr,
                ReportSink report = nullptr);
  // FormDestroy when it has not run yet.
  ~EditorContext() override;
  EditorContext(const EditorContext&) = delete;
  EditorContext& operator=(const EditorContext&) = delete;

  // --- Lifecycle ------------------------------------------------------------
  // Creates and loads the working objects in their order, writes the
  // journal's start record and loads the window's settings.
  void FormCreate();
  // The update check (and the formats update after it), then on the first
  // start the welcome page.
  void FormShow();
  // Only the first time: the news timer restarts and, unless maximized, the
  // page layout is recomputed.
  void FormActivate();
  // Restarts the repaint timer.
  void FormResize();
  // False keeps the window open. With a modified project on the processing
  // or print page asks whether to save it (Yes saves and closes only when
  // the save cleared ModifiedProject).
  bool FormCloseQuery();
  // The writes of the exit while the window is still up (its close event,
  // once FormCloseQuery let it close): the held orders and journal records
  // with the journal's end record, the settings, the recent lists and the
  // list of deleted files. What the disk refuses is told in one question
  // with its cause, and the user tries again or leaves; held records then
  // wait in their kept file for the next start. FormDestroy makes none of
  // these writes again.
  void FormCloseWrites();
  bool ExitWritesMade() const { return exitWritesMade_; }
  // The journal's end record, then everything saved and freed in order.
  // Runs once; the objects are gone afterwards.
  void FormDestroy();

  void LoadSettings();
  void SaveSettings();
  // Reloads the format catalogue and its recent list; with formats and an
  // unnamed current format, the default format of Russia becomes current.
  void UpdateFormatManager();
  // The format reset of the settings window: the program's "Formats.data"
  // replaces the user's (whole, so a failed write keeps it) and the recent
  // list goes; the other defaults of the program's "Data/" that are missing
  // come back; the catalogue is reloaded, the country is Russia again and a
  // current format the catalogue lost gives way to Russia's default. Without
  // the program's catalogue the user's stays with its recent list. Returns
  // the first file that could not be written (empty path: none).
  CopyFailure ResetFormatDatabase();
  void UpdateFormat();
  // Makes PageManager when missing and loads the paper formats; an empty
  // list gets the starting ones.
  void InitPageManager();

  // Where held orders and journal records are kept for the next start, in
  // the order tried: the settings folder, the data folder, the runtime
  // folder.
  QStringList HeldRecordFolders() const;

  // The start's failures ("<object>: <class>: <message>"), reported once.
  const QStringList& StartupProblems() const { return startupProblems_; }
  // Shows the failures in one message (nothing when there were none, or
  // when they were already shown).
  void ReportStartupProblems();

  // The data folder (with "/") and its "Data/"; empty without a data folder.
  QString AppDirectory() const;
  QString DataFolder() const;
  // The start could not make the data folder: nothing was loaded from it,
  // so what the program remembers of it is left as it was at exit.
  bool DataFolderMissing() const { return dataFolderMissing_; }

  // --- Timers -----------------------------------------------------------------
  QTimer* Timer(EditorTimer id) const;
  // (Re)starts the timer with its current interval.
  void StartTimer(EditorTimer id);
  // The timer's handler (the timeout runs it).
  void TimerFired(EditorTimer id);
  // The deferred print page action TimerHelp runs.
  int helpTag_ = 0;

  // The address of the welcome page; the maker's site as built, empty when
  // the build has none (then nothing is opened).
  QString welcomePage_;

  // Lets a caller watch the end: called after each teardown step with its
  // name ("journal", "settings", "preview", "presets", "formats", "pages",
  // "recents", "objects").
  std::function<void(const QString& step)> onTeardownStep_;

  // --- The window's fields ------------------------------------------------------
  int32_t LastPageControlIndex = 0;
  bool IgnoreFaceArea = false;
  bool IgnoreEyeDistance = false;
  bool FirstRun = true;
  QString ActiveCountry;
  std::unique_ptr<TAppDataManager> AppDataManager;
  std::unique_ptr<TFormatManager> FormatManager;
  bool ModifiedProject = false;
  std::unique_ptr<TFormatInfo> Format;
  std::unique_ptr<TIdsnapProject> IdsnapProject;
  std::unique_ptr<TIdsnapProject> IdsnapPreview;
  std::unique_ptr<TPhotoParamsManager> PhotoParamsManager;
  std::unique_ptr<TPhotoLightParamsManager> PhotoLightParamsManager;
  std::unique_ptr<TGimpLevelsManager> GimpLevelsManager;
  std::unique_ptr<TBackgroundParamsManager> AutoBgManager;
  std::unique_ptr<print::TPageManager> PageManager;
  // The print page's controller, made after the paper formats; its page
  // settings are saved with them at the end.
  std::unique_ptr<print::TActionsPrint> ActionsPrint;
  // The print templates, made and loaded with the controller.
  std::unique_ptr<print::TTemplateList> TemplateList;
  // The client base, made and loaded after the templates.
  std::unique_ptr<print::TClientBase> UserDB;
  // The advertising block from its saved design, kept between layouts.
  std::unique_ptr<print::AdsRenderer> ads_;
  // Block printing over the data folder's "Blocks/"; its blocks are deleted
  // at the end by an explicit call, never by freeing it.
  std::unique_ptr<print::TBlocksManager> PrintBlocksManager;
  std::unique_ptr<TAppSkinManager> AppSkinManager;
  // The recent photos and sheets: made first, read from "Data/" late in the
  // start, written at the end.
  std::unique_ptr<TActionsRecents> ActionsRecents;
  bool UpdatingComponents = false;
  QString FrameFileName;
  bool IsDragMoving = false;
  QPoint DownDragPoint;
  // The photo comparison, made over selectPhotosHost_ (the window sets it
  // before FormCreate; null: no frames); freed last.
  std::unique_ptr<TActionsSelectPhotos> ActionsSelectPhotos;
  ComparisonHost* selectPhotosHost_ = nullptr;
  bool NeedResetPageFormats = false;
  bool FirstActivate = true;
  // Globals of the journal and the statistics, made and freed here.
  std::unique_ptr<TOrdersManager> OrdersManager;
  std::unique_ptr<TLogManager> LogManager;
  // The camera program's hand-over: the token on its command line and the
  // server (after the working objects, before the window shows; stopped first).
  int32_t handoverToken_ = 0;
  std::unique_ptr<handover::HandoverServer> handover_;
  void StartHandover(std::function<void(const handover::HandoverFrame&)> received);

  MainFormHost* Host() const { return host_; }
  SkinSwitch* SkinManager() const { return skinManager_; }

  // The markup on the photo view and the page rules that read it; both live
  // as long as the context.
  MarkupManager& Markup() const { return *markup_; }
  const PhotoWorkflow& Workflow() const { return *workflow_; }

 private:
  // Runs one step; an exception becomes a start-up problem named `what`.
  void RunStep(const QString& what, const std::function<void()>& step);
  void PrepareDataFolder();
  void ResetPageFormatFiles();
  void Teardown(const QString& name, const std::function<void()>& step);
  // Writes what earlier runs kept of their held records.
  void RestoreHeldRecords();
  // Held records first, then the journal's end record (once); what the
  // statistics and the journal answered.
  struct JournalAtExit {
    RecordResult Orders, Journal;
  };
  JournalAtExit WriteJournalAtExit(bool tell);
  void SaveAllSettings();
  void SavePresets();
  void SavePages();
  ExitWrites TryExitWrites();
  bool exitWritesMade_ = false;
  bool endRecorded_ = false;

  MainFormHost* host_;
  SkinSwitch* skinManager_;
  std::unique_ptr<MarkupManager> markup_;
  ReportSink report_;
  std::unique_ptr<PhotoWorkflow> workflow_;
  std::array<QTimer*, kEditorTimers.size()> FTimers{};
  // The preview project's own format.
  std::unique_ptr<TFormatInfo> previewFormat_;
  // What the print controller reads of this state.
  class PrintHost;
  std::unique_ptr<PrintHost> printHost_;
  QStringList startupProblems_;
  bool problemsReported_ = false;
  bool dataFolderMissing_ = false;
  bool destroyed_ = false;
};

}  // namespace idsnap
