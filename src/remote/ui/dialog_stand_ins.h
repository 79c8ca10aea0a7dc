// Minimal dialogs of the camera program under their final names, so the main
// window builds while the full dialogs are made elsewhere.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "remote/message_thread.h"

namespace remote {

// Shows a modal "please wait" window and runs `work` once it is on screen;
// work's exception reaches the caller after the window closed.
inline int ShowWaitDialog(QWidget* owner, const QString& caption, const QString& text,
                          const std::function<void(QObject* sender)>& work) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("FormWait"));
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(text, &dialog));
  std::exception_ptr failure;
  // The work runs from the dialog's own event loop once exec() has started, so the window can
  // appear first. The timer is tied to the dialog and dies with it.
  QTimer::singleShot(55, &dialog, [&] {
    try {
      if (work) work(&dialog);
    } catch (...) {
      failure = std::current_exception();
    }
    // Accepting on both paths closes the window, so exec() returns once the work ends, whether it
    // succeeded or threw.
    dialog.accept();
  });
  const int result = dialog.exec();
  if (failure) std::rethrow_exception(failure);
  return result;
}

// Camera picker: ComboBoxCameras starts empty, and OK is its only control that accepts.
class TFormSelectCamera : public QDialog {
 public:
  explicit TFormSelectCamera(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSelectCamera"));
    setWindowTitle(QStringLiteral("Выбор камеры"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите камеру для подключения:"), this));
    ComboBoxCameras = new QComboBox(this);
    ComboBoxCameras->setObjectName(QStringLiteral("ComboBoxCameras"));
    layout->addWidget(ComboBoxCameras);
    BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    layout->addWidget(BitBtnOk);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  }
  QComboBox* ComboBoxCameras;
  QPushButton* BitBtnOk;
};

class TFormAbout : public QDialog {
 public:
  // About box with fixed texts. Its close button rejects, so exec() reports Rejected when that
  // button is used.
  explicit TFormAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе..."));
    auto* layout = new QVBoxLayout(this);
    VersionLabel = new QLabel(QStringLiteral("Версия: 1.1"), this);
    AuthorLabel = new QLabel(QStringLiteral("Авторские права: Orvel Software"), this);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    layout->addWidget(VersionLabel);
    layout->addWidget(AuthorLabel);
    layout->addWidget(CloseButton);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  }
  QLabel* VersionLabel;
  QLabel* AuthorLabel;
  QPushButton* CloseButton;
};

class TFormSettings : public QDialog {
 public:
  // Holds only the zoom label, slider and position label. The slider keeps QSlider's default
  // range.
  explicit TFormSettings(QWidget* parent = nullptr) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Настройки камеры"));
    auto* layout = new QVBoxLayout(this);
    LabelZoom = new QLabel(QStringLiteral("Zoom:"), this);
    TrackBarZoom = new QSlider(Qt::Horizontal, this);
    LabelZoomPos = new QLabel(this);
    layout->addWidget(LabelZoom);
    layout->addWidget(TrackBarZoom);
    layout->addWidget(LabelZoomPos);
  }
  QLabel* LabelZoom;
  QSlider* TrackBarZoom;
  QLabel* LabelZoomPos;
};

// A titled window with no controls.
class TFormPictureStyle : public QDialog {
 public:
  explicit TFormPictureStyle(QWidget* parent = nullptr) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Стиль фото"));
  }
};

class TFormWhitebalanceShift : public QDialog {
 public:
  explicit TFormWhitebalanceShift(QWidget* parent = nullptr) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Баланс белого"));
  }
};

// Non-modal boxes over the main window.
class QtMessageBoxPresenter : public MessageBoxPresenter {
 public:
  // parent_ is not owned here. Each box is parented to it.
  explicit QtMessageBoxPresenter(QWidget* parentWindow) : parent_(parentWindow) {}
  // Each call makes a new box. The warning style gets the warning icon, and every other style gets
  // none.
  void Show(const MessageQueueElementType& message, std::function<void()> closed) override {
    auto* box = new QMessageBox(message.Style == kMessageStyleWarning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                message.MessageText, message.Caption, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // closed is copied into the lambda, so it outlives this call. The connection has no context
    // object, so it fires whenever the box is destroyed, whether by closing (WA_DeleteOnClose) or
    // by its parent being deleted.
    QObject::connect(box, &QObject::destroyed, [closed] { closed(); });
    // box_ is a QPointer, so OpenBox returns nullptr once the box is gone. A second Show points it
    // at the newer box.
    box_ = box;
    box->show();
  }
  QMessageBox* OpenBox() const { return box_; }

 private:
  QWidget* parent_;
  QPointer<QMessageBox> box_;
};

// The thumbnails of the downloaded photos; one selected at most.
class RemoteImageBrowser : public QWidget {
  Q_OBJECT
 public:
  // currentRowChanged is forwarded as ImageSelect with the row, which is -1 when no item is
  // current.
  explicit RemoteImageBrowser(QWidget* parent = nullptr) : QWidget(parent), list_(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(120, 120));
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { emit ImageSelect(row); });
  }
  int Count() const { return list_->count(); }
  // Linear search on the stored full path. With duplicate paths the first match wins, and -1 means
  // absent.
  int IndexOf(const QString& fileName) const {
    for (int i = 0; i < list_->count(); ++i)
      if (FileName(i) == fileName) return i;
    return -1;
  }
  // The file is loaded and scaled to fit 120x120, keeping its aspect. An unreadable file gives an
  // empty icon, but the item is still added. The item shows no text, the full path goes in
  // UserRole, and the returned index is the new last row.
  int Append(const QString& fileName) {
    auto* item = new QListWidgetItem(
        QIcon(QPixmap::fromImage(QImage(fileName).scaled(120, 120, Qt::KeepAspectRatio, Qt::FastTransformation))),
        QString(), list_);
    item->setData(Qt::UserRole, fileName);
    return list_->count() - 1;
  }
  // takeItem detaches the item and delete frees it. For an out-of-range index takeItem returns
  // nullptr, and the delete does nothing.
  void Remove(int index) { delete list_->takeItem(index); }
  int Selected() const { return list_->currentRow(); }
  void Select(int index) { list_->setCurrentRow(index); }
  QString FileName(int index) const {
    const QListWidgetItem* item = list_->item(index);
    // An index with no item gives an empty string.
    return item ? item->data(Qt::UserRole).toString() : QString();
  }

 signals:
  void ImageSelect(int index);

 private:
  QListWidget* list_;
};

}  // namespace remote
