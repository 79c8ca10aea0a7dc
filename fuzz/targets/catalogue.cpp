// The format catalogue, the legacy single-format INI files and the list of
// recent formats.
#include <memory>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "photo/format_manager.h"

namespace idsnap::fuzz {

// Writes the input as the catalogue file, then drives one manager through loading, category
// listing, the default-format lookup and recents. It then checks the format cap and that a saved
// catalogue reloads with the same count.
int FuzzCatalogue(const uint8_t* data, size_t size) {
  InputFolder in;
  in.Write(QStringLiteral("Data/Formats.data"), data, size);
  TFormatManager manager;
  manager.LoadFromFolder(in.Path() + QStringLiteral("Data"), kFormatsFileName);
  QStringList categories;
  manager.GetCategorys(categories);
  FormatEntries entries;
  // Category reads stop after 64, so a catalogue with very many categories keeps a run short; the
  // same entries list is reused for every call.
  for (qsizetype i = 0; i < categories.size() && i < 64; ++i) manager.GetCategoryFormats(categories[i], entries);
  manager.GetDefaultFormat(QStringLiteral("Россия"));
  manager.LoadRecents(in.Path() + QStringLiteral("Data"));
  if (manager.GetCountFormats() > kMaxCatalogueFormats) Violated("the catalogue grew past its limit");
  // What was read is written and read back whole.
  if (manager.SaveToFolder(in.Path() + QStringLiteral("Data"))) {
    // A fresh manager reads the saved folder, so the count compared comes only from what
    // SaveToFolder wrote.
    TFormatManager again;
    again.LoadFromFolder(in.Path() + QStringLiteral("Data"), kFormatsFileName);
    if (again.GetCountFormats() != manager.GetCountFormats()) Violated("a saved catalogue reads back otherwise");
  }
  return 0;
}

// Whatever the INI bytes hold, importing the one file into an empty manager must leave exactly one
// format.
int FuzzLegacyIni(const uint8_t* data, size_t size) {
  InputFolder in;
  TFormatManager manager;
  manager.ImportFromIni({in.Write(QStringLiteral("Паспорт РФ.ini"), data, size)});
  if (manager.GetCountFormats() != 1) Violated("one INI file gives one format");
  return 0;
}

int FuzzRecents(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString folder = in.Path() + QStringLiteral("Data");
  in.Write(QStringLiteral("Data/") + kRecentsFileName, data, size);
  TFormatManager manager;
  // Eight named formats exist before the recents load, so a recents file can name formats that
  // exist as well as ones that do not.
  for (int i = 1; i <= 8; ++i) {
    auto format = std::make_unique<TFormatInfo>();
    format->Name = QStringLiteral("Format %1").arg(i);
    manager.AddFormat(std::move(format));
  }
  manager.LoadRecents(folder);
  // Every entry kept after loading must hold a format that the manager still finds by its Id.
  for (const FormatEntry& entry : manager.RecentFormats())
    if (!entry.Format || manager.GetFormatIndex(entry.Format->Id) < 0) Violated("a recent entry names no format");
  // Saving after the checks takes the recents that were read through the writer as well.
  manager.SaveRecents(folder);
  return 0;
}

}  // namespace idsnap::fuzz
