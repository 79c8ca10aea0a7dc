// The main window's print page: the sheet of the current photo in its view
// with the buttons over it, the page's controls (the print controller's form),
// their deferred application through TimerHelp, the commands on the selected
// photo, printing, and saving the photo or the sheet.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "editor/actions_recents.h"
#include "editor/ui/main_form.h"
#include "editor/ui/main_form_hosts.h"
#include "editor/ui/main_form_print_page.h"
#include "editor/ui/main_form_widgets.h"
#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "photo/idsnap_project.h"
#include "photo/ui/format_picker.h"
#include "print/actions_print.h"
#include "print/ads_design.h"
#include "print/printer_paper.h"
#include "print/sheet_view.h"
#include "print/template_list.h"
#include "print/ui/ads_window.h"
#include "print/ui/paper_windows.h"
#include "print/ui/sheet_widget.h"
#include "print/ui/template_windows.h"

namespace idsnap {

namespace {

// The item order is the marker type's order: a combo index goes through MarkerOf as a
// print::TMarkerType, so each caption must line up with an enumerator from mtNone to mtLine.
const QStringList kMarkerCaptions = {QStringLiteral("Нет"), QStringLiteral("Обычные"), QStringLiteral("Крестики"),
                                     QStringLiteral("Линии")};
// Shared by BuildPanelPrint1 and PanelPrint1Resize, which puts the caption back when the panel
// grows past kSetFormatMinPanel again.
const QString kSetFormatCaption = QStringLiteral("Сменить формат фотографии");
const QString kPrintResetCaption = QStringLiteral("Сбросить все");

// PanelPrint1: below these widths its two wide buttons show their icons only.
constexpr int kSetFormatMinPanel = 420;
// Example: a 450-pixel panel shows the set-format caption (450 >= 420) but only the reset icon
// (450 < 500); at 520 both captions show.
constexpr int kPrintResetMinPanel = 500;
// Width of every icon-only button on the panel, including the two wide buttons when
// PanelPrint1Resize collapses them.
constexpr int kIconButtonWidth = 37;
// Fixed width of the set-format button while its caption shows.
constexpr int kSetFormatWidth = 229;
// Fixed width of the reset button while its caption shows.
constexpr int kPrintResetWidth = 126;

// The save dialog's types: caption, patterns, default extension.
struct SaveType {
  // Readable name shown before the patterns in the dialog's filter line.
  const char* caption;
  // Space-separated glob patterns, written in parentheses after the caption.
  const char* patterns;
  // Extension without a dot, given as the dialog's default suffix and appended by SaveProjectImage
  // when the chosen name has none.
  const char* suffix;
};
// An entry's position is the save type index kept in saveTypeIndex_; the first entry (JPEG) is the
// fallback for an out-of-range index.
constexpr SaveType kSaveTypes[] = {
    {"Изображения JPEG", "*.jpg *.jpeg", "jpg"},
    {"Изображения PNG", "*.png", "png"},
    {"Изображения TIFF", "*.tif *.tiff", "tif"},
    {"Изображения BMP", "*.bmp", "bmp"},
};
// Bound for every loop and range check over kSaveTypes.
constexpr int kSaveTypeCount = int(std::size(kSaveTypes));

// Builds "caption (patterns)"; SaveImageTypeOf matches the dialog's answer against this exact
// text, so both directions must come from here. The caller keeps i within 0..kSaveTypeCount-1.
QString SaveTypeFilter(int i) {
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kSaveTypes[i].caption), QLatin1String(kSaveTypes[i].patterns));
}

// A combo with no current item gives -1, and any index outside mtNone..mtLine likewise becomes
// mtNone.
print::TMarkerType MarkerOf(int index) {
  return index >= print::mtNone && index <= print::mtLine ? print::TMarkerType(index) : print::mtNone;
}

// The resolution a picture carries, -1 for none.
int StoredDpi(const Bitmap32& bitmap) {
  // Zero or negative dots per metre means the picture carries no resolution.
  const int dpm = bitmap.Image().dotsPerMeterX();
  // There are 0.0254 metres per inch: 11811 dots per metre gives 299.9994, rounded to 300.
  return dpm > 0 ? Round(dpm * 0.0254) : -1;
}

}  // namespace

// Every type appears in the filter, joined by ";;" as Qt's file dialogs expect. Example: typeIndex
// 7 is out of range, so the JPEG filter is preselected and "jpg" becomes the default suffix.
FileRequest SaveImageDialogRequest(int typeIndex) {
  FileRequest request;
  QStringList filters;
  for (int i = 0; i < kSaveTypeCount; ++i) filters << SaveTypeFilter(i);
  request.filter = filters.join(QStringLiteral(";;"));
  const int type = typeIndex >= 0 && typeIndex < kSaveTypeCount ? typeIndex : 0;
  request.selectedFilter = filters[type];
  request.defaultSuffix = QLatin1String(kSaveTypes[type].suffix);
  return request;
}

// Reverse of SaveTypeFilter by exact text; -1 for any other text (an empty filter, say), in which
// case callers keep the type they had.
int SaveImageTypeOf(const QString& selectedFilter) {
  for (int i = 0; i < kSaveTypeCount; ++i)
    if (selectedFilter == SaveTypeFilter(i)) return i;
  return -1;
}

// --- The controller's form --------------------------------------------------------------

print::PrintPageState TMainForm::PrintPageAdapter::ReadControls() const {
  // Snapshots every page control into the state the print controller reads as its form;
  // WriteControls is the inverse.
  print::PrintPageState s;
  s.PageFormatCaption = f_.FButtonPageFormat->text();
  QComboBox* count = f_.FComboBoxPhotoCount;
  // The whole item list is copied so WriteControls can tell whether the list really changed.
  for (int i = 0; i < count->count(); ++i) s.PhotoCounts << count->itemText(i);
  s.PhotoCountText = count->currentText();
  // A typed text selects the item it equals, else none.
  s.PhotoCountIndex = count->findText(s.PhotoCountText, Qt::MatchExactly);
  s.Rotate = f_.FCheckBoxPrintRotate->isChecked();
  s.MarkerIndex = f_.FComboBoxMarker->currentIndex();
  s.Portrait = f_.FButtonPortrait->isChecked();
  // The five edits are read as top, left, bottom, right and blocks; WriteControls writes them back
  // in the same order.
  s.BorderTop = double(f_.FEditPageBorder[0]->Value());
  s.BorderLeft = double(f_.FEditPageBorder[1]->Value());
  s.BorderBottom = double(f_.FEditPageBorder[2]->Value());
  s.BorderRight = double(f_.FEditPageBorder[3]->Value());
  s.BorderBlocks = double(f_.FEditPageBorder[4]->Value());
  // Precision is not read from the edits; it is whatever WriteControls last stored.
  s.BorderDecimals = decimals_;
  s.Ads = f_.FCheckBoxAds->isChecked();
  // Reported from the button itself, so its enabled state round-trips through the controller.
  s.ResetEnabled = f_.FButtonPrintReset->isEnabled();
  s.PaperInfo = f_.FLabelInfoPaper->text();
  return s;
}

