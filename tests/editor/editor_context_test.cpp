/*
 * Tests EditorContext, the editor's state and lifecycle apart from its widgets, through a
 * RecordingHost that logs the window calls it receives. FormCreate builds the managers and
 * projects, creates and seeds the per-user folders from the program folder, loads catalogues and
 * settings, journals the start and gathers start-up problems, which ReportStartupProblems shows
 * once later. FormShow handles the first-run welcome page and the update timer. FormDestroy, also
 * run when a context is destroyed without it, goes through named steps in a fixed order that tests
 * watch through onTeardownStep_. Application settings and the settings store are global, so tests
 * reset them.
 */
#include "editor/editor_context.h"

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "editor/main_window_settings.h"
#include "editor/open_file.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/exception.h"
#include "foundation/settings_store.h"
#include "foundation/ui/skin_manager.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "photo/format_manager.h"
#include "photo/gimp_levels_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_params_manager.h"
#include "print/actions_print.h"
#include "print/idsnap_image.h"
#include "print/page_formats.h"
#include "print/template_list.h"
#include "recording_host.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The welcome page handed to Start; the first FormShow is expected to open exactly this URL.
const QString kWelcome = QStringLiteral("https://maker.example/welcome.php");

class EditorContextTest : public test::TempDirTest {
 protected:
  // ApplicationSettings is global and tests change values such as GlobalDPI and CheckAutoUpdate,
  // so it is reset before and after each test.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // The skin goes to a widget of the test, not to the whole test program.
    skins_.SetTarget(&skinTarget_);
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // Returns a context already past FormCreate, with the welcome page set beforehand; the caller
  // decides when FormShow and FormDestroy run, or leaves the teardown to the destructor.
  std::unique_ptr<EditorContext> Start(const QString& welcome = kWelcome) {
    auto ctx = std::make_unique<EditorContext>(&host_, &skins_);
    ctx->welcomePage_ = welcome;
    ctx->FormCreate();
    return ctx;
  }

  // The per-user folder the tests expect under the temporary app data location; its Data/
  // subfolder holds catalogues, journal and statistics.
  QString AppFolder() const { return TempPath("appdata") + "/Orvel Software/Idsnap/"; }
  QString DataFolder() const { return AppFolder() + "Data/"; }
  SettingsStore& Store() { return SettingsStore::Instance(); }

  // (kind, text) of every journal record, in file order.
  std::vector<std::pair<LogKind, QString>> Journal() {
    // A fresh log manager reads what is on disk, apart from the context's own manager.
    TLogManager log(DataFolder() + "Log/");
    log.LoadAllRecords();
    std::vector<std::pair<LogKind, QString>> records;
    for (const auto& r : log.List()) records.emplace_back(r->IdAction, r->Msg);
    return records;
  }

  // Creates the parent folders first; the ASSERT inside only ends this helper, not the test.
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  test::RecordingHost host_;
  QWidget skinTarget_;
  SkinComponent skins_;
};

TEST_F(EditorContextTest, WelcomePageOnlyOnTheFirstStart) {
  test::ScopedDesktop desktop;
  {
    auto ctx = Start();
    EXPECT_TRUE(ctx->FirstRun);
    EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormFirstRun"), true) << "written at the first start";
    ctx->FormShow();
    // The first FormShow opens the welcome page and clears FirstRun, so the second opens nothing
    // more.
    EXPECT_FALSE(ctx->FirstRun);
    ctx->FormShow();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl(kWelcome));
  }
  // A second start reads the flag written by the first and is no first run.
  auto second = Start();
  EXPECT_FALSE(second->FirstRun);
  second->FormShow();
  EXPECT_EQ(desktop.opened.size(), 1u);
}

TEST_F(EditorContextTest, WithoutTheMakersSiteNothingOpensButTheFirstStartIsRemembered) {
  test::ScopedDesktop desktop;
  // An empty welcome page opens nothing, but the first-run flag is still stored, so the next start
  // is not a first run.
  Start(QString())->FormShow();
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_FALSE(Start(QString())->FirstRun);
}

