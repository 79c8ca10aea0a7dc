/*
 * Tests the extension lists and the checks that use them: how many entries each list has, that
 * every entry starts with a dot, and that a match depends on the last component's final extension
 * and ignores case.
 */
#include "foundation/files.h"

#include <gtest/gtest.h>

namespace idsnap {
namespace {

TEST(FileKinds, ListsHoldTheirEntriesWithTheDot) {
  EXPECT_EQ(ImageLoaderExtensions().size(), 23);
  EXPECT_EQ(ImageFilesExt().size(), 39);
  // ".CRW" is listed twice, and the size above counts both.
  EXPECT_EQ(ImageFilesExt().count(".CRW"), 2);
  EXPECT_EQ(VideoFilesExt().size(), 26);
  EXPECT_EQ(AudioFilesExt().size(), 4);
  for (const QStringList* list : {&ImageLoaderExtensions(), &ImageFilesExt(), &VideoFilesExt(), &AudioFilesExt()})
    for (const QString& e : *list) EXPECT_TRUE(e.startsWith('.') && e.size() > 1) << e.toStdString();
}

TEST(FileKinds, ExtensionDecidesIgnoringCase) {
  struct Case {
    const char* name;
    bool loader;
    bool image;
    bool video;
  };
  const Case cases[] = {
      {"PHOTO.JPG", true, true, false},
      {"/Home/Me/photo.Jpeg", true, true, false},
      {"photo.cr2", false, true, false},  // RAW: browser list only
      {"photo.mp4", false, false, true},
      {"archive.jpg.zip", false, false, false},
      {"folder.png/readme", false, false, false},
      {"noextension", false, false, false},
      {".png", true, true, false},
  };
  // Each name goes through the loader check and the image and video list checks.
  for (const Case& c : cases) {
    EXPECT_EQ(IsImageFileExt(c.name), c.loader) << c.name;
    EXPECT_EQ(IsFileOfKind(c.name, ImageFilesExt()), c.image) << c.name;
    EXPECT_EQ(IsFileOfKind(c.name, VideoFilesExt()), c.video) << c.name;
  }
  // Only the last extension is returned, with its case kept.
  EXPECT_EQ(ExtractFileExt("a.tar.GZ"), ".GZ");
}

}  // namespace
}  // namespace idsnap
