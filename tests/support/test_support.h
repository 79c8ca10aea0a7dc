// Shared test helpers: a fresh temporary folder per test and the paths of the
// public-domain test pictures.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "foundation/paths.h"
#include "foundation/temp_manager.h"
#include "picture_bytes.h"

namespace idsnap::test {

// How long a test waits for a condition before it calls the wait a hang. It
// only bounds a hang: every wait ends as soon as its condition holds, so a
// quiet machine never waits longer and a busy one (every core taken by
// something else) never turns a green test red.
inline constexpr int kHangMs = 60000;

// Bytes of outside formats, built by hand: little-endian integers and UTF-16
// text without terminator.
QByteArray Int32LE(qint32 v);
QByteArray Int64LE(qint64 v);
QByteArray Utf16LE(const QString& s);

// `jpeg` with an EXIF block put right after its start marker, as cameras
// write it: little-endian, IFD0 holding the orientation tag and, when a
// thumbnail is given, IFD1 pointing at it.
using picture_bytes::JpegWithExif;

// Damaged data files as their readers meet them, each with a word on what
// is wrong: bytes that are no container, a container cut short, an index
// beyond the XML tree's item bound (whole-looking, but the tree refuses it)
// and an index without a root element.
struct DamagedDataFile {
  const char* what;
  QByteArray bytes;
};
std::vector<DamagedDataFile> DamagedDataFiles(const QString& rootName);

// A baseline or progressive `jpeg` whose frame header declares w × h, its
// data unchanged.
QByteArray WithDeclaredSize(QByteArray jpeg, int w, int h);

// Folder of the public-domain pictures of the test packages (astronaut.png,
// coffee.png, rocket.jpg, chelsea.png, camera.png, truncated.jpg).
QString TestPicture(const QString& name);

// The whole content of a file; empty when it cannot be read.
QByteArray FileBytes(const QString& path);

// Bytes this process has read so far (the kernel's count, files and devices
// alike): what a reader takes in, whatever the machine's load.
qint64 BytesReadSoFar();

// Processor time this process (all its threads) has used so far, in
// milliseconds: the cost of work, which other programs on a busy machine do
// not stretch as they stretch the time on the clock.
qint64 ProcessorMsSoFar();

// A TIFF of one page per picture, joined by libtiff's own tiffcp (Qt writes
// one page only); empty, with a test failure, when that fails.
QByteArray TiffOfPages(const QList<QImage>& pages);

// One member of a zip file (an xlsx book's sheet), as UTF-8 text.
QString ZipMember(const QString& zip, const QString& member);

// Base of every test that touches files: a fresh folder, removed afterwards,
// with fresh program, data, config and temporary roots inside it
// ("program/", "appdata/", "config/", "tmp/").
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* sub : {"program", "appdata", "config", "tmp"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    paths_ = std::make_unique<PathsOverride>(dir_.filePath("program"), dir_.filePath("appdata"),
                                             dir_.filePath("config"), dir_.filePath("tmp"));
  }
  void TearDown() override {
    ResetTempManager();  // its private folder lay under this test's roots
    paths_.reset();
  }
  QString TempPath(const QString& name) const { return dir_.filePath(name); }
  QString TempRoot() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<PathsOverride> paths_;
};

}  // namespace idsnap::test