TEST_F(EditorContextTest, StartMakesTheObjectsSeedsTheDataFolderAndRecordsTheStart) {
  // Files in the program's Data and Templates folders are copied into the new user folders at
  // start.
  WriteFile(TempPath("program/Data/seed.txt"), "seed");
  WriteFile(TempPath("program/Templates/t1.txt"), "template");
  // A catalogue whose Russian format is not the first.
  QDir().mkpath(DataFolder());
  {
    TFormatManager catalogue;
    auto de = std::make_unique<TFormatInfo>();
    de->Name = "Reisepass";
    de->Category = "Германия";
    catalogue.AddFormat(std::move(de));
    auto ru = std::make_unique<TFormatInfo>();
    ru->Name = "Паспорт РФ";
    ru->Category = "Россия";
    catalogue.AddFormat(std::move(ru));
    ASSERT_TRUE(catalogue.SaveToFolder(DataFolder()));
  }
  // The project's DPI is taken from this global setting at start.
  ApplicationSettings().GlobalDPI = 300;

  auto ctx = Start();
  EXPECT_TRUE(ctx->StartupProblems().isEmpty()) << ctx->StartupProblems().join("\n").toStdString();
  for (const char* sub : {"Data/Stat", "Data/Log", "Web", "Templates", "Data/Clients"})
    EXPECT_TRUE(QFileInfo(AppFolder() + sub).isDir()) << sub;
  EXPECT_TRUE(QFileInfo::exists(DataFolder() + "seed.txt"));
  EXPECT_TRUE(QFileInfo::exists(AppFolder() + "Templates/t1.txt"));

  ASSERT_TRUE(ctx->OrdersManager && ctx->LogManager && ctx->FormatManager && ctx->PhotoParamsManager &&
              ctx->PhotoLightParamsManager && ctx->GimpLevelsManager && ctx->AppSkinManager && ctx->IdsnapProject &&
              ctx->IdsnapPreview);
  EXPECT_EQ(ctx->OrdersManager->Folder(), DataFolder() + "Stat/");
  // Although the German format was added first, the start picks Russia's default.
  EXPECT_EQ(ctx->Format->Name, "Паспорт РФ") << "the default format of Russia";
  ASSERT_NE(ctx->IdsnapProject->Format(), nullptr);
  EXPECT_EQ(*ctx->IdsnapProject->Format(), *ctx->Format) << "a copy of the window's format";
  EXPECT_EQ(ctx->IdsnapProject->DPI(), 300);
  // The preview project runs at its own DPI, without calibration and with a format of its own.
  EXPECT_EQ(ctx->IdsnapPreview->DPI(), kPreviewProjectDPI);
  EXPECT_FALSE(ctx->IdsnapPreview->EnableCalibration());
  ASSERT_NE(ctx->IdsnapPreview->Format(), nullptr);
  EXPECT_NE(ctx->IdsnapPreview->Format()->Name, ctx->Format->Name) << "the preview has a format of its own";
  EXPECT_EQ(ctx->ActiveCountry, "Россия");
  EXPECT_TRUE(skins_.Active());
  EXPECT_FALSE(ctx->ModifiedProject);

  // The host calls arrive in this order during FormCreate, and the journal holds only the start
  // record.
  EXPECT_EQ(host_.calls, (QStringList{"UpdateFormat", "AttachActionsPrint", "LoadFormPlacement", "ApplyWindowValues"}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<LogKind, QString>>{{LogKind::ProgramStart, LogText::ProgramStarted()}}));
}

TEST_F(EditorContextTest, LightsPresetsComeFromTheDataFolderAndGoBackToIt) {
  QDir().mkpath(DataFolder());
  {
    TPhotoLightParamsManager seeded;
    // A seeded preset file in the data folder; FormCreate loads its single entry.
    seeded.ActiveParams.LightenDarkAreas = 140;
    seeded.SaveActiveParams(QStringLiteral("Светлые тени"));
    seeded.SaveToFolder(DataFolder());
  }
  auto ctx = Start();
  ASSERT_TRUE(ctx->PhotoLightParamsManager);
  ASSERT_EQ(ctx->PhotoLightParamsManager->List.size(), 1u);
  EXPECT_EQ(ctx->PhotoLightParamsManager->List[0]->LightenDarkAreas, 140);
  // A second preset added during the run is written back by FormDestroy, which also frees the
  // preset and levels managers.
  ctx->PhotoLightParamsManager->SaveActiveParams(QStringLiteral("Ещё"));
  ctx->FormDestroy();
  EXPECT_FALSE(ctx->PhotoLightParamsManager);
  EXPECT_FALSE(ctx->GimpLevelsManager);
  TPhotoLightParamsManager saved;
  saved.LoadFromFolder(DataFolder());
  EXPECT_EQ(saved.List.size(), 2u);
}

TEST_F(EditorContextTest, DamagedCatalogueIsReportedOnceAndLeavesNoObjectMissing) {
  // Thirty bytes of text stand where the format catalogue should be.
  WriteFile(DataFolder() + "Formats.data", QByteArray("this is not a data file at all", 30));
  test::ScopedPrompts prompts;
  auto ctx = Start();
  // One problem, prefixed by the file name, and still every manager and project is created and the
  // start is journalled.
  ASSERT_EQ(ctx->StartupProblems().size(), 1);
  EXPECT_TRUE(ctx->StartupProblems()[0].startsWith("Formats.data: ")) << ctx->StartupProblems()[0].toStdString();
  EXPECT_TRUE(ctx->FormatManager && ctx->IdsnapProject && ctx->IdsnapPreview && ctx->PhotoParamsManager &&
              ctx->AppSkinManager && ctx->LogManager && ctx->OrdersManager);
  EXPECT_EQ(Journal().size(), 1u) << "the start is still recorded";
  EXPECT_TRUE(prompts.messages.empty()) << "nothing is shown before the window is";

  // Problems are shown only when asked for, and a second call shows nothing more.
  ctx->ReportStartupProblems();
  ctx->ReportStartupProblems();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgStartupProblems));
  EXPECT_TRUE(prompts.messages[0].text.contains(ctx->StartupProblems()[0]));
}

