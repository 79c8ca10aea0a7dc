// The main window's workflow pages: the format page with its size fields and
// preview, the correction page's sample markup and measures, and the
// processing page with its menu and the basic adjustment. The page rules are
// in photo/photo_workflow.h; entering a page and the refresh operations are in
// main_form.cpp.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editor/ui/main_form.h"
#include "editor/ui/main_form_widgets.h"
#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/numerics.h"
#include "foundation/ui/caption_height.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/photo_params_manager.h"
#include "photo/ui/adjust_rows.h"

namespace idsnap {

namespace {

// The combo shows these items in this order, and its index is stored as format.CornerType. The
// order must therefore match the stored corner values.
const QStringList kCornerTypes = {QStringLiteral("Без уголка"),    QStringLiteral("Растушёвка"),
                                  QStringLiteral("Правый прямой"), QStringLiteral("Левый прямой"),
                                  QStringLiteral("Левый круглый"), QStringLiteral("Правый круглый")};
// Indexed like FLabelInfoLayout and the values in ShowLayoutMeasures. ShowLayoutMeasures adds ": "
// and the value to each caption.
const QStringList kMeasureCaptions = {QStringLiteral("Площадь лица"), QStringLiteral("Размер головы"),
                                      QStringLiteral("Расстояние между глазами")};
// A marked measure is drawn on this background (the skins may draw their own).
const QColor kMarkedBackground(255, 214, 214);

// The upper bound in pixels for the format scroll box height, applied in FitFormatScrollBox.
constexpr int kFormatBoxHeight = 484;
constexpr int kTabWidth = 88;
constexpr int kTabHeight = 36;
// The correction page's sample shows the frame with this much room around it.
constexpr double kSampleRoom = 1.1;
// Shifts the frame's top-left by this fraction of its size from the view's edge. That is half of
// the extra tenth in kSampleRoom, so the frame sits centred in the sample.
constexpr double kSampleMargin = 0.05;
// A colour shape moves its gauge this far.
constexpr int kShapeStep = 10;

// The decimals a size field shows its value with: two for inches; for
// millimetres those the value has, at most two, so a 13.5 mm margin shows
// as "13,5" and a 35 mm width as "35".
int SizeFieldDecimals(TUnits units, long double value) {
  if (units == unInch) return 2;
  // Tries 0 decimals, then 1. For 35 the fraction is zero, so 0. For 13.5, 13.5×10 = 135, so 1.
  // For 13.25 both fail, so 2. The tolerance scales with the factor, so it stays 1e-4 in the
  // value's own units.
  for (int decimals = 0; decimals < 2; ++decimals) {
    const long double scale = std::pow(10.0L, decimals);
    // The values are 32-bit floats: 13.1 is 13.1000004.
    if (std::fabs(value * scale - std::nearbyint(value * scale)) < 1e-4L * scale) return decimals;
  }
  return 2;
}

}  // namespace

// Each line of Info2 comes first, with CR LF and lone CR turned into LF. Info1 follows as a single
// line, then the fixed background line, each with the same prefix. Blank info fields add nothing,
// so the list always holds at least the background line.
QStringList FormatInfoLines(const TFormatInfo& format) {
  QStringList lines;
  const QString info2 = format.Info2.trimmed();
  if (!info2.isEmpty()) {
    QString text = info2;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) lines << kFormatInfoPrefix + line;
  }
  const QString info1 = format.Info1.trimmed();
  if (!info1.isEmpty()) lines << kFormatInfoPrefix + info1;
  lines << kFormatInfoPrefix + kFormatInfoBackground;
  return lines;
}

// --- The format page -------------------------------------------------------------------

