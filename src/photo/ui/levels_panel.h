// The levels page of the processing page: the levels panel 28 pixels from
// the top (made the first time the page is opened, kept from then on), the
// history buttons and "Применить" / "Отмена". It is the levels manager's form.
#pragma once

#include <QWidget>
#include <functional>

#include "photo/gimp_levels_manager.h"

class QPushButton;
class QVBoxLayout;

namespace idsnap {

class TFrameLevels;

inline constexpr int kLevelsFrameTop = 28;

class LevelsPanel : public QWidget, public GimpLevelsForm {
  Q_OBJECT
 public:
  explicit LevelsPanel(QWidget* parent = nullptr);

  void SetManager(TGimpLevelsManager* manager);
  // The levels panel, made on first use.
  TFrameLevels* EnsureFrame();
  TFrameLevels* Frame() const { return FFrameLevels; }

  // Shows the rendered document photo (the main window's cropped view).
  std::function<void(const Bitmap32*)> OnShowCroppedPhoto;

  // GimpLevelsForm
  TGimpLevelsTool32* LevelsTool() override;
  void SelectChannel(int32_t channel) override;
  void UpdateLevels(int32_t update) override;
  void SetHistoryButtons(bool undoEnabled, bool redoEnabled) override;
  void ShowCroppedPhoto(const Bitmap32* photo) override;

  QPushButton* ButtonLevelsReset = nullptr;
  QPushButton* ButtonLevelsUndo = nullptr;
  QPushButton* ButtonLevelsRedo = nullptr;
  QPushButton* ButtonSaveLevels = nullptr;
  QPushButton* ButtonCancelLevels = nullptr;

 signals:
  void ApplyClicked();
  void CancelClicked();

 private:
  QVBoxLayout* frameSlot_ = nullptr;
  TFrameLevels* FFrameLevels = nullptr;
  TGimpLevelsManager* manager_ = nullptr;
};

}  // namespace idsnap
