/*
 * Edits the catalogue of photo formats, grouped by country, that the format manager loads from the
 * host's data folder. Choosing a country fills entries_ and the list. FormatToComponents writes
 * the selected format into the fields, and each edit runs FieldChanged → ComponentsToFormat →
 * UpdateComponents to store it back. shownLengths_, shownChoices_ and shownPrices_ remember
 * exactly what the window wrote, so only fields the user really changed overwrite stored values.
 * UpdatingComponents marks a fill in progress, and every change handler ignores signals while it
 * is set. SaveFormats checks the edited fields, sorts and writes the catalogue, then updates the
 * host; closing with unsaved changes asks first.
 */
#include "photo/ui/format_catalogue_editor.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "foundation/application_settings.h"
#include "foundation/data_files.h"
#include "foundation/failure_texts.h"
#include "foundation/ui/price_entry.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

// Order matters: index 0 to 2 is both the unit boxes' item index and the TUnits value from unMm to
// unPixels, because FormatToComponents and ShownUnits cast between the two directly.
const QStringList kUnitNames = {QStringLiteral("мм"), QStringLiteral("дюймы"), QStringLiteral("пиксели")};
// Button i stands for corner type i. UpdateComponents shows a separate height only for types 0 and
// 1.
const QStringList kCornerCaptions = {QStringLiteral("Без уголка"),    QStringLiteral("Растушевка"),
                                     QStringLiteral("Правый прямой"), QStringLiteral("Левый прямой"),
                                     QStringLiteral("Левый круглый"), QStringLiteral("Правый круглый")};
// The preview project renders at this resolution.
constexpr int kPreviewDpi = 180;
// Background of the price cell whose row matches the format's photo count.
const QColor kPhotoCountCell(142, 206, 243);

// Unlike std::clamp, low above high is allowed and gives low, which the chained face, eye and
// margin limits can produce.
double Clamp(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// A decimal text read with "." or "," as the separator; nullopt when no number.
std::optional<double> ReadDecimal(QString text) {
  // Example: " 12,5 " becomes "12.5" and reads as 12.5. Reading with the C locale makes the result
  // independent of the user's locale.
  text = text.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  // An infinite or NaN reading is refused like text that is not a number.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Digits, backspace and one decimal separator; "," and "." become the
// locale's. `decimals` (when not negative) caps the digits after the
// separator, 0 refusing the separator itself. True when the key was swallowed.
bool FilterDecimalKey(QLineEdit* edit, QKeyEvent* key, int decimals) {
  const QString text = key->text();
  // Returning false lets the line edit handle the key normally.
  if (text.isEmpty() || !text.at(0).isPrint() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return false;  // moves, deletions and shortcuts pass
  const QChar c = text.at(0);
  QString rest = edit->text();
  int at = edit->cursorPosition();
  // A typed key replaces the selection, so limits are judged on the text without it, at the
  // selection's start.
  if (edit->hasSelectedText()) {
    at = edit->selectionStart();
    rest.remove(at, edit->selectedText().size());
  }
  // Finds the first "." or "," or locale decimal point, so text typed in either form counts as
  // having a separator.
  const auto separatorAt = [](const QString& t) {
    for (qsizetype i = 0; i < t.size(); ++i)
      if (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(',') || QString(t[i]) == QLocale().decimalPoint()) return i;
    return qsizetype(-1);
  };
  // Returning false lets the edit insert the digit. A digit is swallowed only when the cursor is
  // past a separator whose fraction is already full. Example with decimals 1: rest "12.3",
  // separator at 2, cursor 4 → 4 > 2 and 4 − 2 = 2 > 1, so it is swallowed; rest "12." gives 3 − 2
  // = 1, so it passes. Non-ASCII digits reach the final line and are swallowed.
  if (c.isDigit() && c.unicode() < 128) {
    const qsizetype separator = separatorAt(rest);
    return decimals >= 0 && separator >= 0 && at > separator && rest.size() - separator > decimals;
  }
  // A separator is inserted by hand as the locale's point, and only when fractions are allowed,
  // none exists yet and the digits after the cursor fit. Example with decimals 1: "1234" with the
  // cursor at 1 leaves 3 digits after it, so nothing is inserted. Any other printable key, a minus
  // sign included, is swallowed.
  if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && decimals != 0 && separatorAt(rest) < 0 &&
      (decimals < 0 || rest.size() - at <= decimals))
    edit->insert(QLocale().decimalPoint());
  return true;
}

// Digits shown and accepted after the separator: tenths of a millimetre or
// a percent, hundredths of an inch, whole pixels.
int UnitDecimals(TUnits units) {
  // Percent and any other unit fall to the default, one decimal.
  switch (units) {
    case unPixels:
      return 0;
    case unInch:
      return 2;
    default:
      return 1;
  }
}

// The length as its field shows it; a tenth that is zero is left out.
QString LengthText(double value, TUnits units) {
  // Example in mm: 35.0 reads "35" and 35.46 reads "35.5". Inches keep both digits ("1.50"), and
  // pixels round to whole numbers.
  const int decimals = UnitDecimals(units);
  QString text = QLocale().toString(value, 'f', decimals);
  if (decimals == 1 && text.endsWith(QLocale().decimalPoint() + QLatin1Char('0'))) text.chop(2);
  return text;
}

// The limits a stored format keeps (a value outside is replaced by the
// nearer bound), applied to the fields that depend on the width or the
// height once the user has finished typing it.
void ApplyLimits(TFormatInfo& f) {
  // The height and width are read before anything is clamped. The face and eye limits run in
  // order: with FaceSizeMin 80 and FaceSizeMax 70, the min becomes 70 and then the max stays 70.
  // PhotoCount may reach 0 here even though the spin box starts at 1.
  const double h = f.H, w = f.W;
  const auto clamp = [](float& v, double low, double high) { v = float(Clamp(v, low, high)); };
  clamp(f.BorderTop, 0, 0.7 * h);
  clamp(f.BorderBottom, 0, 0.7 * h);
  clamp(f.FrontSize, 0.05 * h, 0.95 * h);
  f.PhotoCount = std::clamp(f.PhotoCount, 0, 99);
  clamp(f.CornerW, 0, w);
  clamp(f.CornerH, 0, h);
  clamp(f.FaceSizeMin, 0, f.FaceSizeMax);
  clamp(f.FaceSizeMax, f.FaceSizeMin, 100);
  clamp(f.EyesDistanceMin, 0, f.EyesDistanceMax);
  clamp(f.EyesDistanceMax, f.EyesDistanceMin, w);
}

// The price cells' editor takes the key filter too.
class PriceDelegate : public QStyledItemDelegate {
 public:
  // `filter` is the dialog. Its eventFilter reads the two properties set below, and "priceField"
  // lifts the decimals cap.
  PriceDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), filter_(filter) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setProperty("decimalField", true);
      edit->setProperty("priceField", true);
      edit->setValidator(new PriceValidator(edit));
      edit->installEventFilter(filter_);
    }
    return editor;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem moved = option;
    moved.rect.adjust(2, 0, 0, 0);  // the text sits 2 pixels in
    QStyledItemDelegate::paint(painter, moved, index);
  }

 private:
  // Not owned; it must outlive every editor it is installed on.
  QObject* filter_;
};

}  // namespace

