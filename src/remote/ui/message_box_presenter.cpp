/*
 * Turns a message's style word into a QMessageBox's icon, button set and default button, and shows
 * one non-modal box for each Show call. The box deletes itself when closed, and the presenter
 * tracks it through a guarded pointer. The closed callback runs once, whether the box finishes or
 * is destroyed along with its parent.
 */
#include "remote/ui/message_box_presenter.h"

#include <memory>

namespace remote {

namespace {
constexpr int32_t kButtonsMask = 0x0F;
constexpr int32_t kIconMask = 0xF0;
constexpr int32_t kDefaultMask = 0xF00;
}  // namespace

QMessageBox::Icon MessageBoxIcon(int32_t style) {
  switch (style & kIconMask) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons MessageBoxButtons(int32_t style) {
  switch (style & kButtonsMask) {
    case 1:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
      return QMessageBox::Yes | QMessageBox::No;
    case 5:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case 6:
      // Cancel, Try Again, Continue.
      return QMessageBox::Cancel | QMessageBox::Retry | QMessageBox::Ignore;
    default:
      return QMessageBox::Ok;
  }
}

// Example: style 0x123 gives set 3 (Yes, No, Cancel) and index 1, so No; a set above 6 or an index
// past the list's end falls back to the list's first button.
QMessageBox::StandardButton MessageBoxDefaultButton(int32_t style) {
  // The buttons in their order on the system's box.
  static const QList<QMessageBox::StandardButton> kOrder[] = {
      {QMessageBox::Ok},
      {QMessageBox::Ok, QMessageBox::Cancel},
      {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
      {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
      {QMessageBox::Yes, QMessageBox::No},
      {QMessageBox::Retry, QMessageBox::Cancel},
      {QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Ignore},
  };
  const int set = style & kButtonsMask;
  const QList<QMessageBox::StandardButton>& order = set < 7 ? kOrder[set] : kOrder[0];
  const int index = (style & kDefaultMask) >> 8;
  return index < order.size() ? order[index] : order.front();
}

QtMessageBoxPresenter::QtMessageBoxPresenter(QWidget* parentWindow) : parent_(parentWindow) {}

// Dropping every connection first keeps the destroyed signal of the delete below from running the
// closed callback.
QtMessageBoxPresenter::~QtMessageBoxPresenter() {
  if (box_) {
    QObject::disconnect(box_, nullptr, nullptr, nullptr);
    delete box_;
  }
}

void QtMessageBoxPresenter::Show(const MessageQueueElementType& message, std::function<void()> closed) {
  auto* box = new QMessageBox(MessageBoxIcon(message.Style), message.MessageText, message.Caption,
                              MessageBoxButtons(message.Style), parent_);
  box->setObjectName(QStringLiteral("CameraMessageBox"));
  box->setDefaultButton(MessageBoxDefaultButton(message.Style));
  box->setWindowModality(Qt::NonModal);
  box->setModal(false);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Closed by a button, the window's close or the parent's end: reported once.
  auto done = std::make_shared<std::function<void()>>(std::move(closed));
  auto report = [done] {
    if (!*done) return;
    // Moved out and cleared before the call, so a signal raised while the callback runs does not
    // call it again.
    auto call = std::move(*done);
    *done = nullptr;
    call();
  };
  QObject::connect(box, &QMessageBox::finished, box, report);
  QObject::connect(box, &QObject::destroyed, report);
  box_ = box;
  box->show();
}

}  // namespace remote
