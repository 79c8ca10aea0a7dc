// "Modals.ini", "DelList.txt" and the language table of the user texts.
#include <memory>

#include "foundation/app_data_manager.h"
#include "foundation/paths.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/user_texts.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace idsnap::fuzz {

// Writes the input at the answers file's path, taken relative to the input folder once it is
// checked to lie inside it. It then reads the remembered answers for ids 0 through 5, and each
// must be Yes, No or None.
int FuzzModalsIni(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString path = ModalsIniPath();
  if (!path.startsWith(in.Path())) Violated("the answers file lies outside the input's folder");
  in.Write(path.mid(in.Path().size()), data, size);
  for (int32_t id = 0; id <= 5; ++id) {
    const MsgResult answer = RememberedAnswer(id);
    if (answer != MsgResult::Yes && answer != MsgResult::No && answer != MsgResult::None)
      Violated("a remembered answer other than yes, no or none");
  }
  return 0;
}

// Puts the input where DelList.txt lies under the app data folder, then runs the manager's
// directory update and one file add over it.
int FuzzDelList(const uint8_t* data, size_t size) {
  InputFolder in;
  in.Write(QStringLiteral("appdata/Orvel Software/Idsnap/DelList.txt"), data, size);
  TAppDataManager manager(QStringLiteral("Idsnap"));
  manager.UpdateAppDirectory();
  manager.AddFile(QStringLiteral("Data/"), QStringLiteral("Formats.data"), true);
  return 0;
}

// A table that fails to load ends the run. Otherwise one text is decoded by section and key, and
// one with an empty section.
int FuzzLanguageTable(const uint8_t* data, size_t size) {
  InputFolder in;
  LanguageTexts table;
  if (!table.LoadFromFile(in.Write(QStringLiteral("Russian.lng"), data, size))) return 0;
  DecodeLangText(table.Text(QStringLiteral("FormAbout"), QStringLiteral("FormAbout.Caption")));
  DecodeLangText(table.Text(QString(), QStringLiteral("Caption")));
  return 0;
}

}  // namespace idsnap::fuzz
