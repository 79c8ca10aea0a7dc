/*
 * Implements the paper-format catalogue dialog, the popup picker and the margin box builder. The
 * catalogue edits a copy of the main list, shown in a list widget. ReadFormat and WriteFormat move
 * values between the selected format and the edits. FUpdatingComponents makes WriteFormat return
 * while ReadFormat or UpdatePlaces fill the edits, so the edits' change signals cannot write
 * half-loaded values back. Saving checks the copy before assigning it to the main list. The picker
 * is a popup list that remembers its sender and, after hiding, passes the clicked row to
 * PaperChosen.
 */
#include "print/ui/paper_windows.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/spin_edits.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "print/canvas_utils.h"
#include "print/print_sheet.h"

namespace idsnap::print {

namespace {

const QStringList kUnitCaptions = {QStringLiteral("мм"), QStringLiteral("дюймы"), QStringLiteral("пиксели")};

// Treats the combo index as the TUnits value for inch and pixels and falls back to millimetres for
// any other index, including -1 when nothing is chosen.
TUnits UnitOf(int index) { return index == unInch ? unInch : index == unPixels ? unPixels : unMm; }
// The reverse mapping: inch and pixels give their own number and every other unit gives unMm's, so
// the position of each caption in kUnitCaptions has to equal its TUnits value.
int UnitIndex(TUnits units) { return units == unInch || units == unPixels ? int(units) : int(unMm); }

// A whole-number edit from 0 to max that steps by 1; UpdatePlaces later switches it to two
// decimals when the unit is inches.
TsVnDecimalSpinEdit* SizeEdit(QWidget* parent, const QString& name, double max) {
  auto* edit = new TsVnDecimalSpinEdit(parent);
  edit->setObjectName(name);
  edit->SetMinValue(0);
  edit->SetMaxValue(max);
  edit->SetIncrement(1);
  edit->SetDecimalPlaces(0);
  return edit;
}

// The picker's entries: a grey gradient under the selected one, the name
// 16 pixels in on one line with an ellipsis.
class PaperItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // Converts Qt's position-and-size rectangle to the edge-based Rect: a row at y 20 with size
    // 200x24 gives right 200 and bottom 44.
    const Rect cell{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
      FillGradientRect(*painter, cell, QColor(192, 192, 192), QColor(128, 128, 128), gsLinearV);
    else
      painter->fillRect(r, Qt::white);
    // save and restore keep this item's font and pen from carrying over to the next item painted
    // with the same painter.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(selected ? Qt::white : Qt::black);
    Rect text{cell.Left + 16, cell.Top, cell.Right, cell.Bottom};
    QString name = index.data().toString();
    DrawTextFormatted(*painter, text, name, tfSingleLine | tfVerticalCenter | tfEndEllipsis | tfNoPrefix);
    painter->restore();
  }
  // Every row gets the same fixed size, which is what lets the picker turn on setUniformItemSizes
  // and compute its height from the count.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kPaperPickerWidth, kPaperPickerItemHeight);
  }
};

}  // namespace

// --- Catalogue ------------------------------------------------------------------------------

