// "Запись файлов на CD/DVD": the order's pictures written to a disc into
// the day's folder. The steps are disc_burning's; the drive is a DiscBurner.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <array>
#include <functional>

#include "print/disc_burning.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace idsnap {
class SettingsStore;
class TLogManager;
}  // namespace idsnap

namespace idsnap::print {

// What the window reads of the project, the main window and the print page.
struct BurnCDSources {
  DiscSources Files;
  QImage CropPicture;                    // the main window's crop picture
  std::function<QImage()> SheetPicture;  // the sheet without its selection
  QString TempFolder;                    // the data folder's "Temp"
  double PriceBurnCD = 0;
  TOrdersManager* Orders = nullptr;
  TLogManager* Log = nullptr;
  std::function<void()> OnOrderSaved;  // marks the project as not modified
};

class TFormBurnCD : public QDialog {
  Q_OBJECT
 public:
  // The burner outlives the window.
  TFormBurnCD(BurnCDSources sources, SettingsStore& store, DiscBurner& burner, QWidget* parent = nullptr);
  ~TFormBurnCD() override;

  void LoadSettings();
  void SaveSettings();
  void CreatePreviews();
  void UpdateSpeedList();
  void ReadSpeed();
  void ClearFiles();
  void SaveFiles();
  void SaveOrderInfo();

  void ComboBoxDrivesChange();
  void EditVolumeCDChange();
  void CheckBoxFinalizeClick();
  void PanelFileMouseDown(int item);
  void ButtonBurnClick();
  void ProgressTimerTimer();
  void MCDBurnerWriteDone(bool failed);

  bool Chosen(int item) const { return chosen_[size_t(item)]; }
  const QStringList& FilesForBurn() const { return FilesForBurn_; }

  QStackedWidget* PageControl() const { return PageControl_; }
  QWidget* PageFiles() const { return PageFiles_; }
  QWidget* PageBurn() const { return PageBurn_; }
  QFrame* PanelFile(int item) const { return PanelFile_[size_t(item)]; }
  QLabel* ButtonCheck(int item) const { return ButtonCheck_[size_t(item)]; }
  QLabel* ImageFile(int item) const { return ImageFile_[size_t(item)]; }
  QLabel* ButtonLabel(int item) const { return ButtonLabel_[size_t(item)]; }
  QComboBox* ComboBoxDrives() const { return ComboBoxDrives_; }
  QComboBox* ComboBoxSpeeds() const { return ComboBoxSpeeds_; }
  QLineEdit* EditVolumeCD() const { return EditVolumeCD_; }
  QCheckBox* CheckBoxFinalize() const { return CheckBoxFinalize_; }
  QPushButton* ButtonBurn() const { return ButtonBurn_; }
  QPushButton* ButtonCancel() const { return ButtonCancel_; }
  QProgressBar* ProgressBurn() const { return ProgressBurn_; }
  QLabel* LabelTime() const { return LabelTime_; }
  QTimer& ProgressTimer() { return ProgressTimer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void reject() override;

 private:
  bool Burning() const;
  // Asks before stopping a write; true when the window may close.
  bool FormCloseQuery();
  void ShowCheck(int item);

  BurnCDSources sources_;
  SettingsStore& store_;
  DiscBurner& burner_;
  QElapsedTimer TimeStartBurn_;
  QStringList FilesForBurn_;
  std::array<bool, kDiscItems> chosen_{true, true, true, true};
  bool stopped_ = false;
  bool noDrives_ = false;
  // A stopped write that did not end in time may still read the files.
  bool filesInUse_ = false;

  QStackedWidget* PageControl_;
  QWidget* PageFiles_;
  QWidget* PageBurn_;
  std::array<QFrame*, kDiscItems> PanelFile_{};
  std::array<QLabel*, kDiscItems> ButtonCheck_{};
  std::array<QLabel*, kDiscItems> ImageFile_{};
  std::array<QLabel*, kDiscItems> ButtonLabel_{};
  QComboBox* ComboBoxDrives_;
  QComboBox* ComboBoxSpeeds_;
  QLineEdit* EditVolumeCD_;
  QCheckBox* CheckBoxFinalize_;
  QPushButton* ButtonBurn_;
  QPushButton* ButtonCancel_;
  QProgressBar* ProgressBurn_;
  QLabel* LabelTime_;
  QTimer ProgressTimer_;
};

}  // namespace idsnap::print
