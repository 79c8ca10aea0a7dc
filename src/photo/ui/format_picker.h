// The format picker: a borderless drop-down with a search box, the recent
// formats on top and the formats of the current country below, opened by the
// main window's format button and by the print page's "change the format of
// this photo" command. And the document-type balloon, from which the
// catalogue editor takes a format's IconIndex.
//
// The picker reaches the main window only through FormatPickerHost and the
// print page only through PrintPageFormatHost; what it lists is the pure
// BuildPickerList.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "photo/crop_core.h"
#include "photo/format_manager.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace idsnap {

// --- The list -----------------------------------------------------------------

inline const QString kPickerSearchCue = QStringLiteral("Поиск...");
inline const QString kPickerNotFound = QStringLiteral("(Не найдено)");
// Added below "(Не найдено)" when the search finds formats of other
// countries (%1 the current country, %2 those countries).
inline const QString kPickerOtherCountries = QStringLiteral(
    "Выбрана страна \"%1\". Такой формат есть в стране: %2.\n"
    "Страну можно сменить в редакторе форматов (кнопка \"Настройка\" или Ctrl+F).");

struct PickerRow {
  // Text of the header band drawn above the row (the row is then twice as
  // high); empty for a plain row.
  QString Header;
  QString Name;
  TFormatInfo* Format = nullptr;
  bool Recent = false;
  friend bool operator==(const PickerRow&, const PickerRow&) = default;
};

struct PickerList {
  std::vector<PickerRow> Rows;
  // "(Не найдено)" covers the list.
  bool NotFound = true;
  // What the cover says.
  QString NotFoundText = kPickerNotFound;
};

// With a search text (trimmed, not empty): the matches in the country under
// the band "Результаты поиска", no recent part. Without: the recent formats
// (when maxRecentsCount > 0, whatever their country) under "Недавние", then
// every format of the country under the country's name. A search without
// hits that other countries' formats would answer names them and the current
// country on the cover.
PickerList BuildPickerList(const TFormatManager& manager, const QString& country, const QString& searchText,
                           int maxRecentsCount);

// --- What the picker needs of the main window ------------------------------------

class FormatPickerHost {
 public:
  virtual ~FormatPickerHost() = default;
  virtual TFormatManager& FormatManager() = 0;
  virtual QString ActiveCountry() const = 0;
  // The main window's current format: the picker copies a choice into it and
  // compares the print page's choice with its paper.
  virtual TFormatInfo& Format() = 0;
  virtual void UpdateFormat() = 0;
  // The step of the markup wizard.
  virtual TCropStep CropStep() const = 0;
  virtual void SetModifiedProject() = 0;
  virtual void FocusProjectPages() = 0;
};

// --- What the picker needs of the print page ----------------------------------------

class PrintPageFormatHost {
 public:
  virtual ~PrintPageFormatHost() = default;
  // Empties the print page's view (its picture and layers) so it is rebuilt.
  virtual void ClearPrintView() = 0;
  // The print controller gives the selected picture of the sheet this format.
  virtual void ChangeImageFormat(const TFormatInfo& format) = 0;
};

// Who opened the picker.
enum class PickerSender { None, MainForm, ActionsPrint };

inline const QString kAskPaperMismatch =
    QStringLiteral("Тип бумаги у данного формата не совпадает с основным. Продолжить?");

// The main window's choice: focus to the project pages; with a format, copy
// it into the current one, make it the newest recent format, apply it, mark
// the project modified when the markup is finished and empty the print view.
void ChooseMainFormat(FormatPickerHost& host, PrintPageFormatHost& printPage, TFormatInfo* format);
// The print page's choice: a copy of the format goes to the selected picture
// of the sheet; a different paper type asks first. False when the user
// declined (the picker stays open).
bool ChooseSheetFormat(FormatPickerHost& host, PrintPageFormatHost& printPage, const TFormatInfo& format);

// --- The picker window ------------------------------------------------------------

class TFormSelectFormats : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 230;
  static constexpr int kHeight = 420;
  static constexpr int kItemHeight = 24;

  TFormSelectFormats(FormatPickerHost& host, PrintPageFormatHost& printPage, QWidget* parent = nullptr);
  ~TFormSelectFormats() override;

  // Shows the picker with its top-left corner at globalPos.
  void Popup(PickerSender sender, const QPoint& globalPos);

  // Rebuilds the list from the search text.
  void UpdateList();
  // What a click on the list does with the selected entry.
  void ListFormatsClick();

  PickerSender SenderForm() const { return FSenderForm; }
  void SetSenderForm(PickerSender sender) { FSenderForm = sender; }
  const PickerList& List() const { return list_; }
  QLineEdit* SearchEdit() const { return search_; }
  QListWidget* ListFormats() const { return FListFormats; }
  QLabel* NotFoundLabel() const { return notFound_; }
  // The selected row, or null.
  const PickerRow* SelectedRow() const;

  QColor BackgroundColor;
  QColor SelectionColor1;
  QColor SelectionColor2;
  QColor TextColorNormal;
  QColor TextColorSelect;
  QColor CategoryColor1;
  QColor CategoryColor2;
  QColor CategoryTextColor;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ItemDelegate;
  void FormShow();

  FormatPickerHost& host_;
  PrintPageFormatHost& printPage_;
  PickerSender FSenderForm = PickerSender::None;
  PickerList list_;
  QLineEdit* search_ = nullptr;
  QListWidget* FListFormats = nullptr;
  QLabel* notFound_ = nullptr;
  bool asking_ = false;  // a question is open: losing the activation must not close
};

// --- Document types ---------------------------------------------------------------

inline constexpr int kDocumentTypeCount = 4;
// "Обычный формат", "Паспорт", "Водительское удостоверение", "Виза"; empty
// outside 0 … 3.
QString DocumentTypeHint(int32_t iconIndex);
// The icon of a document type drawn at size: the program folder's
// "Res/DocTypes/DocType<n>.svg", else the copy built into the program; a
// null pixmap outside 0 … 3.
QPixmap DocumentTypeIcon(int32_t iconIndex, const QSize& size);

// What the balloon needs of the catalogue editor.
class TypeDocsHost {
 public:
  virtual ~TypeDocsHost() = default;
  virtual int32_t IconIndex() const = 0;
  // Sets the editor's icon button and reports a change to the editor.
  virtual void SetIconIndex(int32_t iconIndex) = 0;
};

class TFormTypeDocs : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 130;
  static constexpr int kHeight = 117;

  TFormTypeDocs(TypeDocsHost& host, QWidget* owner = nullptr);

  // Focuses the button of the editor's current icon.
  void UpdateSelectFormat();
  QToolButton* Button(int iconIndex) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ButtonClick(int iconIndex);

  TypeDocsHost& host_;
  std::array<QToolButton*, kDocumentTypeCount> buttons_{};
};

}  // namespace idsnap
