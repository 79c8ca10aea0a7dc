// The paper format windows: the catalogue that edits the list of paper
// formats ("Настройка форматов печати") and the drop-down picker that
// switches a sheet to another paper.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "print/page_formats.h"
#include "print/paper_catalog.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace idsnap {
class TLogManager;
class TsVnDecimalSpinEdit;
}  // namespace idsnap

namespace idsnap::print {

// Edits a copy of the list; "Сохранить" checks it, gives the main list a
// copy, writes it into the data folder's paper file and records it in the
// journal (either may be absent), then closes with OK.
class TFormPageCatalog : public QDialog {
  Q_OBJECT
 public:
  // `selected`: the paper the opening window uses (else the first entry).
  TFormPageCatalog(TPageManager& mainList, int selected, const QString& dataFolder, TLogManager* log,
                   QWidget* parent = nullptr);
  ~TFormPageCatalog() override;

  // The catalogue's own list and its selected entry (-1 for none).
  TPageManager& PageManager() { return FPageManager; }
  int SelectedIndex() const;
  void SelectIndex(int index);

  void ListFormatsClick();
  void ReadFormat();
  void WriteFormat();
  void ComboBoxUnitsChange(int which);
  void UpdatePlaces();
  void UpdatePreview();
  void UpdateComponents();
  void ButtonAddClick();
  void ButtonDelClick();
  // False (after its message, the failing entry selected) when a format
  // may not be saved.
  bool CheckSaving();
  void ButtonSaveClick();

  // Controls by their names, for tests.
  QListWidget* ListFormats() const { return FListFormats; }
  QLineEdit* EditName() const { return FEditName; }
  TsVnDecimalSpinEdit* EditW() const { return FEditW; }
  TsVnDecimalSpinEdit* EditH() const { return FEditH; }
  // EditPageBorder1 top, 2 left, 3 bottom, 4 right.
  TsVnDecimalSpinEdit* EditPageBorder(int number) const { return FEditPageBorder[size_t(number - 1)]; }
  QComboBox* ComboBoxUnits(int number) const { return number == 1 ? FComboBoxUnits1 : FComboBoxUnits2; }
  QRadioButton* ButtonLandscape() const { return FButtonLandscape; }
  QPushButton* ButtonDel() const { return FButtonDel; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QFrame* ShapePreview() const { return FShapePreview; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillList(int select);
  TPageFormat* Selected() const;

  TPageManager& mainList_;
  TPageManager FPageManager;
  QString dataFolder_;
  TLogManager* log_;
  bool FUpdatingComponents = false;

  QListWidget* FListFormats = nullptr;
  QLabel* labelNothing_ = nullptr;
  std::array<QGroupBox*, 3> groups_{};
  QLineEdit* FEditName = nullptr;
  TsVnDecimalSpinEdit* FEditW = nullptr;
  TsVnDecimalSpinEdit* FEditH = nullptr;
  QComboBox* FComboBoxUnits1 = nullptr;
  QComboBox* FComboBoxUnits2 = nullptr;
  QRadioButton* FButtonPortrait = nullptr;
  QRadioButton* FButtonLandscape = nullptr;
  QFrame* FShapePreview = nullptr;
  std::array<TsVnDecimalSpinEdit*, 4> FEditPageBorder{};
  QPushButton* FButtonAdd = nullptr;
  QPushButton* FButtonDel = nullptr;
  QPushButton* FButtonSave = nullptr;
  QPushButton* FButtonCancel = nullptr;
};

// The drop-down list of paper formats under a sheet's paper button; the
// selection follows the mouse, a click picks the entry and closes it, and
// so does any click elsewhere.
class TFormPageFormats : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPageFormats(QWidget* parent = nullptr);

  // The list of `formats` with the sender's paper selected, its top-left at
  // `globalPos`.
  void Popup(PaperFormatSender* sender, const TPageManager* formats, const QPoint& globalPos);
  PaperFormatSender* SenderForm() const { return FSenderForm; }
  void UpdateList();
  // Closes, then tells the sender the entry picked.
  void ListFormatsClick(int index);
  QListWidget* ListFormats() const { return FListFormats; }

 private:
  PaperFormatSender* FSenderForm = nullptr;
  const TPageManager* FFormats = nullptr;
  QListWidget* FListFormats = nullptr;
};

// The "Поля:" box of a sheet's margins: EditPageBorder1 (top), 3 (bottom),
// 2 (left), 4 (right), whole millimetres 0–99, and 5 (the gap, captioned
// `gapCaption`) below them; `edits` receives them in number order and each
// change calls `changed`.
QGroupBox* PageBorderBox(QWidget* parent, const QString& gapCaption, std::array<TsVnDecimalSpinEdit*, 5>& edits,
                         const std::function<void()>& changed);

}  // namespace idsnap::print