TEST_F(EditorContextTest, ATemplateOnAPaperBeyondTheLargestIsLeftOutAndNamedOnce) {
  QDir().mkpath(AppFolder() + "Templates/");
  {
    print::TTemplateList stored(AppFolder() + "Templates/");
    // Two templates on square pixel papers of sides 300 and 30000; only the second is refused at
    // start.
    for (float side : {300.0f, 30000.0f}) {
      print::TTemplate t;
      t.TemplateName = QStringLiteral("Лист %1").arg(side);
      t.PageFormat.Name = QStringLiteral("Бумага %1").arg(side);
      t.PageFormat.Units = unPixels;
      t.PageFormat.Width = t.PageFormat.Height = side;
      stored.Templates.push_back(t);
    }
    ASSERT_EQ(stored.SaveTemplates(stored.TemplatesFileName()), print::FileOutcome::Done);
  }
  test::ScopedPrompts prompts;
  auto ctx = Start();
  ASSERT_EQ(ctx->TemplateList->TemplateCount(), 1);
  EXPECT_EQ(ctx->TemplateList->Templates[0].TemplateName, QStringLiteral("Лист 300"));
  // The problem names the template and its paper through kMsgTemplateRefused, after the file name.
  const QString problem =
      "Templates.data: " + print::kMsgTemplateRefused.arg(QStringLiteral("Лист 30000"), QStringLiteral("Бумага 30000"));
  EXPECT_EQ(ctx->StartupProblems(), QStringList{problem});
  ctx->ReportStartupProblems();
  ctx->ReportStartupProblems();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(problem));
}

// A remembered format with a value no bound repairs starts on the default
// format and says which value it was.
TEST_F(EditorContextTest, AnUnusableRememberedFormatIsNamedAtTheStartAndTheDefaultIsTaken) {
  QDir().mkpath(DataFolder());
  int32_t id = 0;
  {
    TFormatManager catalogue;
    for (const char* name : {"Паспорт РФ", "Виза"}) {
      auto format = std::make_unique<TFormatInfo>();
      format->Name = name;
      format->Category = "Россия";
      // id ends as the id of the last format added, Виза.
      id = catalogue.AddFormat(std::move(format))->Id;
    }
    ASSERT_TRUE(catalogue.SaveToFolder(DataFolder()));
  }
  ASSERT_TRUE(Store().WriteInteger(kProductKey, kAppFmtId, id));
  // With 99 stored under kAppFmtCT, the remembered format is refused although its id exists; the
  // problem names the key and the value, and the context falls back to Russia's default with
  // CornerType 0.
  ASSERT_TRUE(Store().WriteInteger(kProductKey, kAppFmtCT, 99));
  auto ctx = Start();
  EXPECT_TRUE(ctx->StartupProblems().contains(kMsgStoredFormatRefused.arg(kAppFmtCT).arg(99)))
      << ctx->StartupProblems().join("\n").toStdString();
  EXPECT_EQ(ctx->Format->Name, "Паспорт РФ");
  EXPECT_EQ(ctx->Format->CornerType, 0);
}

// A data folder that cannot be made (here: a file stands where its root
// should be) is a start-up problem, and the format remembered from an
// earlier run is not replaced by the blank one this run had.
TEST_F(EditorContextTest, WithoutTheDataFolderTheStartSaysSoAndTheRememberedFormatStays) {
  // A plain file named appdata blocks creating any folder below it.
  ASSERT_TRUE(QDir(TempPath("appdata")).removeRecursively());
  WriteFile(TempPath("appdata"), "a file, not a folder");
  // Format values from an earlier run; they must survive a run that had no data folder.
  ASSERT_TRUE(Store().WriteInteger(kProductKey, kAppFmtId, 4242));
  ASSERT_TRUE(Store().WriteDouble(kProductKey, kAppFmtW, 35));
  ASSERT_TRUE(Store().WriteDouble(kProductKey, kAppFmtH, 45));
  ASSERT_TRUE(Store().WriteBool(kProductKey, kAppFmtGS, true));
  test::ScopedPrompts prompts;
  auto ctx = Start();
  EXPECT_TRUE(ctx->DataFolderMissing());
  const QString problem = "Data: " + kMsgNoDataFolder.arg(QDir::toNativeSeparators(AppFolder()));
  ASSERT_FALSE(ctx->StartupProblems().isEmpty());
  // The missing folder is the first problem and follows the start-up caption right after a line
  // break in the message.
  EXPECT_EQ(ctx->StartupProblems()[0], problem);
  ctx->ReportStartupProblems();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgStartupProblems + "\n" + problem))
      << prompts.messages[0].text.toStdString();

  ctx->ActiveCountry = "Германия";
  // The teardown keeps the remembered format values but still saves others, such as the country.
  ctx->FormDestroy();
  EXPECT_EQ(Store().ReadInteger(kProductKey, kAppFmtId), 4242);
  EXPECT_EQ(Store().ReadDouble(kProductKey, kAppFmtW), 35.0);
  EXPECT_EQ(Store().ReadDouble(kProductKey, kAppFmtH), 45.0);
  EXPECT_EQ(Store().ReadBool(kProductKey, kAppFmtGS), true);
  EXPECT_EQ(Store().ReadString(kProductKey, kAppCountry), "Германия") << "the rest is saved as always";
  EXPECT_FALSE(QFileInfo(TempPath("appdata")).isDir());

  // With the folder back the next run makes it and saves its format again.
  ASSERT_TRUE(QFile::remove(TempPath("appdata")));
  auto next = Start();
  EXPECT_FALSE(next->DataFolderMissing());
  EXPECT_FALSE(next->StartupProblems().contains(problem));
  next->FormDestroy();
  // With the folder back, the teardown saves this run's format and replaces the old id.
  EXPECT_NE(Store().ReadInteger(kProductKey, kAppFmtId), 4242);
}

