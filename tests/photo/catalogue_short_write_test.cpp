// The format catalogue ("Formats.data") saved on a full disk or past a
// file-size limit: the old catalogue stays byte for byte and the save fails.
#include <QFile>

#include "fakes.h"
#include "photo/format_manager.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

using CatalogueShortWriteTest = test::TempDirTest;

// A catalogue of `count` formats, each with a note.
bool SaveCatalogue(const QString& folder, int count) {
  TFormatManager m;
  for (int i = 0; i < count; ++i) {
    auto f = std::make_unique<TFormatInfo>();
    f->Name = QStringLiteral("Формат %1").arg(i);
    f->Category = QStringLiteral("Страна");
    f->Info2 = QString(100, u'и');
    m.AddFormat(std::move(f));
  }
  return m.SaveToFolder(WithTrailingSlash(folder));
}

std::vector<test::ShortWriteCase> CatalogueWriters() {
  std::vector<test::ShortWriteCase> cases;
  // One format takes about 2 KB of the file: 5 are below Qt's buffer, 20
  // above it.
  for (const int formats : {5, 20}) {
    cases.push_back({"a catalogue of " + std::to_string(formats) + " formats",
                     [](const QString& folder) {
                       EXPECT_TRUE(SaveCatalogue(folder, 1));
                       return QDir(folder).filePath(kFormatsFileName);
                     },
                     [=](const QString& folder) { return SaveCatalogue(folder, formats); },
                     [](const QString& folder) {
                       TFormatManager back;
                       back.LoadFromFolder(WithTrailingSlash(folder), kFormatsFileName);
                       EXPECT_EQ(back.GetCountFormats(), 1);
                     }});
  }
  return cases;
}

TEST_F(CatalogueShortWriteTest, AShortWriteUnderAFileSizeLimitKeepsTheCatalogue) {
  test::ScopedPrompts prompts;
  test::ExpectOldFilesKeptUnderAFileSizeLimit(CatalogueWriters(), TempPath("limit"));
  EXPECT_EQ(prompts.messages.size(), 2u) << "each failed save is told";
}

TEST_F(CatalogueShortWriteTest, AFullDiskKeepsTheCatalogue) {
  test::ScopedPrompts prompts;
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs(CatalogueWriters(), TempPath("disk"), &why)) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace idsnap
