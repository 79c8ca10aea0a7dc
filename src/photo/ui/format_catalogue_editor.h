// "Форматы": the catalogue editor. It edits a private copy of the catalogue
// one country at a time, previews the selected format on the sample photo
// and writes the catalogue back only on "Сохранить".
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "photo/format_manager.h"
#include "photo/ui/format_picker.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace idsnap {

class TIdsnapProject;
class TLogManager;

// What the editor needs of the main window.
class FormatsEditorHost {
 public:
  virtual ~FormatsEditorHost() = default;
  virtual QString ActiveCountry() const = 0;
  virtual QString CurrentFormatName() const = 0;
  // The folder of "Formats.data", with "/".
  virtual QString DataFolder() const = 0;
  // After a save: the main window reloads its catalogue, takes the
  // editor's country and, when one was selected, a copy of its format.
  virtual void UpdateFormatManager() = 0;
  virtual void SetActiveCountry(const QString& country) = 0;
  virtual void SetCurrentFormat(const TFormatInfo& format) = 0;
  // The journal (null: none).
  virtual TLogManager* LogManager() = 0;
};

// "Отмена" closes with this result; "Сохранить" with Accepted.
inline constexpr int kFormatsEditorCancelled = 11;
// "Сохранить" refuses an empty or unreadable field, naming it (%1).
inline const QString kMsgFieldRefused = QStringLiteral("Поле \"%1\" не заполнено или заполнено неверно.");
// A change of unit from or to percent, whose numbers are kept as they are.
inline const QString kMsgPercentNotConverted = QStringLiteral(
    "Проценты нельзя перевести в размеры на бумаге, поэтому числа формата не изменились. Введите размеры в новых "
    "единицах измерения.");
inline const QString kCaptionCountry = QStringLiteral("Страна");

class TFormFormats : public QDialog, public TypeDocsHost {
 public:
  enum class Page { Main = 0, Corner = 1, More = 2 };

  TFormFormats(FormatsEditorHost& host, QWidget* owner = nullptr, Page page = Page::Main);
  ~TFormFormats() override;

  void UpdateFormats(int ItemIndex);
  void FormatToComponents();
  void ComponentsToFormat(bool refreshPreview);
  void UpdateComponents();
  void UpdatePreview();
  // "Сохранить": true when written (the window then closes with Accepted).
  bool SaveFormats();
  // The close box (and Escape): after a change asks whether to save first.
  void reject() override;

  TFormatInfo* SelectedFormat() const;
  TFormatManager& FormatsManager() { return *FFormatsManager; }
  bool Modified() const { return FModified; }
  QString ActiveCountry() const { return FActiveCountry; }

  // TypeDocsHost
  int32_t IconIndex() const override { return iconIndex_; }
  void SetIconIndex(int32_t iconIndex) override;

  QComboBox* ComboBoxCountry = nullptr;
  QListWidget* ListFormats = nullptr;
  QLineEdit* EditName = nullptr;
  QLineEdit* EditW = nullptr;
  QLineEdit* EditH = nullptr;
  QComboBox* ComboBoxUnits1 = nullptr;
  QComboBox* ComboBoxUnits2 = nullptr;
  QLineEdit* EditInfo1 = nullptr;
  QToolButton* ButtonIconIndex = nullptr;
  QCheckBox* CheckBoxGray = nullptr;
  QLabel* ImagePreview = nullptr;
  QLabel* LabelErrors = nullptr;
  QTableWidget* StringGridPrice = nullptr;
  QTabWidget* PageControl = nullptr;
  QComboBox* ComboBoxLayout = nullptr;
  QLineEdit* EditBorderTop = nullptr;
  QLineEdit* EditBorderBottom = nullptr;
  QLineEdit* EditHeadSize = nullptr;
  QLineEdit* EditFrontSize = nullptr;
  QComboBox* ComboBoxPaper = nullptr;
  QSpinBox* EditPhotoCount = nullptr;
  QCheckBox* CheckBoxWhite = nullptr;
  std::array<QToolButton*, 6> ButtonCorners{};
  QLineEdit* EditCornerW = nullptr;
  QLineEdit* EditCornerH = nullptr;
  QLabel* LabelCornerW = nullptr;
  QLabel* LabelCornerH = nullptr;
  QCheckBox* CheckBoxFaceSize = nullptr;
  QSpinBox* EditFaceSize1 = nullptr;
  QSpinBox* EditFaceSize2 = nullptr;
  QCheckBox* CheckBoxEyeDist = nullptr;
  QLineEdit* EditEyeDist1 = nullptr;
  QLineEdit* EditEyeDist2 = nullptr;
  QLabel* LabelEyeUnits = nullptr;
  QPlainTextEdit* MemoInfo = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QPushButton* ButtonSave = nullptr;
  QPushButton* ButtonAdd = nullptr;
  QPushButton* ButtonDelete = nullptr;
  QPushButton* ButtonDuplicate = nullptr;
  QLabel* LabelNoSelection = nullptr;
  QWidget* PanelFormat = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void Connect();
  // The catalogue's countries and the main window's one, by name.
  void FillCountries();
  void SetupPreviewProject();
  // Any change of a control; `picture`: the change alters the preview.
  void FieldChanged(bool picture);
  // The width or the height was finished: the limits that depend on it.
  void SizeFinished(const QLineEdit* edit);
  // The least head size or bottom margin the rules leave, `mm` in millimetres.
  double SmallestLength(double mm) const;
  bool CheckFields();
  void RefuseField(QWidget* field, const QString& name);
  void MarginRule(bool typingTop);
  void HeadSizeRule(bool typingHead);
  void UnitsChanged(int index);
  void SelectionChanged();
  void AddClick();
  void DuplicateClick();
  void DeleteClick();
  void ShowTypeBalloon();
  void FillPrices(const TFormatInfo& format);
  void PaintPriceRow();
  TUnits ShownUnits() const;
  int Decimals() const;
  // True once the user changed the text the window put in a length field.
  bool FieldTouched(const QLineEdit* edit) const;
  // The exact value behind an untouched field, else the typed one (nullopt
  // when it is empty or no number).
  std::optional<double> FieldValue(const QLineEdit* edit) const;
  void SetField(QLineEdit* edit, double value);
  // True when a box, or the corner group (keyed by its first button), no
  // longer shows what the window put there.
  bool ChoiceTouched(const QObject* control, int value) const;
  int CornerType() const;

  FormatsEditorHost& host_;
  QString FActiveCountry;
  std::unique_ptr<TFormatManager> FFormatsManager;
  std::unique_ptr<TIdsnapProject> IdsnapProject;
  TFormTypeDocs* typeBalloon_ = nullptr;  // child of the window
  FormatEntries entries_;
  struct ShownLength {
    QString Text;
    double Value = 0;
  };
  // What the window last put in each length field, box and price cell.
  QHash<const QLineEdit*, ShownLength> shownLengths_;
  QHash<const QObject*, int> shownChoices_;
  std::array<QString, kFormatPriceCount> shownPrices_;
  int32_t iconIndex_ = 0;
  bool FModified = false;
  bool UpdatingComponents = false;
};

}  // namespace idsnap