// Every input is signal-blocked so that writing the controller's state back does not call
// EditPageBorder1Change and friends, which would arm the Help timer and mark the project modified
// again.
void TMainForm::PrintPageAdapter::WriteControls(const print::PrintPageState& s) {
  // Each blocker lives until the function returns, so all writes below happen with signals off.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QObject* o : std::initializer_list<QObject*>{f_.FComboBoxPhotoCount, f_.FCheckBoxPrintRotate, f_.FComboBoxMarker,
                                                    f_.FButtonPortrait, f_.FButtonLandscape, f_.FCheckBoxAds})
    blockers.push_back(std::make_unique<QSignalBlocker>(o));
  for (TsVnDecimalSpinEdit* e : f_.FEditPageBorder) blockers.push_back(std::make_unique<QSignalBlocker>(e));

  f_.FButtonPageFormat->setText(s.PageFormatCaption);
  QComboBox* count = f_.FComboBoxPhotoCount;
  QStringList items;
  for (int i = 0; i < count->count(); ++i) items << count->itemText(i);
  // Items are replaced only when the list differs, so an unchanged list is not cleared and
  // refilled on every write.
  if (items != s.PhotoCounts) {
    count->clear();
    count->addItems(s.PhotoCounts);
  }
  // An index of -1 clears the selection, and the typed text is then restored: a state with index
  // -1 and text "7" shows "7" with no item selected, matching what ReadControls reports.
  count->setCurrentIndex(s.PhotoCountIndex);
  if (s.PhotoCountIndex < 0) count->setEditText(s.PhotoCountText);
  f_.FCheckBoxPrintRotate->setChecked(s.Rotate);
  // A stale or negative marker index lands on mtNone instead of leaving the combo without a
  // current item.
  f_.FComboBoxMarker->setCurrentIndex(MarkerOf(s.MarkerIndex));
  f_.FButtonPortrait->setChecked(s.Portrait);
  // Setting landscape second is what switches the pair when Portrait is false: both radios share a
  // parent, and Qt unchecks a checked auto-exclusive radio only when another one is checked.
  f_.FButtonLandscape->setChecked(!s.Portrait);
  decimals_ = s.BorderDecimals;
  // Same order as ReadControls: top, left, bottom, right, blocks.
  const double values[5] = {s.BorderTop, s.BorderLeft, s.BorderBottom, s.BorderRight, s.BorderBlocks};
  for (size_t i = 0; i < f_.FEditPageBorder.size(); ++i) {
    // Each edit gets the new precision before its value.
    f_.FEditPageBorder[i]->SetDecimalPlaces(decimals_);
    f_.FEditPageBorder[i]->SetValue(values[i]);
  }
  f_.FCheckBoxAds->setChecked(s.Ads);
  f_.FButtonPrintReset->setEnabled(s.ResetEnabled);
  f_.FLabelInfoPaper->setText(s.PaperInfo);
}

// Called by the controller when the sheet changes; before AttachActionsPrint has created
// printSheet_ there is nothing to show.
void TMainForm::PrintPageAdapter::SheetChanged() {
  if (f_.printSheet_) print::ShowSheetIn(*f_.FImagePrintProject, *f_.printSheet_);
}

// --- Building -----------------------------------------------------------------------------

QWidget* TMainForm::BuildPanelPrint1(QWidget* parent) {
  // The form itself filters this panel's events.
  FPanelPrint1 = new QWidget(parent);
  FPanelPrint1->setObjectName(QStringLiteral("PanelPrint1"));
  // Resizes of this panel can therefore reach the form's event filter.
  FPanelPrint1->installEventFilter(this);
  auto* row = new QHBoxLayout(FPanelPrint1);
  row->setContentsMargins(4, 4, 4, 4);
  // An empty caption makes an icon-only button, and an empty hint makes the caption the tooltip.
  auto tool = [&](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(FPanelPrint1);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(32);
    row->addWidget(b);
    return b;
  };
  // The tooltip is set once from the caption, so it still names the command after
  // PanelPrint1Resize clears the text.
  FButtonSetFormat = tool("ButtonSetFormat", kSetFormatCaption, QString(), QStyle::SP_FileDialogDetailedView);
  connect(FButtonSetFormat, &QToolButton::clicked, this, [this] { ButtonSetFormatClick(); });
  FButtonPrintRotate1 =
      tool("ButtonPrintRotate1", QString(), QStringLiteral("Повернуть фото влево"), QStyle::SP_ArrowLeft);
  connect(FButtonPrintRotate1, &QToolButton::clicked, this, [this] { ButtonPrintRotateClick(-90); });
  FButtonPrintRotate2 =
      tool("ButtonPrintRotate2", QString(), QStringLiteral("Повернуть фото вправо"), QStyle::SP_ArrowRight);
  connect(FButtonPrintRotate2, &QToolButton::clicked, this, [this] { ButtonPrintRotateClick(90); });
  // The desktop theme's rotate icons are used where the theme has them; otherwise the style's
  // arrows stay.
  FButtonPrintRotate1->setIcon(QIcon::fromTheme(QStringLiteral("object-rotate-left"), FButtonPrintRotate1->icon()));
  FButtonPrintRotate2->setIcon(QIcon::fromTheme(QStringLiteral("object-rotate-right"), FButtonPrintRotate2->icon()));
  FButtonPrintDelete =
      tool("ButtonPrintDelete", QString(), QStringLiteral("Удалить выбранное фото"), QStyle::SP_TrashIcon);
  connect(FButtonPrintDelete, &QToolButton::clicked, this, [this] { ButtonPrintDeleteClick(); });
  // Pushes the reset button to the far end of the row.
  row->addStretch(1);
  FButtonPrintReset = tool("ButtonPrintReset", kPrintResetCaption, QStringLiteral("Сбросить ручную настройку слоев"),
                           QStyle::SP_DialogResetButton);
  // Stays disabled until a template is applied or the controller's state enables it through
  // WriteControls.
  FButtonPrintReset->setEnabled(false);
  connect(FButtonPrintReset, &QToolButton::clicked, this, [this] { ButtonPrintResetClick(); });
  // The two wide buttons get their widths from PanelPrint1Resize, not here.
  for (QToolButton* b : {FButtonPrintRotate1, FButtonPrintRotate2, FButtonPrintDelete})
    b->setFixedWidth(kIconButtonWidth);
  // Run once while building, so the wide buttons have a fixed width and caption before the panel's
  // first resize.
  PanelPrint1Resize();
  return FPanelPrint1;
}