QWidget* TMainForm::BuildFormatPage() {
  // Laid out top to bottom: the scroll area holds the format and settings buttons, six size
  // fields, the corner combo, the grayscale box and the info panel. Below it the preview panel
  // takes the spare height, and the open-photo button comes last. The form filters the page's
  // events and the preview panel's events.
  auto* page = new QWidget(FPageControlMain);
  page->setObjectName(QStringLiteral("PageFormat"));
  page->installEventFilter(this);
  auto* pageBox = new QVBoxLayout(page);
  scrollBoxFormat_ = new QScrollArea(page);
  scrollBoxFormat_->setObjectName(QStringLiteral("ScrollBoxFormat"));
  scrollBoxFormat_->setWidgetResizable(true);
  scrollBoxFormat_->setFrameShape(QFrame::NoFrame);
  scrollBoxFormat_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scrollBoxFormat_);
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);

  auto* formatRow = new QHBoxLayout();
  FButtonFormat = new QToolButton(content);
  FButtonFormat->setObjectName(QStringLiteral("ButtonFormat"));
  FButtonFormat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FButtonFormat->setIconSize(QSize(32, 32));
  FButtonFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FButtonFormat->setMinimumHeight(44);
  connect(FButtonFormat, &QToolButton::pressed, this, [this] { ButtonFormatMouseDown(); });
  formatRow->addWidget(FButtonFormat, 1);
  FButtonCatalog = new QToolButton(content);
  FButtonCatalog->setObjectName(QStringLiteral("ButtonCatalog"));
  FButtonCatalog->setText(QStringLiteral("Настройка"));
  FButtonCatalog->setMinimumHeight(44);
  formatRow->addWidget(FButtonCatalog);
  box->addLayout(formatRow);

  auto* grid = new QGridLayout();
  // Each field puts its label above its edit in the same column, at grid rows row·2 and row·2+1.
  // Every edit starts with whole numbers and step 1. It reports changes to EditWChange with itself
  // as the sender, which is how EditWChange knows which value was typed.
  auto field = [&](const char* name, const QString& caption, int row, int column, QLabel** label) {
    auto* l = new QLabel(caption, content);
    auto* edit = new TsVnDecimalSpinEdit(content);
    edit->setObjectName(QLatin1String(name));
    edit->SetIncrement(1);
    edit->SetDecimalPlaces(0);
    edit->setMinimumWidth(60);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->setBuddy(edit);
    grid->addWidget(l, row * 2, column);
    grid->addWidget(edit, row * 2 + 1, column);
    edit->installEventFilter(this);
    connect(edit, &TsBaseSpinEdit::Change, this, [this, edit] { EditWChange(edit); });
    if (label) *label = l;
    return edit;
  };
  FEditW = field("EditW", QStringLiteral("Ширина:"), 0, 0, nullptr);
  FEditH = field("EditH", QStringLiteral("Высота:"), 0, 1, nullptr);
  FEditBorderTop = field("EditBorderTop", QStringLiteral("Верхнее поле:"), 1, 0, nullptr);
  FEditBorderBottom = field("EditBorderBottom", QStringLiteral("Нижнее поле:"), 1, 1, &labelBorderBottom_);
  FEditFrontSize = field("EditFrontSize", QStringLiteral("Лицевая часть:"), 2, 0, &labelFrontSize_);
  FEditHeadSize = field("EditHeadSize", QStringLiteral("Размер головы:"), 2, 1, &labelHeadSize_);
  box->addLayout(grid);

  auto* cornerRow = new QHBoxLayout();
  auto* cornerLabel = new QLabel(QStringLiteral("Уголок на фото:"), content);
  FComboBoxCornerType = new QComboBox(content);
  FComboBoxCornerType->setObjectName(QStringLiteral("ComboBoxCornerType"));
  FComboBoxCornerType->addItems(kCornerTypes);
  cornerLabel->setBuddy(FComboBoxCornerType);
  // The combo and checkbox also go through EditWChange. That call reads their current states and
  // keeps the stored sizes as they are.
  connect(FComboBoxCornerType, &QComboBox::currentIndexChanged, this, [this] { EditWChange(FComboBoxCornerType); });
  cornerRow->addWidget(cornerLabel);
  cornerRow->addWidget(FComboBoxCornerType, 1);
  box->addLayout(cornerRow);
  FCheckBoxGrayscale = new QCheckBox(QStringLiteral("Черно-белое фото"), content);
  FCheckBoxGrayscale->setObjectName(QStringLiteral("CheckBoxGrayscale"));
  connect(FCheckBoxGrayscale, &QCheckBox::toggled, this, [this] { EditWChange(FCheckBoxGrayscale); });
  box->addWidget(FCheckBoxGrayscale);

  FPanelFormat3 = new QFrame(content);
  FPanelFormat3->setObjectName(QStringLiteral("PanelFormat3"));
  FPanelFormat3->setFrameShape(QFrame::StyledPanel);
  auto* infoBox = new QVBoxLayout(FPanelFormat3);
  infoBox->setContentsMargins(6, 4, 6, 4);
  infoBox->setSpacing(0);
  infoBox->addWidget(Title(QStringLiteral("Информация:"), FPanelFormat3));
  FLabelFormatInfo1 = new QLabel(FPanelFormat3);
  FLabelFormatInfo1->setObjectName(QStringLiteral("LabelFormatInfo1"));
  FLabelFormatInfo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Long requirements wrap at the panel's edge; the label never widens it.
  FLabelFormatInfo1->setWordWrap(true);
  FLabelFormatInfo1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  infoBox->addWidget(FLabelFormatInfo1);
  infoBox->addStretch(1);
  box->addWidget(FPanelFormat3);

  box->addStretch(1);
  scrollBoxFormat_->setWidget(content);
  pageBox->addWidget(scrollBoxFormat_);

  // The preview takes the room below the fields; it is fitted into its
  // panel by hand (the panel has no layout).
  FPanelFormat = new QFrame(page);
  FPanelFormat->setObjectName(QStringLiteral("PanelFormat"));
  FPanelFormat->setMinimumHeight(160);
  FPanelFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  FPanelFormat->installEventFilter(this);
  // The view ignores the mouse, so presses reach the panel beneath it, which the form filters.
  FImageFormat = new LayeredImageView(FPanelFormat);
  FImageFormat->setObjectName(QStringLiteral("ImageFormat"));
  FImageFormat->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  FImageFormat->viewport()->setBackgroundRole(QPalette::Window);
  FImageFormat->setAttribute(Qt::WA_TransparentForMouseEvents);
  pageBox->addWidget(FPanelFormat, 1);

  panelFormatBottom_ = new QWidget(page);
  panelFormatBottom_->setObjectName(QStringLiteral("PanelFormatBottom"));
  auto* bottom = new QVBoxLayout(panelFormatBottom_);
  bottom->setContentsMargins(0, 0, 0, 0);
  FButtonOpenFile2 = new QPushButton(panelFormatBottom_);
  FButtonOpenFile2->setObjectName(QStringLiteral("ButtonOpenFile2"));
  FButtonOpenFile2->setMinimumHeight(40);
  connect(FButtonOpenFile2, &QPushButton::clicked, this, [this] { ButtonOpenFile2Click(FButtonOpenFile2); });
  bottom->addWidget(FButtonOpenFile2);
  pageBox->addWidget(panelFormatBottom_);
  return page;
}

// Accepts digits, the locale's decimal separator and backspace only. With a comma separator, for
// example, a period is refused.
bool TMainForm::EditWKeyPress(QChar key) {
  return key.isDigit() || key == LocaleDecimalSeparator() || key == QLatin1Char('\b');
}

// Tracks which size field has focus. Leaving clears the record only when it still names this
// field, so a late leave from another field cannot wipe a newer focus. The preview timer restarts
// unless the controls are being set by code.
void TMainForm::EditWEnter(QWidget* field, bool entered) {
  if (entered)
    focusedSizeField_ = field;
  else if (focusedSizeField_ == field)
    focusedSizeField_ = nullptr;
  if (!context_->UpdatingComponents) context_->StartTimer(EditorTimer::FormatPreview);
}