// Order of steps matters. Widgets exist before anything fills them, and the preview project exists
// before UpdateFormats draws the first preview. The catalogue loads before the countries are
// listed. Connect runs last, so the first fill fires no change handlers. `page` is taken as a tab
// index, 0 to 2 in the order the tabs are added.
TFormFormats::TFormFormats(FormatsEditorHost& host, QWidget* owner, Page page)
    : QDialog(owner), host_(host), FFormatsManager(std::make_unique<TFormatManager>()) {
  setObjectName(QStringLiteral("FormFormats"));
  setWindowTitle(QStringLiteral("Форматы"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Needed before FillCountries, which adds this country to the box even when it has no format
  // yet.
  FActiveCountry = host_.ActiveCountry();
  BuildWindow();
  SetupPreviewProject();
  FFormatsManager->LoadFromFolder(host_.DataFolder(), kFormatsFileName);
  FillCountries();
  typeBalloon_ = new TFormTypeDocs(*this, this);
  typeBalloon_->hide();
  // −1 selects the host's current format by name, when the active country has one.
  UpdateFormats(-1);
  PageControl->setCurrentIndex(int(page));
  Connect();
}

TFormFormats::~TFormFormats() = default;

void TFormFormats::BuildWindow() {
  auto* root = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  root->addLayout(columns, 1);

  auto* catalogue = new QGroupBox(QStringLiteral("Каталог форматов:"), this);
  auto* catalogueLayout = new QVBoxLayout(catalogue);
  ComboBoxCountry = new QComboBox(catalogue);
  ComboBoxCountry->setObjectName(QStringLiteral("ComboBoxCountry"));
  // The catalogue's countries; a new one may be typed.
  ComboBoxCountry->setEditable(true);
  ComboBoxCountry->setInsertPolicy(QComboBox::NoInsert);
  ListFormats = new QListWidget(catalogue);
  ListFormats->setObjectName(QStringLiteral("ListFormats"));
  catalogueLayout->addWidget(ComboBoxCountry);
  catalogueLayout->addWidget(ListFormats, 1);
  catalogue->setFixedWidth(230);
  columns->addWidget(catalogue);

  auto* settings = new QGroupBox(QStringLiteral("Настройки формата:"), this);
  auto* settingsLayout = new QVBoxLayout(settings);
  LabelNoSelection = new QLabel(QStringLiteral("(Выберите формат для редактирования)"), settings);
  LabelNoSelection->setAlignment(Qt::AlignCenter);
  settingsLayout->addWidget(LabelNoSelection);
  PanelFormat = new QWidget(settings);
  settingsLayout->addWidget(PanelFormat, 1);
  columns->addWidget(settings, 1);

  // Marking a field "decimalField" and filtering it through the dialog sends its key presses to
  // FilterDecimalKey.
  const auto decimal = [this](const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setProperty("decimalField", true);
    edit->installEventFilter(this);
    edit->setMaximumWidth(90);
    return edit;
  };
  auto* format = new QHBoxLayout(PanelFormat);
  auto* left = new QVBoxLayout;
  format->addLayout(left, 1);
  auto* fields = new QGridLayout;
  left->addLayout(fields);
  fields->addWidget(new QLabel(QStringLiteral("Название:"), PanelFormat), 0, 0);
  EditName = new QLineEdit(PanelFormat);
  EditName->setObjectName(QStringLiteral("EditName"));
  fields->addWidget(EditName, 0, 1, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("Ширина:"), PanelFormat), 1, 0);
  EditW = decimal(QStringLiteral("EditW"), PanelFormat);
  fields->addWidget(EditW, 1, 1);
  ComboBoxUnits1 = new QComboBox(PanelFormat);
  ComboBoxUnits1->setObjectName(QStringLiteral("ComboBoxUnits1"));
  ComboBoxUnits1->addItems(kUnitNames);
  fields->addWidget(ComboBoxUnits1, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("Высота:"), PanelFormat), 2, 0);
  EditH = decimal(QStringLiteral("EditH"), PanelFormat);
  fields->addWidget(EditH, 2, 1);
  ComboBoxUnits2 = new QComboBox(PanelFormat);
  ComboBoxUnits2->setObjectName(QStringLiteral("ComboBoxUnits2"));
  ComboBoxUnits2->addItems(kUnitNames);
  fields->addWidget(ComboBoxUnits2, 2, 2);
  fields->addWidget(new QLabel(QStringLiteral("Фон:"), PanelFormat), 3, 0);
  EditInfo1 = new QLineEdit(PanelFormat);
  EditInfo1->setObjectName(QStringLiteral("EditInfo1"));
  fields->addWidget(EditInfo1, 3, 1);
  ButtonIconIndex = new QToolButton(PanelFormat);
  ButtonIconIndex->setObjectName(QStringLiteral("ButtonIconIndex"));
  ButtonIconIndex->setToolTip(QStringLiteral("Иконка для формата"));
  ButtonIconIndex->setIconSize(QSize(32, 24));
  fields->addWidget(ButtonIconIndex, 3, 2);
  CheckBoxGray = new QCheckBox(QStringLiteral("Черно-белое фото"), PanelFormat);
  CheckBoxGray->setObjectName(QStringLiteral("CheckBoxGray"));
  fields->addWidget(CheckBoxGray, 4, 0, 1, 3);

  PageControl = new QTabWidget(PanelFormat);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  left->addWidget(PageControl, 1);

  // "Основное"
  auto* mainPage = new QWidget(PageControl);
  auto* mainLayout = new QVBoxLayout(mainPage);
  auto* layoutGroup = new QGroupBox(QStringLiteral("Тип разметки:"), mainPage);
  auto* layoutGrid = new QGridLayout(layoutGroup);
  ComboBoxLayout = new QComboBox(layoutGroup);
  ComboBoxLayout->setObjectName(QStringLiteral("ComboBoxLayout"));
  ComboBoxLayout->addItems(
      {QStringLiteral("Разметка по двум точкам"), QStringLiteral("Разметка по трем точками (ГОСТ)")});
  layoutGrid->addWidget(ComboBoxLayout, 0, 0, 1, 2);
  // Each label is paired with the member pointer its edit is stored through, so one loop builds
  // all four margin fields.
  const std::pair<const char*, QLineEdit**> marginFields[] = {{"Верхнее поле:", &EditBorderTop},
                                                              {"Нижнее поле:", &EditBorderBottom},
                                                              {"Размер головы:", &EditHeadSize},
                                                              {"Лицевая часть:", &EditFrontSize}};
  const char* marginNames[] = {"EditBorderTop", "EditBorderBottom", "EditHeadSize", "EditFrontSize"};
  for (int i = 0; i < 4; ++i) {
    layoutGrid->addWidget(new QLabel(QString::fromUtf8(marginFields[i].first), layoutGroup), i + 1, 0);
    *marginFields[i].second = decimal(QString::fromLatin1(marginNames[i]), layoutGroup);
    layoutGrid->addWidget(*marginFields[i].second, i + 1, 1);
  }
  mainLayout->addWidget(layoutGroup);
  auto* printGroup = new QGroupBox(QStringLiteral("Печать:"), mainPage);
  auto* printGrid = new QGridLayout(printGroup);
  ComboBoxPaper = new QComboBox(printGroup);
  ComboBoxPaper->setObjectName(QStringLiteral("ComboBoxPaper"));
  ComboBoxPaper->addItems({QStringLiteral("Глянцевая бумага"), QStringLiteral("Матовая бумага")});
  printGrid->addWidget(ComboBoxPaper, 0, 0, 1, 3);
  printGrid->addWidget(new QLabel(QStringLiteral("Количество фото:"), printGroup), 1, 0);
  EditPhotoCount = new QSpinBox(printGroup);
  EditPhotoCount->setObjectName(QStringLiteral("EditPhotoCount"));
  // The stored count may be 0 to 99. A stored 0 shows as 1, and choose() records the shown 1, so
  // it is not written back until the user changes the box.
  EditPhotoCount->setRange(1, 99);
  printGrid->addWidget(EditPhotoCount, 1, 1);
  printGrid->addWidget(new QLabel(QStringLiteral("шт."), printGroup), 1, 2);
  mainLayout->addWidget(printGroup);
  CheckBoxWhite = new QCheckBox(QStringLiteral("Белая рамка вокруг фото"), mainPage);
  CheckBoxWhite->setObjectName(QStringLiteral("CheckBoxWhite"));
  mainLayout->addWidget(CheckBoxWhite);
  mainLayout->addStretch(1);
  PageControl->addTab(mainPage, QStringLiteral("Основное"));

  // "Уголок"
  auto* cornerPage = new QWidget(PageControl);
  auto* cornerLayout = new QGridLayout(cornerPage);
  // Auto-exclusive checkable buttons keep at most one corner type checked. They sit in two
  // columns, type i at row i / 2 and column i % 2.
  for (int i = 0; i < 6; ++i) {
    auto* button = new QToolButton(cornerPage);
    button->setObjectName(QStringLiteral("ButtonCorner%1").arg(i));
    button->setText(kCornerCaptions[i]);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(110);
    ButtonCorners[size_t(i)] = button;
    cornerLayout->addWidget(button, i / 2, i % 2);
  }
  cornerLayout->addWidget(new QLabel(QStringLiteral("Размеры уголка:"), cornerPage), 3, 0, 1, 2);
  LabelCornerW = new QLabel(QStringLiteral("Ширина:"), cornerPage);
  EditCornerW = decimal(QStringLiteral("EditCornerW"), cornerPage);
  LabelCornerH = new QLabel(QStringLiteral("Высота:"), cornerPage);
  EditCornerH = decimal(QStringLiteral("EditCornerH"), cornerPage);
  cornerLayout->addWidget(LabelCornerW, 4, 0);
  cornerLayout->addWidget(EditCornerW, 4, 1);
  cornerLayout->addWidget(LabelCornerH, 5, 0);
  cornerLayout->addWidget(EditCornerH, 5, 1);
  cornerLayout->setRowStretch(6, 1);
  PageControl->addTab(cornerPage, QStringLiteral("Уголок"));

  // "Дополнительно"
  auto* morePage = new QWidget(PageControl);
  auto* moreLayout = new QGridLayout(morePage);
  CheckBoxFaceSize = new QCheckBox(QStringLiteral("Проверять площадь лица"), morePage);
  CheckBoxFaceSize->setObjectName(QStringLiteral("CheckBoxFaceSize"));
  moreLayout->addWidget(CheckBoxFaceSize, 0, 0, 1, 5);
  moreLayout->addWidget(new QLabel(QStringLiteral("Диапазон: от"), morePage), 1, 0);
  EditFaceSize1 = new QSpinBox(morePage);
  EditFaceSize2 = new QSpinBox(morePage);
  EditFaceSize1->setObjectName(QStringLiteral("EditFaceSize1"));
  EditFaceSize2->setObjectName(QStringLiteral("EditFaceSize2"));
  for (QSpinBox* box : {EditFaceSize1, EditFaceSize2}) {
    // A stored face size outside 20 to 100 is shown at the nearer bound. choose() records that
    // shown value, so the stored one survives unless the user edits the box.
    box->setRange(20, 100);
    box->setSingleStep(5);
  }
  moreLayout->addWidget(EditFaceSize1, 1, 1);
  moreLayout->addWidget(new QLabel(QStringLiteral("до"), morePage), 1, 2);
  moreLayout->addWidget(EditFaceSize2, 1, 3);
  moreLayout->addWidget(new QLabel(texts::UnitPercent, morePage), 1, 4);
  CheckBoxEyeDist = new QCheckBox(QStringLiteral("Проверять расстояние между глазами"), morePage);
  CheckBoxEyeDist->setObjectName(QStringLiteral("CheckBoxEyeDist"));
  moreLayout->addWidget(CheckBoxEyeDist, 2, 0, 1, 5);
  moreLayout->addWidget(new QLabel(QStringLiteral("Диапазон: от"), morePage), 3, 0);
  EditEyeDist1 = decimal(QStringLiteral("EditEyeDist1"), morePage);
  EditEyeDist2 = decimal(QStringLiteral("EditEyeDist2"), morePage);
  moreLayout->addWidget(EditEyeDist1, 3, 1);
  moreLayout->addWidget(new QLabel(QStringLiteral("до"), morePage), 3, 2);
  moreLayout->addWidget(EditEyeDist2, 3, 3);
  LabelEyeUnits = new QLabel(morePage);
  LabelEyeUnits->setObjectName(QStringLiteral("LabelEyeUnits"));
  moreLayout->addWidget(LabelEyeUnits, 3, 4);
  moreLayout->addWidget(new QLabel(QStringLiteral("Требования к формату:"), morePage), 4, 0, 1, 5);
  MemoInfo = new QPlainTextEdit(morePage);
  MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
  moreLayout->addWidget(MemoInfo, 5, 0, 1, 5);
  PageControl->addTab(morePage, QStringLiteral("Дополнительно"));

  auto* right = new QVBoxLayout;
  format->addLayout(right);
  ImagePreview = new QLabel(PanelFormat);
  ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
  ImagePreview->setToolTip(QStringLiteral("Предпросмотр формата"));
  ImagePreview->setFixedSize(200, 240);
  ImagePreview->setAlignment(Qt::AlignCenter);
  // A child overlay on the preview; UpdatePreview shows it instead of a picture when rendering
  // fails.
  LabelErrors = new QLabel(ImagePreview);
  LabelErrors->setObjectName(QStringLiteral("LabelErrors"));
  LabelErrors->setWordWrap(true);
  LabelErrors->setTextFormat(Qt::PlainText);
  LabelErrors->setAlignment(Qt::AlignCenter);
  LabelErrors->setGeometry(4, 4, 192, 232);
  LabelErrors->setStyleSheet(QStringLiteral("color: #c00000"));
  LabelErrors->hide();
  right->addWidget(ImagePreview);
  right->addWidget(new QLabel(QStringLiteral("Цена за комплект:"), PanelFormat));
  StringGridPrice = new QTableWidget(kFormatPriceCount, 2, PanelFormat);
  StringGridPrice->setObjectName(QStringLiteral("StringGridPrice"));
  StringGridPrice->setHorizontalHeaderLabels({texts::CaptionCount, texts::CaptionPrice});
  StringGridPrice->verticalHeader()->hide();
  StringGridPrice->horizontalHeader()->setStretchLastSection(true);
  // Only the price column gets the delegate, so only its editors are filtered; the count column is
  // read-only (FillPrices).
  StringGridPrice->setItemDelegateForColumn(1, new PriceDelegate(this, StringGridPrice));
  StringGridPrice->setFixedWidth(200);
  StringGridPrice->setColumnWidth(0, 70);
  StringGridPrice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  right->addWidget(StringGridPrice, 1);

  auto* bottom = new QHBoxLayout;
  ButtonAdd = new QPushButton(QStringLiteral("Добавить"), this);
  ButtonDelete = new QPushButton(QStringLiteral("Удалить"), this);
  ButtonDuplicate = new QPushButton(QStringLiteral("Дублировать"), this);
  ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
  ButtonCancel = new QPushButton(texts::ButtonCancel, this);
  ButtonAdd->setObjectName(QStringLiteral("ButtonAdd"));
  ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
  ButtonDuplicate->setObjectName(QStringLiteral("ButtonDuplicate"));
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  bottom->addWidget(ButtonAdd);
  bottom->addWidget(ButtonDelete);
  bottom->addWidget(ButtonDuplicate);
  bottom->addStretch(1);
  bottom->addWidget(ButtonCancel);
  bottom->addWidget(ButtonSave);
  root->addLayout(bottom);
  resize(960, 620);
}

