// Pictures of the window "Сохранение фото", for people to look at:
//   idsnap_ecopy_shots [<folder>]   (the current folder by default)
// A 35 x 45 mm photo cut from a sample portrait, searched in format mode at
// 600 dpi and in pixel mode as a gray JPEG. Prints the path of every file
// written; exits non-zero when one fails.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/settings_store.h"
#include "print/ui/form_save_electron.h"

using namespace idsnap;
using namespace idsnap::print;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  QTemporaryDir config;
  SettingsStore store(config.path());

  SaveElectronSources sources;
  const QImage portrait(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  if (portrait.isNull()) return 2;
  sources.ElectronBitmap = Bitmap32(portrait.copy(56, 0, 400, 512).scaled(827, 1063));
  sources.Format.Units = unMm;
  sources.Format.W = 35;
  sources.Format.H = 45;
  sources.Format.Grayscale = true;
  sources.SourceFileName = QStringLiteral("/photos/portrait.jpg");

  int failures = 0;
  auto shot = [&](QWidget& w, const QString& name) {
    const QString path = out.filePath(name);
    if (w.grab().save(path)) {
      QTextStream(stdout) << path << '\n';
    } else {
      ++failures;
    }
  };
  {
    TFormSaveElectron form(sources, store);
    form.show();
    QApplication::processEvents();
    shot(form, QStringLiteral("ecopy_format_mode.png"));
  }
  {
    TFormSaveElectron form(sources, store);
    form.ButtonPagePixels()->setChecked(true);
    form.show();
    QApplication::processEvents();
    shot(form, QStringLiteral("ecopy_pixel_mode.png"));
  }
  return failures == 0 ? 0 : 1;
}
