// The program's choice of skin, without any widget: the seven skins, the
// menu that offers them, and the choice remembered as the string "Skin"
// under the product key. The skin component that draws the sheets
// (foundation/ui/skin_manager.h) implements SkinSwitch.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace idsnap {

// Paths::ProgramDir() + "Skins/".
QString SkinsFolder();

// The skin menu of both programs: captions in menu order with the skin
// index each chooses.
struct SkinMenuItem {
  const char* caption;
  int tag;
};
inline constexpr std::array<SkinMenuItem, 7> kSkinMenuItems = {{
    {"Стандартный", 0},
    {"Стиль Windows 7", 4},
    {"Нейтральный", 1},
    {"Элегантный", 2},
    {"Темный в стиле Office", 3},
    {"Синий в стиле Office", 5},
    {"Стиль Mac OS", 6},
}};

// The suffix of a built-in skin's name.
inline const QString kInternalSkinSuffix = QStringLiteral(" (internal)");

// What the choice needs of the skin component: its folder, the current
// skin's name, and whether the skin is applied at all.
class SkinSwitch {
 public:
  virtual ~SkinSwitch() = default;

  // With a trailing "/".
  virtual QString SkinDirectory() const = 0;
  virtual void SetSkinDirectory(const QString& folder) = 0;
  virtual QString SkinName() const = 0;
  // Makes `name` the skin; false, and nothing changes, when its sheet
  // cannot be read.
  virtual bool SetSkinName(const QString& name) = 0;
  virtual bool Active() const = 0;
  virtual void SetActive(bool active) = 0;
};

// The program's choice of skin: the seven names in menu order, the index of
// the current one, and its place in the settings store.
class TAppSkinManager {
 public:
  // The skin names in index order: "Lucky", "Neutral", "Elegant",
  // "OfficeBlack", "Vienna", "OfficeBlue", "Leopard".
  static const QStringList& SkinNames();

  // Points the skin component at `skinFolder` (the editor's SkinsFolder();
  // the camera program passes its parent folder's "Skins/"); the component
  // is not owned.
  TAppSkinManager(const QString& ACompanyName, SkinSwitch* ASkinManager, const QString& AProduct);
  TAppSkinManager(const QString& ACompanyName, SkinSwitch* ASkinManager, const QString& AProduct,
                  const QString& skinFolder);

  // The first name equal to the component's skin, or to it with
  // " (internal)", ignoring case; -1 when none is.
  int SkinIndex() const;
  // Makes that name the component's skin; indexes outside the list are
  // ignored.
  void SetSkinIndex(int index);

  // Applies the stored "Skin" only when its file exists in the skin folder.
  void LoadSkin();
  // Writes the component's skin name as "Skin". Errors are swallowed.
  void SaveSkin();

  QString CompanyName() const { return FCompanyName; }
  QString Product() const { return FProduct; }
  SkinSwitch* SkinManager() const { return FSkinManager; }
  QString SkinFolder() const { return skinFolder_; }
  const QStringList& SkinFiles() const { return FSkinFiles; }

 private:
  QString Key() const;

  QString FCompanyName;
  QString FProduct;
  QString skinFolder_;
  QStringList FSkinFiles;
  SkinSwitch* FSkinManager;
};

}  // namespace idsnap
