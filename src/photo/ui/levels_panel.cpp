/*
 * Builds the levels page: a margin-free column whose settings part starts kLevelsFrameTop down and
 * holds an empty slot for the levels frame, then the reset, undo and redo row, with the apply and
 * cancel row below the column. The frame is created only by EnsureFrame and kept from then on.
 * Until it exists, every form method forwarded to it does nothing and LevelsTool returns null.
 * Undo and redo go to the manager; apply and cancel are only re-emitted as signals.
 */
#include "photo/ui/levels_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "photo/ui/adjust_rows.h"
#include "photo/ui/frame_levels.h"

namespace idsnap {

LevelsPanel::LevelsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LevelsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* box = AddSettingsColumn(this, outer);
  box->setContentsMargins(0, kLevelsFrameTop, 0, 0);
  frameSlot_ = new QVBoxLayout();
  frameSlot_->setContentsMargins(0, 0, 0, 0);
  box->addLayout(frameSlot_);

  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  auto* history = new QHBoxLayout();
  ButtonLevelsReset = button("ButtonLevelsReset", QStringLiteral("Сброс"));
  ButtonLevelsUndo = button("ButtonLevelsUndo", QStringLiteral("Отменить"));
  ButtonLevelsRedo = button("ButtonLevelsRedo", QStringLiteral("Повторить"));
  // Undo and redo stay disabled until the manager calls SetHistoryButtons.
  ButtonLevelsUndo->setEnabled(false);
  ButtonLevelsRedo->setEnabled(false);
  history->addWidget(ButtonLevelsReset);
  history->addWidget(ButtonLevelsUndo);
  history->addWidget(ButtonLevelsRedo);
  box->addLayout(history);
  box->addStretch(1);
  auto* end = new QHBoxLayout();
  ButtonSaveLevels = button("ButtonSaveLevels", QStringLiteral("Применить"));
  ButtonCancelLevels = button("ButtonCancelLevels", QStringLiteral("Отмена"));
  ButtonSaveLevels->setMinimumHeight(36);
  ButtonCancelLevels->setMinimumHeight(36);
  end->addWidget(ButtonSaveLevels);
  end->addWidget(ButtonCancelLevels);
  // Added to outer rather than box, so the apply and cancel row sits under the settings column,
  // not inside it.
  outer->addLayout(end);

  // "Сброс" is the panel's own full reset.
  connect(ButtonLevelsReset, &QPushButton::clicked, this, [this] {
    // Clicking the frame's own full-reset button runs that button's handler, so both resets behave
    // alike; before the frame exists this does nothing.
    if (FFrameLevels) FFrameLevels->ButtonAllReset->click();
  });
  connect(ButtonLevelsUndo, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Undo();
  });
  connect(ButtonLevelsRedo, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Redo();
  });
  connect(ButtonSaveLevels, &QPushButton::clicked, this, &LevelsPanel::ApplyClicked);
  connect(ButtonCancelLevels, &QPushButton::clicked, this, &LevelsPanel::CancelClicked);
}

void LevelsPanel::SetManager(TGimpLevelsManager* manager) {
  manager_ = manager;
  // A frame made later gets the stored manager in EnsureFrame, so SetManager may be called before
  // or after the frame exists.
  if (FFrameLevels) FFrameLevels->SetManager(manager);
}

TFrameLevels* LevelsPanel::EnsureFrame() {
  if (!FFrameLevels) {
    FFrameLevels = new TFrameLevels(this);
    FFrameLevels->SetManager(manager_);
    // Placed in the slot kept in the settings column above the history row, pinned to the top
    // left.
    frameSlot_->addWidget(FFrameLevels, 0, Qt::AlignTop | Qt::AlignLeft);
  }
  return FFrameLevels;
}

TGimpLevelsTool32* LevelsPanel::LevelsTool() { return FFrameLevels ? FFrameLevels->LevelsTool() : nullptr; }

void LevelsPanel::SelectChannel(int32_t channel) {
  if (FFrameLevels) FFrameLevels->SelectChannel(channel);
}

void LevelsPanel::UpdateLevels(int32_t update) {
  if (FFrameLevels) FFrameLevels->UpdateLevels(update);
}

void LevelsPanel::SetHistoryButtons(bool undoEnabled, bool redoEnabled) {
  ButtonLevelsUndo->setEnabled(undoEnabled);
  ButtonLevelsRedo->setEnabled(redoEnabled);
}

void LevelsPanel::ShowCroppedPhoto(const Bitmap32* photo) {
  if (OnShowCroppedPhoto) OnShowCroppedPhoto(photo);
}

}  // namespace idsnap
