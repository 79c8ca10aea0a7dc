/*
 * Maps the skin component's current skin to an index in the fixed name list and back, and
 * remembers the chosen name as the string "Skin" under "Software\<company>\<product>" in the
 * process-wide settings store. The constructors point the component at the skin folder once.
 * LoadSkin applies a stored name only after checking it, and SaveSkin writes the component's
 * current name back. The index, load and save methods do nothing, or give -1, when no component
 * was given.
 */
#include "foundation/skin_choice.h"

#include <QFileInfo>

#include "foundation/paths.h"
#include "foundation/settings_store.h"

namespace idsnap {

QString SkinsFolder() { return Paths::ProgramDir() + QStringLiteral("Skins/"); }

const QStringList& TAppSkinManager::SkinNames() {
  static const QStringList names = {
      QStringLiteral("Lucky"),  QStringLiteral("Neutral"),    QStringLiteral("Elegant"), QStringLiteral("OfficeBlack"),
      QStringLiteral("Vienna"), QStringLiteral("OfficeBlue"), QStringLiteral("Leopard")};
  return names;
}

TAppSkinManager::TAppSkinManager(const QString& ACompanyName, SkinSwitch* ASkinManager, const QString& AProduct)
    : TAppSkinManager(ACompanyName, ASkinManager, AProduct, SkinsFolder()) {}

TAppSkinManager::TAppSkinManager(const QString& ACompanyName, SkinSwitch* ASkinManager, const QString& AProduct,
                                 const QString& skinFolder)
    : FCompanyName(ACompanyName),
      FProduct(AProduct),
      skinFolder_(WithTrailingSlash(skinFolder)),
      FSkinFiles(SkinNames()),
      FSkinManager(ASkinManager) {
  if (FSkinManager) FSkinManager->SetSkinDirectory(skinFolder_);
}

QString TAppSkinManager::Key() const {
  return QStringLiteral("Software\\") + FCompanyName + QLatin1Char('\\') + FProduct;
}

int TAppSkinManager::SkinIndex() const {
  if (!FSkinManager) return -1;
  const QString current = FSkinManager->SkinName();
  for (int i = 0; i < FSkinFiles.size(); ++i) {
    // The component may report a built-in skin with its suffix: "vienna (internal)" matches
    // "Vienna" plus kInternalSkinSuffix ignoring case, giving index 4.
    if (FSkinFiles[i].compare(current, Qt::CaseInsensitive) == 0 ||
        (FSkinFiles[i] + kInternalSkinSuffix).compare(current, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

void TAppSkinManager::SetSkinIndex(int index) {
  if (!FSkinManager || index < 0 || index >= FSkinFiles.size()) return;
  FSkinManager->SetSkinName(FSkinFiles[index]);
}

void TAppSkinManager::LoadSkin() {
  if (!FSkinManager) return;
  const QString name = SettingsStore::Instance().ReadString(Key(), QStringLiteral("Skin")).value_or(QString());
  // Rejecting "/" and "\" keeps the stored text naming only a file directly inside the skin
  // folder.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return;
  // A name whose sheet file is missing leaves the current skin as it is.
  if (!QFileInfo(skinFolder_ + name + QStringLiteral(".qss")).isFile()) return;
  FSkinManager->SetSkinName(name);
}

void TAppSkinManager::SaveSkin() {
  if (!FSkinManager) return;
  SettingsStore::Instance().WriteString(Key(), QStringLiteral("Skin"), FSkinManager->SkinName());
}

}  // namespace idsnap