TEST_F(EditorContextTest, TeardownRecordsTheEndThenSavesEverythingInOrder) {
  // Window values reported by the host; only values that are present are written at teardown.
  host_.values.Path = "/photos";
  host_.values.ShellW = 333;
  host_.values.Large = false;
  // A page index stored earlier; the host reports none, so the stored value must survive.
  ASSERT_TRUE(Store().WriteInteger(kProductKey, "MainFormPageIndex", 4));
  auto ctx = Start();
  ctx->ActiveCountry = "Германия";

  // A snapshot at each teardown step: the last journal record, and which settings and saved files
  // exist by then.
  struct Seen {
    LogKind lastJournalKind;
    bool settings, presets, recents, delList;
    bool operator==(const Seen&) const = default;
  };
  std::vector<QString> steps;
  std::vector<Seen> seen;
  // The callback runs after each step's work, since the first snapshot already sees the end
  // record.
  ctx->onTeardownStep_ = [&](const QString& step) {
    steps.push_back(step);
    const auto journal = Journal();
    seen.push_back(
        {journal.empty() ? LogKind::None : journal.back().first,
         Store().ValueExists(kProductKey, "MainFormShellW") && Store().ValueExists(kProductKey, "APP_Country"),
         QFileInfo::exists(DataFolder() + "BCS.data") && QFileInfo::exists(DataFolder() + "Light.data") &&
             QFileInfo::exists(DataFolder() + "Backgrounds.data"),
         QFileInfo::exists(DataFolder() + "RecentsId.data"), QFileInfo::exists(AppFolder() + "DelList.txt")});
  };
  ctx->FormDestroy();
  ctx->FormDestroy();  // runs once

  EXPECT_EQ(steps, (std::vector<QString>{"journal", "settings", "preview", "presets", "formats", "pages", "recents",
                                         "objects"}));
  const LogKind end = LogKind::ProgramEnd;
  // Reading down the rows: the end is journalled first, the settings appear at settings, the three
  // preset files at presets, the recents file at formats, and DelList.txt only at objects.
  EXPECT_EQ(seen, (std::vector<Seen>{{end, false, false, false, false},
                                     {end, true, false, false, false},
                                     {end, true, false, false, false},
                                     {end, true, true, false, false},
                                     {end, true, true, true, false},
                                     {end, true, true, true, false},
                                     {end, true, true, true, false},
                                     {end, true, true, true, true}}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<LogKind, QString>>{{LogKind::ProgramStart, LogText::ProgramStarted()},
                                                                 {LogKind::ProgramEnd, LogText::ProgramFinished()}}));
  EXPECT_EQ(host_.Count("SaveFormPlacement"), 1);
  EXPECT_EQ(Store().ReadString(kProductKey, "MainFormPath"), "/photos");
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormLarge"), false);
  EXPECT_EQ(Store().ReadInteger(kProductKey, "MainFormPageIndex"), 4) << "values the window does not have stay";
  // The flag for resetting the page formats is cleared at exit.
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormNeedResetPageFormats"), false);
  EXPECT_EQ(Store().ReadString(kProductKey, "APP_Country"), "Германия");
  EXPECT_TRUE(Store().ValueExists(kProductKey, "Skin"));
  // The objects step frees the managers, the project and the format.
  EXPECT_FALSE(ctx->LogManager || ctx->AppDataManager || ctx->IdsnapProject || ctx->Format || ctx->FormatManager);
}

// A save that fails as the editor closes is reported, and the saves after
// it still run.
TEST_F(EditorContextTest, AFailingSaveAtExitIsReportedAndTheOthersStillRun) {
  test::ScopedScreenInfo screen(QSize(1280, 1024), 96);
  QStringList reports;
  // The last constructor argument receives the report lines of an exception caught during
  // teardown.
  auto ctx = std::make_unique<EditorContext>(&host_, &skins_, nullptr,
                                             [&](const QStringList& lines) { reports << lines.join('\n'); });
  ctx->FormCreate();
  // Saving the window placement throws during FormDestroy.
  host_.onSavePlacement = [] { throw Exception("EInOutError", "Диск переполнен"); };
  std::vector<QString> steps;
  ctx->onTeardownStep_ = [&](const QString& step) { steps.push_back(step); };
  ctx->FormDestroy();
  ASSERT_EQ(reports.size(), 1);
  const QString report = reports.front();
  EXPECT_TRUE(report.contains("Class: EInOutError")) << report.toStdString();
  EXPECT_TRUE(report.contains("Message: Диск переполнен")) << report.toStdString();
  // All eight steps still ran, and the recents file was written despite the failure.
  EXPECT_EQ(steps.size(), 8u);
  EXPECT_TRUE(QFileInfo::exists(DataFolder() + "RecentsId.data"));
}

