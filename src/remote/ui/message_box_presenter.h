// The camera warnings' boxes for TMessageThread: one non-modal message box
// at a time, owned by the main window.
#pragma once

#include <QMessageBox>
#include <QPointer>

#include "remote/message_thread.h"

namespace remote {

// Icon and buttons of a message-box style word (the system's flags: the low
// four bits choose the buttons, the next four the icon, the next four the
// default button).
QMessageBox::Icon MessageBoxIcon(int32_t style);
QMessageBox::StandardButtons MessageBoxButtons(int32_t style);
QMessageBox::StandardButton MessageBoxDefaultButton(int32_t style);

class QtMessageBoxPresenter : public MessageBoxPresenter {
 public:
  // parentWindow: the main window (may be null).
  explicit QtMessageBoxPresenter(QWidget* parentWindow);
  ~QtMessageBoxPresenter() override;

  // Text `Caption`, title `MessageText`.
  void Show(const MessageQueueElementType& message, std::function<void()> closed) override;

  // The box on screen, null when none is open.
  QMessageBox* OpenBox() const { return box_; }

 private:
  QPointer<QWidget> parent_;
  QPointer<QMessageBox> box_;
};

}  // namespace remote
