#include "photo/ui/format_catalogue_editor.h"

#include <QCheckBox>
#include <QComboBox>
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

#include "foundation/application_settings.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

const QStringList kCountries = {QStringLiteral("Россия"), QStringLiteral("Украина")};
const QStringList kUnitNames = {QStringLiteral("мм"), QStringLiteral("дюймы"), QStringLiteral("пиксели")};
const QStringList kCornerCaptions = {QStringLiteral("Без уголка"),    QStringLiteral("Растушевка"),
                                     QStringLiteral("Правый прямой"), QStringLiteral("Левый прямой"),
                                     QStringLiteral("Левый круглый"), QStringLiteral("Правый круглый")};
constexpr int kPreviewDpi = 180;
const QColor kPhotoCountCell(142, 206, 243);

double Clamp(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// A decimal text read with "." or "," as the separator; nullopt when no number.
std::optional<double> ReadDecimal(QString text) {
  text = text.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Digits, backspace and one decimal separator; "," and "." become the
// locale's. True when the key was swallowed.
bool FilterDecimalKey(QLineEdit* edit, QKeyEvent* key) {
  const QString text = key->text();
  if (text.isEmpty() || !text.at(0).isPrint() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return false;  // moves, deletions and shortcuts pass
  const QChar c = text.at(0);
  if (c.isDigit() && c.unicode() < 128) return false;
  if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
    const QString separator = QLocale().decimalPoint();
    QString rest = edit->text();
    if (edit->hasSelectedText()) rest.remove(edit->selectionStart(), edit->selectedText().size());
    if (!rest.contains(separator) && !rest.contains(QLatin1Char('.')) && !rest.contains(QLatin1Char(',')))
      edit->insert(separator);
  }
  return true;
}

// The price cells' editor takes the key filter too.
class PriceDelegate : public QStyledItemDelegate {
 public:
  PriceDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), filter_(filter) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      editor->setProperty("decimalField", true);
      editor->installEventFilter(filter_);
    }
    return editor;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem moved = option;
    moved.rect.adjust(2, 0, 0, 0);  // the text sits 2 pixels in
    QStyledItemDelegate::paint(painter, moved, index);
  }

 private:
  QObject* filter_;
};

}  // namespace

TFormFormats::TFormFormats(FormatsEditorHost& host, QWidget* owner, Page page)
    : QDialog(owner), host_(host), FormatsManager_(std::make_unique<TFormatManager>()) {
  setObjectName(QStringLiteral("FormFormats"));
  setWindowTitle(QStringLiteral("Форматы"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ActiveCountry_ = host_.ActiveCountry();
  BuildWindow();
  SetupPreviewProject();
  FormatsManager_->LoadFromFolder(host_.DataFolder(), kFormatsFileName);
  typeBalloon_ = new TFormTypeDocs(*this, this);
  typeBalloon_->hide();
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
  ComboBoxCountry->addItems(kCountries);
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
  connect(ComboBoxCountry, &QComboBox::currentIndexChanged, this, [this] {
    if (UpdatingComponents) return;
    ActiveCountry_ = ComboBoxCountry->currentText();
    UpdateFormats(0);
  });
  connect(ListFormats, &QListWidget::currentRowChanged, this, [this] {
    if (!UpdatingComponents) SelectionChanged();
  });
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
  for (QToolButton* button : ButtonCorners)
    connect(button, &QToolButton::toggled, this, [this](bool on) {
      if (on) FieldChanged(true);
    });
  connect(StringGridPrice, &QTableWidget::itemChanged, this, change(false));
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
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(kFormatsEditorCancelled); });
}

void TFormFormats::SetupPreviewProject() {
  IdsnapProject_ = std::make_unique<TIdsnapProject>();
  IdsnapProject_->SetDPI(kPreviewDpi);
  IdsnapProject_->SetEnableCalibration(false);
}

TFormatInfo* TFormFormats::SelectedFormat() const {
  const int row = ListFormats->currentRow();
  return row >= 0 && row < int(entries_.size()) ? entries_[size_t(row)].Format : nullptr;
}

TUnits TFormFormats::ShownUnits() const { return TUnits(std::clamp(ComboBoxUnits1->currentIndex(), 0, 2)); }

int TFormFormats::Decimals() const { return ShownUnits() == unInch ? 2 : 0; }

double TFormFormats::Field(const QLineEdit* edit) const { return ReadDecimal(edit->text()).value_or(0.0); }

void TFormFormats::SetField(QLineEdit* edit, double value) {
  const QString text = QLocale().toString(value, 'f', Decimals());
  // A field that already reads as this value keeps its text (and cursor).
  if (ReadDecimal(edit->text()) == ReadDecimal(text)) return;
  edit->setText(text);
}