void TFormFormats::Connect() {
  connect(ComboBoxCountry, &QComboBox::currentTextChanged, this, [this](const QString& country) {
    // A fill in progress, or a country already active, is ignored. Otherwise the new country's
    // list opens on its first format.
    if (UpdatingComponents || country == FActiveCountry) return;
    FActiveCountry = country;
    UpdateFormats(0);
  });
  connect(ListFormats, &QListWidget::currentRowChanged, this, [this] {
    if (!UpdatingComponents) SelectionChanged();
  });
  // `picture` is true for fields that change the rendered preview; the others store without
  // redrawing it.
  const auto change = [this](bool picture) { return [this, picture] { FieldChanged(picture); }; };
  connect(EditName, &QLineEdit::textEdited, this, change(false));
  connect(EditInfo1, &QLineEdit::textEdited, this, change(false));
  connect(EditW, &QLineEdit::textEdited, this, change(true));
  connect(EditH, &QLineEdit::textEdited, this, change(true));
  connect(EditFrontSize, &QLineEdit::textEdited, this, change(true));
  connect(EditCornerW, &QLineEdit::textEdited, this, change(true));
  connect(EditCornerH, &QLineEdit::textEdited, this, change(true));
  connect(EditEyeDist1, &QLineEdit::textEdited, this, change(false));
  connect(EditEyeDist2, &QLineEdit::textEdited, this, change(false));
  connect(CheckBoxGray, &QCheckBox::toggled, this, change(true));
  connect(CheckBoxWhite, &QCheckBox::toggled, this, change(false));
  connect(CheckBoxFaceSize, &QCheckBox::toggled, this, change(false));
  connect(CheckBoxEyeDist, &QCheckBox::toggled, this, change(false));
  connect(ComboBoxLayout, &QComboBox::currentIndexChanged, this, change(true));
  connect(ComboBoxPaper, &QComboBox::currentIndexChanged, this, change(false));
  connect(EditPhotoCount, &QSpinBox::valueChanged, this, change(false));
  connect(EditFaceSize1, &QSpinBox::valueChanged, this, change(false));
  connect(EditFaceSize2, &QSpinBox::valueChanged, this, change(false));
  connect(MemoInfo, &QPlainTextEdit::textChanged, this, change(false));
  // Exclusive buttons emit toggled for the one switched off as well; reacting only to "on" stores
  // each change once.
  for (QToolButton* button : ButtonCorners)
    connect(button, &QToolButton::toggled, this, [this](bool on) {
      if (on) FieldChanged(true);
    });
  // FillPrices and PaintPriceRow block this signal, so only user edits of a cell arrive here.
  connect(StringGridPrice, &QTableWidget::itemChanged, this, change(false));
  // A size the user has finished bounds the fields that depend on it.
  connect(EditW, &QLineEdit::editingFinished, this, [this] { SizeFinished(EditW); });
  connect(EditH, &QLineEdit::editingFinished, this, [this] { SizeFinished(EditH); });
  // Margin fields have no plain change slot. Typing a margin derives the head size, and typing the
  // head derives the bottom margin; both rules then store through ComponentsToFormat. Finishing a
  // field reruns the other rule, so both sides end consistent.
  connect(EditBorderTop, &QLineEdit::textEdited, this, [this] { MarginRule(true); });
  connect(EditBorderBottom, &QLineEdit::textEdited, this, [this] { MarginRule(false); });
  connect(EditHeadSize, &QLineEdit::textEdited, this, [this] { HeadSizeRule(true); });
  connect(EditHeadSize, &QLineEdit::editingFinished, this, [this] { MarginRule(false); });
  connect(EditBorderTop, &QLineEdit::editingFinished, this, [this] { HeadSizeRule(false); });
  connect(EditBorderBottom, &QLineEdit::editingFinished, this, [this] { HeadSizeRule(false); });
  connect(ComboBoxUnits1, &QComboBox::currentIndexChanged, this, &TFormFormats::UnitsChanged);
  connect(ComboBoxUnits2, &QComboBox::currentIndexChanged, this, &TFormFormats::UnitsChanged);
  connect(ButtonIconIndex, &QToolButton::clicked, this, &TFormFormats::ShowTypeBalloon);
  connect(ButtonAdd, &QPushButton::clicked, this, &TFormFormats::AddClick);
  connect(ButtonDuplicate, &QPushButton::clicked, this, &TFormFormats::DuplicateClick);
  connect(ButtonDelete, &QPushButton::clicked, this, &TFormFormats::DeleteClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormFormats::SaveFormats);
  // done() does not go through reject(), so this button closes without the save question.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(kFormatsEditorCancelled); });
}