void TMainForm::EditWChange(QObject* Sender) {
  EditorContext& ctx = *context_;
  // Ignored while the controls are being set by code, and while no format exists.
  if (ctx.UpdatingComponents || !ctx.Format) return;
  auto empty = [](TsVnDecimalSpinEdit* edit) { return edit->Text().trimmed().isEmpty(); };
  // While the width, height or front field is emptied during typing, the format stays as it is
  // until the field holds text again.
  if (empty(FEditW) || empty(FEditH) || empty(FEditFrontSize)) return;
  TFormatInfo& format = *ctx.Format;
  // Only the field the user changed is read. The others show the stored
  // values rounded to at most two decimals, and reading them back could move
  // the cut.
  const bool heightChanged = Sender == FEditH;
  auto field = [Sender](TsVnDecimalSpinEdit* edit, float stored) -> long double {
    return Sender == edit ? edit->Value() : stored;
  };
  // The limits follow the height, so a new height bounds every value again.
  auto limit = [Sender, heightChanged](TsVnDecimalSpinEdit* edit, long double value, long double lo, long double hi) {
    return Sender == edit || heightChanged ? std::clamp(value, lo, hi) : value;
  };
  const long double w = field(FEditW, format.W);
  const long double h = field(FEditH, format.H);
  // A zero width or height would make every limit zero, so the change is dropped.
  if (w == 0 || h == 0) return;
  // The front size is held to 5–95% of the height, but only when it or the height was typed. With
  // h = 45 the range is 2.25 to 42.75.
  const long double front = limit(FEditFrontSize, field(FEditFrontSize, format.FrontSize), 0.05L * h, 0.95L * h);
  // A GOST layout needs a non-zero front size; otherwise the change is dropped.
  if (format.LayoutType == ltGOST && front == 0) return;

  // Each margin is held to 0–70% of the height, which is at most 31.5 when h is 45.
  const long double top = limit(FEditBorderTop, field(FEditBorderTop, format.BorderTop), 0.0L, 0.7L * h);
  long double bottom = limit(FEditBorderBottom, field(FEditBorderBottom, format.BorderBottom), 0.0L, 0.7L * h);
  // The head size and the bottom margin follow each other; the written
  // field must not answer back. The computed margin is stored as computed,
  // not as its field rounds it.
  if (Sender == FEditBorderBottom) {
    ctx.UpdatingComponents = true;
    // The head size shown is what remains of the height. With h = 45, top = 5 and bottom = 8 it is
    // 32.
    FEditHeadSize->SetValue(h - bottom - top);
    ctx.UpdatingComponents = false;
  } else if (Sender == FEditHeadSize) {
    // The typed head size is held to 15–95% of the height before the bottom margin is derived from
    // it, and the margin is clamped again. With h = 45, top = 5 and head = 50, the head clamps to
    // 42.75. That gives a bottom of −2.75, which is stored as 0.
    bottom = std::clamp(h - top - std::clamp(FEditHeadSize->Value(), 0.15L * h, 0.95L * h), 0.0L, 0.7L * h);
    ctx.UpdatingComponents = true;
    FEditBorderBottom->SetValue(bottom);
    ctx.UpdatingComponents = false;
  }
  // The values go back into the format's float fields. That float rounding is why
  // SizeFieldDecimals compares with a tolerance.
  format.W = float(w);
  format.H = float(h);
  format.BorderTop = float(top);
  format.FrontSize = float(front);
  format.BorderBottom = float(bottom);
  // A combo with no selection (index −1) stores corner type 0.
  format.CornerType = std::max(0, FComboBoxCornerType->currentIndex());
  format.Grayscale = FCheckBoxGrayscale->isChecked();

  CheckFormatLimits(&format);
  // The cropped view is emptied after the limits check and before UpdateFormat redraws the format.
  FImageCropProject->SetBitmap(Bitmap32());
  UpdateFormat();
  // The project is marked changed only when a photo is loaded.
  ctx.ModifiedProject = !ctx.IdsnapProject->SrcBitmap().Empty();
}

// Writes the format into the fields with UpdatingComponents set, so their change signals do not
// call EditWChange back. The previous flag is restored rather than cleared, so this can run inside
// another update.
void TMainForm::ShowFormatInFields() {
  EditorContext& ctx = *context_;
  const TFormatInfo& f = *ctx.Format;
  const bool was = ctx.UpdatingComponents;
  ctx.UpdatingComponents = true;
  // A field being typed in keeps its text while it reads as the value
  // ("13," while 13,5 becomes 13,7).
  auto show = [units = f.Units](TsVnDecimalSpinEdit* edit, long double value) {
    const int decimals = SizeFieldDecimals(units, value);
    // A field is left alone when it already holds the value and either shows the wanted decimals
    // or has focus. Otherwise both the decimals and the value are rewritten.
    if (edit->Value() == value && (edit->DecimalPlaces() == decimals || edit->hasFocus())) return;
    edit->SetDecimalPlaces(decimals);
    edit->SetValue(value);
  };
  show(FEditW, f.W);
  show(FEditH, f.H);
  show(FEditBorderTop, f.BorderTop);
  show(FEditBorderBottom, f.BorderBottom);
  show(FEditFrontSize, f.FrontSize);
  // The head size comes from the height field's value, which was set from f.H just above.
  show(FEditHeadSize, FEditH->Value() - f.BorderBottom - f.BorderTop);
  if (FComboBoxCornerType->currentIndex() != f.CornerType) FComboBoxCornerType->setCurrentIndex(f.CornerType);
  if (FCheckBoxGrayscale->isChecked() != f.Grayscale) FCheckBoxGrayscale->setChecked(f.Grayscale);
  ctx.UpdatingComponents = was;
}

// Does nothing without a context or a format. The tooltip repeats the whole text. The scroll box
// is refitted because the wrapped label's height may have changed.
void TMainForm::UpdateFormatInfo() {
  if (!context_ || !context_->Format) return;
  const QStringList lines = FormatInfoLines(*context_->Format);
  FLabelFormatInfo1->setText(lines.join(QLatin1Char('\n')));
  FLabelFormatInfo1->setToolTip(FLabelFormatInfo1->text());
  FitFormatScrollBox();
}

void TMainForm::FitFormatScrollBox() {
  // As tall as its fields, at most 484 pixels and never over the preview's room.
  const QWidget* page = scrollBoxFormat_->parentWidget();
  // The room is the page height minus the bottom panel, the preview's minimum height and 24
  // pixels. With a 700-pixel page and a 40-pixel bottom panel that is 700 − 40 − 160 − 24 = 476.
  // Content wanting 520 then gets min(520, 484, 476) = 476, and the result is never negative.
  const int room = page->height() - panelFormatBottom_->sizeHint().height() - FPanelFormat->minimumHeight() - 24;
  const QWidget* content = scrollBoxFormat_->widget();
  // Height-for-width is used when the content supports it, since wrapped info text grows taller as
  // the viewport narrows.
  const int wanted = content->hasHeightForWidth() ? content->heightForWidth(scrollBoxFormat_->viewport()->width())
                                                  : content->sizeHint().height();
  scrollBoxFormat_->setMinimumHeight(std::max(0, std::min({wanted, kFormatBoxHeight, room})));
}

