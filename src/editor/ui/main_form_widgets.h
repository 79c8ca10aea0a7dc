// Small builders and controls the main window's pages share.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace idsnap {

// A help picture fitted, in its proportions, into the room its page gives
// it, from its preferred size down to its minimum: on a short window it
// gives way before the controls under it.
class HelpPicture : public QLabel {
 public:
  HelpPicture(QSize preferred, QSize least, QWidget* parent) : QLabel(parent), preferred_(preferred) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(least);
    setMaximumSize(preferred);
  }
  // A null picture clears it.
  void SetPicture(const QPixmap& picture) {
    picture_ = picture;
    Fit();
  }
  // Its preferred size whatever the picture: a fitted pixmap must not make
  // the layout give it less the next time.
  QSize sizeHint() const override { return preferred_; }
  QSize minimumSizeHint() const override { return minimumSize(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Fit();
  }

 private:
  void Fit() {
    if (picture_.isNull())
      clear();
    else
      setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }

  QSize preferred_;
  QPixmap picture_;
};

inline QLabel* Title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

inline QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace idsnap
