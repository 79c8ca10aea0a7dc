/*
 * Builds and tears down the editor's working state behind the main window. FormCreate makes the
 * managers, projects and print objects in a fixed order and runs each step that can fail through
 * RunStep, so a failure becomes a line in startupProblems_ instead of stopping start-up;
 * ReportStartupProblems later shows those lines in one message. Single-shot timers made from
 * kEditorTimers all lead to TimerFired, which calls back into the MainFormHost. On exit,
 * FormCloseWrites gathers the journal, settings and data-file writes and their refusals through
 * TryExitWrites. FormDestroy then stops the timers and frees everything in Teardown steps,
 * repeating the writes only when exitWritesMade_ is still false.
 */
#include "editor/editor_context.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "editor/actions_recents.h"
#include "editor/actions_select_photo.h"
#include "editor/main_window_settings.h"
#include "editor/open_file.h"
#include "foundation/app_data_manager.h"
#include "foundation/application_settings.h"
#include "foundation/clock.h"
#include "foundation/data_files.h"
#include "foundation/exception.h"
#include "foundation/exception_report.h"
#include "foundation/paths.h"
#include "foundation/settings_store.h"
#include "foundation/skin_choice.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "handover/handover.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "photo/background_params_manager.h"
#include "photo/format_manager.h"
#include "photo/gimp_levels_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_params_manager.h"
#include "photo/photo_workflow.h"
#include "photo/types.h"
#include "print/actions_print.h"
#include "print/ads_design.h"
#include "print/blocks_manager.h"
#include "print/client_base.h"
#include "print/page_formats.h"
#include "print/template_list.h"

namespace idsnap {

namespace {

// For example, ValueName("ShellW") gives kMainFormName followed by "ShellW", the value name used
// under kProductKey.
QString ValueName(const char* suffix) { return kMainFormName + QLatin1String(suffix); }

const QString kFirstRun = QStringLiteral("FirstRun");

// The projects get the program's settings from the editor; they never read
// them themselves.
void PassSettings(TIdsnapProject* project) {
  if (!project) return;
  project->SetCalibrationParams(ApplicationSettings().CalibrationParams);
  project->SetAutoRotatePhoto(ApplicationSettings().AutoRotatePhoto);
  project->SetUseImageProfile(ApplicationSettings().UseImageProfile);
}

// Without a markup manager nothing is ever marked.
class NoMarkup final : public MarkupManager {
 public:
  void StartCrop() override {}
  void StopCrop() override {}
  void SetFoundCrop(const TCropInfo&) override {}
  // Always reports the first step, so no crop is ever in progress.
  TCropStep CropStep() const override { return csDoBegin; }
  bool FoundCropWaiting() const override { return false; }
  void UpdateEyeScale() override {}
};

}  // namespace

// A linear search. An id missing from kEditorTimers falls back to the first spec rather than
// failing, unlike Timer(), which returns null.
const EditorTimerSpec& TimerSpec(EditorTimer id) {
  for (const EditorTimerSpec& spec : kEditorTimers)
    if (spec.id == id) return spec;
  return kEditorTimers.front();
}

// The print controller reads the editor's working state through this.
class EditorContext::PrintHost : public print::PrintPageHost {
 public:
  explicit PrintHost(EditorContext& context) : context_(context) {}
  // Each getter reads the context's current pointer on every call, so it sees replaced objects and
  // returns null once FormDestroy has reset them.
  TIdsnapProject* Project() override { return context_.IdsnapProject.get(); }
  const TFormatInfo* CurrentFormat() override { return context_.Format.get(); }
  const TFormatManager* Catalogue() override { return context_.FormatManager.get(); }
  print::TPageManager* PaperFormats() override { return context_.PageManager.get(); }