void TFormFormats::SetupPreviewProject() {
  IdsnapProject = std::make_unique<TIdsnapProject>();
  IdsnapProject->SetDPI(kPreviewDpi);
  // The preview renders without monitor calibration, so calibration settings do not change how
  // formats look here.
  IdsnapProject->SetEnableCalibration(false);
}

TFormatInfo* TFormFormats::SelectedFormat() const {
  const int row = ListFormats->currentRow();
  // A row outside entries_ (−1 with nothing selected) gives null, which every caller checks.
  return row >= 0 && row < int(entries_.size()) ? entries_[size_t(row)].Format : nullptr;
}

TUnits TFormFormats::ShownUnits() const {
  // No unit selected: the format's own (percent), kept as it is.
  const int index = ComboBoxUnits1->currentIndex();
  if (index >= 0) return TUnits(index);
  const TFormatInfo* format = SelectedFormat();
  return format ? format->Units : unMm;
}

int TFormFormats::Decimals() const { return UnitDecimals(ShownUnits()); }

// Untouched means the window set this text itself and the user has not changed it since. A field
// the window never set counts as touched.
bool TFormFormats::FieldTouched(const QLineEdit* edit) const {
  const auto it = shownLengths_.constFind(edit);
  return it == shownLengths_.constEnd() || it->Text != edit->text();
}

std::optional<double> TFormFormats::FieldValue(const QLineEdit* edit) const {
  // A text the window put there stands for the exact value behind it.
  if (!FieldTouched(edit)) return shownLengths_.value(edit).Value;
  return ReadDecimal(edit->text());
}