TEST_F(EditorContextTest, StoredResetBringsBackTheProgramsPaperFilesAndIsClearedAtExit) {
  test::ScopedPrompts prompts;  // the copied stand-in is no data file: the exit save keeps it aside
  WriteFile(TempPath("program/Data/PageFormats.data"), "program copy");
  WriteFile(DataFolder() + "PageFormats.data", "user copy");
  WriteFile(DataFolder() + "PageSettings.data", "user settings");
  // The stored flag makes the start replace the user's paper files with the program's.
  ASSERT_TRUE(Store().WriteBool(kProductKey, "MainFormNeedResetPageFormats", true));

  auto ctx = Start();
  // The start clears the flag in the context once the files are replaced, and the exit stores it
  // as false.
  EXPECT_FALSE(ctx->NeedResetPageFormats);
  QFile formats(DataFolder() + "PageFormats.data");
  ASSERT_TRUE(formats.open(QIODevice::ReadOnly));
  EXPECT_EQ(formats.readAll(), "program copy");
  // The user's page settings are deleted along with the replacement.
  EXPECT_FALSE(QFileInfo::exists(DataFolder() + "PageSettings.data"));
  ctx.reset();
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormNeedResetPageFormats"), false);
}

// The format reset brings back the program's catalogue and every default
// the user deleted from "Data/", whatever "DelList.txt" says; the recent
// formats go and a current format the program's catalogue lacks gives way
// to Russia's default.
TEST_F(EditorContextTest, FormatResetBringsBackTheCatalogueAndDeletedDefaults) {
  const QString program = TempPath("program/Data/");
  QDir().mkpath(program);
  {
    TFormatManager shipped;
    auto ru = std::make_unique<TFormatInfo>();
    ru->Name = "Паспорт РФ";
    ru->Category = "Россия";
    shipped.AddFormat(std::move(ru));
    ASSERT_TRUE(shipped.SaveToFolder(program));
  }
  WriteFile(program + "Presets.data", "program presets");
  auto ctx = Start();
  ASSERT_TRUE(QFileInfo::exists(DataFolder() + "Presets.data"));
  // Presets.data was seeded at start; it is deleted through the data manager before the reset.
  ASSERT_TRUE(ctx->AppDataManager->DeleteAppFile(DataFolder() + "Presets.data"));
  {
    TFormatManager own;
    auto mine = std::make_unique<TFormatInfo>();
    mine->Name = "Свой формат";
    mine->Category = "Украина";
    own.AddFormat(std::move(mine));
    ASSERT_TRUE(own.SaveToFolder(DataFolder()));
  }
  ASSERT_TRUE(QFile::remove(DataFolder() + "Formats.data"));
  // Before the reset there is no catalogue file, a recent list exists, and the current format has
  // an id, 4242, that the program's catalogue lacks.
  WriteFile(DataFolder() + "RecentsId.data", "1\r\n");
  ctx->ActiveCountry = "Украина";
  ctx->Format->Id = 4242;
  ctx->Format->Name = "Свой формат";

  // An empty path in the result means every copy succeeded.
  const CopyFailure failed = ctx->ResetFormatDatabase();
  EXPECT_TRUE(failed.path.isEmpty()) << failed.path.toStdString();
  EXPECT_EQ(test::FileBytes(DataFolder() + "Formats.data"), test::FileBytes(program + "Formats.data"));
  EXPECT_EQ(test::FileBytes(DataFolder() + "Presets.data"), "program presets");
  EXPECT_FALSE(QFileInfo::exists(DataFolder() + "RecentsId.data"));
  ASSERT_EQ(ctx->FormatManager->GetCountFormats(), 1);
  EXPECT_EQ(ctx->Format->Name, "Паспорт РФ");
  EXPECT_EQ(ctx->ActiveCountry, "Россия");
}

// A catalogue that cannot be written whole (the file-size limit cuts it
// short) leaves the user's catalogue and recent list byte for byte, and
// the reset names the file.
TEST_F(EditorContextTest, FormatResetThatCannotWriteKeepsTheUsersCatalogue) {
  const QString program = TempPath("program/Data/");
  // The program's catalogue is 64 KiB, larger than the 4096-byte file-size limit set below.
  WriteFile(program + "Formats.data", QByteArray(64 * 1024, 'x'));
  auto ctx = Start();
  WriteFile(DataFolder() + "Formats.data", "user's own");
  WriteFile(DataFolder() + "RecentsId.data", "7\r\n");

  CopyFailure failed;
  {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, and the old limits come back before anything is asserted, so
    // later tests can write files.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    failed = ctx->ResetFormatDatabase();
    setrlimit(RLIMIT_FSIZE, &old);
  }
  // The result names the file that could not be written and the kind of failure, while the user's
  // catalogue and recent list keep their bytes.
  EXPECT_EQ(failed.path, DataFolder() + "Formats.data");
  EXPECT_NE(failed.failure.kind, WriteFailure::None);
  EXPECT_EQ(test::FileBytes(DataFolder() + "Formats.data"), "user's own");
  EXPECT_EQ(test::FileBytes(DataFolder() + "RecentsId.data"), "7\r\n");
}

