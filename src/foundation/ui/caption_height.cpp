#include "foundation/ui/caption_height.h"

#include <QAbstractButton>
#include <QEvent>
#include <algorithm>

namespace idsnap {

namespace {

class CaptionHeight : public QObject {
 public:
  CaptionHeight(QAbstractButton* button, int least) : QObject(button), button_(button), least_(least) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == button_ &&
        (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::Show)) {
      Apply();
      // A skin switched at run time sets its own minimum after these events:
      // apply again once it is done.
      QMetaObject::invokeMethod(this, &CaptionHeight::Apply, Qt::QueuedConnection);
    }
    return false;
  }

  void Apply() {
    const int height = std::max(least_, button_->sizeHint().height());
    if (button_->minimumHeight() != height) button_->setMinimumHeight(height);
  }

 private:
  QAbstractButton* button_;
  int least_;  // the minimum the code gave the button
};

}  // namespace

void KeepCaptionHeight(QAbstractButton* button) {
  if (!button) return;
  button->installEventFilter(new CaptionHeight(button, button->minimumHeight()));
  if (button->isVisible()) button->setMinimumHeight(std::max(button->minimumHeight(), button->sizeHint().height()));
}

}  // namespace idsnap