// --- The correction page's sample and measures --------------------------------------

QWidget* TMainForm::BuildFinalCrop(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("PanelFinalCropFrame"));
  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(Title(QStringLiteral("Образец разметки"), frame), 0, Qt::AlignHCenter);
  // The sample view is fitted into its panel by hand.
  FPanelFinalCrop = new QWidget(frame);
  FPanelFinalCrop->setObjectName(QStringLiteral("PanelFinalCrop"));
  // ShowSampleMarkup fits the sample into this fixed 220-pixel height and the panel's width.
  FPanelFinalCrop->setFixedHeight(220);
  FPanelFinalCrop->installEventFilter(this);
  FImageCrop4 = new LayeredImageView(FPanelFinalCrop);
  FImageCrop4->setObjectName(QStringLiteral("ImageCrop4"));
  FImageCrop4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FImageCrop4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FImageCrop4->setAttribute(Qt::WA_TransparentForMouseEvents);
  FImageCrop4->viewport()->setBackgroundRole(QPalette::Window);
  // Stays hidden until ShowSampleMarkup has a frame to show.
  FImageCrop4->hide();
  box->addWidget(FPanelFinalCrop);
  return frame;
}

// Builds three rows, each an info icon and a caption, stored at the same index in imageInfoLayout_
// and FLabelInfoLayout. Each row starts unmarked with Tag 0, so presses on it do nothing until
// MarkMeasure marks it.
QWidget* TMainForm::BuildLayoutInfo(QWidget* parent) {
  FPanelLayoutInfo = new QFrame(parent);
  FPanelLayoutInfo->setObjectName(QStringLiteral("PanelLayoutInfo"));
  auto* grid = new QGridLayout(FPanelLayoutInfo);
  grid->setContentsMargins(4, 4, 4, 4);
  const QPixmap picture = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16);
  for (int i = 0; i < 3; ++i) {
    auto* image = new QLabel(FPanelLayoutInfo);
    image->setObjectName(QStringLiteral("ImageInfoLayout%1").arg(i + 1));
    image->setPixmap(picture);
    auto* label = new QLabel(kMeasureCaptions[i], FPanelLayoutInfo);
    label->setObjectName(QStringLiteral("LabelInfoLayout%1").arg(i + 1));
    imageInfoLayout_[size_t(i)] = image;
    FLabelInfoLayout[size_t(i)] = label;
    grid->addWidget(image, i, 0);
    grid->addWidget(label, i, 1);
    MarkMeasure(i, false);
  }
  grid->setColumnStretch(1, 1);
  return FPanelLayoutInfo;
}