TEST_F(EditorContextTest, PaperFormatsLoadAtStartAndAreSavedWhenThePagesGo) {
  {
    auto ctx = Start();
    ASSERT_TRUE(ctx->PageManager);
    // A new user starts with six paper formats; deleting the first is saved at the pages step and
    // seen by the next start, where the former second entry comes first.
    EXPECT_EQ(ctx->PageManager->GetCount(), 6) << "a new user's list";
    ctx->PageManager->DelFormat(0);
    bool savedAtPages = false;
    ctx->onTeardownStep_ = [&](const QString& step) {
      if (step == "pages") savedAtPages = QFileInfo::exists(DataFolder() + "PageFormats.data");
    };
    ctx.reset();
    EXPECT_TRUE(savedAtPages);
  }
  auto ctx = Start();
  EXPECT_EQ(ctx->PageManager->GetCount(), 5);
  EXPECT_EQ(ctx->PageManager->GetFormat(0)->Name, "Лист 10x15 см");
  ctx->FormDestroy();
  // FormDestroy frees the page manager.
  EXPECT_FALSE(ctx->PageManager);
}

TEST_F(EditorContextTest, ThePrintControllerSavesItsSheetWhenThePagesGoAndOutlivesTheProject) {
  ApplicationSettings().GlobalDPI = 300;
  auto ctx = Start();
  ASSERT_TRUE(ctx->ActionsPrint);
  print::TPrintManager& sheet = *ctx->ActionsPrint->PrintManager();
  // The sheet takes its DPI from GlobalDPI, and its page editor only moves images.
  EXPECT_EQ(sheet.PageSettings().DPI, 300);
  EXPECT_TRUE(ctx->ActionsPrint->PageEditor()->OnlyMove());
  // Two copies of the context's photo on the sheet.
  Bitmap32 photo(120, 160);
  photo.Clear(0xFF808080u);
  *ctx->IdsnapProject->FinalBitmapLink() = photo;
  ctx->IdsnapProject->Croper().DstBitmap() = photo;
  ctx->Format->PhotoCount = 2;
  ctx->ActionsPrint->ShowPrintPage(true, true, false, false);
  ASSERT_EQ(sheet.GetImageCount(), 2);
  auto* picture = dynamic_cast<print::TIdsnapImage*>(sheet.GetImage(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Idsnap(), ctx->IdsnapProject.get());
  // The changed sheet settings must be in kPageSettingsFile by the pages step, while the print
  // controller still exists.
  sheet.PageSettings().Name = QStringLiteral("Мой лист");
  sheet.PageSettings().MarkerType = print::mtLine;

  // aliveAfterPages shows that the controller is freed only later, with the other objects.
  bool savedAtPages = false, aliveAfterPages = false;
  ctx->onTeardownStep_ = [&](const QString& step) {
    if (step != "pages") return;
    savedAtPages = QFileInfo::exists(DataFolder() + print::kPageSettingsFile);
    aliveAfterPages = ctx->ActionsPrint != nullptr;
  };
  ctx->FormDestroy();
  EXPECT_TRUE(savedAtPages);
  EXPECT_TRUE(aliveAfterPages) << "freed with the other objects, after the project";
  EXPECT_FALSE(ctx->ActionsPrint);
  print::TPageSettings stored;
  EXPECT_EQ(stored.LoadFromFile(DataFolder() + print::kPageSettingsFile), print::FileOutcome::Done);
  EXPECT_EQ(stored.Name, "Мой лист");
  EXPECT_EQ(stored.MarkerType, print::mtLine);
}

TEST_F(EditorContextTest, ResetPaperFormatsAreLoadedAgainFromTheProgramsCopy) {
  print::TPageManager program;
  program.AddFormat()->Name = "Программный лист";
  QDir().mkpath(TempPath("program/Data"));
  ASSERT_EQ(program.SaveToFile(TempPath("program/Data/PageFormats.data")), print::FileOutcome::Done);
  print::TPageManager user;
  // The user's list holds basic formats; the reset flag makes the start load the program's single
  // format instead.
  user.AddBasicFormats("Моя бумага");
  QDir().mkpath(DataFolder());
  ASSERT_EQ(user.SaveToFile(DataFolder() + "PageFormats.data"), print::FileOutcome::Done);
  ASSERT_TRUE(Store().WriteBool(kProductKey, "MainFormNeedResetPageFormats", true));

  auto ctx = Start();
  ASSERT_EQ(ctx->PageManager->GetCount(), 1);
  EXPECT_EQ(ctx->PageManager->GetFormat(0)->Name, "Программный лист");
}

TEST_F(EditorContextTest, WindowValuesRoundTripAndAbsentOnesAreNotWritten) {
  // Only some fields are set; the others stay absent and must read back as absent.
  MainFormValues v;
  v.Path = "/a/b";
  v.ShellW = 250;
  v.ShellH = 300;
  v.PanelT = false;
  v.PanelL = true;
  v.Large = false;
  WriteMainFormValues(Store(), v);
  const MainFormValues back = ReadMainFormValues(Store());
  EXPECT_EQ(back.Path, v.Path);
  EXPECT_EQ(back.ShellW, v.ShellW);
  EXPECT_EQ(back.ShellH, v.ShellH);
  EXPECT_EQ(back.PanelT, v.PanelT);
  EXPECT_EQ(back.PanelL, v.PanelL);
  EXPECT_EQ(back.Large, v.Large);
  EXPECT_FALSE(back.PageIndex || back.ShowAds || back.ExPrintBorder || back.NeedResetPageFormats);

  // A value of another kind reads as absent and the window keeps its own.
  ASSERT_TRUE(Store().WriteString(kProductKey, "MainFormShellW", "wide"));
  EXPECT_FALSE(ReadMainFormValues(Store()).ShellW);
}

TEST_F(EditorContextTest, CloseQuestion) {
  // Per case: whether the photo is modified, the current page, the scripted answer, whether saving
  // clears the modified flag, the expected result, how many questions are asked and how many saves
  // are clicked.
  struct Case {
    bool modified;
    int page;
    MsgResult answer;
    bool saveClears;
    bool closes;
    int questions;
    int saves;
  };
  // The question comes only for a modified photo on the editor or print page; Cancel keeps the
  // window open, No closes without saving, and Yes closes only if the save cleared the modified
  // flag.
  const Case cases[] = {
      {false, kPageEditor, MsgResult::Cancel, false, true, 0, 0},
      {true, kPageFormat, MsgResult::Cancel, false, true, 0, 0},
      {true, kPageLayout, MsgResult::Cancel, false, true, 0, 0},
      {true, kPageEditor, MsgResult::Cancel, false, false, 1, 0},
      {true, kPagePrint, MsgResult::No, false, true, 1, 0},
      {true, kPageEditor, MsgResult::Yes, true, true, 1, 1},
      {true, kPagePrint, MsgResult::Yes, false, false, 1, 1},  // the save dialog was cancelled
  };
  // One context serves all cases, with no skins; ModifiedProject and the host's page are set per
  // case.
  EditorContext ctx(&host_, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " answer " << int(c.answer));
    test::ScopedPrompts prompts;
    prompts.messageAnswers = {c.answer};
    host_.calls.clear();
    host_.page = c.page;
    // A simulated save: when saveClears is set, it clears the context's modified flag as a
    // finished save would.
    host_.onSave = [&] {
      if (c.saveClears) ctx.ModifiedProject = false;
    };
    ctx.ModifiedProject = c.modified;
    EXPECT_EQ(ctx.FormCloseQuery(), c.closes);
    ASSERT_EQ(int(prompts.messages.size()), c.questions);
    EXPECT_EQ(host_.Count("ClickSave"), c.saves);
    if (c.questions) {
      EXPECT_EQ(prompts.messages[0].text, "Сохранить подготовленную фотографию?");
      EXPECT_EQ(prompts.messages[0].flags, (MsgFlags{MsgButtons::YesNoCancel, MsgIcon::Question, 1}));
    }
  }
}