void TFormFormats::SetField(QLineEdit* edit, double value) {
  const QString text = LengthText(value, ShownUnits());
  // A text that already reads as this value stays (with its cursor): the
  // user may be typing it.
  const std::optional<double> typed = ReadDecimal(edit->text());
  // Example: while "35," is being typed, SetField(…, 35) keeps it because it reads as 35. The
  // comparison is done as float because the format fields are floats.
  if (edit->text() != text && (!typed || float(*typed) != float(value))) edit->setText(text);
  // The text actually in the field is recorded, so FieldTouched is false afterwards even when a
  // typed form was kept.
  shownLengths_.insert(edit, {edit->text(), value});
}

bool TFormFormats::ChoiceTouched(const QObject* control, int value) const {
  // The default value + 1 never equals `value`, so a control the window has never recorded always
  // counts as touched.
  return shownChoices_.value(control, value + 1) != value;
}

int TFormFormats::CornerType() const {
  // The index of the checked button is the corner type; with none checked, 0.
  for (int i = 0; i < 6; ++i)
    if (ButtonCorners[size_t(i)]->isChecked()) return i;
  return 0;
}

void TFormFormats::FillCountries() {
  QStringList countries;
  // The list comes from the manager's formats; the box is then rebuilt sorted by locale, ignoring
  // case.
  FFormatsManager->GetCategorys(countries);
  // The main window's country opens the box even before it has a format.
  if (!FActiveCountry.trimmed().isEmpty() && !countries.contains(FActiveCountry)) countries << FActiveCountry;
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(countries.begin(), countries.end(),
            [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  // Blocking keeps clear() and addItems() from emitting currentTextChanged, which would switch
  // FActiveCountry.
  const QSignalBlocker block(ComboBoxCountry);
  ComboBoxCountry->clear();
  ComboBoxCountry->addItems(countries);
}

// ItemIndex ≥ 0 selects that row, capped at the last row (5 with three formats gives row 2). A
// negative index, or an empty list, looks for the host's current format name and otherwise selects
// nothing. The flag silences the country and list handlers while both are refilled; the fields are
// filled once at the end.
void TFormFormats::UpdateFormats(int ItemIndex) {
  UpdatingComponents = true;
  // Matches the box to the active country; a country the box lacks is shown as edit text only.
  if (ComboBoxCountry->currentText() != FActiveCountry) {
    const int country = ComboBoxCountry->findText(FActiveCountry);
    if (country >= 0)
      ComboBoxCountry->setCurrentIndex(country);
    else
      ComboBoxCountry->setEditText(FActiveCountry);
  }
  // Trimmed, so stray spaces in a typed country still find its formats.
  FFormatsManager->GetCategoryFormats(FActiveCountry.trimmed(), entries_);
  ListFormats->clear();
  for (const FormatEntry& entry : entries_) ListFormats->addItem(entry.Name);
  int row = -1;
  if (ItemIndex >= 0 && !entries_.empty()) {
    row = std::min(ItemIndex, int(entries_.size()) - 1);
  } else {
    const QString current = host_.CurrentFormatName();
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Name == current) {
        row = int(i);
        break;
      }
  }
  ListFormats->setCurrentRow(row);
  UpdatingComponents = false;
  FormatToComponents();
  UpdateComponents();
}

void TFormFormats::SelectionChanged() {
  FormatToComponents();
  UpdateComponents();
}

// The flag is saved and restored rather than cleared, because the margin rules and SizeFinished
// call this from guarded code. Blocking the unit boxes keeps UnitsChanged from converting while
// they are set.
void TFormFormats::FormatToComponents() {
  const TFormatInfo* format = SelectedFormat();
  LabelNoSelection->setVisible(!format);
  PanelFormat->setVisible(format != nullptr);
  if (!format) return;
  const bool was = UpdatingComponents;
  UpdatingComponents = true;
  const QSignalBlocker blockUnits1(ComboBoxUnits1), blockUnits2(ComboBoxUnits2);
  EditName->setText(format->Name);
  // Percent (or a unit the box has no item for) selects nothing.
  const int units = format->Units >= unMm && format->Units <= unPixels ? int(format->Units) : -1;
  const QString unitName = units >= 0 ? kUnitNames[units] : format->Units == unPercent ? texts::UnitPercent : QString();
  for (QComboBox* box : {ComboBoxUnits1, ComboBoxUnits2}) {
    box->setPlaceholderText(units < 0 ? unitName : QString());
    box->setCurrentIndex(units);
  }
  SetField(EditW, format->W);
  SetField(EditH, format->H);
  EditInfo1->setText(format->Info1);
  iconIndex_ = format->IconIndex;
  ButtonIconIndex->setIcon(QIcon(DocumentTypeIcon(iconIndex_, QSize(32, 24))));
  CheckBoxGray->setChecked(format->Grayscale);
  // What a box shows is remembered: an untouched box keeps the stored value.
  const auto choose = [this](auto* control, int value) {
    if constexpr (std::is_same_v<decltype(control), QComboBox*>) {
      control->setCurrentIndex(value);
      shownChoices_.insert(control, control->currentIndex());
    } else {
      control->setValue(value);
      shownChoices_.insert(control, control->value());
    }
  };
  choose(ComboBoxLayout, format->LayoutType == ltGOST ? 1 : 0);
  SetField(EditBorderTop, format->BorderTop);
  SetField(EditBorderBottom, format->BorderBottom);
  // The head size is derived, not stored: for H 45, top 5 and bottom 8 it shows 32.
  SetField(EditHeadSize, double(format->H) - format->BorderTop - format->BorderBottom);
  SetField(EditFrontSize, format->FrontSize);
  choose(ComboBoxPaper, format->PaperType == psMatt ? 1 : 0);
  choose(EditPhotoCount, format->PhotoCount);
  CheckBoxWhite->setChecked(format->WhiteBorder);
  // A stored type outside 0 to 5 checks the nearer end. The toggled signal lands in FieldChanged
  // and is ignored while the fill flag is set.
  ButtonCorners[size_t(std::clamp(format->CornerType, 0, 5))]->setChecked(true);
  // The whole corner group is recorded under its first button's key.
  shownChoices_.insert(ButtonCorners[0], CornerType());
  SetField(EditCornerW, format->CornerW);
  SetField(EditCornerH, format->CornerH);
  CheckBoxFaceSize->setChecked(format->FaceSizeEnabled);
  choose(EditFaceSize1, int(std::nearbyint(format->FaceSizeMin)));
  choose(EditFaceSize2, int(std::nearbyint(format->FaceSizeMax)));
  CheckBoxEyeDist->setChecked(format->EyesDistanceEnabled);
  SetField(EditEyeDist1, format->EyesDistanceMin);
  SetField(EditEyeDist2, format->EyesDistanceMax);
  LabelEyeUnits->setText(unitName);
  // Set only when it differs, so the same text is not replaced and the editor's cursor stays where
  // it was.
  if (MemoInfo->toPlainText() != format->Info2) MemoInfo->setPlainText(format->Info2);
  FillPrices(*format);
  UpdatingComponents = was;
  UpdatePreview();
}

// Every row is rebuilt with the count in column 0 and the price in locale form ("0.00" when the
// format has fewer prices). shownPrices_ keeps those texts, so ComponentsToFormat stores only
// cells the user changed. Blocking keeps itemChanged quiet, and the row for the format's photo
// count becomes current.
void TFormFormats::FillPrices(const TFormatInfo& format) {
  const QSignalBlocker block(StringGridPrice);
  for (int row = 0; row < kFormatPriceCount; ++row) {
    auto* count = new QTableWidgetItem(QString::number(row + 1));
    count->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGridPrice->setItem(row, 0, count);
    const float price = row < int(format.PriceArray.size()) ? format.PriceArray[size_t(row)] : 0.0f;
    shownPrices_[size_t(row)] = QLocale().toString(double(price), 'f', 2);
    StringGridPrice->setItem(row, 1, new QTableWidgetItem(shownPrices_[size_t(row)]));
  }
  PaintPriceRow();
  const int row = format.PhotoCount - 1;
  if (row >= 0 && row < kFormatPriceCount) StringGridPrice->setCurrentCell(row, 1);
}

void TFormFormats::PaintPriceRow() {
  const TFormatInfo* format = SelectedFormat();
  const QSignalBlocker block(StringGridPrice);
  for (int row = 0; row < StringGridPrice->rowCount(); ++row)
    if (QTableWidgetItem* item = StringGridPrice->item(row, 1))
      item->setBackground(format && row == format->PhotoCount - 1 ? QBrush(kPhotoCountCell) : QBrush());
}

void TFormFormats::ComponentsToFormat(bool refreshPreview) {
  TFormatInfo* format = SelectedFormat();
  // Nothing is stored with no selection or during a fill.
  if (!format || UpdatingComponents) return;
  // Text, checkbox, unit and icon values are always copied from the window; the rest below only
  // when touched.
  format->Name = EditName->text();
  format->Units = ShownUnits();
  format->Info1 = EditInfo1->text();
  format->Info2 = MemoInfo->toPlainText();
  format->Grayscale = CheckBoxGray->isChecked();
  format->WhiteBorder = CheckBoxWhite->isChecked();
  format->FaceSizeEnabled = CheckBoxFaceSize->isChecked();
  format->EyesDistanceEnabled = CheckBoxEyeDist->isChecked();
  format->IconIndex = iconIndex_;
  // Only what the user changed is stored: values finer than a field shows,
  // stored kinds the window has no item for and every other field stay as
  // they were, and a field being typed (even empty) resets nothing else.
  if (ChoiceTouched(ComboBoxLayout, ComboBoxLayout->currentIndex()))
    format->LayoutType = ComboBoxLayout->currentIndex() == 1 ? ltGOST : ltTwoPoints;
  if (ChoiceTouched(ComboBoxPaper, ComboBoxPaper->currentIndex()))
    format->PaperType = ComboBoxPaper->currentIndex() == 1 ? psMatt : ptGlaynez;
  if (ChoiceTouched(EditPhotoCount, EditPhotoCount->value()))
    format->PhotoCount = std::clamp(EditPhotoCount->value(), 0, 99);
  if (ChoiceTouched(ButtonCorners[0], CornerType())) format->CornerType = CornerType();
  // A stored field stands for the stored value from then on.
  const auto store = [this](const QLineEdit* edit, float& field, double low, double high) {
    if (!FieldTouched(edit)) return;
    if (const std::optional<double> value = ReadDecimal(edit->text())) {
      field = float(Clamp(*value, low, high));
      shownLengths_.insert(edit, {edit->text(), field});
    }
  };
  // Only a readable positive size is stored. Zero, negative or empty text leaves the old size for
  // CheckFields to refuse at save.
  const auto storeSize = [this](const QLineEdit* edit, float& field) {
    const std::optional<double> value = ReadDecimal(edit->text());
    if (FieldTouched(edit) && value && *value > 0) {
      field = float(*value);
      shownLengths_.insert(edit, {edit->text(), field});
    }
  };
  // Sizes go first so the margin and corner limits below use the newly typed height and width.
  storeSize(EditW, format->W);
  storeSize(EditH, format->H);
  const double h = format->H, w = format->W;
  store(EditBorderTop, format->BorderTop, 0, 0.7 * h);
  store(EditBorderBottom, format->BorderBottom, 0, 0.7 * h);
  store(EditFrontSize, format->FrontSize, 0.05 * h, 0.95 * h);
  store(EditCornerW, format->CornerW, 0, w);
  store(EditCornerH, format->CornerH, 0, h);
  const bool face1 = ChoiceTouched(EditFaceSize1, EditFaceSize1->value());
  const bool face2 = ChoiceTouched(EditFaceSize2, EditFaceSize2->value());
  // Either end alone counts: with min touched to 90 and max left at 70, min becomes Clamp(90, 0,
  // 70) = 70 and max stays 70. Both boxes are then recorded so later passes see them as untouched.
  if (face1 || face2) {
    const double lower = face1 ? EditFaceSize1->value() : format->FaceSizeMin;
    const double upper = face2 ? EditFaceSize2->value() : format->FaceSizeMax;
    format->FaceSizeMin = float(Clamp(lower, 0, upper));
    format->FaceSizeMax = float(Clamp(upper, format->FaceSizeMin, 100));
    shownChoices_.insert(EditFaceSize1, EditFaceSize1->value());
    shownChoices_.insert(EditFaceSize2, EditFaceSize2->value());
  }
  if (FieldTouched(EditEyeDist1) || FieldTouched(EditEyeDist2)) {
    // FieldValue gives the exact stored number for the side not being edited. Both sides must read
    // as numbers, and the upper end is bounded by the width.
    const std::optional<double> lower = FieldValue(EditEyeDist1), upper = FieldValue(EditEyeDist2);
    if (lower && upper) {
      format->EyesDistanceMin = float(Clamp(*lower, 0, *upper));
      format->EyesDistanceMax = float(Clamp(*upper, format->EyesDistanceMin, w));
      shownLengths_.insert(EditEyeDist1, {EditEyeDist1->text(), format->EyesDistanceMin});
      shownLengths_.insert(EditEyeDist2, {EditEyeDist2->text(), format->EyesDistanceMax});
    }
  }
  // Only cells whose text differs from what the window put there are stored. A short price list is
  // first padded with zeros up to the row count, and text ReadPrice gives no value for stores 0.
  for (int row = 0; row < kFormatPriceCount; ++row) {
    const QTableWidgetItem* item = StringGridPrice->item(row, 1);
    if (!item || item->text() == shownPrices_[size_t(row)]) continue;
    if (format->PriceArray.size() < size_t(kFormatPriceCount)) format->PriceArray.resize(kFormatPriceCount, 0.0f);
    format->PriceArray[size_t(row)] = float(ReadPrice(item->text()).value_or(0.0));
    shownPrices_[size_t(row)] = item->text();
  }
  // The selected format's row is valid here (the format pointer came from it), so the list text
  // and entries_ follow the name as it is typed.
  const int row = ListFormats->currentRow();
  if (QListWidgetItem* item = ListFormats->item(row)) item->setText(format->Name);
  entries_[size_t(row)].Name = format->Name;
  if (refreshPreview) UpdatePreview();
  FModified = true;
  // Repainted because the photo count, and so the highlighted row, may just have changed.
  PaintPriceRow();
}

void TFormFormats::FieldChanged(bool picture) {
  if (UpdatingComponents) return;
  ComponentsToFormat(picture);
  UpdateComponents();
}

// Called when typing in the width or height is finished; runs only when the size is a positive
// number.
void TFormFormats::SizeFinished(const QLineEdit* edit) {
  TFormatInfo* format = SelectedFormat();
  if (UpdatingComponents || !format) return;
  // An empty or wrong size is said at "Сохранить"; until then it stays as typed.
  const std::optional<double> size = FieldValue(edit);
  if (!size || *size <= 0) return;
  // The limits are applied to a copy. Only if they change something is the format replaced and the
  // fields refilled to show the bounded values.
  TFormatInfo limited = *format;
  ApplyLimits(limited);
  if (limited == *format) return;
  *format = limited;
  FModified = true;
  FormatToComponents();
  UpdateComponents();
}

// Smallest head size or bottom margin the rules allow: the given millimetres for mm (and percent),
// 0.1 inch, or 32 pixels.
double TFormFormats::SmallestLength(double mm) const {
  switch (ShownUnits()) {
    case unInch:
      return 0.1;
    case unPixels:
      return 32;
    default:
      return mm;
  }
}

// Head size = H − top − bottom, with top and bottom each held to 1 % to 70 % of H and the result
// held to at least SmallestLength(1) and at most H − bottom. Example: H 45, top 5, bottom 8 gives
// 32; bottom typed as 40 is held to 31.5, giving 8.5.
void TFormFormats::MarginRule(bool typingTop) {
  if (UpdatingComponents || !SelectedFormat()) return;
  const std::optional<double> h = FieldValue(EditH), topValue = FieldValue(EditBorderTop),
                              bottomValue = FieldValue(EditBorderBottom);
  // While a field it reads is empty or no number the rule waits.
  if (!h || !topValue || !bottomValue || *h <= 0) return;
  const double top = Clamp(*topValue, 0.01 * *h, 0.7 * *h);
  const double bottom = Clamp(*bottomValue, 0.01 * *h, 0.7 * *h);
  UpdatingComponents = true;
  SetField(EditHeadSize, Clamp(*h - top - bottom, SmallestLength(1), *h - bottom));
  UpdatingComponents = false;
  // Stores the margins. The head field was just set by the window, so it stays untouched and is
  // not stored itself.
  ComponentsToFormat(true);
  // Refilling while the top margin is being typed would disturb that field, so the refill is
  // skipped then.
  if (!typingTop) FormatToComponents();
  UpdateComponents();
}

// Bottom = H − top − head, with the head held to 15 % to 95 % of H and the result held to at least
// SmallestLength(2) and at most H − top. Example: H 45, top 5, head 32 gives 8; head 44 is held to
// 42.75, giving −2.75, which becomes 2 mm.
void TFormFormats::HeadSizeRule(bool typingHead) {
  TFormatInfo* format = SelectedFormat();
  if (UpdatingComponents || !format) return;
  const std::optional<double> h = FieldValue(EditH), headValue = FieldValue(EditHeadSize),
                              top = FieldValue(EditBorderTop);
  if (!h || !headValue || !top || *h <= 0) return;
  const double head = Clamp(*headValue, 0.15 * *h, 0.95 * *h);
  const double bottom = Clamp(*h - *top - head, SmallestLength(2), *h - *top);
  UpdatingComponents = true;
  SetField(EditBorderBottom, bottom);
  UpdatingComponents = false;
  // The computed margin is stored as computed, not as its field rounds it.
  format->BorderBottom = float(Clamp(bottom, 0, 0.7 * double(format->H)));
  ComponentsToFormat(true);
  if (!typingHead) FormatToComponents();
  UpdateComponents();
}

// Either unit box calls this. A negative index (nothing selected) or the current unit changes
// nothing.
void TFormFormats::UnitsChanged(int index) {
  TFormatInfo* format = SelectedFormat();
  if (UpdatingComponents || !format || index < 0) return;
  const TUnits from = format->Units, to = TUnits(index);
  if (from == to) return;
  // A percentage has no size on paper: the numbers stay as they are, now in
  // the new unit, and the user enters the sizes anew.
  const bool percent = from == unPercent || to == unPercent;
  if (!percent) {
    // The same global resolution is used for both axes; the face size range is not in the list and
    // keeps its numbers.
    const long double dpi = ApplicationSettings().GlobalDPI;
    // The stored values are converted, not the rounded texts of the fields.
    for (float* length : {&format->W, &format->H, &format->BorderTop, &format->BorderBottom, &format->FrontSize,
                          &format->CornerW, &format->CornerH, &format->EyesDistanceMin, &format->EyesDistanceMax})
      *length = float(ConvertUnits(from, to, *length, dpi, dpi));
  }
  format->Units = to;
  FModified = true;
  // Refilling sets both unit boxes to the new unit, so the box the user did not touch follows as
  // well.
  FormatToComponents();
  UpdateComponents();
  if (percent) ShowMessageBox(kMsgPercentNotConverted, {MsgButtons::OK, MsgIcon::Information});
}

void TFormFormats::UpdateComponents() {
  // Two-point layout uses the bottom margin and head size; the GOST layout uses the front size
  // instead.
  const bool twoPoints = ComboBoxLayout->currentIndex() == 0;
  EditBorderBottom->setEnabled(twoPoints);
  EditHeadSize->setEnabled(twoPoints);
  EditFrontSize->setEnabled(!twoPoints);
  EditFaceSize1->setEnabled(CheckBoxFaceSize->isChecked());
  EditFaceSize2->setEnabled(CheckBoxFaceSize->isChecked());
  EditEyeDist1->setEnabled(CheckBoxEyeDist->isChecked());
  EditEyeDist2->setEnabled(CheckBoxEyeDist->isChecked());
  const int corner = CornerType();
  EditCornerW->setEnabled(corner != 0);
  EditCornerH->setEnabled(corner != 0);
  // Types 0 and 1 show width and height. The other types show one field labelled as a size, and
  // their height field is hidden.
  const bool heightShown = corner == 0 || corner == 1;
  EditCornerH->setVisible(heightShown);
  LabelCornerH->setVisible(heightShown);
  LabelCornerW->setText(heightShown ? QStringLiteral("Ширина:") : QStringLiteral("Размер:"));
  const bool selected = SelectedFormat() != nullptr;
  ButtonDelete->setEnabled(selected);
  ButtonDuplicate->setEnabled(selected);
  // Save needs only a non-empty list, even with no format selected.
  ButtonSave->setEnabled(ListFormats->count() > 0);
}

void TFormFormats::UpdatePreview() {
  const TFormatInfo* format = SelectedFormat();
  if (!format) return;
  // Rendered with the settings' chosen preview photo. A null or empty result shows the project's
  // load, format and crop errors over the empty preview instead.
  const Bitmap32* picture =
      RenderFormatPreview(*IdsnapProject, *format, ApplicationSettings().IndexPreviewPhoto, hmNone);
  if (picture && !picture->Empty()) {
    LabelErrors->hide();
    ImagePreview->setPixmap(QPixmap::fromImage(picture->Image())
                                .scaled(ImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return;
  }
  ImagePreview->setPixmap(QPixmap());
  QStringList errors;
  for (const QString& text : {IdsnapProject->ErrorsLoad(), IdsnapProject->ErrorsFormat(), IdsnapProject->ErrorsCrop()})
    if (!text.isEmpty()) errors << text;
  LabelErrors->setText(errors.join(QLatin1Char('\n')).trimmed());
  LabelErrors->show();
}

// Stores the new icon through the usual change path, without redrawing the preview.
void TFormFormats::SetIconIndex(int32_t iconIndex) {
  iconIndex_ = iconIndex;
  ButtonIconIndex->setIcon(QIcon(DocumentTypeIcon(iconIndex_, QSize(32, 24))));
  FieldChanged(false);
}

void TFormFormats::ShowTypeBalloon() {
  // The balloon is centred under the button and raised 12 pixels, so it overlaps the button's
  // lower edge.
  const QPoint below = ButtonIconIndex->mapToGlobal(QPoint(ButtonIconIndex->width() / 2, ButtonIconIndex->height()));
  typeBalloon_->move(below.x() - TFormTypeDocs::kWidth / 2, below.y() - 12);
  typeBalloon_->show();
  typeBalloon_->UpdateSelectFormat();
}

void TFormFormats::AddClick() {
  const QString country = ComboBoxCountry->currentText().trimmed();
  // A new format needs a country; an empty one is refused with the country box focused.
  if (country.isEmpty()) {
    RefuseField(ComboBoxCountry, kCaptionCountry);
    return;
  }
  auto format = std::make_unique<TFormatInfo>();
  format->Name = texts::CaptionNewFormat;
  format->Category = country;
  // The new format takes the default caption and the typed country. A country new to the box is
  // added silently, so the change handler does not reload before FActiveCountry is set.
  const TFormatInfo* added = FFormatsManager->AddFormat(std::move(format));
  FModified = true;
  if (ComboBoxCountry->findText(country) < 0) {
    const QSignalBlocker block(ComboBoxCountry);
    ComboBoxCountry->addItem(country);
    ComboBoxCountry->setCurrentIndex(ComboBoxCountry->count() - 1);
  }
  FActiveCountry = country;
  UpdateFormats(0);
  // The added format is found by address, because a new format's row cannot be known until the
  // list is rebuilt. Selecting it fills the fields through SelectionChanged.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Format == added) ListFormats->setCurrentRow(int(i));
}

void TFormFormats::DuplicateClick() {
  const TFormatInfo* selected = SelectedFormat();
  if (!selected) return;
  const int row = ListFormats->currentRow();
  auto copy = std::make_unique<TFormatInfo>();
  copy->Assing(selected);
  FFormatsManager->InsertFormat(FFormatsManager->GetFormatIndex(selected->Id), std::move(copy));
  FModified = true;
  // The copy takes the original's place; the original, below it, stays selected.
  UpdateFormats(row + 1);
}

void TFormFormats::DeleteClick() {
  const TFormatInfo* selected = SelectedFormat();
  if (!selected) return;
  if (ShowMessageBox(QStringLiteral("Удалить выбранный формат?"), {MsgButtons::YesNo, MsgIcon::Question}) !=
      MsgResult::Yes)
    return;
  // The old row is kept so the format that moves up into it is selected; UpdateFormats caps it
  // when the last row was deleted.
  const int row = ListFormats->currentRow();
  FFormatsManager->DeleteFormat(selected->Id);
  FModified = true;
  UpdateFormats(std::max(row, 0));
}

void TFormFormats::RefuseField(QWidget* field, const QString& name) {
  // Switches to the tab that holds the field (the country box is on none), then focuses it and
  // warns with the field's name.
  for (int page = 0; page < PageControl->count(); ++page)
    if (PageControl->widget(page)->isAncestorOf(field)) PageControl->setCurrentIndex(page);
  field->setFocus();
  ShowMessageBox(kMsgFieldRefused.arg(name), {MsgButtons::OK, MsgIcon::Warning});
}

bool TFormFormats::CheckFields() {
  // The country is required even when no format is selected.
  if (ComboBoxCountry->currentText().trimmed().isEmpty()) {
    RefuseField(ComboBoxCountry, kCaptionCountry);
    return false;
  }
  if (!SelectedFormat()) return true;
  const std::pair<QLineEdit*, QString> fields[] = {{EditW, QStringLiteral("Ширина")},
                                                   {EditH, QStringLiteral("Высота")},
                                                   {EditBorderTop, QStringLiteral("Верхнее поле")},
                                                   {EditBorderBottom, QStringLiteral("Нижнее поле")},
                                                   {EditHeadSize, QStringLiteral("Размер головы")},
                                                   {EditFrontSize, QStringLiteral("Лицевая часть")},
                                                   {EditCornerW, QStringLiteral("Размеры уголка")},
                                                   {EditCornerH, QStringLiteral("Размеры уголка")},
                                                   {EditEyeDist1, QStringLiteral("Расстояние между глазами")},
                                                   {EditEyeDist2, QStringLiteral("Расстояние между глазами")}};
  // Only fields the user changed are checked; the first bad one is refused and stops the check.
  // Width and height must also be positive. Only the selected format's fields are checked.
  for (const auto& [edit, name] : fields) {
    if (!FieldTouched(edit)) continue;
    const std::optional<double> value = ReadDecimal(edit->text());
    const bool size = edit == EditW || edit == EditH;
    if (!value || (size && *value <= 0)) {
      RefuseField(edit, name);
      return false;
    }
  }
  return true;
}

bool TFormFormats::SaveFormats() {
  if (!CheckFields()) return false;
  const TFormatInfo* selected = SelectedFormat();
  // Sorted before writing; the selected format is taken before sorting so it can be handed to the
  // host afterwards.
  FFormatsManager->Sort();
  const QString folder = host_.DataFolder();
  if (!FFormatsManager->SaveToFolder(folder)) {
    // A write that failed was told already, naming the file and the cause;
    // a missing folder is the one case left to say here.
    if (!QFileInfo(folder).isDir())
      ShowWriteFailed(folder + kFormatsFileName,
                      {WriteFailure::Unavailable, QStringLiteral("The data folder \"%1\" is missing").arg(folder)});
    // Any failure returns false with the dialog open and FModified kept.
    return false;
  }
  // The host reloads formats first, then gets the active country and current format, so both refer
  // to the reloaded catalogue.
  host_.UpdateFormatManager();
  host_.SetActiveCountry(ComboBoxCountry->currentText().trimmed());
  if (selected) host_.SetCurrentFormat(*selected);
  if (TLogManager* log = host_.LogManager()) log->AddRecord(LogKind::FormatsEditor, LogText::PhotoFormatsSaved());
  FModified = false;
  accept();
  return true;
}

// Escape and closing the window come here. With changes, Yes tries to save, No discards them and
// closes, and any other answer keeps the dialog open.
void TFormFormats::reject() {
  if (FModified) {
    switch (ShowMessageBox(QStringLiteral("Сохранить внесенные изменения в форматы?"),
                           {MsgButtons::YesNoCancel, MsgIcon::Question})) {
      case MsgResult::Yes:
        SaveFormats();  // closes with Accepted when written; stays open otherwise
        return;
      case MsgResult::No:
        break;
      default:
        return;
    }
  }
  QDialog::reject();
}

bool TFormFormats::eventFilter(QObject* watched, QEvent* event) {
  // Key presses on fields marked "decimalField" (the length fields and the price editors) are
  // filtered. Price editors allow any number of decimals; the other fields allow the shown unit's
  // number.
  if (event->type() == QEvent::KeyPress && watched->property("decimalField").toBool())
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      const int decimals = edit->property("priceField").toBool() ? -1 : Decimals();
      return FilterDecimalKey(edit, static_cast<QKeyEvent*>(event), decimals);
    }
  return QDialog::eventFilter(watched, event);
}

}  // namespace idsnap