// Changes a measure's label and icon together. Tag 1 makes MarkedMeasureClicks react, the
// background is filled through the Window role with auto-fill, and the hand cursor shows it can be
// clicked. Clearing sets a default-constructed palette and Tag 0.
void TMainForm::MarkMeasure(int index, bool marked) {
  for (QLabel* w : {FLabelInfoLayout[size_t(index)], imageInfoLayout_[size_t(index)]}) {
    w->setProperty("Tag", marked ? 1 : 0);
    w->setAutoFillBackground(marked);
    if (marked) {
      QPalette palette = w->palette();
      palette.setColor(QPalette::Window, kMarkedBackground);
      w->setPalette(palette);
    } else {
      w->setPalette(QPalette());
    }
    w->setCursor(marked ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

// Runs only after markup is finished and with both a project and a format. All three texts are
// updated. Only face area (0) and eye distance (2) are marked or cleared here; the head size row's
// mark is not changed.
void TMainForm::ShowLayoutMeasures() {
  TIdsnapProject* project = context_->IdsnapProject.get();
  if (!context_->Workflow().MarkupFinished() || !project || !context_->Format) return;
  const LayoutMeasures m = MeasureLayout(project->Croper().GetIdsnapInfo(), *context_->Format);
  const std::array<QString, 3> values = {m.faceArea, m.headSize, m.eyeDistance};
  for (int i = 0; i < 3; ++i) {
    FLabelInfoLayout[size_t(i)]->setText(kMeasureCaptions[i] + QStringLiteral(": ") + values[size_t(i)]);
    FLabelInfoLayout[size_t(i)]->adjustSize();
  }
  MarkMeasure(0, m.faceAreaOut);
  MarkMeasure(2, m.eyeDistanceOut);
}

// Shows the preview photo around its final frame in the sample panel. It clears and hides the view
// when show is false, the frame has no area, or the preview has no photo, and the crop layer is
// hidden too.
void TMainForm::ShowSampleMarkup(bool show) {
  TIdsnapProject& preview = *context_->IdsnapPreview;
  const Rect r = show ? preview.FinalRect() : Rect{};
  if (!show || r.Width() <= 0 || r.Height() <= 0 || preview.PreviewSrcBitmap().Empty()) {
    FImageCrop4->SetBitmap(Bitmap32());
    if (crop4Layer_) crop4Layer_->SetVisible(false);
    FImageCrop4->hide();
    return;
  }
  // The frame with a tenth of its size around it, fitted into the panel.
  const Rect area{0, 0, FPanelFinalCrop->width(), FPanelFinalCrop->height()};
  // The view keeps the aspect of the frame plus 10%. A 300×400 frame asks for 330×440, which fits
  // a 200×220 panel as 165×220, centred.
  const Rect fitted = FitAspectRect(area, Round(kSampleRoom * r.Width()), Round(kSampleRoom * r.Height()),
                                    HorizontalAlign::Center, VerticalAlign::Center);
  // The view gets at least 1×1 pixels even when the fit comes out empty.
  FImageCrop4->setGeometry(fitted.Left, fitted.Top, std::max(1, fitted.Width()), std::max(1, fitted.Height()));
  const Bitmap32& source = preview.PreviewSrcBitmap();
  FImageCrop4->SetBitmap(source);
  // The scale maps source pixels to view pixels; in that example it is 165 / 330 = 0.5.
  const double scale = double(fitted.Width()) / (kSampleRoom * r.Width());
  FImageCrop4->SetScale(scale);
  // Moves the frame's top-left to 5% of its size inside the view. With r.Left = 100 the x offset
  // is 0.05·300·0.5 − 100·0.5 = 7.5 − 50 = −42.5.
  FImageCrop4->SetOffset(
      QPointF(kSampleMargin * r.Width() * scale - r.Left * scale, kSampleMargin * r.Height() * scale - r.Top * scale));
  FImageCrop4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FImageCrop4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The crop layer is created once and then reused. Its destroyed callback clears the pointer, so
  // a layer the view has removed is created again on the next call.
  if (!crop4Layer_) {
    crop4Layer_ = FImageCrop4->Layers().Add<TCropLayer>();
    crop4Layer_->SetScaled(true);
    crop4Layer_->SetMouseEvents(false);
    crop4Layer_->DrawBlackBorder = false;
    crop4Layer_->CropStep = csFinish;
    crop4Layer_->OnDestroyed = [this](TCropLayer*) { crop4Layer_ = nullptr; };
  }
  // The layer covers the whole source bitmap in source coordinates. It draws the frame r with the
  // preview's crop info as finished markup.
  crop4Layer_->SetLocation(QRectF(0, 0, source.Width(), source.Height()));
  crop4Layer_->CropInfo = preview.PreviewCropInfo();
  crop4Layer_->CropRect = r;
  crop4Layer_->SetVisible(true);
  crop4Layer_->Refresh();
  FImageCrop4->show();
}

// --- The processing page -------------------------------------------------------------------

QWidget* TMainForm::BuildEditorPage() {
  // Constants such as kEditorMenu and kEditorBasic are used as tab indexes, so they must follow
  // this tab order. The tab bar is hidden, so the page changes only through ShowEditorPage. The
  // sub-pages are registered after all tabs and menu buttons exist, because registering enables
  // the buttons by their SubPage property.
  auto* page = new QWidget(FPageControlMain);
  page->setObjectName(QStringLiteral("PageEditor"));
  auto* box = new QVBoxLayout(page);
  FPageControlEditor = new QTabWidget(page);
  FPageControlEditor->setObjectName(QStringLiteral("PageControlEditor"));
  FPageControlEditor->tabBar()->hide();  // switched by code
  FPageControlEditor->addTab(BuildEditorMenu(), QStringLiteral("Меню"));
  FPageControlEditor->addTab(BuildEditorBasic(), QStringLiteral("Основные"));
  FPageControlEditor->addTab(BuildEditorBackground(), QStringLiteral("Фон"));
  FPageControlEditor->addTab(BuildEditorLevels(), QStringLiteral("Уровни"));
  FPageControlEditor->addTab(BuildEditorLights(), QStringLiteral("Освещение"));
  box->addWidget(FPageControlEditor);
  RegisterBasicSubPage();
  RegisterAdjustSubPages();
  RegisterBackgroundSubPage();
  return page;
}

QWidget* TMainForm::BuildEditorMenu() {
  auto* page = new QWidget(FPageControlEditor);
  page->setObjectName(QStringLiteral("PageEditor1"));
  auto* pageBox = new QVBoxLayout(page);
  scrollBoxEditor1_ = new QScrollArea(page);
  scrollBoxEditor1_->setObjectName(QStringLiteral("ScrollBoxEditor1"));
  scrollBoxEditor1_->setWidgetResizable(true);
  scrollBoxEditor1_->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scrollBoxEditor1_);
  auto* box = new QVBoxLayout(content);
  box->addWidget(Title(QStringLiteral("Функции редактирования"), content), 0, Qt::AlignHCenter);
  struct Spec {
    const char* name;
    const char* caption;
    int subPage;  // the sub-page it opens; -1: a window
  };
  // Buttons whose windows or adjustments are not part of the program stay
  // disabled until those land.
  const Spec specs[] = {
      {"ButtonEditor1", "Основные параметры", kEditorBasic},
      {"ButtonEditor2", "Замена\nфона", kEditorBackground},
      {"ButtonEditor3", "Ретушь фотографии", -1},
      {"BtnPlastic", "Пластическая коррекция", -1},
      {"ButtonEditor5", "Замена одежды", -1},
      {"ButtonEditor6", "Внешний редактор", -1},
      {"ButtonEditor4", "Настройка уровней", kEditorLevels},
      {"ButtonEditor7_Shadows", "Коррекция теней", kEditorLights},
      {"BtnSaveElectron", "Электронная копия", -1},
  };
  // Every button starts disabled, and RegisterEditorSubPage later enables those whose SubPage
  // matches a registered index. Buttons with −1 get no click handler here.
  for (const Spec& spec : specs) {
    QPushButton* b = Button(QLatin1String(spec.name), QString::fromUtf8(spec.caption), content);
    b->setMinimumHeight(36);
    KeepCaptionHeight(b);
    b->setEnabled(false);
    b->setProperty("SubPage", spec.subPage);
    if (spec.subPage >= 0) {
      // A click checks that the sub-page is still registered. It then records the button as the
      // opener for the journal caption, starts the sub-page's edit session and switches the tab.
      connect(b, &QPushButton::clicked, this, [this, b, index = spec.subPage] {
        const EditorSubPage* row = EditorSubPageAt(index);
        if (!row) return;
        editorOpener_ = b;
        if (row->begin) row->begin();
        ShowEditorPage(index);
      });
    }
    // Kept so ButtonEditor1Click can reach the basic page by simulating this click.
    if (spec.subPage == kEditorBasic) FButtonEditor1 = b;
    box->addWidget(b);
  }
  ConnectEditorWindows();
  FButtonAllReset =
      Button(QStringLiteral("ButtonAllReset"), QStringLiteral("Сбросить все настройки редактирования"), content);
  FButtonAllReset->setMinimumHeight(36);
  connect(FButtonAllReset, &QPushButton::clicked, this, [this] { ButtonAllResetClick(); });
  box->addWidget(FButtonAllReset);
  box->addStretch(1);
  scrollBoxEditor1_->setWidget(content);
  // Held at its height, it stays at the top of the page.
  pageBox->addWidget(scrollBoxEditor1_, 1);
  pageBox->addStretch(0);
  FButtonNext3 = Button(QStringLiteral("ButtonNext3"), texts::ButtonNext, page);
  FButtonNext3->setMinimumHeight(40);
  connect(FButtonNext3, &QPushButton::clicked, this, [this] { ButtonNext3Click(); });
  pageBox->addWidget(FButtonNext3);
  return page;
}

QWidget* TMainForm::BuildEditorBasic() {
  auto* page = new QWidget(FPageControlEditor);
  page->setObjectName(QStringLiteral("PageEditor2"));
  auto* outer = new QVBoxLayout(page);
  // A short window scrolls the settings; "Применить" and "Отмена" stay below.
  QVBoxLayout* box = AddSettingsColumn(page, outer);
  box->addWidget(Title(QStringLiteral("Основные параметры"), page), 0, Qt::AlignHCenter);

  // Each gauge runs 0–100, starts at the neutral value and has tag 0, which GaugeMouseUp uses to
  // find the basic sub-page. A gauge reports only when released.
  auto gauge = [&](QWidget* parent, QGridLayout* grid, int row, const char* name, const QString& caption, int column) {
    auto* g = new Gauge(parent);
    g->setObjectName(QLatin1String(name));
    g->SetRange(0, 100);
    g->SetProgress(TPhotoParams::kNeutral);
    g->SetTag(0);
    connect(g, &Gauge::Released, this, [this, g] { GaugeMouseUp(g); });
    if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, parent), row, 0);
    grid->addWidget(g, row, column);
    return g;
  };

  auto* basic = new QGroupBox(QStringLiteral("Основные настройки:"), page);
  auto* basicGrid = new QGridLayout(basic);
  FGauges[0] = gauge(basic, basicGrid, 0, "GaugeBrightness", QStringLiteral("Яркость:"), 1);
  FGauges[1] = gauge(basic, basicGrid, 1, "GaugeContrast", QStringLiteral("Контраст:"), 1);
  FGauges[2] = gauge(basic, basicGrid, 2, "GaugeSaturation", QStringLiteral("Насыщенность:"), 1);
  box->addWidget(basic);

  auto* colours = new QGroupBox(QStringLiteral("Коррекция цветов:"), page);
  auto* colourGrid = new QGridLayout(colours);
  const std::array<std::pair<char, QColor>, 3> channels = {
      {{'R', QColor(220, 40, 40)}, {'G', QColor(40, 170, 40)}, {'B', QColor(40, 80, 220)}}};
  // FGauges 3–5 are the R, G and B intensities, with a minus and a plus button beside each. The
  // buttons carry Tag 1–3, which selects the gauge through IntensityGauge; the gauges keep tag 0.
  for (int i = 0; i < 3; ++i) {
    const char c = channels[size_t(i)].first;
    const int tag = i + 1;
    auto shape = [&](int number, const QString& text, int delta) {
      auto* s = new QToolButton(colours);
      s->setObjectName(QStringLiteral("ShapeIntensity%1%2").arg(QLatin1Char(c)).arg(number));
      s->setText(text);
      s->setProperty("Tag", tag);
      s->setFixedSize(20, 18);
      s->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(channels[size_t(i)].second.name()));
      connect(s, &QToolButton::pressed, this, [this, tag, delta] { ShapeIntensityClick(tag, delta); });
      return s;
    };
    colourGrid->addWidget(shape(1, QStringLiteral("−"), -kShapeStep), i, 0);
    const QString name = QStringLiteral("GaugeIntensity%1").arg(QLatin1Char(c));
    // The name's temporary byte array lives until the end of this full expression, which covers
    // the call that copies it.
    FGauges[size_t(3 + i)] = gauge(colours, colourGrid, i, name.toLatin1().constData(), QString(), 1);
    colourGrid->addWidget(shape(2, QStringLiteral("+"), kShapeStep), i, 2);
  }
  box->addWidget(colours);

  auto* more = new QGroupBox(QStringLiteral("Дополнительно:"), page);
  auto* moreGrid = new QGridLayout(more);
  moreGrid->addWidget(new QLabel(QStringLiteral("Резкость:"), more), 0, 0);
  FComboBoxSharpen = new QComboBox(more);
  FComboBoxSharpen->setObjectName(QStringLiteral("ComboBoxSharpen"));
  FComboBoxSharpen->addItems(kSharpenModeNames);
  moreGrid->addWidget(FComboBoxSharpen, 0, 1);
  moreGrid->addWidget(new QLabel(QStringLiteral("Улучшение:"), more), 1, 0);
  FComboBoxAutoMode = new QComboBox(more);
  FComboBoxAutoMode->setObjectName(QStringLiteral("ComboBoxAutoMode"));
  FComboBoxAutoMode->addItems(kAutoModeNames);
  moreGrid->addWidget(FComboBoxAutoMode, 1, 1);
  moreGrid->setColumnStretch(1, 1);
  // Combo changes are applied at once unless the controls are being set by code.
  connect(FComboBoxSharpen, &QComboBox::currentIndexChanged, this, [this] {
    if (!context_->UpdatingComponents) context_->PhotoParamsManager->FormToPhotoParams(ChangeSender::SharpenCombo);
  });
  connect(FComboBoxAutoMode, &QComboBox::currentIndexChanged, this, [this] {
    if (!context_->UpdatingComponents) context_->PhotoParamsManager->FormToPhotoParams(ChangeSender::AutoModeCombo);
  });
  box->addWidget(more);

  auto* presets = new QGroupBox(QStringLiteral("Пресеты:"), page);
  auto* presetRow = new QHBoxLayout(presets);
  FComboBoxPresets = new QComboBox(presets);
  FComboBoxPresets->setObjectName(QStringLiteral("ComboBoxPresets"));
  connect(FComboBoxPresets, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPresetsChange(); });
  presetRow->addWidget(FComboBoxPresets, 1);
  auto* save = new QToolButton(presets);
  save->setObjectName(QStringLiteral("ButtonSaveBCS"));
  save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  save->setToolTip(QStringLiteral("Сохранить настройки"));
  connect(save, &QToolButton::clicked, this, [this] { ButtonSaveBCSClick(); });
  presetRow->addWidget(save);
  box->addWidget(presets);

  auto* history = new QHBoxLayout();
  QPushButton* reset = Button(QStringLiteral("ButtonParamsReset"), QStringLiteral("Сброс"), page);
  connect(reset, &QPushButton::clicked, this, [this] { ButtonParamsResetClick(); });
  FButtonParamsUndo = Button(QStringLiteral("ButtonParamsUndo"), QStringLiteral("Отменить"), page);
  FButtonParamsRedo = Button(QStringLiteral("ButtonParamsRedo"), QStringLiteral("Повторить"), page);
  // Both start disabled; SetHistoryButtons turns them on as the manager's history allows.
  FButtonParamsUndo->setEnabled(false);
  FButtonParamsRedo->setEnabled(false);
  connect(FButtonParamsUndo, &QPushButton::clicked, this, [this] { context_->PhotoParamsManager->Undo(); });
  connect(FButtonParamsRedo, &QPushButton::clicked, this, [this] { context_->PhotoParamsManager->Redo(); });
  history->addWidget(reset);
  history->addWidget(FButtonParamsUndo);
  history->addWidget(FButtonParamsRedo);
  box->addLayout(history);
  box->addStretch(1);

  auto* buttons = new QHBoxLayout();
  QPushButton* apply = Button(QStringLiteral("ButtonSaveEditor1"), QStringLiteral("Применить"), page);
  QPushButton* cancel = Button(QStringLiteral("ButtonCancelEditor1"), QStringLiteral("Отмена"), page);
  apply->setMinimumHeight(36);
  cancel->setMinimumHeight(36);
  connect(apply, &QPushButton::clicked, this, [this] { ApplyEditorSubPage(kEditorBasic); });
  connect(cancel, &QPushButton::clicked, this, [this] { CancelEditorSubPage(kEditorBasic); });
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  return page;
}