TEST_F(EditorContextTest, TimersAndWhatStartsThem) {
  EditorContext ctx(&host_, nullptr);
  // kEditorTimers lists every timer with its id, name and interval; each timer exists from
  // construction.
  for (const EditorTimerSpec& spec : kEditorTimers) {
    QTimer* timer = ctx.Timer(spec.id);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), spec.interval) << spec.name;
    EXPECT_EQ(timer->isActive(), spec.id == EditorTimer::ShowNews)
        << spec.name << ": only the news timer runs at start";
  }
  EXPECT_EQ(TimerSpec(EditorTimer::FormatPreview).interval, 55);
  EXPECT_EQ(TimerSpec(EditorTimer::Help).interval, 200);
  EXPECT_EQ(TimerSpec(EditorTimer::OpenFile).interval, 55);
  EXPECT_EQ(TimerSpec(EditorTimer::CloseFrames).interval, 100);
  EXPECT_EQ(TimerSpec(EditorTimer::AutoUpdateFormats).interval, 5000);
  EXPECT_EQ(TimerSpec(EditorTimer::ShowNews).interval, 3000);
  EXPECT_EQ(TimerSpec(EditorTimer::RepaintForms).interval, 300);

  // The first activation restarts the news timer and lays the pages out
  // (the window is not maximized); later ones do nothing.
  ctx.Timer(EditorTimer::ShowNews)->stop();
  ctx.FormActivate();
  EXPECT_TRUE(ctx.Timer(EditorTimer::ShowNews)->isActive());
  ctx.Timer(EditorTimer::ShowNews)->stop();
  ctx.FormActivate();
  EXPECT_FALSE(ctx.Timer(EditorTimer::ShowNews)->isActive());
  // The pages were laid out once, on the first activation.
  EXPECT_EQ(host_.Count("PageControlMainResize"), 1);

  // A resize only starts the repaint timer; the repaint itself comes when the timer fires.
  ctx.FormResize();
  EXPECT_TRUE(ctx.Timer(EditorTimer::RepaintForms)->isActive());

  // The formats update follows only an update check that ran, with the
  // automatic update switched on.
  test::ScopedDesktop desktop;
  // FirstRun is cleared so that FormShow opens no welcome page.
  ctx.FirstRun = false;
  ctx.FormShow();
  // The formats update timer starts only when the host's update check ran and CheckAutoUpdate is
  // on; each FormShow below changes one condition.
  EXPECT_FALSE(ctx.Timer(EditorTimer::AutoUpdateFormats)->isActive());
  host_.updateCheckRan = true;
  ApplicationSettings().CheckAutoUpdate = false;
  ctx.FormShow();
  EXPECT_FALSE(ctx.Timer(EditorTimer::AutoUpdateFormats)->isActive());
  ApplicationSettings().CheckAutoUpdate = true;
  ctx.FormShow();
  EXPECT_TRUE(ctx.Timer(EditorTimer::AutoUpdateFormats)->isActive());
}

