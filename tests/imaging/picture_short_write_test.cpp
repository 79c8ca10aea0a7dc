// A photo saved over an older file on a full disk or past a file-size limit:
// the old picture stays byte for byte and the save names the full disk.
#include <QDir>
#include <QFile>

#include "foundation/bitmap32.h"
#include "imaging/picture_files.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

using PictureShortWriteTest = test::TempDirTest;

std::vector<test::ShortWriteCase> PictureWriters(SaveFailure* failure) {
  std::vector<test::ShortWriteCase> cases;
  // A BMP of side s holds 4 s² bytes (with alpha) or 3 s²: 45 is below
  // Qt's buffer, 100 above it.
  for (const int side : {45, 100}) {
    cases.push_back(
        {"a saved photo of " + std::to_string(side) + " pixels a side",
         [](const QString& folder) {
           const QString path = QDir(folder).filePath("photo.bmp");
           Bitmap32 old(8, 8);
           EXPECT_TRUE(SaveBitmap32ToFile(old, path, 300));
           return path;
         },
         [=](const QString& folder) {
           Bitmap32 photo(side, side);
           *failure = {};
           return SaveBitmap32ToFile(photo, QDir(folder).filePath("photo.bmp"), 300, failure);
         },
         [=](const QString&) { EXPECT_EQ(failure->kind, WriteFailure::DiskFull) << failure->detail.toStdString(); }});
  }
  return cases;
}

TEST_F(PictureShortWriteTest, AShortWriteUnderAFileSizeLimitKeepsTheOldPicture) {
  SaveFailure failure;
  test::ExpectOldFilesKeptUnderAFileSizeLimit(PictureWriters(&failure), TempPath("limit"));
}

TEST_F(PictureShortWriteTest, AFullDiskKeepsTheOldPicture) {
  SaveFailure failure;
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs(PictureWriters(&failure), TempPath("disk"), &why)) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace idsnap
