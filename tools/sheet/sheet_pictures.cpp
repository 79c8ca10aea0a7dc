// Renders an A4 print sheet at 300 dpi, eight 35 × 45 mm photos cut from a
// sample portrait laid out by the flow, once per cut-mark type, into PNG
// files:
//   idsnap_sheet_pictures [<folder>]   (the current folder by default)
// Prints the path of every file written; exits non-zero when one fails.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "photo/idsnap_project.h"
#include "print/idsnap_image.h"
#include "print/page_formats.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kDpi = 300;
constexpr int kPhotos = 8;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  QTextStream out(stdout), err(stderr);
  const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    err << "cannot make " << folder.path() << "\n";
    return 1;
  }
  // The program's settings from a scratch folder: the pictures do not depend
  // on whoever runs the tool.
  QTemporaryDir scratch;
  PathsOverride paths(QString(), scratch.filePath(QStringLiteral("appdata")),
                      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  ApplicationSettings().GlobalDPI = kDpi;

  TIdsnapProject project;
  TFormatInfo format;  // 35 × 45 mm
  if (!sample::CutSample(project, format, kDpi)) {
    err << "the cut failed: " << project.ErrorsLoad() << project.ErrorsCrop() << project.ErrorsFormat() << "\n";
    return 1;
  }

  static const char* const kNames[] = {"none", "classic", "cross", "line"};
  int failures = 0;
  for (const TMarkerType type : {mtNone, mtClassic, mtCross, mtLine}) {
    TPrintManager manager;
    manager.PageSettings().DPI = kDpi;
    manager.PageSettings().MarkerType = type;
    for (int i = 0; i < kPhotos; ++i) {
      auto image = std::make_unique<TIdsnapImage>();
      image->SetIdsnap(&project);
      manager.AddImage(std::move(image));
    }
    manager.GeneratePages(-1);
    SheetView view;
    manager.UpdPage(0, &view, false);
    SheetRenderer renderer;
    const QString path = folder.filePath(QStringLiteral("sheet_a4_300dpi_%1.png").arg(QLatin1String(kNames[type])));
    if (!manager.DrawPage(0, &view, &renderer, false)) {
      err << kMsgCannotCreatePage << "\n";
      ++failures;
      continue;
    }
    QImage picture = renderer.Image();
    const int dotsPerMeter = int(std::nearbyint(kDpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    if (!picture.save(path, "PNG")) {
      err << "cannot write " << path << "\n";
      ++failures;
      continue;
    }
    out << QDir::cleanPath(folder.absoluteFilePath(path)) << "\n";
  }
  return failures == 0 ? 0 : 1;
}
