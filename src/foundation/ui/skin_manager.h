// The look of the windows: seven skins, each a Qt style sheet of ours in the
// program folder's "Skins/" (name + ".qss"). The choice and where it is
// remembered are in foundation/skin_choice.h.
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
#include <optional>

#include "foundation/skin_choice.h"

class QWidget;

namespace idsnap {

// A sheet read from `path` with "%SKINS%" replaced by the sheet's folder;
// nothing when the file is missing, larger than 1 MB or not UTF-8 text.
std::optional<QString> LoadSkinSheet(const QString& path);

class SkinComponent : public QObject, public SkinSwitch {
  Q_OBJECT
 public:
  explicit SkinComponent(QObject* parent = nullptr);

  // With a trailing "/"; SkinsFolder() at creation.
  QString SkinDirectory() const override { return skinDirectory_; }
  void SetSkinDirectory(const QString& folder) override;

  QString SkinName() const override { return skinName_; }
  // Makes `name` the skin: SkinDirectory + name + ".qss", or the built-in
  // copy for "<name> (internal)". False, and nothing changes, when the sheet
  // cannot be read.
  bool SetSkinName(const QString& name) override;

  // Starts off, with "Lucky (internal)" chosen; the main window switches it
  // on once it has loaded the stored skin. Off takes the sheet away (the
  // plain look); on puts it back, and on the application also selects the
  // style the sheets are drawn over: Fusion, with a disabled button's
  // picture greyed and faded into its button, so a disabled toolbar button
  // reads as one in every skin (a sheet cannot fade a picture, and most
  // toolbar pictures are grey already). Disabled pictures are made by the
  // application's style, so a widget target keeps the plain ones.
  bool Active() const override { return active_; }
  void SetActive(bool active) override;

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

}  // namespace idsnap