int TFormFormats::CornerType() const {
  for (int i = 0; i < 6; ++i)
    if (ButtonCorners[size_t(i)]->isChecked()) return i;
  return 0;
}

void TFormFormats::UpdateFormats(int ItemIndex) {
  UpdatingComponents = true;
  int country = kCountries.indexOf(ActiveCountry_);
  if (country < 0) country = 0;
  ComboBoxCountry->setCurrentIndex(country);
  ActiveCountry_ = ComboBoxCountry->currentText();
  FormatsManager_->GetCategoryFormats(ActiveCountry_, entries_);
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

void TFormFormats::FormatToComponents() {
  const TFormatInfo* format = SelectedFormat();
  LabelNoSelection->setVisible(!format);
  PanelFormat->setVisible(format != nullptr);
  if (!format) return;
  const bool was = UpdatingComponents;
  UpdatingComponents = true;
  const QSignalBlocker blockUnits1(ComboBoxUnits1), blockUnits2(ComboBoxUnits2);
  EditName->setText(format->Name);
  const int units = std::clamp(int(format->Units), 0, 2);
  ComboBoxUnits1->setCurrentIndex(units);
  ComboBoxUnits2->setCurrentIndex(units);
  SetField(EditW, format->W);
  SetField(EditH, format->H);
  EditInfo1->setText(format->Info1);
  iconIndex_ = format->IconIndex;
  ButtonIconIndex->setIcon(QIcon(DocumentTypeIcon(iconIndex_, QSize(32, 24))));
  CheckBoxGray->setChecked(format->Grayscale);
  ComboBoxLayout->setCurrentIndex(format->LayoutType == ltGOST ? 1 : 0);
  SetField(EditBorderTop, format->BorderTop);
  SetField(EditBorderBottom, format->BorderBottom);
  SetField(EditHeadSize, format->H - format->BorderTop - format->BorderBottom);
  SetField(EditFrontSize, format->FrontSize);
  ComboBoxPaper->setCurrentIndex(format->PaperType == psMatt ? 1 : 0);
  EditPhotoCount->setValue(format->PhotoCount);
  CheckBoxWhite->setChecked(format->WhiteBorder);
  ButtonCorners[size_t(std::clamp(format->CornerType, 0, 5))]->setChecked(true);
  SetField(EditCornerW, format->CornerW);
  SetField(EditCornerH, format->CornerH);
  CheckBoxFaceSize->setChecked(format->FaceSizeEnabled);
  EditFaceSize1->setValue(int(std::nearbyint(format->FaceSizeMin)));
  EditFaceSize2->setValue(int(std::nearbyint(format->FaceSizeMax)));
  CheckBoxEyeDist->setChecked(format->EyesDistanceEnabled);
  SetField(EditEyeDist1, format->EyesDistanceMin);
  SetField(EditEyeDist2, format->EyesDistanceMax);
  LabelEyeUnits->setText(kUnitNames[units]);
  if (MemoInfo->toPlainText() != format->Info2) MemoInfo->setPlainText(format->Info2);
  FillPrices(*format);
  UpdatingComponents = was;
  UpdatePreview();
}

void TFormFormats::FillPrices(const TFormatInfo& format) {
  const QSignalBlocker block(StringGridPrice);
  for (int row = 0; row < kFormatPriceCount; ++row) {
    auto* count = new QTableWidgetItem(QString::number(row + 1));
    count->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGridPrice->setItem(row, 0, count);
    const float price = row < int(format.PriceArray.size()) ? format.PriceArray[size_t(row)] : 0.0f;
    StringGridPrice->setItem(row, 1, new QTableWidgetItem(QLocale().toString(double(price), 'f', 2)));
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
  if (!format || UpdatingComponents) return;
  format->Name = EditName->text();
  format->Units = ShownUnits();
  format->W = float(Field(EditW));
  format->H = float(Field(EditH));
  const double h = format->H, w = format->W;
  format->Info1 = EditInfo1->text();
  format->Info2 = MemoInfo->toPlainText();
  format->Grayscale = CheckBoxGray->isChecked();
  format->LayoutType = ComboBoxLayout->currentIndex() == 1 ? ltGOST : ltTwoPoints;
  format->BorderTop = float(Clamp(Field(EditBorderTop), 0, 0.7 * h));
  format->BorderBottom = float(Clamp(Field(EditBorderBottom), 0, 0.7 * h));
  format->FrontSize = float(Clamp(Field(EditFrontSize), 0.05 * h, 0.95 * h));
  format->PaperType = ComboBoxPaper->currentIndex() == 1 ? psMatt : ptGlaynez;
  format->PhotoCount = std::clamp(EditPhotoCount->value(), 0, 99);
  format->WhiteBorder = CheckBoxWhite->isChecked();
  format->CornerType = CornerType();
  format->CornerW = float(Clamp(Field(EditCornerW), 0, w));
  format->CornerH = float(Clamp(Field(EditCornerH), 0, h));
  format->FaceSizeEnabled = CheckBoxFaceSize->isChecked();
  format->FaceSizeMin = float(Clamp(EditFaceSize1->value(), 0, EditFaceSize2->value()));
  format->FaceSizeMax = float(Clamp(EditFaceSize2->value(), format->FaceSizeMin, 100));
  format->EyesDistanceEnabled = CheckBoxEyeDist->isChecked();
  format->EyesDistanceMin = float(Clamp(Field(EditEyeDist1), 0, Field(EditEyeDist2)));
  format->EyesDistanceMax = float(Clamp(Field(EditEyeDist2), format->EyesDistanceMin, w));
  format->IconIndex = iconIndex_;
  format->PriceArray.assign(kFormatPriceCount, 0.0f);
  for (int row = 0; row < kFormatPriceCount; ++row)
    if (const QTableWidgetItem* item = StringGridPrice->item(row, 1))
      format->PriceArray[size_t(row)] = float(ReadDecimal(item->text()).value_or(0.0));
  const int row = ListFormats->currentRow();
  if (QListWidgetItem* item = ListFormats->item(row)) item->setText(format->Name);
  entries_[size_t(row)].Name = format->Name;
  if (refreshPreview) UpdatePreview();
  Modified_ = true;
  PaintPriceRow();
}

void TFormFormats::FieldChanged(bool picture) {
  if (UpdatingComponents) return;
  ComponentsToFormat(picture);
  UpdateComponents();
}

void TFormFormats::MarginRule(bool typingTop) {
  if (UpdatingComponents || !SelectedFormat()) return;
  const double h = Field(EditH);
  const TUnits units = ShownUnits();
  const double m = units == unMm ? 1.0 : units == unInch ? 0.1 : 32.0;
  const double top = Clamp(Field(EditBorderTop), 0.01 * h, 0.7 * h);
  const double bottom = Clamp(Field(EditBorderBottom), 0.01 * h, 0.7 * h);
  const bool was = UpdatingComponents;
  UpdatingComponents = true;
  SetField(EditHeadSize, Clamp(h - top - bottom, m, h - bottom));
  UpdatingComponents = was;
  ComponentsToFormat(true);
  if (!typingTop) FormatToComponents();
  UpdateComponents();
}

void TFormFormats::HeadSizeRule(bool typingHead) {
  if (UpdatingComponents || !SelectedFormat() || EditHeadSize->text().trimmed().isEmpty()) return;
  const double h = Field(EditH);
  const TUnits units = ShownUnits();
  const double m = units == unMm ? 2.0 : units == unInch ? 0.1 : 32.0;
  const double head = Clamp(Field(EditHeadSize), 0.15 * h, 0.95 * h);
  const double top = Field(EditBorderTop);
  const bool was = UpdatingComponents;
  UpdatingComponents = true;
  SetField(EditBorderBottom, Clamp(h - top - head, m, h - top));
  UpdatingComponents = was;
  ComponentsToFormat(true);
  if (!typingHead) FormatToComponents();
  UpdateComponents();
}

void TFormFormats::UnitsChanged(int index) {
  TFormatInfo* format = SelectedFormat();
  if (UpdatingComponents || !format || index < 0) return;
  {
    const QSignalBlocker block1(ComboBoxUnits1), block2(ComboBoxUnits2);
    ComboBoxUnits1->setCurrentIndex(index);
    ComboBoxUnits2->setCurrentIndex(index);
  }
  const TUnits from = format->Units, to = TUnits(index);
  const long double dpi = ApplicationSettings().GlobalDPI;
  UpdatingComponents = true;
  // From the format's values, not the rounded texts of the fields.
  const std::pair<QLineEdit*, double> lengths[] = {{EditW, format->W},
                                                   {EditH, format->H},
                                                   {EditBorderTop, format->BorderTop},
                                                   {EditBorderBottom, format->BorderBottom},
                                                   {EditHeadSize, format->H - format->BorderTop - format->BorderBottom},
                                                   {EditFrontSize, format->FrontSize},
                                                   {EditCornerW, format->CornerW},
                                                   {EditCornerH, format->CornerH},
                                                   {EditEyeDist1, format->EyesDistanceMin},
                                                   {EditEyeDist2, format->EyesDistanceMax}};
  for (const auto& [edit, value] : lengths)
    edit->setText(QLocale().toString(double(ConvertUnits(from, to, value, dpi, dpi)), 'f', Decimals()));
  LabelEyeUnits->setText(kUnitNames[index]);
  UpdatingComponents = false;
  ComponentsToFormat(true);
  UpdateComponents();
}

void TFormFormats::UpdateComponents() {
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
  const bool heightShown = corner == 0 || corner == 1;
  EditCornerH->setVisible(heightShown);
  LabelCornerH->setVisible(heightShown);
  LabelCornerW->setText(heightShown ? QStringLiteral("Ширина:") : QStringLiteral("Размер:"));
  const bool selected = SelectedFormat() != nullptr;
  ButtonDelete->setEnabled(selected);
  ButtonDuplicate->setEnabled(selected);
  ButtonSave->setEnabled(ListFormats->count() > 0);
}

void TFormFormats::UpdatePreview() {
  const TFormatInfo* format = SelectedFormat();
  if (!format) return;
  const Bitmap32* picture =
      RenderFormatPreview(*IdsnapProject_, *format, ApplicationSettings().IndexPreviewPhoto, hmNone);
  if (picture && !picture->Empty()) {
    LabelErrors->hide();
    ImagePreview->setPixmap(QPixmap::fromImage(picture->Image())
                                .scaled(ImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return;
  }
  ImagePreview->setPixmap(QPixmap());
  QStringList errors;
  for (const QString& text :
       {IdsnapProject_->ErrorsLoad(), IdsnapProject_->ErrorsFormat(), IdsnapProject_->ErrorsCrop()})
    if (!text.isEmpty()) errors << text;
  LabelErrors->setText(errors.join(QLatin1Char('\n')).trimmed());
  LabelErrors->show();
}

void TFormFormats::SetIconIndex(int32_t iconIndex) {
  iconIndex_ = iconIndex;
  ButtonIconIndex->setIcon(QIcon(DocumentTypeIcon(iconIndex_, QSize(32, 24))));
  FieldChanged(false);
}

void TFormFormats::ShowTypeBalloon() {
  const QPoint below = ButtonIconIndex->mapToGlobal(QPoint(ButtonIconIndex->width() / 2, ButtonIconIndex->height()));
  typeBalloon_->move(below.x() - TFormTypeDocs::kWidth / 2, below.y() - 12);
  typeBalloon_->show();
  typeBalloon_->UpdateSelectFormat();
}

void TFormFormats::AddClick() {
  auto format = std::make_unique<TFormatInfo>();
  format->Name = texts::CaptionNewFormat;
  format->Category = ComboBoxCountry->currentText();
  const TFormatInfo* added = FormatsManager_->AddFormat(std::move(format));
  Modified_ = true;
  UpdateFormats(0);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Format == added) ListFormats->setCurrentRow(int(i));
}

void TFormFormats::DuplicateClick() {
  const TFormatInfo* selected = SelectedFormat();
  if (!selected) return;
  const int row = ListFormats->currentRow();
  auto copy = std::make_unique<TFormatInfo>();
  copy->Assing(selected);
  FormatsManager_->InsertFormat(FormatsManager_->GetFormatIndex(selected->Id), std::move(copy));
  Modified_ = true;
  // The copy takes the original's place; the original, below it, stays selected.
  UpdateFormats(row + 1);
}

void TFormFormats::DeleteClick() {
  const TFormatInfo* selected = SelectedFormat();
  if (!selected) return;
  if (ShowMessageBox(QStringLiteral("Удалить выбранный формат?"), {MsgButtons::YesNo, MsgIcon::Question}) !=
      MsgResult::Yes)
    return;
  const int row = ListFormats->currentRow();
  FormatsManager_->DeleteFormat(selected->Id);
  Modified_ = true;
  UpdateFormats(std::max(row, 0));
}

bool TFormFormats::SaveFormats() {
  const TFormatInfo* selected = SelectedFormat();
  FormatsManager_->Sort();
  if (!FormatsManager_->SaveToFolder(host_.DataFolder())) {
    const QString error = FormatsManager_->LastErr().isEmpty()
                              ? QStringLiteral("Не удалось сохранить %1").arg(host_.DataFolder() + kFormatsFileName)
                              : FormatsManager_->LastErr();
    ShowMessageBox(error, {MsgButtons::OK, MsgIcon::Error});
    return false;
  }
  host_.UpdateFormatManager();
  host_.SetActiveCountry(ComboBoxCountry->currentText());
  if (selected) host_.SetCurrentFormat(*selected);
  if (TLogManager* log = host_.LogManager()) log->AddRecord(LogKind::FormatsEditor, LogText::PhotoFormatsSaved());
  Modified_ = false;
  accept();
  return true;
}

void TFormFormats::reject() {
  if (Modified_) {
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
  if (event->type() == QEvent::KeyPress && watched->property("decimalField").toBool())
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      return FilterDecimalKey(edit, static_cast<QKeyEvent*>(event));
    }
  return QDialog::eventFilter(watched, event);
}

}  // namespace idsnap