 private:
  EditorContext& context_;
};

// --- Window values ------------------------------------------------------------

MainFormValues ReadMainFormValues(SettingsStore& store) {
  MainFormValues v;
  // Without the key, every value is left default-constructed, and nothing is read.
  if (!store.KeyExists(kProductKey)) return v;
  v.Path = store.ReadString(kProductKey, ValueName("Path"));
  v.ShellW = store.ReadInteger(kProductKey, ValueName("ShellW"));
  v.ShellH = store.ReadInteger(kProductKey, ValueName("ShellH"));
  v.PanelL = store.ReadBool(kProductKey, ValueName("PanelL"));
  v.PanelT = store.ReadBool(kProductKey, ValueName("PanelT"));
  v.Large = store.ReadBool(kProductKey, ValueName("Large"));
  v.PageIndex = store.ReadInteger(kProductKey, ValueName("PageIndex"));
  v.ShowAds = store.ReadBool(kProductKey, ValueName("ShowAds"));
  v.ExPrintBorder = store.ReadBool(kProductKey, ValueName("ExPrintBorder"));
  v.NeedResetPageFormats = store.ReadBool(kProductKey, ValueName("NeedResetPageFormats"));
  return v;
}

void WriteMainFormValues(SettingsStore& store, const MainFormValues& v) {
  // The writes are collected in a batch and committed together at the end. An empty optional is
  // skipped, so a value the caller did not give keeps whatever is already stored.
  SettingsStore::Batch batch(store);
  batch.CreateKey(kProductKey);
  if (v.Path) batch.WriteString(kProductKey, ValueName("Path"), *v.Path);
  if (v.ShellW) batch.WriteInteger(kProductKey, ValueName("ShellW"), *v.ShellW);
  if (v.ShellH) batch.WriteInteger(kProductKey, ValueName("ShellH"), *v.ShellH);
  if (v.PageIndex) batch.WriteInteger(kProductKey, ValueName("PageIndex"), *v.PageIndex);
  if (v.PanelT) batch.WriteBool(kProductKey, ValueName("PanelT"), *v.PanelT);
  if (v.PanelL) batch.WriteBool(kProductKey, ValueName("PanelL"), *v.PanelL);
  if (v.Large) batch.WriteBool(kProductKey, ValueName("Large"), *v.Large);
  if (v.ShowAds) batch.WriteBool(kProductKey, ValueName("ShowAds"), *v.ShowAds);
  if (v.ExPrintBorder) batch.WriteBool(kProductKey, ValueName("ExPrintBorder"), *v.ExPrintBorder);
  if (v.NeedResetPageFormats) batch.WriteBool(kProductKey, ValueName("NeedResetPageFormats"), *v.NeedResetPageFormats);
  batch.Commit();
}

// --- Context ----------------------------------------------------------------------

EditorContext::EditorContext(MainFormHost* host, SkinSwitch* skinManager, std::unique_ptr<MarkupManager> markup,
                             ReportSink report)
    : host_(host),
      skinManager_(skinManager),
      markup_(markup ? std::move(markup) : std::make_unique<NoMarkup>()),
      report_(std::move(report)),
      workflow_(std::make_unique<PhotoWorkflow>(*markup_)) {
  // The NoMarkup fallback in the initializer means markup_ is never null, which workflow_ needs
  // because it is built from *markup_.
  welcomePage_ = texts::SitePage(texts::PageWelcome);
  // Timer i of FTimers belongs to spec i of kEditorTimers, and Timer() depends on that pairing.
  // Each QTimer has this as its parent, so Qt deletes it with the context. The id is captured by
  // value for the lambda.
  for (size_t i = 0; i < kEditorTimers.size(); ++i) {
    const EditorTimerSpec& spec = kEditorTimers[i];
    auto* timer = new QTimer(this);
    timer->setObjectName(QLatin1String(spec.name));
    timer->setSingleShot(true);
    timer->setInterval(spec.interval);
    const EditorTimer id = spec.id;
    connect(timer, &QTimer::timeout, this, [this, id] { TimerFired(id); });
    FTimers[i] = timer;
    if (spec.enabledAtCreation) timer->start();
  }
}

// FormDestroy guards itself with destroyed_, so this call does nothing when the window already ran
// it.
EditorContext::~EditorContext() { FormDestroy(); }

QTimer* EditorContext::Timer(EditorTimer id) const {
  for (size_t i = 0; i < kEditorTimers.size(); ++i)
    if (kEditorTimers[i].id == id) return FTimers[i];
  return nullptr;
}

void EditorContext::StartTimer(EditorTimer id) {
  if (QTimer* timer = Timer(id)) timer->start();
}

void EditorContext::TimerFired(EditorTimer id) {
  // The timer is stopped before the destroyed_ check, so a late firing after FormDestroy does
  // nothing further.
  if (QTimer* timer = Timer(id)) timer->stop();
  if (destroyed_) return;
  switch (id) {
    case EditorTimer::FormatPreview:
      if (!UpdatingComponents && host_) host_->UpdateIdsnapPreview();
      break;
    case EditorTimer::Help: {
      // The tag is read before it is reset, and the interval goes back to the table value, so a
      // changed interval lasts for one firing only.
      const int tag = helpTag_;
      if (host_) host_->RunHelpAction(tag);
      helpTag_ = 0;
      Timer(id)->setInterval(TimerSpec(id).interval);
      break;
    }
    case EditorTimer::OpenFile:
      // FrameFileName is the name OpenFileLater stored before restarting this timer.
      if (host_) host_->OpenFrameFile(FrameFileName);
      break;
    case EditorTimer::CloseFrames:
      if (host_) host_->CloseComparison();
      break;
    case EditorTimer::AutoUpdateFormats:
      // The user may have switched the updates off within the five seconds.
      if (ApplicationSettings().CheckAutoUpdate && host_) host_->UpdateFormatsOnline();
      break;
    case EditorTimer::ShowNews:
      // The news check runs only when no review request was shown.
      if (host_ && !host_->ShowReviewRequest()) host_->CheckOrvelNews();
      break;
    case EditorTimer::RepaintForms:
      if (host_) host_->RepaintForms();
      break;
  }
}

QString EditorContext::AppDirectory() const {
  // Empty before FormCreate makes AppDataManager and after FormDestroy frees it. DataFolder and
  // the file paths built in FormCreate then become empty as well.
  return AppDataManager ? AppDataManager->ApplicationDataPath() : QString();
}

QString EditorContext::DataFolder() const {
  const QString root = AppDirectory();
  return root.isEmpty() ? QString() : root + QStringLiteral("Data/");
}

// Every exception is caught and turned into one problem line: "what: class: message" for Exception
// and std::exception, and just `what` for anything else. The std::exception class text comes from
// typeid, whose spelling depends on the compiler.
void EditorContext::RunStep(const QString& what, const std::function<void()>& step) {
  try {
    step();
  } catch (const Exception& e) {
    startupProblems_ << what + QStringLiteral(": ") + e.ClassName() + QStringLiteral(": ") + e.Message();
  } catch (const std::exception& e) {
    startupProblems_ << what + QStringLiteral(": ") + QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") +
                            QString::fromLocal8Bit(e.what());
  } catch (...) {
    startupProblems_ << what;
  }
}

void EditorContext::PrepareDataFolder() {
  const QString program = Paths::ProgramDir();
  // Seed files the user deleted come back in "Data/"; templates and clients
  // stay deleted.
  AppDataManager->AddPath(QStringLiteral("Data/"), program + QStringLiteral("Data/"), false);
  AppDataManager->AddPath(QStringLiteral("Data/Stat/"));
  AppDataManager->AddPath(QStringLiteral("Data/Log/"));
  AppDataManager->AddPath(QStringLiteral("Web/"));
  AppDataManager->AddPath(QStringLiteral("Templates/"), program + QStringLiteral("Templates/"), true);
  AppDataManager->AddPath(QStringLiteral("Data/Clients/"), program + QStringLiteral("Data/Clients/"), true);
}

void EditorContext::ResetPageFormatFiles() {
  const QString data = DataFolder();
  if (data.isEmpty()) return;
  // Both files are deleted and the seed is added again, so the program's copies replace the
  // user's.
  QFile::remove(data + QStringLiteral("PageFormats.data"));
  QFile::remove(data + QStringLiteral("PageSettings.data"));
  // The program's own copies of the two files come back with the seed.
  AppDataManager->AddPath(QStringLiteral("Data/"), Paths::ProgramDir() + QStringLiteral("Data/"), false);
}

void EditorContext::FormCreate() {
  // The random generator is seeded from the current time in milliseconds.
  std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
  // These flags are set before any step below, because LoadSettings later overrides FirstRun and
  // NeedResetPageFormats.
  FirstActivate = true;
  FirstRun = true;
  NeedResetPageFormats = false;
  UpdatingComponents = false;
  LastPageControlIndex = 0;
  IgnoreFaceArea = false;
  IgnoreEyeDistance = false;

  ActionsRecents = std::make_unique<TActionsRecents>();
  AppDataManager = std::make_unique<TAppDataManager>(kProductName);
  // Without the data folder, a problem line is added instead of PrepareDataFolder, and the recent
  // lists are neither loaded here nor saved at exit.
  dataFolderMissing_ = !AppDataManager->FolderMade();
  if (dataFolderMissing_)
    startupProblems_ << QStringLiteral("Data: ") +
                            kMsgNoDataFolder.arg(QDir::toNativeSeparators(AppDataManager->ApplicationDataPath()));
  else
    RunStep(QStringLiteral("Data"), [this] { PrepareDataFolder(); });

  // The statistics come before the journal.
  OrdersManager = std::make_unique<TOrdersManager>(AppDirectory() + QStringLiteral("Data/Stat/"));
  LogManager = std::make_unique<TLogManager>(AppDirectory() + QStringLiteral("Data/Log/"));
  // Needs both managers, so it runs only after they exist.
  RestoreHeldRecords();

  // Format exists before UpdateFormatManager, which fills it with the default format when its name
  // is empty.
  Format = std::make_unique<TFormatInfo>();
  FormatManager = std::make_unique<TFormatManager>();
  RunStep(kFormatsFileName, [this] {
    UpdateFormatManager();
    if (!FormatManager->LastErr().isEmpty())
      startupProblems_ << kFormatsFileName + QStringLiteral(": ") + FormatManager->LastErr();
  });

  // The main project takes its DPI from the settings. The preview uses a fixed DPI without
  // calibration, and it keeps a format object of its own, separate from Format.
  IdsnapProject = std::make_unique<TIdsnapProject>();
  IdsnapProject->SetDPI(ApplicationSettings().GlobalDPI);
  PassSettings(IdsnapProject.get());
  IdsnapProject->SetFormat(*Format);
  previewFormat_ = std::make_unique<TFormatInfo>();
  IdsnapPreview = std::make_unique<TIdsnapProject>();
  IdsnapPreview->SetEnableCalibration(false);
  IdsnapPreview->SetDPI(kPreviewProjectDPI);
  PassSettings(IdsnapPreview.get());
  IdsnapPreview->SetFormat(*previewFormat_);

  // These managers get a raw pointer to IdsnapProject. FormDestroy frees them in its "presets"
  // step, before the project goes in "objects".
  PhotoParamsManager = std::make_unique<TPhotoParamsManager>(IdsnapProject.get(), nullptr);
  RunStep(PhotoParamsManager->PresetsFileName(), [this] { PhotoParamsManager->LoadFromFolder(DataFolder()); });
  PhotoLightParamsManager = std::make_unique<TPhotoLightParamsManager>(IdsnapProject.get(), nullptr);
  RunStep(PhotoLightParamsManager->PresetsFileName(),
          [this] { PhotoLightParamsManager->LoadFromFolder(DataFolder()); });
  GimpLevelsManager = std::make_unique<TGimpLevelsManager>(IdsnapProject.get(), nullptr);
  AutoBgManager = std::make_unique<TBackgroundParamsManager>(IdsnapProject.get(), nullptr);
  RunStep(AutoBgManager->PresetsFileName(), [this] { AutoBgManager->LoadFromFolder(DataFolder()); });

  RunStep(QStringLiteral("UpdateFormat"), [this] { UpdateFormat(); });
  // With selectPhotosHost_ null, the comparison never makes a frame.
  ActionsSelectPhotos = std::make_unique<TActionsSelectPhotos>(selectPhotosHost_);
  RunStep(QStringLiteral("APP_Country"), [this] {
    if (const QString problem = LoadAppSettings(this); !problem.isEmpty()) startupProblems_ << problem;
  });
  RunStep(print::kPageFormatsFile, [this] { InitPageManager(); });
  // printHost_ is made before the print controller that receives its pointer, and FormDestroy
  // resets it after that controller.
  printHost_ = std::make_unique<PrintHost>(*this);
  ActionsPrint = std::make_unique<print::TActionsPrint>(printHost_.get());
  // When there is no app directory, the path is left empty rather than made relative.
  TemplateList = std::make_unique<print::TTemplateList>(
      AppDirectory().isEmpty() ? QString() : AppDirectory() + print::kTemplatesFolder, AppDataManager.get());
  ActionsPrint->SetTemplates(TemplateList.get());
  ads_ = std::make_unique<print::AdsRenderer>(AppDirectory().isEmpty() ? QString() : AppDirectory() + print::kAdsFile,
                                              Paths::ProgramDir(), Clock::Current());
  ActionsPrint->SetAdsRenderer(ads_.get());
  // Each refused template becomes a problem line. A Failed load throws, so RunStep adds one more
  // line naming kTemplatesFile.
  RunStep(print::kTemplatesFile, [this] {
    QStringList refused;
    const print::FileOutcome loaded = TemplateList->LoadTemplates(TemplateList->TemplatesFileName(), &refused);
    for (const QString& text : refused) startupProblems_ << print::kTemplatesFile + QStringLiteral(": ") + text;
    if (loaded == print::FileOutcome::Failed)
      throw Exception(QStringLiteral("Exception"), QStringLiteral("TTemplateList.LoadTemplates"));
  });
  UserDB = std::make_unique<print::TClientBase>();
  UserDB->SetAppDataManager(AppDataManager.get());
  // The lambda reads IdsnapProject on every call and gives an empty name once the project is gone.
  UserDB->SetOpenSourceFile([this] { return IdsnapProject ? IdsnapProject->SrcFile() : QString(); });
  if (!AppDirectory().isEmpty())
    RunStep(print::kClientsFile,
            [this] { UserDB->LoadUserDB(AppDirectory() + print::kClientsFolder + print::kClientsFile); });
  if (host_) host_->AttachActionsPrint(*ActionsPrint);
  ActionsPrint->WriteToForm();
  if (!dataFolderMissing_) ActionsRecents->LoadRecents(DataFolder());
  PrintBlocksManager = std::make_unique<print::TBlocksManager>(
      AppDirectory().isEmpty() ? QString() : AppDirectory() + print::kBlocksFolder);
  PrintBlocksManager->SetLog(LogManager.get());

  // The skin is made only when a SkinSwitch was given. SetActive sits in the same step, so it is
  // skipped when LoadSkin throws.
  if (skinManager_) {
    AppSkinManager = std::make_unique<TAppSkinManager>(kCompanyName, skinManager_, kProductName);
    RunStep(QStringLiteral("Skin"), [this] {
      AppSkinManager->LoadSkin();
      skinManager_->SetActive(true);
    });
  }

  LogManager->AddRecord(LogKind::ProgramStart, LogText::ProgramStarted());

  // Runs after PrintBlocksManager exists, so the stored markers can be applied. It also decides
  // NeedResetPageFormats for the block below.
  RunStep(kMainFormName, [this] { LoadSettings(); });
  markup_->UpdateEyeScale();

  // For example, a stored NeedResetPageFormats of true removes both page files, reseeds and
  // reloads them, and reselects the page format. The flag is then cleared, so the next
  // SaveSettings stores false and the reset happens once.
  if (NeedResetPageFormats) {
    RunStep(QStringLiteral("PageFormats.data"), [this] {
      ResetPageFormatFiles();
      InitPageManager();
      if (host_) host_->SelectPageFormat(ActionsPrint->PrintManager()->PageSettings().Tag, false, false);
    });
    NeedResetPageFormats = false;
  }

  // Cleared last, so nothing done during start-up counts as an unsaved change.
  ModifiedProject = false;
}

void EditorContext::LoadSettings() {
  PassSettings(IdsnapProject.get());
  PassSettings(IdsnapPreview.get());
  if (host_) host_->LoadFormPlacement();
  SettingsStore& store = SettingsStore::Instance();
  const MainFormValues values = ReadMainFormValues(store);
  if (host_) host_->ApplyWindowValues(values);
  // Only values present in the store are applied; absent ones leave the current state alone.
  if (values.ExPrintBorder && PrintBlocksManager) PrintBlocksManager->SetMarkers(*values.ExPrintBorder);
  if (values.NeedResetPageFormats) NeedResetPageFormats = *values.NeedResetPageFormats;
  // Only the value's presence matters. The first start writes it, so every later start finds it
  // and FirstRun is false.
  FirstRun = !store.ValueExists(kProductKey, kMainFormName + kFirstRun);
  if (FirstRun) store.WriteBool(kProductKey, kMainFormName + kFirstRun, true);
}

void EditorContext::SaveSettings() {
  if (host_) host_->SaveFormPlacement();
  MainFormValues values = host_ ? host_->WindowValues() : MainFormValues{};
  // Always set, so the batch always writes this flag. ExPrintBorder from the blocks manager
  // replaces whatever the window gave.
  values.NeedResetPageFormats = NeedResetPageFormats;
  if (PrintBlocksManager) values.ExPrintBorder = PrintBlocksManager->Markers();
  WriteMainFormValues(SettingsStore::Instance(), values);
}

void EditorContext::UpdateFormatManager() {
  if (!FormatManager || !Format) return;
  const QString data = DataFolder();
  FormatManager->Reload(data);
  // A default is assigned only when the catalogue has formats and no format is chosen yet, so the
  // user's current format is kept.
  if (FormatManager->GetCountFormats() > 0 && Format->Name.isEmpty())
    Format->Assing(FormatManager->GetDefaultFormat(kDefaultFormatCountry));
}

CopyFailure EditorContext::ResetFormatDatabase() {
  CopyFailure failed;
  const QString data = DataFolder();
  if (data.isEmpty() || !AppDataManager) return failed;
  const QString program = WithTrailingSlash(Paths::ProgramDir()) + QStringLiteral("Data/");
  if (QFileInfo(program + kFormatsFileName).isFile()) {
    QDir().mkpath(data);
    // Written over the user's rather than after deleting it: a failed write
    // leaves the old catalogue, not none.
    if (CopyFileWhole(program + kFormatsFileName, data + kFormatsFileName, &failed.failure)) {
      QFile::remove(data + kRecentsFileName);
      // Else the reload below would save the recent list again.
      if (FormatManager) FormatManager->ClearFormats();
    } else {
      failed.path = data + kFormatsFileName;
    }
  }
  CopyFailure seeded;
  AppDataManager->AddPath(QStringLiteral("Data/"), program, false, &seeded);
  // A copy failure wins over a seeding failure, so the caller hears about the catalogue first.
  if (failed.path.isEmpty()) failed = seeded;
  UpdateFormatManager();
  ActiveCountry = texts::DefaultCountry;
  // When the current format's id is absent from the new catalogue, the default format for the
  // default country replaces it.
  if (FormatManager && Format && !FormatManager->GetFormat(Format->Id)) {
    if (const TFormatInfo* fallback = FormatManager->GetDefaultFormat(texts::DefaultCountry)) *Format = *fallback;
  }
  // A loaded photo marks the project modified, so FormCloseQuery asks before closing.
  if (IdsnapProject && !IdsnapProject->SrcBitmap().Empty()) ModifiedProject = true;
  return failed;
}

void EditorContext::InitPageManager() {
  // Each refused entry becomes a problem line prefixed with the page formats file name.
  for (const QString& refused : print::InitPageManager(PageManager, DataFolder()))
    startupProblems_ << print::kPageFormatsFile + QStringLiteral(": ") + refused;
}

void EditorContext::UpdateFormat() {
  if (host_) host_->UpdateFormat();
}

void EditorContext::ReportStartupProblems() {
  // Shown at most once. Problems added after the first report are never shown.
  if (problemsReported_ || startupProblems_.isEmpty()) return;
  problemsReported_ = true;
  ShowMessageBox(kMsgStartupProblems + QStringLiteral("\n") + startupProblems_.join(QLatin1Char('\n')),
                 {MsgButtons::OK, MsgIcon::Warning});
}

void EditorContext::FormShow() {
  const bool checked = host_ && host_->CheckForUpdatesAuto();
  // Starts only when both the host and the settings ask for it, and TimerFired checks the setting
  // once more.
  if (checked && ApplicationSettings().CheckAutoUpdate) StartTimer(EditorTimer::AutoUpdateFormats);
  if (FirstRun) {
    FirstRun = false;
    if (!welcomePage_.isEmpty()) ShellOpen(welcomePage_);
  }
}

void EditorContext::FormActivate() {
  // Only the first activation counts. The news interval goes back to the table value before the
  // timer starts.
  if (!FirstActivate) return;
  FirstActivate = false;
  if (QTimer* news = Timer(EditorTimer::ShowNews)) {
    news->setInterval(TimerSpec(EditorTimer::ShowNews).interval);
    news->start();
  }
  if (host_ && !host_->IsMaximized()) host_->PageControlMainResize();
}

void EditorContext::FormResize() { StartTimer(EditorTimer::RepaintForms); }

bool EditorContext::FormCloseQuery() {
  const int page = host_ ? host_->MainPageIndex() : kPageFormat;
  // For example, a modified project while the format page is shown closes without asking.
  if (!ModifiedProject || page == kPageFormat || page == kPageLayout) return true;
  switch (ShowMessageBox(kAskSavePrepared, {MsgButtons::YesNoCancel, MsgIcon::Question})) {
    case MsgResult::Yes:
      if (host_) host_->ClickSave();
      // After ClickSave the window closes only if the project is no longer modified, so a failed
      // or cancelled save keeps it open.
      return !ModifiedProject;
    case MsgResult::No:
      return true;
    default:
      // Cancel, or a box that could not be shown: the photo must not be lost.
      return false;
  }
}

namespace {

const QString kHeldFolder = QStringLiteral("Held/");

// The runtime folder's: emptied when the user logs out or the computer is
// switched off.
QString RuntimeHeldFolder() {
  return Paths::RuntimeRoot() + QStringLiteral("Orvel Software/") + kProductName + QLatin1Char('/') + kHeldFolder;
}

bool KeptUntilSwitchOff(const HeldWeekRecords& held) {
  const QString kept = held.KeptFile();
  // Compares absolute directories, so differently written paths to the runtime folder still match.
  return !kept.isEmpty() && QFileInfo(kept).absolutePath() == QDir(RuntimeHeldFolder()).absolutePath();
}

}  // namespace

QStringList EditorContext::HeldRecordFolders() const {
  // The folders are listed in this order: the settings folder, the app directory, a per-user
  // folder in the lasting temp root, and the runtime folder.
  QStringList folders{WithTrailingSlash(SettingsStore::Instance().Folder()) + kHeldFolder};
  if (!AppDirectory().isEmpty()) folders << AppDirectory() + kHeldFolder;
  // Home is often one disk: when it is full, a folder of the user's own in
  // the temporary folder that survives a restart, before the runtime one.
  const QString lasting =
      UserPrivateFolder(Paths::LastingTempRoot(), kProductName + QLatin1Char('-') + QString::number(::geteuid()));
  if (!lasting.isEmpty()) folders << lasting + kHeldFolder;
  folders << RuntimeHeldFolder();
  return folders;
}

namespace {

QString HeldOrdersWhat(size_t count) {
  // PluralForm gets the count and three endings and chooses one of them by the count.
  return PluralForm(QString::number(count) + QStringLiteral(" оплаченн"), int64_t(count),
                    QStringLiteral("ый заказ не записан"), QStringLiteral("ых заказа не записаны"),
                    QStringLiteral("ых заказов не записаны")) +
         QStringLiteral(" в статистику заказов");
}

QString HeldJournalWhat(size_t count) {
  return PluralForm(QString::number(count) + QStringLiteral(" запис"), int64_t(count),
                    QStringLiteral("ь журнала действий не записана"), QStringLiteral("и журнала действий не записаны"),
                    QStringLiteral("ей журнала действий не записаны"));
}

// What becomes of held records (`what`: "Заказы") when the user leaves, into
// the question's warnings or notes.
void TellKept(const HeldWeekRecords& held, const QString& what, ExitWrites& writes) {
  const QString kept = held.KeptFile();
  // There are three cases: nothing was kept, which warns of loss; the file was kept in the runtime
  // folder, which warns it lasts only until switch-off; otherwise a note says it will be written
  // at the next start.
  if (kept.isEmpty()) {
    writes.Warnings << what + QStringLiteral(" не удалось сохранить и до следующего запуска: ") +
                           WriteFailureCause(held.KeepFailure().kind) +
                           QStringLiteral(". Если выйти сейчас, они будут потеряны.");
  } else if (KeptUntilSwitchOff(held)) {
    writes.Warnings << what +
                           QStringLiteral(
                               " сохранены только до выключения компьютера или выхода из системы (в файле «") +
                           QDir::toNativeSeparators(kept) +
                           QStringLiteral(
                               "»). Освободите место на диске или разрешите запись и нажмите «Повторить», "
                               "чтобы записать их.");
  } else {
    writes.Notes << what + QStringLiteral(" сохранены в файле «") + QDir::toNativeSeparators(kept) +
                        QStringLiteral("» и будут записаны при следующем запуске программы.");
  }
}

}  // namespace

void EditorContext::RestoreHeldRecords() {
  const QStringList folders = HeldRecordFolders();
  // Generic over both managers. KeepHeldIn comes first, so records that still fail to write are
  // kept in the same folders.
  const auto restore = [&](auto& manager, const QString& what) {
    manager.KeepHeldIn(folders);
    const HeldWeekRecords::Restored restored = manager.RestoreHeld();
    for (const QString& path : restored.Damaged)
      startupProblems_ << QStringLiteral("Held: файл с записями прошлого запуска повреждён и отложен как ") +
                              QDir::toNativeSeparators(path) + QStringLiteral(".bad");
    // A problem line is added only when some records were restored and writing them failed.
    if (restored.Count > 0 && !restored.Result.Written)
      startupProblems_ << QStringLiteral("Held: ") + what + QStringLiteral(" прошлого запуска ещё не записаны: ") +
                              WriteFailureCause(restored.Result.Failure.kind) +
                              QStringLiteral(". Они будут записаны, когда диск снова примет запись.");
  };
  RunStep(QStringLiteral("Held"), [&] {
    // The statistics come before the journal.
    restore(*OrdersManager, QStringLiteral("Заказы"));
    restore(*LogManager, QStringLiteral("Записи журнала"));
  });
}

EditorContext::JournalAtExit EditorContext::WriteJournalAtExit(bool tell) {
  JournalAtExit answers;
  // Records the disk refused earlier go first, in their time order.
  if (OrdersManager) answers.Orders = OrdersManager->Flush();
  if (!LogManager) return answers;
  // The end record is added once. A later call, such as FormDestroy after a FormCloseWrites that
  // threw, only flushes, so the journal never gets two end records.
  if (endRecorded_) {
    answers.Journal = LogManager->Flush();
  } else {
    endRecorded_ = true;
    answers.Journal = LogManager->AddRecord(LogKind::ProgramEnd, LogText::ProgramFinished(), tell);
  }
  return answers;
}

void EditorContext::SavePresets() {
  // Each manager saves into DataFolder, which is empty when AppDataManager is gone.
  if (PhotoParamsManager) PhotoParamsManager->SaveToFolder(DataFolder());
  if (PhotoLightParamsManager) PhotoLightParamsManager->SaveToFolder(DataFolder());
  if (AutoBgManager) AutoBgManager->SaveToFolder(DataFolder());
}

void EditorContext::SavePages() {
  const QString data = DataFolder();
  // Without a data folder, neither page file is written.
  if (data.isEmpty()) return;
  if (PageManager) PageManager->SaveToFile(data + print::kPageFormatsFile);
  if (ActionsPrint) ActionsPrint->PrintManager()->PageSettings().SaveToFile(data + print::kPageSettingsFile);
}

void EditorContext::SaveAllSettings() {
  // Saves the window values first, then the app settings, then the skin when one exists.
  SaveSettings();
  SaveAppSettings(this);
  if (AppSkinManager) AppSkinManager->SaveSkin();
}

ExitWrites EditorContext::TryExitWrites() {
  ExitWrites writes;
  const JournalAtExit journal = WriteJournalAtExit(false);  // a refusal is in the question below
  const auto held = [&](auto* manager, const RecordResult& answer, QString (*what)(size_t), const QString& kind) {
    // A failure is added only when the write was refused and records are still held. Its text is
    // built from the held count.
    if (!manager || answer.Written || manager->HeldCount() == 0) return;
    writes.Failures.push_back({.What = what(manager->HeldCount()),
                               .Path = manager->Folder(),
                               .Kind = answer.Failure.kind,
                               .Kept = !manager->Held().KeptFile().isEmpty(),
                               .First = true});
    TellKept(manager->Held(), kind, writes);
  };
  held(OrdersManager.get(), journal.Orders, HeldOrdersWhat, QStringLiteral("Заказы"));
  held(LogManager.get(), journal.Journal, HeldJournalWhat, QStringLiteral("Записи журнала"));

  SettingsStore& store = SettingsStore::Instance();
  // Clears older refusals, so the check below reports only this attempt's settings writes.
  store.TakeWriteFailure();  // only this attempt's refusals
  SaveAllSettings();
  ApplicationSettings().SaveAppSettings();
  if (const auto failed = TakeSettingsWriteFailure(store, kWhatSettings)) writes.Failures.push_back(*failed);

  {
    // The data files tell of their refusals here, in the one question.
    CollectDataFileRefusals refusals;
    // The refusals object collects data-file refusals only while it exists, so it covers just
    // these two saves.
    SavePresets();
    SavePages();
    for (const auto& refused : refusals.Refusals())
      writes.Failures.push_back(
          {.What = QStringLiteral("файл «") + QFileInfo(refused.path).fileName() + QStringLiteral("»"),
           .Path = refused.path,
           .Kind = refused.kind,
           .DataFile = true});
  }

  const QString data = DataFolder();
  SaveFailure why;
  // The recent formats are saved only when the data folder is a directory.
  if (FormatManager && QFileInfo(data).isDir() && !FormatManager->SaveRecents(data, &why))
    writes.Failures.push_back({QStringLiteral("список последних форматов"), data + kRecentsFileName, why.kind});
  why = {};
  // The recent lists are skipped entirely when the data folder is missing, so no failure is
  // reported for them.
  if (ActionsRecents && !dataFolderMissing_ && !ActionsRecents->SaveRecents(data, &why))
    writes.Failures.push_back({QStringLiteral("списки последних фото и листов"), data, why.kind});
  why = {};
  if (AppDataManager && !AppDataManager->SaveDeletingFiles(&why))
    writes.Failures.push_back(
        {QStringLiteral("список удалённых файлов базы клиентов"), AppDataManager->DeletingFilesPath(), why.kind});
  return writes;
}

void EditorContext::FormCloseWrites() {
  if (destroyed_) return;
  try {
    MakeExitWrites([this] { return TryExitWrites(); });
    // Set only when MakeExitWrites returns normally. A throw leaves it false, so FormDestroy makes
    // the writes itself.
    exitWritesMade_ = true;
  } catch (...) {
    // Reported as any other error; FormDestroy then makes the writes again.
    ReportCurrentException(report_);
  }
}

void EditorContext::Teardown(const QString& name, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    // One failing save must not keep the others from running; the user
    // hears of it as of any other error.
    ReportCurrentException(report_);
  }
  // Called with the step's name even when the step threw.
  if (onTeardownStep_) onTeardownStep_(name);
}

