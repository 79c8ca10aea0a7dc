// What the settings window needs from the main window: its top panel, the
// format preview, the markup manager, the journal and the format database.
#pragma once

#include <QString>

namespace idsnap {

class SettingsWindowHost {
 public:
  virtual ~SettingsWindowHost() = default;
  // The top panel is shown; it uses the large icons.
  virtual bool TopPanelVisible() const = 0;
  virtual bool TopPanelLargeIcons() const = 0;
  // Shows or hides the top panel through its menu item.
  virtual void ToggleTopPanel() = 0;
  // The main window's SetLargePanelSize (true: small icons).
  virtual void SetLargePanelSize(bool Large) = 0;
  // The sample number changed: the format preview is cleared and drawn again.
  virtual void RedrawFormatPreview() = 0;
  // The markup manager, when it exists, repositions its handles; applies the
  // eye zoom.
  virtual void UpdateImageCorners() = 0;
  virtual void UpdateEyeScale() = 0;
  // The face-area panel is shown; UpdateFormat.
  virtual bool LayoutInfoVisible() const = 0;
  virtual void UpdateFormat() = 0;
  // The saved settings reach the photo project (auto-rotation).
  virtual void SettingsApplied() = 0;
  // A journal record of the settings kind.
  virtual void AddSettingsRecord(const QString& text) = 0;
  // The program's format database is back: "Formats.data" replaced, the
  // recent formats gone, the database reloaded, the default country and a
  // format that still exists shown. Errors are ignored.
  virtual void ResetFormatDatabase() = 0;
  // The paper formats are reset when the print page next loads them.
  virtual void SetNeedResetPageFormats() = 0;
};

}  // namespace idsnap