QWidget* TMainForm::BuildPrintPage() {
  auto* page = new QWidget(FPageControlMain);
  page->setObjectName(QStringLiteral("PagePrint"));
  auto* pageBox = new QVBoxLayout(page);
  scrollBoxPrint_ = new QScrollArea(page);
  scrollBoxPrint_->setObjectName(QStringLiteral("ScrollBoxPrint"));
  scrollBoxPrint_->setWidgetResizable(true);
  scrollBoxPrint_->setFrameShape(QFrame::NoFrame);
  // With the content resizable and no horizontal bar, the content is squeezed to the area's width
  // and scrolls only vertically.
  scrollBoxPrint_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scrollBoxPrint_);
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);

  auto* paperRow = new QHBoxLayout();
  FButtonPageFormat = new QToolButton(content);
  FButtonPageFormat->setObjectName(QStringLiteral("ButtonPageFormat"));
  FButtonPageFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FButtonPageFormat->setMinimumHeight(36);
  FButtonPageFormat->setArrowType(Qt::DownArrow);
  FButtonPageFormat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Bound to pressed rather than clicked, so the paper popup opens on mouse down.
  connect(FButtonPageFormat, &QToolButton::pressed, this, [this] { ButtonPageFormatMouseDown(); });
  paperRow->addWidget(FButtonPageFormat, 1);
  FButtonPageCatalog = Button(QStringLiteral("ButtonPageCatalog"), QStringLiteral("Настройка"), content);
  FButtonPageCatalog->setMinimumHeight(36);
  connect(FButtonPageCatalog, &QPushButton::clicked, this, [this] { ButtonPageCatalogClick(); });
  paperRow->addWidget(FButtonPageCatalog);
  box->addLayout(paperRow);

  // The box is given FEditPageBorder and the handler to run when a border edit changes.
  QGroupBox* margins = print::PageBorderBox(content, QStringLiteral("Расстояние между фото:"), FEditPageBorder,
                                            [this] { EditPageBorder1Change(); });
  box->addWidget(margins);

  auto* templates = new QGroupBox(QStringLiteral("Шаблоны печати:"), content);
  auto* templateRow = new QHBoxLayout(templates);
  FBtnSelectTemplate = Button(QStringLiteral("BtnSelectTemplate"), QStringLiteral("Выбрать шаблон"), templates);
  FBtnSaveTemplate = Button(QStringLiteral("BtnSaveTemplate"), QStringLiteral("Сохранить шаблон"), templates);
  for (QPushButton* b : {FBtnSelectTemplate, FBtnSaveTemplate}) templateRow->addWidget(b);
  connect(FBtnSelectTemplate, &QPushButton::clicked, this, [this] { BtnSelectTemplateClick(); });
  connect(FBtnSaveTemplate, &QPushButton::clicked, this, [this] { BtnSaveTemplateClick(); });
  box->addWidget(templates);

  auto* params = new QGroupBox(QStringLiteral("Параметры:"), content);
  auto* form = new QGridLayout(params);
  auto* countLabel = new QLabel(QStringLiteral("Число фото:"), params);
  FComboBoxPhotoCount = new QComboBox(params);
  FComboBoxPhotoCount->setObjectName(QStringLiteral("ComboBoxPhotoCount"));
  // Editable so a count missing from the list can be typed.
  FComboBoxPhotoCount->setEditable(true);
  // Typed text is never added as an item, so findText in ReadControls returns -1 for it.
  FComboBoxPhotoCount->setInsertPolicy(QComboBox::NoInsert);
  countLabel->setBuddy(FComboBoxPhotoCount);
  // Both signals reach one handler; ArmHelpTimer ignores calls while the timer runs, so a burst of
  // edits ends in a single deferred read.
  connect(FComboBoxPhotoCount, &QComboBox::currentIndexChanged, this, [this] { EditPageBorder1Change(); });
  connect(FComboBoxPhotoCount, &QComboBox::editTextChanged, this, [this] { EditPageBorder1Change(); });
  form->addWidget(countLabel, 0, 0);
  form->addWidget(FComboBoxPhotoCount, 0, 1);
  FCheckBoxPrintRotate = new QCheckBox(QStringLiteral("Повернуть"), params);
  FCheckBoxPrintRotate->setObjectName(QStringLiteral("CheckBoxPrintRotate"));
  // clicked fires only for the user, not for setChecked in WriteControls.
  connect(FCheckBoxPrintRotate, &QCheckBox::clicked, this, [this] { EditPageBorder1Change(); });
  form->addWidget(FCheckBoxPrintRotate, 1, 0, 1, 2);
  FCheckBoxAds = new QCheckBox(QStringLiteral("Рекламный блок:"), params);
  FCheckBoxAds->setObjectName(QStringLiteral("CheckBoxAds"));
  // ButtonAdsClick also reaches this handler by calling click() on the box.
  connect(FCheckBoxAds, &QCheckBox::clicked, this, [this] { CheckBoxAdsClick(); });
  FButtonAds = Button(QStringLiteral("ButtonAds"), QStringLiteral("Настроить"), params);
  connect(FButtonAds, &QPushButton::clicked, this, [this] { ButtonAdsClick(); });
  form->addWidget(FCheckBoxAds, 2, 0);
  form->addWidget(FButtonAds, 2, 1);
  auto* markerLabel = new QLabel(QStringLiteral("Маркеры обрезки:"), params);
  FComboBoxMarker = new QComboBox(params);
  FComboBoxMarker->setObjectName(QStringLiteral("ComboBoxMarker"));
  FComboBoxMarker->addItems(kMarkerCaptions);
  markerLabel->setBuddy(FComboBoxMarker);
  connect(FComboBoxMarker, &QComboBox::currentIndexChanged, this, [this] { ComboBoxMarkerChange(); });
  form->addWidget(markerLabel, 3, 0);
  form->addWidget(FComboBoxMarker, 3, 1);
  FButtonPortrait = new QRadioButton(QStringLiteral("Книжная"), params);
  FButtonPortrait->setObjectName(QStringLiteral("ButtonPortrait"));
  // Portrait is the starting orientation; the pair is exclusive because both radios share params.
  FButtonPortrait->setChecked(true);
  FButtonLandscape = new QRadioButton(QStringLiteral("Альбомная"), params);
  FButtonLandscape->setObjectName(QStringLiteral("ButtonLandscape"));
  connect(FButtonPortrait, &QRadioButton::clicked, this, [this] { EditPageBorder1Change(); });
  connect(FButtonLandscape, &QRadioButton::clicked, this, [this] { EditPageBorder1Change(); });
  form->addWidget(FButtonPortrait, 4, 0);
  form->addWidget(FButtonLandscape, 4, 1);
  box->addWidget(params);
  box->addStretch(1);
  scrollBoxPrint_->setWidget(content);
  pageBox->addWidget(scrollBoxPrint_, 1);

  // Starts with the glossy-paper text; WriteControls replaces it with the state's PaperInfo.
  FLabelInfoPaper = new QLabel(print::kPaperInfoGlossy, page);
  FLabelInfoPaper->setObjectName(QStringLiteral("LabelInfoPaper"));
  FLabelInfoPaper->setWordWrap(true);
  pageBox->addWidget(FLabelInfoPaper);
  pageBox->addStretch(0);

  auto* bottom = new QGridLayout();
  FButtonPrintPage = Button(QStringLiteral("ButtonPrintPage"), QStringLiteral("Печать листа"), page);
  connect(FButtonPrintPage, &QPushButton::clicked, this, [this] { ButtonPrintPageClick(); });
  FButtonSavePhoto = Button(QStringLiteral("ButtonSavePhoto"), QStringLiteral("Сохранить лист"), page);
  // -1 keeps the save type used last.
  connect(FButtonSavePhoto, &QPushButton::clicked, this, [this] { SaveProjectImage(-1); });
  // Discs come with their window.
  FButtonExPrint = Button(QStringLiteral("ButtonExPrint"), QStringLiteral("Печать блоков"), page);
  BuildExPrintMenu();
  FButtonBurnPage = Button(QStringLiteral("ButtonBurnPage"), QStringLiteral("Записать на диск"), page);
  // Disabled here.
  FButtonBurnPage->setEnabled(false);
  bottom->addWidget(FButtonPrintPage, 0, 0);
  bottom->addWidget(FButtonSavePhoto, 0, 1);
  bottom->addWidget(FButtonExPrint, 1, 0);
  bottom->addWidget(FButtonBurnPage, 1, 1);
  for (QPushButton* b : {FButtonPrintPage, FButtonSavePhoto, FButtonExPrint, FButtonBurnPage}) b->setMinimumHeight(36);
  pageBox->addLayout(bottom);

  // The sheet's popup; its shortcuts work while the sheet has the keyboard.
  FMenuPrintLayers = new QMenu(this);
  FMenuPrintLayers->setObjectName(QStringLiteral("MenuPrintLayers"));
  // A default-constructed key means the item has no shortcut.
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence key;
    std::function<void()> run;
  };
  // Order matters: MenuPrintLayersPopup treats entries 0 and 1 as photo-only and the rest as
  // needing any selection, and the loop below takes itemPrintLayers_.size() entries from this
  // array.
  const Item items[] = {
      {"ItemPrintFormat", "Сменить формат фотографии", {}, [this] { ButtonSetFormatClick(); }},
      {"ItemPrintCopy", "Создать копию", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { ItemPrintCopyClick(); }},
      {"ItemPrintRotate1", "Повернуть против часовой стрелки", {}, [this] { ButtonPrintRotateClick(-90); }},
      {"ItemPrintRotate2", "Повернуть по часовой стрелке", {}, [this] { ButtonPrintRotateClick(90); }},
      {"ItemPrintDelete", "Удалить", QKeySequence(Qt::Key_Delete), [this] { ButtonPrintDeleteClick(); }},
  };
  for (size_t i = 0; i < itemPrintLayers_.size(); ++i) {
    QAction* a = FMenuPrintLayers->addAction(QString::fromUtf8(items[i].caption));
    a->setObjectName(QLatin1String(items[i].name));
    a->setShortcut(items[i].key);
    // With the actions added to the sheet view and this context, Ctrl+D and Delete fire only while
    // the view or a child has focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, items[i].run);
    FImagePrintProject->addAction(a);
    itemPrintLayers_[i] = a;
  }
  // The shortcuts stay live outside the popup; each command checks the selection.
  connect(FMenuPrintLayers, &QMenu::aboutToHide, this, [this] {
    // Without this, an item disabled for the last popup would leave its shortcut dead until the
    // next popup.
    for (QAction* a : itemPrintLayers_) a->setEnabled(true);
  });
  FImagePrintProject->setContextMenuPolicy(Qt::CustomContextMenu);
  // The items' enabled states are refreshed from the current selection just before the menu shows.
  connect(FImagePrintProject, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    MenuPrintLayersPopup();
    FMenuPrintLayers->popup(FImagePrintProject->mapToGlobal(at));
  });
  // Only double clicks are used; the layer argument is ignored.
  connect(FImagePrintProject, &LayeredImageView::MouseDown, this, [this](const LayerMouseEvent& event, Layer*) {
    if (event.doubleClick) ImagePrintProjectDblClick();
  });
  return page;
}

