/*
 * Sets up a process for fuzzing once, and gives each input a fresh folder. InitEnvironment has to
 * run first: it makes the scratch folder that every InputFolder is built under, and it points HOME
 * and the XDG folders into it before the Qt application exists. Each InputFolder empties and
 * remakes "<scratch>/input/", points the program's roots into it and resets the settings; its
 * destructor undoes all of this. At exit, a handler removes the scratch.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/paths.h"
#include "foundation/temp_manager.h"

namespace idsnap::fuzz {

namespace {

// Made by InitEnvironment and deleted only by its exit handler; InputFolder aborts while it is
// null.
QTemporaryDir* gScratch = nullptr;

}  // namespace

void InitEnvironment(int* argc, char*** argv) {
  // A second call returns at once, so the scratch, the environment and the application are each
  // made one time.
  static bool done = false;
  if (done) return;
  done = true;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No reader may depend on the user's home: it points into the scratch too.
  gScratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/idsnap-fuzz-XXXXXX"));
  // Every later folder lives under the scratch, so the process cannot go on without it.
  if (!gScratch->isValid()) std::abort();
  qputenv("HOME", gScratch->path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (gScratch->path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (gScratch->path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CACHE_HOME", (gScratch->path() + QStringLiteral("/cache")).toUtf8());
  // Lives for the whole process, as in the programs.
  new QGuiApplication(*argc, *argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  RaiseImageAllocationLimit();
  // The temporary-file manager is reset before the scratch is deleted, and the pointer is then
  // cleared.
  std::atexit([] {
    ResetTempManager();
    delete gScratch;
    gScratch = nullptr;
  });
}

InputFolder::InputFolder() {
  if (!gScratch) std::abort();
  path_ = gScratch->path() + QStringLiteral("/input/");
  // Clears whatever an earlier input left in the folder before the roots are made again.
  QDir(path_).removeRecursively();
  for (const char* sub : {"program", "appdata", "config", "tmp"})
    if (!QDir().mkpath(path_ + QLatin1String(sub))) std::abort();
  paths_ = std::make_unique<PathsOverride>(path_ + QStringLiteral("program"), path_ + QStringLiteral("appdata"),
                                           path_ + QStringLiteral("config"), path_ + QStringLiteral("tmp"));
  // Runs after the override, so the settings start over with the roots already inside this folder.
  ResetApplicationSettings();
}

InputFolder::~InputFolder() {
  // Runs in the reverse order of the constructor: settings and temporary files first, then the
  // override, then the folder itself.
  ResetApplicationSettings();
  ResetTempManager();
  paths_.reset();
  QDir(path_).removeRecursively();
}

QString InputFolder::Write(const QString& name, const uint8_t* data, size_t size) const {
  const QString path = path_ + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A short or failed write aborts, so a target never runs on a truncated file.
  if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
    std::abort();
  return path;
}

// The QByteArray's size passes through unchanged, so embedded zero bytes are written too.
QString InputFolder::Write(const QString& name, const QByteArray& bytes) const {
  return Write(name, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

}  // namespace idsnap::fuzz