// The basic page applies its edits both when its tab is left and when the main page changes (see
// ApplyOpenSubPage). Each callback dereferences the context's manager when it runs, not when it is
// registered.
void TMainForm::RegisterBasicSubPage() {
  EditorSubPage row;
  row.index = kEditorBasic;
  row.gaugeTag = 0;
  row.applyOnTabLeave = true;
  row.applyOnPageChange = true;
  auto manager = [this]() -> TPhotoParamsManager& { return *context_->PhotoParamsManager; };
  row.begin = [manager] { manager().BeginPhotoParams(); };
  row.save = [manager] { manager().SavePhotoParams(); };
  row.cancel = [manager] { manager().CancelPhotoParams(); };
  row.undo = [manager] { manager().Undo(); };
  row.redo = [manager] { manager().Redo(); };
  row.formToParams = [manager] { manager().FormToPhotoParams(ChangeSender::Gauge); };
  RegisterEditorSubPage(std::move(row));
}

// Replaces an entry with the same index or appends a new one, so registering twice keeps a single
// entry.
void TMainForm::RegisterEditorSubPage(EditorSubPage row) {
  const int index = row.index;
  auto at = std::find_if(editorSubPages_.begin(), editorSubPages_.end(),
                         [index](const EditorSubPage& r) { return r.index == index; });
  if (at != editorSubPages_.end())
    *at = std::move(row);
  else
    editorSubPages_.push_back(std::move(row));
  // The button that opens the sub-page works from now on.
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->property("SubPage").isValid() && b->property("SubPage").toInt() == index) b->setEnabled(true);
}