void EditorContext::FormDestroy() {
  if (destroyed_) return;
  // Set first, so TimerFired and any second call do nothing from here on.
  destroyed_ = true;
  for (QTimer* timer : FTimers)
    if (timer) timer->stop();

  // No photo arrives while the rest goes.
  handover_.reset();
  // After FormCloseWrites the journal, the settings and the lists are
  // written and their refusals told already.
  Teardown(QStringLiteral("journal"), [this] {
    if (!exitWritesMade_) WriteJournalAtExit(true);
  });
  Teardown(QStringLiteral("settings"), [this] {
    if (exitWritesMade_) return;
    // The shut-down's own refusals are told once, when the last settings
    // are written (FinalizeApplicationSettings), not older ones.
    SettingsStore::Instance().TakeWriteFailure();
    SaveAllSettings();
  });
  Teardown(QStringLiteral("preview"), [this] {
    previewFormat_.reset();
    IdsnapPreview.reset();
  });
  Teardown(QStringLiteral("presets"), [this] {
    if (!exitWritesMade_) SavePresets();
    PhotoParamsManager.reset();
    PhotoLightParamsManager.reset();
    GimpLevelsManager.reset();
    AutoBgManager.reset();
  });
  Teardown(QStringLiteral("formats"), [this] {
    // The data files tell of their own failed writes; these lists say so here.
    if (FormatManager && !exitWritesMade_ && !FormatManager->SaveRecents(DataFolder()) &&
        QFileInfo(DataFolder()).isDir())
      ReportFileNotWritten(DataFolder() + kRecentsFileName);
    FormatManager.reset();
  });
  Teardown(QStringLiteral("pages"), [this] {
    if (!exitWritesMade_) SavePages();
    PageManager.reset();
  });
  Teardown(QStringLiteral("recents"), [this] {
    if (ActionsRecents && !exitWritesMade_ && !dataFolderMissing_ && !ActionsRecents->SaveRecents(DataFolder()))
      ReportFileNotWritten(DataFolder() + kRecentPhotosFile);
  });
  Teardown(QStringLiteral("objects"), [this] {
    // The print controller drops its template and ads pointers before those objects are freed just
    // below.
    if (ActionsPrint) {
      ActionsPrint->SetTemplates(nullptr);
      ActionsPrint->SetAdsRenderer(nullptr);
    }
    TemplateList.reset();
    UserDB.reset();
    ads_.reset();
    if (PrintBlocksManager) {
      // The log link is cut before LogManager is freed a few lines further on.
      PrintBlocksManager->SetLog(nullptr);
      PrintBlocksManager->ClearBlocks();
    }
    PrintBlocksManager.reset();
    AppDataManager.reset();  // writes its list of deleted files
    OrdersManager.reset();
    LogManager.reset();
    IdsnapProject.reset();
    Format.reset();
    // After the project: its pictures never touch it when they go.
    ActionsPrint.reset();
    printHost_.reset();
    AppSkinManager.reset();
    ActionsRecents.reset();
    ActionsSelectPhotos.reset();
  });
}

}  // namespace idsnap
