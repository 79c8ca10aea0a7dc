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
    // The style and the skin have had their say by the time these arrive.
    const QEvent::Type type = event->type();
    if (watched == button_ && (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange))
      button_->setMinimumHeight(std::max(least_, button_->sizeHint().height()));
    return false;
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