TFormPageCatalog::TFormPageCatalog(TPageManager& mainList, int selected, const QString& dataFolder, TLogManager* log,
                                   QWidget* parent)
    : QDialog(parent), mainList_(mainList), dataFolder_(dataFolder), log_(log) {
  setObjectName(QStringLiteral("FormPageCatalog"));
  setWindowTitle(QStringLiteral("Настройка форматов печати"));
  setModal(true);
  auto* root = new QHBoxLayout(this);

  auto* listGroup = new QGroupBox(QStringLiteral("Форматы страниц:"), this);
  auto* listBox = new QVBoxLayout(listGroup);
  FListFormats = new QListWidget(listGroup);
  FListFormats->setObjectName(QStringLiteral("ListFormats"));
  FListFormats->setMinimumWidth(200);
  // FillList blocks this signal, so the rows it selects do not reach ListFormatsClick; only user
  // selection does.
  connect(FListFormats, &QListWidget::currentRowChanged, this, [this] { ListFormatsClick(); });
  listBox->addWidget(FListFormats, 1);
  auto* listButtons = new QHBoxLayout();
  FButtonAdd = new QPushButton(QStringLiteral("Добавить"), listGroup);
  FButtonAdd->setObjectName(QStringLiteral("ButtonAdd"));
  connect(FButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  FButtonDel = new QPushButton(QStringLiteral("Удалить"), listGroup);
  FButtonDel->setObjectName(QStringLiteral("ButtonDel"));
  connect(FButtonDel, &QPushButton::clicked, this, [this] { ButtonDelClick(); });
  listButtons->addWidget(FButtonAdd);
  listButtons->addWidget(FButtonDel);
  listBox->addLayout(listButtons);
  root->addWidget(listGroup);

  auto* right = new QVBoxLayout();
  labelNothing_ = new QLabel(QStringLiteral("(Выберите формат)"), this);
  labelNothing_->setAlignment(Qt::AlignCenter);
  right->addWidget(labelNothing_);

  auto* basic = new QGroupBox(QStringLiteral("Основные параметры:"), this);
  auto* grid = new QGridLayout(basic);
  FEditName = new QLineEdit(basic);
  FEditName->setObjectName(QStringLiteral("EditName"));
  // Each keystroke writes the name into the format and, through FillList, into the list entry.
  connect(FEditName, &QLineEdit::textChanged, this, [this] { WriteFormat(); });
  grid->addWidget(new QLabel(QStringLiteral("Название:"), basic), 0, 0);
  grid->addWidget(FEditName, 0, 1, 1, 3);
  FEditW = SizeEdit(basic, QStringLiteral("EditW"), 100000);
  FEditH = SizeEdit(basic, QStringLiteral("EditH"), 100000);
  FComboBoxUnits1 = new QComboBox(basic);
  FComboBoxUnits1->setObjectName(QStringLiteral("ComboBoxUnits1"));
  FComboBoxUnits1->addItems(kUnitCaptions);
  grid->addWidget(new QLabel(QStringLiteral("Ширина:"), basic), 1, 0);
  grid->addWidget(FEditW, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Высота:"), basic), 1, 2);
  grid->addWidget(FEditH, 1, 3);
  grid->addWidget(FComboBoxUnits1, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Ориентация:"), basic), 3, 0);
  FButtonPortrait = new QRadioButton(QStringLiteral("Книжная"), basic);
  FButtonPortrait->setObjectName(QStringLiteral("ButtonPortrait"));
  FButtonLandscape = new QRadioButton(QStringLiteral("Альбомная"), basic);
  FButtonLandscape->setObjectName(QStringLiteral("ButtonLandscape"));
  grid->addWidget(FButtonPortrait, 3, 1);
  grid->addWidget(FButtonLandscape, 3, 2);
  right->addWidget(basic);

  auto* preview = new QGroupBox(QStringLiteral("Просмотр:"), this);
  preview->setObjectName(QStringLiteral("GroupPreview"));
  preview->setMinimumSize(180, 180);
  // The preview box's resize events reach eventFilter, which recomputes the paper shape for the
  // new box size.
  preview->installEventFilter(this);
  // The shape is not placed in any layout; UpdatePreview sets its geometry by hand inside the box.
  FShapePreview = new QFrame(preview);
  FShapePreview->setObjectName(QStringLiteral("ShapePreview"));
  FShapePreview->setFrameShape(QFrame::Box);
  FShapePreview->setStyleSheet(QStringLiteral("QFrame#ShapePreview { background: white; border: 1px solid black; }"));

  auto* margins = new QGroupBox(QStringLiteral("Поля:"), this);
  auto* marginGrid = new QGridLayout(margins);
  const std::array<const char*, 4> captions = {"Верхнее:", "Левое:", "Нижнее:", "Правое:"};
  for (int i = 0; i < 4; ++i) {
    TsVnDecimalSpinEdit* edit = SizeEdit(margins, QStringLiteral("EditPageBorder%1").arg(i + 1), 99);
    // i / 2 * 2 puts top and left on rows 0–1 and bottom and right on rows 2–3, with i % 2 as the
    // column; for example, i = 3 (right) places its label at row 2, column 1 and its edit at row
    // 3, column 1.
    marginGrid->addWidget(new QLabel(QString::fromUtf8(captions[size_t(i)]), margins), i / 2 * 2, i % 2);
    marginGrid->addWidget(edit, i / 2 * 2 + 1, i % 2);
    FEditPageBorder[size_t(i)] = edit;
  }
  FComboBoxUnits2 = new QComboBox(margins);
  FComboBoxUnits2->setObjectName(QStringLiteral("ComboBoxUnits2"));
  FComboBoxUnits2->addItems(kUnitCaptions);
  marginGrid->addWidget(FComboBoxUnits2, 4, 1);
  auto* middle = new QHBoxLayout();
  middle->addWidget(preview, 1);
  middle->addWidget(margins, 1);
  right->addLayout(middle, 1);
  // The order matters: groups_[1] is taken as the preview box by UpdatePreview and eventFilter.
  groups_ = {basic, preview, margins};

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  FButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
  FButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  FButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(FButtonSave);
  bottom->addWidget(FButtonCancel);
  right->addLayout(bottom);
  root->addLayout(right, 1);

  // Any size or margin change writes the whole format back.
  for (TsVnDecimalSpinEdit* edit :
       {FEditW, FEditH, FEditPageBorder[0], FEditPageBorder[1], FEditPageBorder[2], FEditPageBorder[3]})
    connect(edit, &TsBaseSpinEdit::Change, this, [this] { WriteFormat(); });
  // Only the portrait button is watched: the two share a parent and so are mutually exclusive, and
  // checking either one toggles portrait, so every switch is seen once.
  connect(FButtonPortrait, &QRadioButton::toggled, this, [this] { WriteFormat(); });
  connect(FComboBoxUnits1, &QComboBox::currentIndexChanged, this, [this] { ComboBoxUnitsChange(1); });
  connect(FComboBoxUnits2, &QComboBox::currentIndexChanged, this, [this] { ComboBoxUnitsChange(2); });

  // From here on, mainList_ is changed only in ButtonSaveClick.
  FPageManager.Assign(&mainList_);
  // Uses `selected` when it is a valid row, else row 0, else -1 for an empty list. The explicit
  // ListFormatsClick call is needed because FillList blocks the selection signal.
  FillList(selected >= 0 && selected < FPageManager.GetCount() ? selected : FPageManager.GetCount() > 0 ? 0 : -1);
  ListFormatsClick();
  UpdateComponents();
}

TFormPageCatalog::~TFormPageCatalog() = default;

// Asks for the current row, which is -1 when nothing is selected; the callers treat a null result
// as "no selection".
TPageFormat* TFormPageCatalog::Selected() const { return FPageManager.GetFormat(FListFormats->currentRow()); }

// Returns -1 both when no row is current and when the row yields no format.
int TFormPageCatalog::SelectedIndex() const { return Selected() ? FListFormats->currentRow() : -1; }

void TFormPageCatalog::SelectIndex(int index) { FListFormats->setCurrentRow(index); }

void TFormPageCatalog::FillList(int select) {
  // Signals are blocked so that rebuilding or renaming rows does not call ListFormatsClick;
  // callers call it themselves where needed.
  const QSignalBlocker blocker(FListFormats);
  QStringList names;
  FPageManager.GetNames(&names);
  // With an unchanged count only the texts are replaced, so renaming an entry while typing keeps
  // the existing items instead of rebuilding them.
  if (FListFormats->count() == names.size()) {
    for (int i = 0; i < names.size(); ++i) FListFormats->item(i)->setText(names[i]);
  } else {
    FListFormats->clear();
    FListFormats->addItems(names);
  }
  FListFormats->setCurrentRow(select);
}

void TFormPageCatalog::ListFormatsClick() {
  if (Selected()) ReadFormat();
  UpdateComponents();
}

void TFormPageCatalog::ReadFormat() {
  const TPageFormat* f = Selected();
  if (!f) return;
  // The previous flag value is restored instead of clearing the flag, so nesting with UpdatePlaces
  // keeps an outer guard in place.
  const bool was = FUpdatingComponents;
  FUpdatingComponents = true;
  FEditName->setText(f->Name);
  // At this point the decimals follow the units combo as it stood before loading; the call at the
  // end reapplies them for the loaded unit.
  UpdatePlaces();
  FEditW->SetValue(f->Width);
  FEditH->SetValue(f->Height);
  FButtonPortrait->setChecked(!f->IsLandscape);
  FButtonLandscape->setChecked(f->IsLandscape);
  // The combos' signals are not blocked, so this reaches ComboBoxUnitsChange, whose WriteFormat
  // returns at once while the flag is set.
  FComboBoxUnits1->setCurrentIndex(UnitIndex(f->Units));
  FComboBoxUnits2->setCurrentIndex(UnitIndex(f->Units));
  FEditPageBorder[0]->SetValue(f->BorderTop);
  FEditPageBorder[1]->SetValue(f->BorderLeft);
  FEditPageBorder[2]->SetValue(f->BorderBottom);
  FEditPageBorder[3]->SetValue(f->BorderRight);
  FUpdatingComponents = was;
  UpdatePreview();
  UpdatePlaces();
}

void TFormPageCatalog::WriteFormat() {
  TPageFormat* f = Selected();
  // While the edits are being filled by code, nothing is written, so loading a format never stores
  // half-loaded values into it.
  if (FUpdatingComponents || !f) return;
  f->Name = FEditName->text();
  // Only the first combo is read; ComboBoxUnitsChange keeps the second one equal to it.
  f->Units = UnitOf(FComboBoxUnits1->currentIndex());
  f->Width = float(FEditW->Value());
  f->Height = float(FEditH->Value());
  f->IsLandscape = FButtonLandscape->isChecked();
  f->BorderTop = float(FEditPageBorder[0]->Value());
  f->BorderLeft = float(FEditPageBorder[1]->Value());
  // The border edits are indexed 0 top, 1 left, 2 bottom, 3 right, matching their captions.
  f->BorderRight = float(FEditPageBorder[3]->Value());
  f->BorderBottom = float(FEditPageBorder[2]->Value());
  UpdatePreview();
  UpdatePlaces();
  // Refreshes the list so a renamed entry shows its new name at once; the count has not changed,
  // so only the texts are reset.
  FillList(FListFormats->currentRow());
}

void TFormPageCatalog::ComboBoxUnitsChange(int which) {
  // which is 1 or 2; any other value is handled as 2.
  QComboBox* other = which == 1 ? FComboBoxUnits2 : FComboBoxUnits1;
  QComboBox* changed = which == 1 ? FComboBoxUnits1 : FComboBoxUnits2;
  {
    // Blocking stops the mirrored change from calling this method again for the other combo.
    const QSignalBlocker blocker(other);
    other->setCurrentIndex(changed->currentIndex());
  }
  // The numbers keep their values: the unit changes their meaning.
  WriteFormat();
}

void TFormPageCatalog::UpdatePlaces() {
  // Two decimals for inches, whole numbers for millimetres and pixels.
  const int decimals = UnitOf(FComboBoxUnits1->currentIndex()) == unInch ? 2 : 0;
  const bool was = FUpdatingComponents;
  FUpdatingComponents = true;
  for (TsVnDecimalSpinEdit* edit :
       {FEditW, FEditH, FEditPageBorder[0], FEditPageBorder[1], FEditPageBorder[2], FEditPageBorder[3]}) {
    // Each value is read before the precision changes and set back afterwards, so the number
    // carries over to the new number of places.
    const long double value = edit->Value();
    edit->SetDecimalPlaces(decimals);
    edit->SetValue(value);
  }
  FUpdatingComponents = was;
}

void TFormPageCatalog::UpdatePreview() {
  const TPageFormat* f = Selected();
  QWidget* box = groups_[1];
  // Skipped with no selection, and also while groups_ has not been filled during construction.
  if (!f || !box) return;
  // The rectangle uses the box's own coordinates, because the shape is a child of the box.
  FShapePreview->setGeometry(
      PaperPreviewRect(box->rect(), float(FEditW->Value()), float(FEditH->Value()), FButtonLandscape->isChecked()));
}

void TFormPageCatalog::UpdateComponents() {
  const bool selected = Selected() != nullptr;
  // At least one format must remain, so Delete is disabled when only one is left.
  FButtonDel->setEnabled(selected && FPageManager.GetCount() > 1);
  FButtonSave->setEnabled(FPageManager.GetCount() > 0);
  // With no selection the three groups are hidden and the "(Выберите формат)" label is shown
  // instead.
  for (QGroupBox* g : groups_) g->setVisible(selected);
  labelNothing_->setVisible(!selected);
}

bool TFormPageCatalog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == groups_[1] && event->type() == QEvent::Resize) UpdatePreview();
  return QDialog::eventFilter(watched, event);
}

void TFormPageCatalog::ButtonAddClick() {
  TPageFormat* f = FPageManager.AddFormat();
  f->Name = kPaperNewFormatName;
  // The new format is appended, so its row is the last; ListFormatsClick follows because FillList
  // blocks the selection signal.
  FillList(FPageManager.GetCount() - 1);
  ListFormatsClick();
}

void TFormPageCatalog::ButtonDelClick() {
  const int index = SelectedIndex();
  // Repeats the Delete button's enabled rule for direct calls.
  if (index < 0 || FPageManager.GetCount() <= 1) return;
  if (ShowMessageBox(kPaperAskDelete, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  FPageManager.DelFormat(index);
  // Keeps the same position, or the new last row when the last entry was deleted: deleting row 4
  // of 5 leaves 4 rows and selects row 3.
  FillList(std::min(index, FPageManager.GetCount() - 1));
  ListFormatsClick();
}

bool TFormPageCatalog::CheckSaving() {
  const std::optional<PaperProblem> problem = CheckPaperFormats(FPageManager);
  if (!problem) return true;
  ShowMessageBox(problem->message, {MsgButtons::OK, MsgIcon::Information});
  // Shows the failing format in the edits so it can be corrected right away.
  FListFormats->setCurrentRow(problem->index);
  ListFormatsClick();
  return false;
}

void TFormPageCatalog::ButtonSaveClick() {
  if (!CheckSaving()) return;
  // The main list receives the checked copy before the file is written.
  mainList_.Assign(&FPageManager);
  if (!dataFolder_.isEmpty()) FPageManager.SaveToFile(dataFolder_ + kPageFormatsFile);
  if (log_) log_->AddRecord(LogKind::PaperEditor, LogText::PaperFormatsSaved());
  accept();
}

// --- Picker -------------------------------------------------------------------------------------

TFormPageFormats::TFormPageFormats(QWidget* parent) : QWidget(parent, Qt::Popup) {
  setObjectName(QStringLiteral("FormPageFormats"));
  setFixedWidth(kPaperPickerWidth);
  auto* box = new QVBoxLayout(this);
  // A 1-pixel margin leaves a thin border around the list.
  box->setContentsMargins(1, 1, 1, 1);
  FListFormats = new QListWidget(this);
  FListFormats->setObjectName(QStringLiteral("ListFormats"));
  FListFormats->setItemDelegate(new PaperItemDelegate(FListFormats));
  FListFormats->setMouseTracking(true);
  FListFormats->setUniformItemSizes(true);
  FListFormats->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
  // The selection follows the mouse.
  connect(FListFormats, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* item) { FListFormats->setCurrentItem(item); });
  // A click and an activation (such as Enter or a double-click) both pick the row.
  connect(FListFormats, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ListFormatsClick(FListFormats->row(item)); });
  connect(FListFormats, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ListFormatsClick(FListFormats->row(item)); });
  box->addWidget(FListFormats);
}

