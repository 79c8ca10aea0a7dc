// Pictures of the settings window (each page, the lock page covered and
// open), the reset window, both forms of the password window, the error
// report and the monitor calibration, for people to look at:
//   idsnap_settings_shots [<folder>]   (the current folder by default)
// Settings and the lock live in a temporary folder. Prints the path of every
// file written; exits non-zero when one fails.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "foundation/numeric_locale.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/ui/form_exception.h"
#include "foundation/ui/form_pass.h"
#include "foundation/ui/form_settings.h"
#include "photo/ui/form_calibration.h"

using namespace idsnap;

namespace {

// Answers each query with true and ignores each call, so settings forms can be built and shown
// with no editor behind them.
class ShotHost : public SettingsWindowHost {
 public:
  bool TopPanelVisible() const override { return true; }
  bool TopPanelLargeIcons() const override { return true; }
  void ToggleTopPanel() override {}
  void SetLargePanelSize(bool) override {}
  void RedrawFormatPreview() override {}
  void UpdateImageCorners() override {}
  void UpdateEyeScale() override {}
  bool LayoutInfoVisible() const override { return true; }
  void UpdateFormat() override {}
  void SettingsApplied() override {}
  void AddSettingsRecord(const QString&) override {}
  void ResetFormatDatabase() override {}
  void SetNeedResetPageFormats() override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // The first argument is decoded with the local 8-bit encoding. The folder is not created, so if
  // it is missing every save fails and the exit code is 1.
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  // QTemporaryDir deletes its folder when main ends, so the settings and lock written below go
  // there and never into the user's own folders.
  QTemporaryDir temp;
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), temp.filePath("appdata"), temp.filePath("config"),
                      temp.filePath("tmp"));
  int failures = 0;
  // Windows are not hidden after a shot. Each one lives in its own block below and is destroyed
  // before the next is built.
  auto shot = [&](QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QString path = out.filePath(name);
    if (w.grab().save(path))
      QTextStream(stdout) << path << '\n';
    else
      ++failures;
  };
  ShotHost host;
  // This is stored once before any form, so every shot sees the same stored functions.
  StorePassFunctions(QStringLiteral("E0010000"));
  {
    TFormSettings form(host, SettingsPage::Main);
    shot(form, QStringLiteral("settings_main.png"));
  }
  {
    TFormSettings form(host, SettingsPage::Access);
    shot(form, QStringLiteral("settings_access_open.png"));
  }
  {
    TFormSettings form(host, SettingsPage::Prices);
    shot(form, QStringLiteral("settings_prices.png"));
  }
  {
    TFormSettingsReset form(true);
    shot(form, QStringLiteral("settings_reset.png"));
  }
  {
    TFormPass form;
    shot(form, QStringLiteral("password_create.png"));
  }
  // Before this call the access page and the password window are shown with no password set (the
  // open and create shots). After it they show the covered and change forms.
  ChangePassword(QString(), QStringLiteral("shots"));
  {
    TFormSettings form(host, SettingsPage::Access);
    shot(form, QStringLiteral("settings_access_covered.png"));
  }
  {
    TFormPass form;
    shot(form, QStringLiteral("password_change.png"));
  }
  {
    TFormException form;
    form.LoadException({QStringLiteral("App: Idsnap"), QStringLiteral("Ver: 8.25"), QStringLiteral("Screen: 1920x1080"),
                        QStringLiteral("Class: EAccessViolation"),
                        QStringLiteral("Message: Access violation at address 00000000"),
                        QStringLiteral("Format: Паспорт РФ"), QStringLiteral("PhotoPath: /photos/portrait.jpg")});
    shot(form, QStringLiteral("error_report.png"));
  }
  {
    // The form is resized to 1000×560 before UpdateTestPhoto is called, so the photo is prepared
    // for that size.
    TFormCalibration form(nullptr);
    form.resize(1000, 560);
    form.UpdateTestPhoto();
    shot(form, QStringLiteral("calibration.png"));
  }
  return failures == 0 ? 0 : 1;
}
