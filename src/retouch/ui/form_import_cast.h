// The costume import window "Импорт шаблонов": PNG and PSD pictures with a
// transparency channel become costumes of a group in the data folder's
// clothes folder.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace idsnap {
class LayeredImageView;
class TLogManager;
}  // namespace idsnap

namespace idsnap::retouch {

class TFormImportCast : public QDialog {
  Q_OBJECT
 public:
  // `log` may be null (no journal record).
  TFormImportCast(const QString& appDataPath, TLogManager* log, QWidget* parent = nullptr);

  // The text-input window's check of a new group's name.
  bool CheckGroupName(const QString& Name);
  // Appends the pictures to the browser.
  void AddFiles(const QStringList& files);
  void ButtonAddClick();
  void ButtonDelClick();
  void ButtonNewGroupClick();
  void ButtonImportClick();
  void UpdateComponents();
  // The pictures of the browser, in order.
  const QStringList& Files() const { return files_; }

  QComboBox* ComboBoxCategory() const { return FComboBoxCategory; }
  QCheckBox* CheckBoxNumbers() const { return FCheckBoxNumbers; }
  QPushButton* ButtonNewGroup() const { return FButtonNewGroup; }
  QListWidget* ImageBrowser() const { return FImageBrowser; }
  QLabel* LabelAdd() const { return FLabelAdd; }
  QPushButton* ButtonAdd() const { return FButtonAdd; }
  QPushButton* ButtonDel() const { return FButtonDel; }
  QStackedWidget* PageControl() const { return pageControl_; }
  LayeredImageView* ImageEnView() const { return FImageEnView; }
  QProgressBar* ProgressBar() const { return FProgressBar; }
  QLabel* LabelProgress() const { return FLabelProgress; }
  QPushButton* ButtonImport() const { return FButtonImport; }
  QPushButton* ButtonCancel() const { return FButtonCancel; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();

  QString appDataPath_;
  TLogManager* log_;
  QStringList files_;

  QComboBox* FComboBoxCategory = nullptr;
  QCheckBox* FCheckBoxNumbers = nullptr;
  QPushButton* FButtonNewGroup = nullptr;
  QListWidget* FImageBrowser = nullptr;
  QLabel* FLabelAdd = nullptr;
  QPushButton* FButtonAdd = nullptr;
  QPushButton* FButtonDel = nullptr;
  QStackedWidget* pageControl_ = nullptr;
  QWidget* pageMain_ = nullptr;
  QWidget* pageProgress_ = nullptr;
  LayeredImageView* FImageEnView = nullptr;
  QProgressBar* FProgressBar = nullptr;
  QLabel* FLabelProgress = nullptr;
  QPushButton* FButtonImport = nullptr;
  QPushButton* FButtonCancel = nullptr;
};

// ItemImportCastClick: the window, modal, freed after.
void OpenCostumeImport(const QString& appDataPath, TLogManager* log, QWidget* parent);

}  // namespace idsnap::retouch
