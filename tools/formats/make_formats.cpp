// Builds the seed catalogue of document formats from the readable table:
//   make_formats <table.tsv> <output folder>
// writes <output folder>/Formats.data. A bad row, or a format whose numbers
// the crop would have to clamp, fails the build.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

#include "foundation/numeric_locale.h"
#include "photo/crop_core.h"
#include "photo/format_manager.h"

using namespace idsnap;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_formats <table.tsv> <output folder>\n");
    return 2;
  }
  // The catalogue reads the same on every locale; write it as a Russian
  // system would.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  const QString table = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);

  TFormatManager manager;
  if (!manager.ImportFromTable(table)) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(manager.LastErr()));
    return 1;
  }
  for (const auto& format : manager.Formats()) {
    TFormatInfo checked = *format;
    CheckFormatLimits(&checked);
    if (!(checked == *format)) {
      std::fprintf(stderr, "%s: format %d \"%s\" is outside the limits of the crop\n", qUtf8Printable(table),
                   format->Id, qUtf8Printable(format->Name));
      return 1;
    }
  }
  if (!QDir().mkpath(folder) || !manager.SaveToFolder(folder)) {
    std::fprintf(stderr, "cannot write %s/%s: %s\n", qUtf8Printable(folder), qUtf8Printable(kFormatsFileName),
                 qUtf8Printable(manager.LastErr()));
    return 1;
  }
  QStringList countries;
  manager.GetCategorys(countries);
  std::printf("%d formats of %d countries\n", manager.GetCountFormats(), int(countries.size()));
  return 0;
}