// A linear search that returns null for an index that was never registered.
const EditorSubPage* TMainForm::EditorSubPageAt(int index) const {
  for (const EditorSubPage& r : editorSubPages_)
    if (r.index == index) return &r;
  return nullptr;
}

// Switching to the tab already shown does nothing. Otherwise the sub-page being left runs its
// leave callback before the tab changes.
void TMainForm::ShowEditorPage(int index) {
  if (index == FPageControlEditor->currentIndex()) return;
  if (const EditorSubPage* left = EditorSubPageAt(FPageControlEditor->currentIndex()); left && left->leave)
    left->leave();
  FPageControlEditor->setCurrentIndex(index);
}

void TMainForm::ButtonEditor1Click() { FButtonEditor1->click(); }

// Does nothing for an unregistered index. Otherwise it saves and returns to the menu. The edit is
// journaled under the opener's caption with whitespace collapsed, so a two-line caption becomes
// one line. Finally the project is marked changed.
void TMainForm::ApplyEditorSubPage(int index) {
  const EditorSubPage* row = EditorSubPageAt(index);
  if (!row) return;
  if (row->save) row->save();
  ShowEditorPage(kEditorMenu);
  const QString caption = editorOpener_ ? editorOpener_->text().simplified() : QString();
  if (TLogManager* log = context_->LogManager.get()) log->AddRecord(LogKind::Edit, LogText::PhotoEdited(caption));
  context_->ModifiedProject = true;
}

// Discards through the sub-page's cancel and returns to the menu. Nothing is journaled and the
// modified flag is not touched.
void TMainForm::CancelEditorSubPage(int index) {
  const EditorSubPage* row = EditorSubPageAt(index);
  if (!row) return;
  if (row->cancel) row->cancel();
  ShowEditorPage(kEditorMenu);
}

// Nothing is applied while the menu tab is shown. Otherwise the sub-page's flag for this kind of
// leave decides whether to apply, and an unregistered sub-page is not applied.
void TMainForm::ApplyOpenSubPage(bool tabLeave) {
  const int index = FPageControlEditor->currentIndex();
  if (index == kEditorMenu) return;
  const EditorSubPage* row = EditorSubPageAt(index);
  if (row && (tabLeave ? row->applyOnTabLeave : row->applyOnPageChange)) ApplyEditorSubPage(index);
}

// Resets every gauge and both combos with updates suppressed, then applies the result in one step.
// The manager therefore sees a single change from the reset button.
void TMainForm::ButtonParamsResetClick() {
  EditorContext& ctx = *context_;
  ctx.UpdatingComponents = true;
  for (Gauge* g : FGauges) g->SetProgress(TPhotoParams::kNeutral);
  FComboBoxSharpen->setCurrentIndex(0);
  FComboBoxAutoMode->setCurrentIndex(0);
  ctx.UpdatingComponents = false;
  ctx.PhotoParamsManager->FormToPhotoParams(ChangeSender::ResetButton);
}

