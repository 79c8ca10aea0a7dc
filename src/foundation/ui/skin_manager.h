// The look of the windows: seven skins, each a Qt style sheet of ours in the
// program folder's "Skins/" (name + ".qss"), and the choice remembered as the
// string "Skin" under the product key.
//
// SkinComponent stands in for the skin component a main window owns: it
// holds the skin folder and the current skin name and applies the sheet to
// the application (or to one widget tree, for previews and screenshots).
// "<name> (internal)" names the copy of a skin built into the program, so a
// program without its "Skins/" folder still has a look.
//
// Sheets may name their pictures as "%SKINS%/icons/<file>"; "%SKINS%" becomes
// the folder the sheet came from when it is applied.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QWidget;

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

// A sheet read from `path` with "%SKINS%" replaced by the sheet's folder;
// nothing when the file is missing, larger than 1 MB or not UTF-8 text.
std::optional<QString> LoadSkinSheet(const QString& path);

class SkinComponent : public QObject {
  Q_OBJECT
 public:
  explicit SkinComponent(QObject* parent = nullptr);

  // With a trailing "/"; SkinsFolder() at creation.
  QString SkinDirectory() const { return skinDirectory_; }
  void SetSkinDirectory(const QString& folder);

  QString SkinName() const { return skinName_; }
  // Makes `name` the skin: SkinDirectory + name + ".qss", or the built-in
  // copy for "<name> (internal)". False, and nothing changes, when the sheet
  // cannot be read.
  bool SetSkinName(const QString& name);

  // Starts off, with "Lucky (internal)" chosen; the main window switches it
  // on once it has loaded the stored skin. Off takes the sheet away (the
  // plain look); on puts it back, and on the application also selects the
  // style the sheets are drawn over: Fusion, with a disabled button's
  // picture greyed and faded into its button, so a disabled toolbar button
  // reads as one in every skin (a sheet cannot fade a picture, and most
  // toolbar pictures are grey already). Disabled pictures are made by the
  // application's style, so a widget target keeps the plain ones.
  bool Active() const { return active_; }
  void SetActive(bool active);

  // The sheet of the current skin (placeholders replaced); empty when none.
  QString StyleSheet() const { return styleSheet_; }

  // Where the sheet goes: the application while null (the default).
  void SetTarget(QWidget* target);

 signals:
  void SkinChanged();

 private:
  void Apply();

  QString skinDirectory_;
  QString skinName_;
  QString styleSheet_;
  bool active_ = true;
  QPointer<QWidget> target_;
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
  TAppSkinManager(const QString& ACompanyName, SkinComponent* ASkinManager, const QString& AProduct);
  TAppSkinManager(const QString& ACompanyName, SkinComponent* ASkinManager, const QString& AProduct,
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
  SkinComponent* SkinManager() const { return FSkinManager; }
  QString SkinFolder() const { return skinFolder_; }
  const QStringList& SkinFiles() const { return FSkinFiles; }

 private:
  QString Key() const;

  QString FCompanyName;
  QString FProduct;
  QString skinFolder_;
  QStringList FSkinFiles;
  SkinComponent* FSkinManager;
};

}  // namespace idsnap