TEST_F(EditorContextTest, TimerHandlersStopTheirTimerAndAct) {
  EditorContext ctx(&host_, nullptr);
  // Starts the timer and calls its handler directly, so each handler is checked to stop its own
  // timer.
  auto fire = [&](EditorTimer id) {
    ctx.StartTimer(id);
    ctx.TimerFired(id);
    EXPECT_FALSE(ctx.Timer(id)->isActive()) << TimerSpec(id).name << " fires once per start";
  };

  // The preview is not updated while UpdatingComponents is set.
  ctx.UpdatingComponents = true;
  fire(EditorTimer::FormatPreview);
  EXPECT_EQ(host_.Count("UpdateIdsnapPreview"), 0);
  ctx.UpdatingComponents = false;
  fire(EditorTimer::FormatPreview);
  EXPECT_EQ(host_.Count("UpdateIdsnapPreview"), 1);

  // The help handler passes helpTag_ to the host, clears it and restores the interval to 200.
  ctx.helpTag_ = 7;
  ctx.Timer(EditorTimer::Help)->setInterval(1000);
  fire(EditorTimer::Help);
  EXPECT_EQ(host_.helpTags, std::vector<int>{7});
  EXPECT_EQ(ctx.helpTag_, 0);
  EXPECT_EQ(ctx.Timer(EditorTimer::Help)->interval(), 200);

  ctx.FrameFileName = "/photos/a.jpg";
  fire(EditorTimer::OpenFile);
  EXPECT_EQ(host_.framesOpened, QStringList{"/photos/a.jpg"});

  fire(EditorTimer::CloseFrames);
  EXPECT_EQ(host_.Count("CloseComparison"), 1);

  ApplicationSettings().CheckAutoUpdate = false;  // switched off meanwhile
  // The setting is read when the timer fires, not when it was started.
  fire(EditorTimer::AutoUpdateFormats);
  EXPECT_EQ(host_.Count("UpdateFormatsOnline"), 0);
  ApplicationSettings().CheckAutoUpdate = true;
  fire(EditorTimer::AutoUpdateFormats);
  EXPECT_EQ(host_.Count("UpdateFormatsOnline"), 1);

  // The host's ShowReviewRequest is called at each firing; the news check follows only when
  // reviewShown is false.
  host_.reviewShown = true;
  fire(EditorTimer::ShowNews);
  EXPECT_EQ(host_.Count("CheckOrvelNews"), 0);
  host_.reviewShown = false;
  fire(EditorTimer::ShowNews);
  EXPECT_EQ(host_.Count("ShowReviewRequest"), 2);
  EXPECT_EQ(host_.Count("CheckOrvelNews"), 1);

  fire(EditorTimer::RepaintForms);
  EXPECT_EQ(host_.Count("RepaintForms"), 1);

  // The timeout itself runs the handler.
  ctx.StartTimer(EditorTimer::FormatPreview);
  // The first preview update happened above, so a count of two means the timeout itself called the
  // handler.
  EXPECT_TRUE(test::WaitFor([&] { return host_.Count("UpdateIdsnapPreview") == 2; }, test::kHangMs));

  // After the teardown no timer acts any more.
  ctx.FormDestroy();
  ctx.TimerFired(EditorTimer::RepaintForms);
  EXPECT_EQ(host_.Count("RepaintForms"), 1);
}

// The projects never read the program's settings: the editor hands them the
// calibration and the auto-rotation when it makes them and when settings load.
TEST_F(EditorContextTest, ProjectsGetTheCalibrationAndAutoRotationFromTheSettings) {
  ApplicationSettings().CalibrationParams.Gamma = 70;
  ApplicationSettings().AutoRotatePhoto = false;
  auto ctx = Start();
  for (TIdsnapProject* project : {ctx->IdsnapProject.get(), ctx->IdsnapPreview.get()}) {
    EXPECT_EQ(project->CalibrationParams().Gamma, 70);
    EXPECT_FALSE(project->AutoRotatePhoto());
  }
  ApplicationSettings().CalibrationParams.Gamma = 40;
  ApplicationSettings().AutoRotatePhoto = true;
  // LoadSettings hands the new calibration and auto-rotation to the projects again.
  ctx->LoadSettings();
  EXPECT_EQ(ctx->IdsnapProject->CalibrationParams().Gamma, 40);
  EXPECT_TRUE(ctx->IdsnapProject->AutoRotatePhoto());
}

}  // namespace
}  // namespace idsnap