void TFormPageFormats::UpdateList() {
  QStringList names;
  // With no formats set the list becomes empty, and its height is computed for zero rows.
  if (FFormats) FFormats->GetNames(&names);
  FListFormats->clear();
  FListFormats->addItems(names);
  setFixedHeight(PaperPickerHeight(int(names.size())));
}

void TFormPageFormats::Popup(PaperFormatSender* sender, const TPageManager* formats, const QPoint& globalPos) {
  FSenderForm = sender;
  FFormats = formats;
  UpdateList();
  // The sender's own index is preferred; when it is out of range, the first entry whose text
  // equals the sender's caption is used.
  int index = sender ? sender->PaperIndex() : -1;
  if (index < 0 || index >= FListFormats->count()) {
    index = -1;
    const QString caption = sender ? sender->PaperCaption() : QString();
    for (int i = 0; i < FListFormats->count() && index < 0; ++i)
      if (FListFormats->item(i)->text() == caption) index = i;
  }
  // -1 leaves no row selected when neither the index nor the caption matches.
  FListFormats->setCurrentRow(index);
  move(globalPos);
  show();
  // Focus goes to the list so the keyboard works in it straight away.
  FListFormats->setFocus();
}

void TFormPageFormats::ListFormatsClick(int index) {
  // The picker hides before the sender is told, so it is already gone when PaperChosen runs or
  // throws.
  hide();
  PaperFormatSender* sender = FSenderForm;
  if (!sender || index < 0) return;
  try {
    sender->PaperChosen(index);
  } catch (...) {
    // A sheet of that paper could not be made (no memory for its pixels).
    ShowMessageBox(kMsgCannotCreatePage, {MsgButtons::OK, MsgIcon::Information});
  }
}

