// Test entry: offscreen Qt, a home of its own so no test touches the real
// user folders, pinned locale, the raised image allocation limit, and
// writes past the file-size limit failing as in the programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include "foundation/bitmap32.h"
#include "foundation/file_size_limit.h"
#include "foundation/numeric_locale.h"
#include "foundation/user_texts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  if (home.isValid()) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  }
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // As each program starts: the short-write tests take the road a program takes.
  idsnap::FailWritesPastTheFileSizeLimit();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  idsnap::RaiseImageAllocationLimit();
  // No test reaches the maker's site, whatever the build names; the tests of
  // the online services point it at their own loopback server.
  idsnap::texts::SiteUrlOverride noSite{QString()};
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
