// The settings window: the program's settings, the main window's top panel,
// the function lock and the service prices, on three pages; and the window
// that restores chosen groups of them.
#pragma once

#include <QDialog>
#include <array>

#include "foundation/settings_window_host.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace idsnap {

// The page the window opens on.
enum class SettingsPage { Main, Access, Prices };

// "Установить цены" closes the window with this result.
inline constexpr int kSettingsResultPrices = 12;

inline const QString kMsgSettingsRestart =
    QStringLiteral("Для применения некоторых настроек необходимо перезапустить программу.");
inline const QString kMsgSettingsProfile = QStringLiteral("Настройки вступят после загрузки новой фотографии.");
inline const QString kMsgSettingsReset = QStringLiteral("Указанные настройки восстановлены. Перезапустите программу.");
inline const QString kSettingsJournalText = QStringLiteral("Сохранение изменений в окне настроек.");

// The groups the reset window restores.
struct SettingsResetChoice {
  bool Main = true;
  bool Access = true;
  bool Prices = true;
  bool Formats = false;
  bool Papers = false;
};

class TFormSettingsReset : public QDialog {
  Q_OBJECT
 public:
  // accessTicked: the lock's box starts ticked (its groups were visible).
  TFormSettingsReset(bool accessTicked, QWidget* parent = nullptr);
  SettingsResetChoice Choice() const;

  std::array<QCheckBox*, 5> CheckBoxes{};  // main, access, prices, formats, papers
  QPushButton* ButtonApply = nullptr;
  QPushButton* ButtonCancel = nullptr;
};

class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  TFormSettings(SettingsWindowHost& host, SettingsPage page, QWidget* parent = nullptr);

  // "Сохранить": steps 1 to 11 (userClick: the restart message may show).
  void Save(bool userClick);
  void ButtonSaveClick();
  void ButtonSetPricesClick();
  // "Стандартные настройки": the password, then the reset window.
  void ButtonResetClick();
  // What "Применить" of the reset window does.
  void ApplyReset(const SettingsResetChoice& choice);
  // The lock page's groups are shown (no password, or it was entered).
  bool AccessOpen() const { return accessOpen_; }
  int IndexPhotoPreview() const { return FIndexPhotoPreview; }
  // The sample's file in the program folder.
  static QString SamplePath(int index);

  QTabWidget* PageControl = nullptr;
  // "Основные".
  QCheckBox* CheckBoxDark = nullptr;
  QCheckBox* CheckBoxLayoutInfo = nullptr;
  QCheckBox* CheckBoxStartCrop = nullptr;
  QSlider* TrackBarEyeScale = nullptr;
  QLabel* LabelEyeScale2 = nullptr;
  QCheckBox* CheckBoxFace = nullptr;
  QCheckBox* sCheckAutoRotatePhoto = nullptr;
  QSpinBox* EditRecentCount = nullptr;
  QCheckBox* CheckBoxPanelShow = nullptr;
  QCheckBox* CheckBoxPanelSize = nullptr;
  QCheckBox* sCheckBoxFormatAutoUpdate = nullptr;
  QRadioButton* Button300dpi = nullptr;
  QRadioButton* Button600dpi = nullptr;
  QCheckBox* CheckBoxAutoAlign = nullptr;
  QCheckBox* CheckBoxResampler = nullptr;
  QCheckBox* CheckBoxSpaceMarkers = nullptr;
  QCheckBox* CheckBoxPhotoBorders = nullptr;
  QCheckBox* CheckBoxUseColorProfile = nullptr;
  QLabel* Image32 = nullptr;
  QPushButton* ButtonBackImage = nullptr;
  QPushButton* ButtonNextImage = nullptr;
  // "Права доступа".
  QGroupBox* GroupFunctions = nullptr;
  std::array<QCheckBox*, 8> CheckFunctions{};
  QGroupBox* GroupPass = nullptr;
  QPushButton* ButtonChangePass = nullptr;
  QPushButton* ButtonRemovePass = nullptr;
  QWidget* PanelPass = nullptr;
  QWidget* PanelPassInner = nullptr;
  QLineEdit* EditPass = nullptr;
  QPushButton* ButtonEnter = nullptr;
  // "Цены".
  QLineEdit* EditPriceBurnCD = nullptr;
  QLineEdit* EditPriceSavePhoto = nullptr;
  QLineEdit* EditPriceSavePage = nullptr;
  QPushButton* ButtonSetPrices = nullptr;
  // Bottom.
  QPushButton* ButtonSave = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QPushButton* ButtonReset = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildMainPage();
  QWidget* BuildAccessPage();
  QWidget* BuildPricesPage();
  void ShowSettings();
  void DrawSample();
  void PrepareAccessPage();
  void ButtonEnterClick();
  void RefreshPassButtons();
  void ButtonChangePassClick();
  void ButtonRemovePassClick();
  void CenterPassPanel();

  SettingsWindowHost& host_;
  QWidget* accessPage_ = nullptr;
  int FIndexPhotoPreview = 1;
  bool FUpdatingComponents = false;
  bool accessOpen_ = true;
};

}  // namespace idsnap