QGroupBox* PageBorderBox(QWidget* parent, const QString& gapCaption, std::array<TsVnDecimalSpinEdit*, 5>& edits,
                         const std::function<void()>& changed) {
  auto* margins = new QGroupBox(QStringLiteral("Поля:"), parent);
  auto* grid = new QGridLayout(margins);
  // The lambda captures by reference and is used only inside this function.
  auto field = [&](int number, const QString& caption, int row, int column, int span) {
    auto* label = new QLabel(caption, margins);
    auto* edit = new TsVnDecimalSpinEdit(margins);
    edit->setObjectName(QStringLiteral("EditPageBorder%1").arg(number));
    edit->SetMinValue(0);
    edit->SetMaxValue(99);
    edit->SetIncrement(1);
    edit->SetDecimalPlaces(0);
    // Limits typed text to four characters.
    if (QLineEdit* line = edit->findChild<QLineEdit*>()) line->setMaxLength(4);
    label->setBuddy(edit);
    grid->addWidget(label, row * 2, column, 1, span);
    grid->addWidget(edit, row * 2 + 1, column, 1, span);
    // The box is the connection's context, so the connection ends when the box is freed.
    QObject::connect(edit, &TsBaseSpinEdit::Change, margins, changed);
    // Stored by number - 1, so the array ends up in number order even though the fields are made
    // in a different order.
    edits[size_t(number - 1)] = edit;
  };
  // This call order puts top and bottom on the first pair of rows, left and right on the second,
  // and the gap across both columns on the third.
  field(1, QStringLiteral("Верхнее:"), 0, 0, 1);
  field(3, QStringLiteral("Нижнее:"), 0, 1, 1);
  field(2, QStringLiteral("Левое:"), 1, 0, 1);
  field(4, QStringLiteral("Правое:"), 1, 1, 1);
  field(5, gapCaption, 2, 0, 2);
  return margins;
}

}  // namespace idsnap::print