// Refills the combo from the manager and selects the active preset. Updates are suppressed during
// the refill and the flag is restored afterwards, so clearing and refilling does not select a
// preset.
void TMainForm::FillPresets() {
  EditorContext& ctx = *context_;
  if (!ctx.PhotoParamsManager) return;
  QStringList names;
  ctx.PhotoParamsManager->GetParamsNames(names);
  const bool was = ctx.UpdatingComponents;
  ctx.UpdatingComponents = true;
  FComboBoxPresets->clear();
  FComboBoxPresets->addItems(names);
  FComboBoxPresets->setCurrentIndex(ctx.PhotoParamsManager->GetActiveParamsIndex());
  ctx.UpdatingComponents = was;
}

// Loads the chosen preset into the controls, then applies them as a preset change.
void TMainForm::ComboBoxPresetsChange() {
  EditorContext& ctx = *context_;
  if (ctx.UpdatingComponents || !ctx.PhotoParamsManager) return;
  TPhotoParamsManager& manager = *ctx.PhotoParamsManager;
  manager.SelectParams(FComboBoxPresets->currentIndex());
  manager.PhotoParamsToForm();
  manager.FormToPhotoParams(ChangeSender::PresetCombo);
}

// A cancelled dialog saves nothing. Otherwise the active settings are saved under the name and the
// list is refilled.
void TMainForm::ButtonSaveBCSClick() {
  const std::optional<QString> name = ShowSavePresetDialog();
  if (!name) return;
  context_->PhotoParamsManager->SaveActiveParams(*name);
  FillPresets();
}

// Applies through the first registered sub-page whose gauge tag matches. Every gauge built here
// has tag 0, so all of them reach the basic page.
void TMainForm::GaugeMouseUp(Gauge* gauge) {
  for (const EditorSubPage& row : editorSubPages_)
    if (row.gaugeTag == gauge->Tag() && row.formToParams) {
      row.formToParams();
      return;
    }
}

// Tags 1–3 map to FGauges[3]–[5], the R, G and B gauges; for example, tag 2 gives index 4. Any
// other tag gives null.
Gauge* TMainForm::IntensityGauge(int tag) const { return tag >= 1 && tag <= 3 ? FGauges[size_t(2 + tag)] : nullptr; }

void TMainForm::ShapeIntensityClick(int tag, int delta) {
  Gauge* gauge = IntensityGauge(tag);
  if (!gauge) return;
  // A minus press moves the gauge by −10 and a plus press by +10, and the new values are applied
  // at once.
  gauge->SetProgress(gauge->Progress() + delta);
  context_->PhotoParamsManager->FormToPhotoParams(ChangeSender::ColorShape);
}

// Nothing happens without a source file that exists on disk or without a Yes. Otherwise the photo
// is reloaded into a separate project, and only a load that has pixels replaces the project's
// source, discarding all edits.
void TMainForm::ButtonAllResetClick() {
  TIdsnapProject& project = *context_->IdsnapProject;
  if (project.SrcFile().isEmpty() || !QFileInfo(project.SrcFile()).isFile()) return;
  if (ShowMessageBox(kAskResetAllEdits, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  std::unique_ptr<TIdsnapProject> loaded;
  {
    // The busy cursor and the window lock cover only this block, and the lock is released whether
    // or not the load worked.
    BusyCursor busy;
    LockWindowUpdates();
    loaded = LoadAside(project, project.SrcFile());
    // A photo that can no longer be read, or a load cancelled, keeps
    // everything as it was.
    if (loaded && !loaded->SrcBitmap().Empty()) {
      project.TakeSource(*loaded);
      UpdateFormat();
      FillCroppedView();
      if (TLogManager* log = context_->LogManager.get()) log->AddRecord(LogKind::ResetEdits, LogText::EditsReset());
    }
    UnlockWindowUpdates();
  }
  // A project that loaded but is empty is reported as a failed open, after the busy cursor is
  // gone. A null result reports nothing.
  if (loaded && loaded->SrcBitmap().Empty()) ShowOpenFailed(*loaded);
}

// --- PhotoParamsForm ---------------------------------------------------------------------

PhotoParamsFormState TMainForm::ReadControls() const {
  // The gauge order 0–5 is brightness, contrast, saturation, R, G, B. A combo with no selection
  // reads as 0.
  PhotoParamsFormState s;
  s.Brightness = FGauges[0]->Progress();
  s.Contrast = FGauges[1]->Progress();
  s.Saturation = FGauges[2]->Progress();
  s.IntensityR = FGauges[3]->Progress();
  s.IntensityG = FGauges[4]->Progress();
  s.IntensityB = FGauges[5]->Progress();
  s.SharpenIndex = std::max(0, FComboBoxSharpen->currentIndex());
  s.AutoModeIndex = std::max(0, FComboBoxAutoMode->currentIndex());
  return s;
}

// Sets every control with updates suppressed and restores the previous flag, so values written
// from the manager are not sent back to it.
void TMainForm::WriteControls(const PhotoParamsFormState& s) {
  EditorContext& ctx = *context_;
  const bool was = ctx.UpdatingComponents;
  ctx.UpdatingComponents = true;
  FGauges[0]->SetProgress(s.Brightness);
  FGauges[1]->SetProgress(s.Contrast);
  FGauges[2]->SetProgress(s.Saturation);
  FGauges[3]->SetProgress(s.IntensityR);
  FGauges[4]->SetProgress(s.IntensityG);
  FGauges[5]->SetProgress(s.IntensityB);
  FComboBoxSharpen->setCurrentIndex(s.SharpenIndex);
  FComboBoxAutoMode->setCurrentIndex(s.AutoModeIndex);
  ctx.UpdatingComponents = was;
}

void TMainForm::SelectPreset(int32_t index) {
  EditorContext& ctx = *context_;
  const bool was = ctx.UpdatingComponents;
  ctx.UpdatingComponents = true;
  // Selected with updates suppressed, so ComboBoxPresetsChange does not load the preset again.
  FComboBoxPresets->setCurrentIndex(index);
  ctx.UpdatingComponents = was;
}

void TMainForm::SetHistoryButtons(bool undoEnabled, bool redoEnabled) {
  FButtonParamsUndo->setEnabled(undoEnabled);
  FButtonParamsRedo->setEnabled(redoEnabled);
}

void TMainForm::ShowCroppedPhoto(const Bitmap32* photo) {
  // A null photo empties the cropped view before the preview is refreshed.
  FImageCropProject->SetBitmap(photo ? *photo : Bitmap32());
  UpdatePreview();
}

}  // namespace idsnap