// Example: at width 450 the set-format button keeps its caption at 229 pixels while reset becomes
// a 37-pixel icon; below 420 both are icons. Before BuildPanelPrint1 there is no panel and nothing
// happens.
void TMainForm::PanelPrint1Resize() {
  if (!FPanelPrint1) return;
  const int w = FPanelPrint1->width();
  const bool setFormatCaption = w >= kSetFormatMinPanel;
  FButtonSetFormat->setText(setFormatCaption ? kSetFormatCaption : QString());
  FButtonSetFormat->setToolButtonStyle(setFormatCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  FButtonSetFormat->setFixedWidth(setFormatCaption ? kSetFormatWidth : kIconButtonWidth);
  const bool resetCaption = w >= kPrintResetMinPanel;
  FButtonPrintReset->setText(resetCaption ? kPrintResetCaption : QString());
  FButtonPrintReset->setToolButtonStyle(resetCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  FButtonPrintReset->setFixedWidth(resetCaption ? kPrintResetWidth : kIconButtonWidth);
}

// --- The controller ------------------------------------------------------------------------

print::TActionsPrint* TMainForm::Actions() const { return context_ ? context_->ActionsPrint.get() : nullptr; }

// The sheet view and the form adapter are created once and reused if a controller is attached
// again; both are then handed to the controller.
void TMainForm::AttachActionsPrint(print::TActionsPrint& actions) {
  // The sheet view works on the layers of the print image view.
  if (!printSheet_) printSheet_ = std::make_unique<print::SheetView>(FImagePrintProject->Layers());
  if (!printPage_) printPage_ = std::make_unique<PrintPageAdapter>(*this);
  actions.SetView(printSheet_.get());
  actions.SetForm(printPage_.get());
  // The editor goes with the controller, before the view.
  print::ConnectPageEditor(*FImagePrintProject, *actions.PageEditor(), context_ ? context_.get() : nullptr);
}

// Returns true only when the paper was applied, the form refreshed and the page redrawn.
bool TMainForm::SelectPageFormat(int Index, bool FirstSelect, bool FromTemplate) {
  print::TActionsPrint* actions = Actions();
  print::TPageManager* papers = context_ ? context_->PageManager.get() : nullptr;
  if (!actions || !papers) return false;
  const int count = papers->GetCount();
  // Index is corrected in two steps: out of range becomes 1, and if 1 is out of range too, 0 when
  // there is a single paper, else -1. Example: count 3, Index 5 gives 1; count 1 gives 0; count 0
  // gives -1.
  if (Index < 0 || Index >= count) Index = 1;
  if (Index >= count) Index = count == 1 ? 0 : -1;
  print::TPrintManager& manager = *actions->PrintManager();
  // Kept so a failed SelectPaper can restore the flag.
  const bool ignoredPaperType = actions->IgnorePaperType;
  // Only a sheet with hand-placed photos asks; a template-driven selection skips the question, and
  // a Yes sets IgnorePaperType.
  if (!FromTemplate && manager.HandPositions() && manager.GetImageCount() > 0) {
    if (AskYesNo(print::kMsgAskDisableTemplate, ModalQuestion::DisableTemplate) != MsgResult::Yes) return false;
    actions->IgnorePaperType = true;
  }
  // An empty paper list fails here, after the question above.
  if (Index < 0) return false;
  const print::TPageFormat* paper = papers->GetFormat(Index);
  // Stored page settings are read only on the first selection and only with a data folder;
  // otherwise the path is empty.
  const QString stored =
      FirstSelect && !context_->DataFolder().isEmpty() ? context_->DataFolder() + print::kPageSettingsFile : QString();
  if (!manager.SelectPaper(*paper, Index, stored, actions->SheetDPI())) {
    // The sheet stays as it was, its template too.
    actions->IgnorePaperType = ignoredPaperType;
    return false;
  }
  // Pushes the controller's state into the controls through the adapter.
  actions->WriteToForm();
  {
    // Orientation follows the paper with both radios blocked, so no change handler runs for it.
    const QSignalBlocker portrait(FButtonPortrait), landscape(FButtonLandscape);
    FButtonPortrait->setChecked(!paper->IsLandscape);
    FButtonLandscape->setChecked(paper->IsLandscape);
  }
  // Arms the Help timer with tag 0, so RunHelpAction later reads the form back into the
  // controller, and marks the project modified.
  EditPageBorder1Change();
  actions->ShowPrintPage(true, true, false, false);
  return true;
}

void TMainForm::SetPagePicker(print::TFormPageFormats* picker) { FFormPageFormats = picker; }

// The paper index is taken from the page settings' Tag; -1 without a controller.
int TMainForm::PaperIndex() const {
  const print::TActionsPrint* actions = Actions();
  return actions ? actions->PrintManager()->PageSettings().Tag : -1;
}

QString TMainForm::PaperCaption() const { return FButtonPageFormat->text(); }

void TMainForm::PaperChosen(int index) {
  // Picking the paper already in use does nothing.
  if (index == PaperIndex()) return;
  SelectPageFormat(index, false, false);
  // Set whatever SelectPageFormat returned.
  context_->ModifiedProject = true;
  // A count combo with no item selected after the change is moved to its first item with signals
  // blocked, then tag 0 is set and the Help timer started directly, without ArmHelpTimer's checks.
  if (FComboBoxPhotoCount->currentIndex() < 0 && FComboBoxPhotoCount->count() > 0) {
    {
      const QSignalBlocker blocker(FComboBoxPhotoCount);
      FComboBoxPhotoCount->setCurrentIndex(0);
    }
    context_->helpTag_ = 0;
    context_->StartTimer(EditorTimer::Help);
  }
}

void TMainForm::ButtonPageFormatMouseDown() {
  // Releases the button so it does not stay drawn pressed while the popup has the mouse.
  FButtonPageFormat->setDown(false);
  print::TPageManager* papers = context_ ? context_->PageManager.get() : nullptr;
  if (!FFormPageFormats || !papers) return;
  // The popup opens one pixel below the button's bottom edge.
  FFormPageFormats->Popup(&adapters_->paper, papers,
                          FButtonPageFormat->mapToGlobal(QPoint(0, FButtonPageFormat->height() + 1)));
}

void TMainForm::ButtonPageCatalogClick() {
  print::TPageManager* papers = context_ ? context_->PageManager.get() : nullptr;
  if (!papers) return;
  // Editing the paper catalogue needs the paper editor's pass.
  if (!AllowPassFunction(PassFunction::PaperEditor)) return;
  print::TFormPageCatalog catalogue(*papers, PaperIndex(), context_->DataFolder(), context_->LogManager.get(), this);
  if (catalogue.exec() != QDialog::Accepted) return;
  // The dialog's choice goes through SelectPageFormat, whose range correction also covers -1.
  SelectPageFormat(catalogue.SelectedIndex(), false, false);
}

// --- Templates ------------------------------------------------------------------------------

void TMainForm::BtnSaveTemplateClick() {
  // Between InitTemplateCreator and FinalTemplateCreator there is no early return, so the creator
  // is always finished and the save button always enabled again.
  print::TActionsPrint* actions = Actions();
  print::TTemplateList* list = context_ ? context_->TemplateList.get() : nullptr;
  print::TPageManager* papers = context_ ? context_->PageManager.get() : nullptr;
  if (!actions || !list || !papers) return;
  QString program = Paths::ProgramDir();
  // The template creator is given the program folder with a trailing slash.
  if (!program.endsWith(QLatin1Char('/'))) program += QLatin1Char('/');
  list->InitTemplateCreator(program);
  print::TemplateRenderer& renderer = *list->Renderer();
  actions->PrepareTemplateRenderer(renderer);
  actions->ShowTemplatePrintPage(renderer);
  // Disabled while the save window is open.
  FBtnSaveTemplate->setEnabled(false);
  print::TFormSaveTemplate window(*list, FButtonPageFormat->text(), this);
  if (window.exec() == QDialog::Accepted && !window.Name().isEmpty()) {
    const print::TPageFormat* paper = papers->GetFormat(actions->PrintManager()->PageSettings().Tag);
    print::TemplateSheet sheet;
    sheet.PrintManager = actions->PrintManager();
    sheet.Landscape = FButtonLandscape->isChecked();
    sheet.UseAds = FCheckBoxAds->isChecked();
    sheet.AdsRect = actions->GetAdsLocation(renderer.View);
    sheet.PageRotate = FCheckBoxPrintRotate->isChecked();
    sheet.DPI = actions->PrintManager()->PageSettings().DPI;  // its positions' pixels
    sheet.CurrentFormat = context_->Format.get();
    bool added = false;
    {
      BusyCursor busy;
      // Without a paper for the current Tag nothing is added; the preview callback passes the
      // list's fallback flag on to RenderTemplatePreview.
      added = paper && list->AddTemplate(window.Name(), *paper, sheet, [&](bool fallback) {
        return actions->RenderTemplatePreview(renderer, fallback);
      });
    }
    if (!added) {
      ShowMessageBox(print::kMsgCannotCreatePreview, {MsgButtons::OK, MsgIcon::Information});
    } else {
      // Only an added template reaches the save; Done reports saved, any other non-failed outcome
      // reports not saved.
      list->FillTemplateFormatInfoLast();
      // A failed write has told the user which file could not be written.
      const print::FileOutcome saved = list->SaveTemplates(list->TemplatesFileName());
      if (saved != print::FileOutcome::Failed)
        ShowMessageBox(saved == print::FileOutcome::Done ? print::kMsgTemplateSaved : print::kMsgTemplateNotSaved,
                       {MsgButtons::OK, MsgIcon::Information});
    }
  }
  FBtnSaveTemplate->setEnabled(true);
  list->FinalTemplateCreator();
}

void TMainForm::BtnSelectTemplateClick() {
  print::TActionsPrint* actions = Actions();
  print::TTemplateList* list = context_ ? context_->TemplateList.get() : nullptr;
  print::TPageManager* papers = context_ ? context_->PageManager.get() : nullptr;
  if (!actions || !list || !papers) return;
  EditorContext& ctx = *context_;
  // Marked modified as soon as the window opens, whatever the outcome.
  ctx.ModifiedProject = true;
  print::TFormPrintTemplates window(*list, actions->TemplateNum(), actions->TemplateName(), this);
  // A deleted template no longer applies; one before it moves the applied one up.
  window.OnTemplateDeleted = [actions](int deleted) {
    if (deleted == actions->TemplateNum()) {
      actions->SetTemplateNum(-1);
      actions->SetTemplateName(QString());
      actions->SetTemplateApplyed(false);
    } else if (deleted < actions->TemplateNum()) {
      actions->SetTemplateNum(actions->TemplateNum() - 1);
    }
  };
  // A number past the list's end does nothing; a negative number is the choice to drop the
  // template.
  if (window.exec() != QDialog::Accepted || window.TemplateNum() >= list->TemplateCount()) return;
  BusyCursor busy;
  if (window.TemplateNum() < 0) {
    actions->NoTemplatePlease(false);
    if (ctx.LogManager) ctx.LogManager->AddRecord(LogKind::Template, print::kLogTemplateDropped);
    return;
  }
  const int num = window.TemplateNum();
  // Taken as a copy, not a reference into the list.
  const print::TTemplate template_ = list->Templates[size_t(num)];
  // A template whose paper is missing is offered for adding; the new paper's index is found again
  // by its parameters.
  int index = papers->FindFormatByParams(&template_.PageFormat);
  bool paperAdded = false;
  if (index < 0) {
    if (ShowMessageBox(print::kMsgTemplatePaperMissing, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
      return;
    papers->AddFormat()->Assign(&template_.PageFormat);
    paperAdded = true;
    index = papers->FindFormatByParams(&template_.PageFormat);
    if (index < 0) {
      ShowMessageBox(print::kMsgTemplatePaperNotAdded, {MsgButtons::OK, MsgIcon::Information});
      return;
    }
  }
  // The returned snapshot is what CancelTemplateStart restores if the paper cannot be selected.
  const print::TActionsPrint::TemplateStart before = actions->StartTemplate(MarkerOf(FComboBoxMarker->currentIndex()));
  // FromTemplate is true so the hand-placed-photo question is skipped.
  const bool selected = SelectPageFormat(index, false, true);
  if (selected) actions->SetPaperFromTemplate(template_.PageFormat);
  // The change handlers the paper selection ran must not read the form again.
  if (QTimer* timer = ctx.Timer(EditorTimer::Help)) timer->stop();
  if (!selected) {
    // Its sheet cannot be made (the user has been told): the page stays as
    // it was, and a paper added for it would only offer that sheet again.
    actions->CancelTemplateStart(before);
    if (paperAdded) papers->DelFormat(index);
    return;
  }
  actions->SetTemplateNum(num);
  actions->SetTemplateName(window.TemplateName());
  // The template's images are generated only after the paper and template name are set.
  actions->GenerateTemplateImages(template_, true);
  if (ctx.LogManager)
    ctx.LogManager->AddRecord(LogKind::Template, print::TemplateAppliedText(FButtonPageFormat->text(), template_));
  // Reset becomes available only when the template was actually applied.
  if (actions->TemplateApplyed()) FButtonPrintReset->setEnabled(true);
}

// Also reached through tag 1 of the Help timer, after a double click on a selected layer that is
// not a photo.
void TMainForm::ButtonAdsClick() {
  if (!context_) return;
  const QString app = context_->AppDirectory();
  // Without an application folder the window gets an empty ads file path.
  print::TFormAds window(app.isEmpty() ? QString() : app + print::kAdsFile, Paths::ProgramDir(),
                         context_->LogManager.get(), this);
  if (window.exec() != QDialog::Accepted) return;
  // Any cached ads content is invalidated so the next use picks up the window's changes.
  if (context_->ads_) context_->ads_->Invalidate();
  print::TActionsPrint* actions = Actions();
  if (FCheckBoxAds->isChecked()) {
    if (actions) actions->UpdateAds();
  } else {
    // click() both checks the box and emits clicked, so CheckBoxAdsClick arms tag 2 just as a user
    // click would.
    FCheckBoxAds->click();
  }
}

// Skipped while the controller is updating the controls. While the timer runs, later calls set no
// tag and do not restart it, so the first tag wins: a border change (tag 0) then a marker change
// (tag 4) runs only tag 0, whose branch also copies the marker.
void TMainForm::ArmHelpTimer(int tag, bool modifies) {
  print::TActionsPrint* actions = Actions();
  if (!actions || actions->UpdateComponents()) return;
  // The modified flag is set even when the timer is already running.
  if (modifies) context_->ModifiedProject = true;
  QTimer* timer = context_->Timer(EditorTimer::Help);
  if (!timer || timer->isActive()) return;
  context_->helpTag_ = tag;
  timer->start();
}

// Tag 0 reads the whole form back; tags 2 and 4 take the marker path; tag 1 opens the ads window.
void TMainForm::EditPageBorder1Change() { ArmHelpTimer(0, true); }
void TMainForm::CheckBoxAdsClick() { ArmHelpTimer(2, true); }
void TMainForm::ComboBoxMarkerChange() { ArmHelpTimer(4, true); }

void TMainForm::ImagePrintProjectDblClick() {
  print::TActionsPrint* actions = Actions();
  if (!actions) return;
  PositionedLayer* selected = actions->PageEditor()->Selection();
  // A photo layer is ignored; any other selected layer opens the ads window later, without marking
  // the project modified.
  if (selected && !dynamic_cast<print::TImageLayer*>(selected)) ArmHelpTimer(1, false);
}

// Runs the deferred step for a tag stored by ArmHelpTimer or PaperChosen; tags with no branch,
// such as 3, do nothing.
void TMainForm::RunHelpAction(int tag) {
  print::TActionsPrint* actions = Actions();
  if (!actions) return;
  switch (tag) {
    case 0:
      actions->LastRotateState = FCheckBoxPrintRotate->isChecked();
      actions->LastMarkerType = MarkerOf(FComboBoxMarker->currentIndex());
      actions->LastLandskape = FButtonPortrait->isChecked();
      actions->ReadFromForm();
      break;
    case 1:
      // Goes through the button's signal to ButtonAdsClick.
      FButtonAds->click();
      break;
    case 2:
    // The ads checkbox and the marker combo share one step: only the marker is taken from the
    // form.
    case 4:
      actions->LastMarkerType = MarkerOf(FComboBoxMarker->currentIndex());
      actions->ReadFromFormTemplateMarker();
      break;
    default:
      break;
  }
}

// --- Commands on the selected photo ---------------------------------------------------------

bool TMainForm::PhotoSelected() const {
  // Only a TImageLayer counts as a photo; other layers are a selection but not a photo.
  print::TActionsPrint* actions = Actions();
  return actions && dynamic_cast<print::TImageLayer*>(actions->PageEditor()->Selection());
}

// Any selected layer passes silently; otherwise the message is shown and false returned.
bool TMainForm::NeedSelection(const QString& message) const {
  print::TActionsPrint* actions = Actions();
  if (actions && actions->PageEditor()->Selection()) return true;
  ShowMessageBox(message, {MsgButtons::OK, MsgIcon::Information});
  return false;
}

void TMainForm::MenuPrintLayersPopup() {
  print::TActionsPrint* actions = Actions();
  const bool any = actions && actions->PageEditor()->Selection();
  const bool photo = PhotoSelected();
  // Changing the format and copying need a photo; rotating and deleting need any selection.
  itemPrintLayers_[0]->setEnabled(photo);
  itemPrintLayers_[1]->setEnabled(photo);
  for (size_t i = 2; i < itemPrintLayers_.size(); ++i) itemPrintLayers_[i]->setEnabled(any);
}

void TMainForm::ButtonSetFormatClick() {
  if (!PhotoSelected()) {
    ShowMessageBox(kMsgSelectToChangeFormat, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // The picker is anchored one pixel above the button's top-left corner; without a picker nothing
  // happens.
  if (FFormSelectFormats)
    FFormSelectFormats->Popup(PickerSender::ActionsPrint, FButtonSetFormat->mapToGlobal(QPoint(0, -1)));
}

void TMainForm::ButtonPrintDeleteClick() {
  if (!NeedSelection(kMsgSelectToDelete)) return;
  // NeedSelection passed, so Actions() is not null here.
  Actions()->DeleteSelectionImage();
  context_->ModifiedProject = true;
}

void TMainForm::ButtonPrintRotateClick(int32_t Angle) {
  if (!NeedSelection(kMsgSelectToRotate)) return;
  Actions()->RotateImage(Angle);
  context_->ModifiedProject = true;
}

// Duplicates the selected layer through the controller; any selection will do.
void TMainForm::ItemPrintCopyClick() {
  if (!NeedSelection(kMsgSelectToRotate)) return;
  Actions()->DuplicateSelectionImage();
}

// Asks first; a No or no controller leaves the sheet untouched.
void TMainForm::ButtonPrintResetClick() {
  print::TActionsPrint* actions = Actions();
  if (!actions || AskYesNo(kAskResetSheet, ModalQuestion::ResetSheet) != MsgResult::Yes) return;
  BusyCursor busy;
  // The sheet is cleared, the form rewritten for a sheet without a template, and the template
  // dropped, in that order.
  actions->ClearAllBtn();
  actions->WriteToFormAfterTemplateBreak();
  actions->NoTemplatePlease(false);
  context_->ModifiedProject = true;
}

void TMainForm::ClearPrintView() {
  // The selection is cleared before the layers go, so the editor keeps no selection of a removed
  // layer.
  if (print::TActionsPrint* actions = Actions()) actions->PageEditor()->SetSelection(nullptr);
  // Before AttachActionsPrint there is no sheet view, so the image view's layers are cleared
  // directly.
  if (printSheet_)
    printSheet_->Clear();
  else
    FImagePrintProject->Layers().Clear();
  FImagePrintProject->SetBitmap(Bitmap32());
}

// --- Output -----------------------------------------------------------------------------------

QPrinter& TMainForm::Printer() {
  // Created on first use at high resolution and kept, so later prints start from the same printer
  // object.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

// Nothing is recorded without a controller or an orders manager.
void TMainForm::RecordOrder(int action, int copies, std::optional<double> fixedPrice) {
  print::TActionsPrint* actions = Actions();
  if (!actions || !context_->OrdersManager) return;
  TOrderRecord order;
  actions->SetOrderInfo(&order);
  order.IdAction = TIdAction(action);
  order.CopyCount = copies;
  // A fixed price replaces the total and its text whatever the copy count; otherwise the
  // controller's total is multiplied: 2 copies at 150 give 300.
  if (fixedPrice) {
    order.TotalPrice = *fixedPrice;
    order.PhotosPrice = print::PriceText(*fixedPrice);
  } else {
    order.TotalPrice *= copies;
  }
  context_->OrdersManager->AddRecord(&order);
}

void TMainForm::ButtonPrintPageClick() {
  EditorContext& ctx = *context_;
  print::TActionsPrint* actions = Actions();
  const bool photo = ctx.IdsnapProject && !ctx.IdsnapProject->SrcBitmap().Empty();
  // Printing needs a controller, a loaded photo and finished markup.
  if (!actions || !photo || !ctx.Workflow().MarkupFinished()) return;
  // From another page the print page is shown first; an empty crop image stops there, otherwise
  // the user confirms printing.
  if (FPageControlMain->currentIndex() != kPagePrint) {
    ShowPage(kPagePrint);
    PageControlMainChange(nullptr);
    if (FImageCropProject->Bitmap().Empty()) return;
    if (ShowMessageBox(kAskPrintSheet, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  }
  QPrinter& printer = Printer();
  print::TPageSettings paper;
  paper.Assing(&actions->PrintManager()->PageSettings());
  // Orientation is set on this local TPageSettings from the radios, not on the manager's settings.
  paper.Portrait = FButtonPortrait->isChecked();
  // The dialog opens on the sheet's paper; the printer chosen there must take it.
  print::SetPrinterToPaper(printer, paper);
  const PrintChoice choice = Prompts::Current().ChoosePrinter(printer);
  if (!choice.accepted) return;
  // Applied again because the dialog may have changed the printer; a printer refusing the paper
  // gets a warning naming it.
  if (!print::SetPrinterToPaper(printer, paper)) {
    ShowMessageBox(print::PrinterRefusesPaperText(printer, paper), {MsgButtons::OK, MsgIcon::Warning});
    return;
  }
  // A failed print records nothing.
  if (!actions->PrintPage(printer)) return;
  // Money and the journal only for a sheet the printer took.
  RecordOrder(idaPrint, choice.copies, std::nullopt);
  if (ctx.LogManager)
    ctx.LogManager->AddRecord(LogKind::PrintSheet, LogText::SheetPrinted(actions->PrintManager()->GetImageCount(),
                                                                         FButtonPageFormat->text()));
  // A printed sheet clears the modified flag.
  ctx.ModifiedProject = false;
}

// Needs a photo, a checked format and the save pass. typeIndex >= 0 becomes the new default type;
// -1 keeps the last one.
SaveImageResult TMainForm::SaveProjectImage(int typeIndex) {
  EditorContext& ctx = *context_;
  const bool photo = ctx.IdsnapProject && !ctx.IdsnapProject->SrcBitmap().Empty();
  if (!photo) {
    ShowMessageBox(kMsgLoadPhotoToSave, {MsgButtons::OK, MsgIcon::Information});
    return SaveImageResult::Nothing;
  }
  if (!CheckFormat()) {
    ShowMessageBox(kMsgMarkPhotoToSave, {MsgButtons::OK, MsgIcon::Information});
    return SaveImageResult::Nothing;
  }
  if (!AllowPassFunction(PassFunction::SaveToFile)) return SaveImageResult::Nothing;
  if (typeIndex >= 0) saveTypeIndex_ = typeIndex;
  FileRequest request = SaveImageDialogRequest(saveTypeIndex_);
  // The suggested name is "p" plus the source's base name: a source IMG_1.jpg suggests pIMG_1.
  request.fileName = QStringLiteral("p") + QFileInfo(ctx.IdsnapProject->SrcFile()).completeBaseName();
  const FileChoice choice = Prompts::Current().SaveFile(request);
  if (!choice.accepted || choice.files.isEmpty()) return SaveImageResult::Cancelled;
  // The filter picked in the dialog becomes the remembered type when it matches one of ours.
  const int chosenType = SaveImageTypeOf(choice.selectedFilter);
  if (chosenType >= 0) saveTypeIndex_ = chosenType;
  QString file = choice.files.first();
  // A name without extension gets the chosen type's suffix: "out" with the PNG filter becomes
  // "out.png".
  if (QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + QLatin1String(kSaveTypes[saveTypeIndex_].suffix);

  print::TActionsPrint* actions = Actions();
  // On the print page the sheet is saved, at the fixed sheet price, with the sheet in recents;
  // this branch returns Nothing even after a successful save.
  if (FPageControlMain->currentIndex() == kPagePrint && actions) {
    if (!actions->SavePageToFile(file, false)) return SaveImageResult::Nothing;
    RecordOrder(idaSavePage, 1, ApplicationSettings().PriceSavePage);
    if (ctx.LogManager) ctx.LogManager->AddRecord(LogKind::SaveSheet, LogText::SheetSaved(file));
    if (ctx.ActionsRecents) ctx.ActionsRecents->AddRecentMaket(file);
    ctx.ModifiedProject = false;
    ShowFinalSaveDialog(file);
    return SaveImageResult::Nothing;
  }

  bool saved = false;
  // Shown only when the finished photo is missing or empty, since then no write runs to replace
  // it.
  SaveFailure failure{WriteFailure::Other, QStringLiteral("EInvalidGraphic: No document photo")};
  {
    BusyCursor busy;
    // On the format page or before markup is finished the source photo is saved at its own
    // resolution (-1 if none); otherwise the finished photo at the project's DPI, which also
    // clears the modified flag.
    if (FPageControlMain->currentIndex() == kPageFormat || !ctx.Workflow().MarkupFinished()) {
      const Bitmap32& source = ctx.IdsnapProject->SrcBitmap();
      saved = SavePrintBitmap32ToFile(source, file, StoredDpi(source), &failure);
      if (saved && ctx.LogManager) ctx.LogManager->AddRecord(LogKind::SaveSourcePhoto, LogText::SourcePhotoSaved(file));
    } else {
      const Bitmap32* final = ctx.IdsnapProject->FinalBitmap();
      saved = final && !final->Empty() && SavePrintBitmap32ToFile(*final, file, ctx.IdsnapProject->DPI(), &failure);
      if (saved) {
        if (ctx.LogManager) ctx.LogManager->AddRecord(LogKind::SaveFinishedPhoto, LogText::FinishedPhotoSaved(file));
        ctx.ModifiedProject = false;
      }
    }
  }
  if (!saved) {
    // Said plainly, as for a sheet: no order, no journal, still modified.
    ShowWriteFailed(file, failure);
    return SaveImageResult::Nothing;
  }
  // Only a saved photo is billed, at the fixed photo price, and only this path returns Saved.
  RecordOrder(idaSavePhoto, 1, ApplicationSettings().PriceSavePhoto);
  ShowFinalSaveDialog(file);
  return SaveImageResult::Saved;
}

}  // namespace idsnap
