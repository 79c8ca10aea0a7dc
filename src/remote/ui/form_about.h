// The camera program's About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace remote {

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* parent);

  QLabel* TitleLabel;
  QLabel* InfoLabel;
  QLabel* VersionLabel;
  QLabel* AuthorLabel;
  // Links to the product page and the support page of the maker's site.
  QLabel* LabelSite;
  QLabel* LabelSupport;
  QPushButton* CloseButton;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
};

}  // namespace remote
