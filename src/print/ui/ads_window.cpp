/*
 * Provides a dialog for editing the advertising block: a logo picture and a text, placed on a
 * canvas whose size follows the chosen proportions. The canvas is a SheetView over the view's
 * layers, holding a TLogoLayer and a TTextLayer that the page editor lets the user move.
 * LoadFromXML fills the controls from the design file and builds the canvas with the stored
 * rectangles. Text and style controls update FTextFont, FTextAlign and textColor_ and push them
 * into the text layer. Layout or proportion changes rebuild the canvas with a fresh layout. Save
 * gathers everything through Design(), writes it, logs the save and closes the dialog.
 */
#include "print/ui/ads_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/numerics.h"
#include "foundation/prompts.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "print/ui/sheet_widget.h"

namespace idsnap::print {

namespace {

// FloatRect keeps edges while QRectF keeps a corner and a size. These two helpers convert through
// the corner points.
QRectF ToQRectF(const FloatRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }
FloatRect ToFloatRect(const QRectF& r) { return FloatRect{r.left(), r.top(), r.right(), r.bottom()}; }

QToolButton* Tool(QWidget* parent, const char* name, const QString& caption, const QString& hint, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(caption);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  b->setMinimumSize(30, 28);
  return b;
}

const QString kPictureFilter =
    QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif);;Все файлы (*.*)");

}  // namespace

// --- Layers -----------------------------------------------------------------------------

TLogoLayer::TLogoLayer() { SetMouseEvents(true); }

// Nothing is drawn until an image is set and loaded. AdjustedLocation maps the layer's canvas
// rectangle through the view's scale and offset.
void TLogoLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  if (!FImage32 || FImage32->isNull()) return;
  PaintAdsLogo(painter, *FImage32, AdjustedLocation(scale, offset));
}

TTextLayer::TTextLayer() : Text(kAdsDefaultText) {
  SetMouseEvents(true);
  Font.setPointSize(36);
}

void TTextLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  try {
    QFont shown = Font;
    // The point size is turned into pixels at the current view scale, so the text keeps its size
    // relative to the canvas when the view is zoomed. save and restore keep the pen from carrying
    // over to other layers.
    shown.setPixelSize(AdsFontPixels(Font.pointSize(), scale));
    painter.save();
    painter.setPen(Color);
    PaintAdsText(painter, Text, shown, Align, AdjustedLocation(scale, offset));
    painter.restore();
  } catch (const std::exception&) {
    // A paint keeps nothing: the text is missing from this repaint only.
  }
}

// --- The window ----------------------------------------------------------------------------

TFormAds::TFormAds(QString designFile, QString programFolder, TLogManager* log, QWidget* parent)
    : QDialog(parent), designFile_(std::move(designFile)), programFolder_(std::move(programFolder)), log_(log) {
  setObjectName(QStringLiteral("FormAds"));
  setWindowTitle(QStringLiteral("Настройка рекламного блока"));
  resize(980, 640);
  auto* main = new QHBoxLayout(this);

  // The canvas.
  auto* left = new QVBoxLayout();
  FImage32 = new LayeredImageView(this);
  FImage32->setObjectName(QStringLiteral("Image32"));
  FImage32->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  FImage32->setMinimumSize(560, 420);
  // canvas_ wraps the view's layer list. The page editor draws into it, and ConnectPageEditor
  // routes the view's mouse input to the editor.
  canvas_ = std::make_unique<SheetView>(FImage32->Layers());
  FPageEditor = std::make_unique<TPageEditor>();
  FPageEditor->SetImage32(canvas_.get());
  ConnectPageEditor(*FImage32, *FPageEditor, this);
  left->addWidget(FImage32, 1);
  auto* layoutRow = new QHBoxLayout();
  const char* alignNames[] = {"ButtonAlign1", "ButtonAlign2", "ButtonAlign3", "ButtonAlign4"};
  const QString alignHints[] = {QStringLiteral("Логотип слева"), QStringLiteral("Логотип справа"),
                                QStringLiteral("Логотип сверху"), QStringLiteral("Логотип снизу")};
  // Button i stands for layout value i + 1, which is the mapping Layout() reads back.
  for (int i = 0; i < 4; ++i) {
    FButtonAlign[size_t(i)] = Tool(this, alignNames[i], alignHints[i], alignHints[i], true);
    FButtonAlign[size_t(i)]->setAutoExclusive(true);
    layoutRow->addWidget(FButtonAlign[size_t(i)]);
    connect(FButtonAlign[size_t(i)], &QToolButton::clicked, this, [this] { ButtonAlignClick(); });
  }
  FButtonAlign[0]->setChecked(true);
  layoutRow->addStretch(1);
  auto* propsLabel = new QLabel(QStringLiteral("Пропорции блока:"), this);
  FComboBoxProportions = new QComboBox(this);
  FComboBoxProportions->setObjectName(QStringLiteral("ComboBoxProportions"));
  FComboBoxProportions->setToolTip(QStringLiteral("Пропорции рекламного блока"));
  FComboBoxProportions->addItems(AdsProportionTexts());
  FComboBoxProportions->setCurrentIndex(kAdsDefaultProportion);
  propsLabel->setBuddy(FComboBoxProportions);
  // A proportion change rebuilds the canvas with a fresh layout, just as a layout button does.
  connect(FComboBoxProportions, &QComboBox::currentIndexChanged, this, [this] { ButtonAlignClick(); });
  layoutRow->addWidget(propsLabel);
  layoutRow->addWidget(FComboBoxProportions);
  left->addLayout(layoutRow);
  main->addLayout(left, 1);

  // The logo and the text.
  auto* right = new QVBoxLayout();
  auto* logoGroup = new QGroupBox(QStringLiteral("Логотип"), this);
  auto* logoBox = new QVBoxLayout(logoGroup);
  auto* logoPanel = new QWidget(logoGroup);
  logoPanel->setMinimumSize(300, 150);
  auto* logoStack = new QGridLayout(logoPanel);
  logoStack->setContentsMargins(4, 4, 4, 4);
  FImageLogo = new QLabel(logoPanel);
  FImageLogo->setObjectName(QStringLiteral("ImageLogo"));
  FImageLogo->setToolTip(QStringLiteral("Логотип для рекламного блока"));
  FImageLogo->setAlignment(Qt::AlignCenter);
  FLabelInfo = new QLabel(QStringLiteral("Для добавления логотипа нажмите двойным щелчком мыши."), logoPanel);
  FLabelInfo->setObjectName(QStringLiteral("LabelInfo"));
  FLabelInfo->setWordWrap(true);
  FLabelInfo->setAlignment(Qt::AlignCenter);
  // A double-click on the info label opens the logo picker; eventFilter handles it.
  FLabelInfo->installEventFilter(this);
  // The logo and the info label share cell (0, 0). UpdateComponents shows exactly one of them.
  logoStack->addWidget(FImageLogo, 0, 0);
  logoStack->addWidget(FLabelInfo, 0, 0);
  logoBox->addWidget(logoPanel, 1);
  auto* logoButtons = new QHBoxLayout();
  FButtonAddImage = new QPushButton(QStringLiteral("Добавить"), logoGroup);
  FButtonAddImage->setObjectName(QStringLiteral("ButtonAddImage"));
  FButtonDelImage = new QPushButton(QStringLiteral("Удалить"), logoGroup);
  FButtonDelImage->setObjectName(QStringLiteral("ButtonDelImage"));
  logoButtons->addWidget(FButtonAddImage);
  logoButtons->addWidget(FButtonDelImage);
  logoBox->addLayout(logoButtons);
  connect(FButtonAddImage, &QPushButton::clicked, this, [this] { ButtonAddImageClick(); });
  connect(FButtonDelImage, &QPushButton::clicked, this, [this] { ButtonDelImageClick(); });
  right->addWidget(logoGroup);

  auto* textGroup = new QGroupBox(QStringLiteral("Текст"), this);
  auto* textBox = new QVBoxLayout(textGroup);
  auto* styleRow = new QHBoxLayout();
  FButtonBold = Tool(textGroup, "ButtonBold", QStringLiteral("Ж"), QStringLiteral("Жирный"), true);
  FButtonItalic = Tool(textGroup, "ButtonItalic", QStringLiteral("К"), QStringLiteral("Курсив"), true);
  FButtonColor = Tool(textGroup, "ButtonColor", QStringLiteral("Цвет"), QStringLiteral("Цвет"), false);
  const char* textAlignNames[] = {"ButtonTextAlign1", "ButtonTextAlign2", "ButtonTextAlign3"};
  const QString textAlignHints[] = {QStringLiteral("По левому краю"), QStringLiteral("По центру"),
                                    QStringLiteral("По правому краю")};
  const QString textAlignCaptions[] = {QStringLiteral("≡◂"), QStringLiteral("≡"), QStringLiteral("▸≡")};
  // These buttons run left, centre, right. ShowFont and ButtonBoldClick map them to taLeftJustify,
  // taCenter and taRightJustify.
  for (int i = 0; i < 3; ++i) {
    FButtonTextAlign[size_t(i)] = Tool(textGroup, textAlignNames[i], textAlignCaptions[i], textAlignHints[i], true);
    FButtonTextAlign[size_t(i)]->setAutoExclusive(true);
  }
  FButtonSize1 = Tool(textGroup, "ButtonSize1", QStringLiteral("A+"), QStringLiteral("Увеличить размер"), false);
  FButtonSize2 = Tool(textGroup, "ButtonSize2", QStringLiteral("A−"), QStringLiteral("Уменьшить размер"), false);
  for (QToolButton* b : {FButtonBold, FButtonItalic, FButtonColor}) styleRow->addWidget(b);
  for (QToolButton* b : FButtonTextAlign) styleRow->addWidget(b);
  styleRow->addWidget(FButtonSize1);
  styleRow->addWidget(FButtonSize2);
  styleRow->addStretch(1);
  textBox->addLayout(styleRow);
  auto* fontRow = new QHBoxLayout();
  FComboBoxFonts = new QComboBox(textGroup);
  FComboBoxFonts->setObjectName(QStringLiteral("ComboBoxFonts"));
  FComboBoxFonts->addItems(QFontDatabase::families());
  fontRow->addWidget(FComboBoxFonts, 1);
  FButtonDateTime = Tool(textGroup, "ButtonDateTime", QStringLiteral("Дата/время"),
                         QStringLiteral("Добавление к тексту даты и времени"), false);
  menuDateTime_ = new QMenu(this);
  menuDateTime_->setObjectName(QStringLiteral("MenuDateTime"));
  const QString pasteCaptions[] = {QStringLiteral("Добавить дату"), QStringLiteral("Добавить время"),
                                   QStringLiteral("Добавить дату и время")};
  // Tags 1 to 3 select the string that ItemPasteClick appends.
  for (int tag = 1; tag <= 3; ++tag)
    connect(menuDateTime_->addAction(pasteCaptions[tag - 1]), &QAction::triggered, this,
            [this, tag] { ItemPasteClick(tag); });
  connect(FButtonDateTime, &QToolButton::clicked, this,
          [this] { menuDateTime_->popup(FButtonDateTime->mapToGlobal(QPoint(0, FButtonDateTime->height()))); });
  fontRow->addWidget(FButtonDateTime);
  textBox->addLayout(fontRow);
  FMemoText = new QPlainTextEdit(textGroup);
  FMemoText->setObjectName(QStringLiteral("MemoText"));
  textBox->addWidget(FMemoText, 1);
  right->addWidget(textGroup, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
  FButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  cancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(FButtonSave);
  buttons->addWidget(cancel);
  right->addLayout(buttons);
  main->addLayout(right);

  // Bold, italic and all three align buttons share one handler, which reads the state of every one
  // of them.
  for (QToolButton* b : {FButtonBold, FButtonItalic})
    connect(b, &QToolButton::clicked, this, [this] { ButtonBoldClick(); });
  for (QToolButton* b : FButtonTextAlign) connect(b, &QToolButton::clicked, this, [this] { ButtonBoldClick(); });
  connect(FButtonColor, &QToolButton::clicked, this, [this] { ButtonColorClick(); });
  connect(FButtonSize1, &QToolButton::clicked, this, [this] { ButtonSize1Click(); });
  connect(FButtonSize2, &QToolButton::clicked, this, [this] { ButtonSize2Click(); });
  connect(FComboBoxFonts, &QComboBox::currentTextChanged, this, [this] { ComboBoxFontsChange(); });
  connect(FMemoText, &QPlainTextEdit::textChanged, this, [this] { MemoTextChange(); });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  // These are the settings in force before the design is read. Their family is handed to
  // AdsDesign::Load.
  FTextFont = font();
  FTextFont.setPointSize(48);
  FTextFont.setBold(true);
  FTextFont.setItalic(true);
  LoadFormPlacement(kCompanyName, kProductName, this);
  LoadFromXML();
}

TFormAds::~TFormAds() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  // The selection is dropped and the editor destroyed before the canvas is cleared, so the editor
  // never points at freed layers.
  FPageEditor->SetSelection(nullptr);
  FPageEditor.reset();
  canvas_->Clear();
}

// The first checked button wins, for example the second button gives layout 2. If none is checked,
// the result is LogoLeft.
AdsLayout TFormAds::Layout() const {
  for (int i = 0; i < 4; ++i)
    if (FButtonAlign[size_t(i)]->isChecked()) return AdsLayout(i + 1);
  return AdsLayout::LogoLeft;
}

void TFormAds::ShowFont() {
  // The blockers keep the combo box's currentTextChanged from calling ComboBoxFontsChange while
  // the controls are being set to match FTextFont.
  const QSignalBlocker b1(FButtonBold), b2(FButtonItalic), b3(FComboBoxFonts);
  FButtonBold->setChecked(FTextFont.bold());
  FButtonItalic->setChecked(FTextFont.italic());
  // Stored 0 left, 1 right, 2 centre; the buttons run left, centre, right.
  const int button = FTextAlign == taRightJustify ? 2 : FTextAlign == taCenter ? 1 : 0;
  FButtonTextAlign[size_t(button)]->setChecked(true);
  FButtonColor->setStyleSheet(QStringLiteral("color: %1").arg(textColor_.name()));
  FComboBoxFonts->setCurrentText(FTextFont.family());
}

void TFormAds::LoadFromXML() {
  // While loading_ is set, CreateAdsImage returns at once. The canvas is therefore built only
  // once, at the end, from the stored rectangles.
  loading_ = true;
  const AdsDesign d = AdsDesign::Load(designFile_, programFolder_, FTextFont.family());
  {
    const QSignalBlocker b1(FComboBoxProportions), b2(FMemoText);
    // The stored layout is 1-based, so layout 3 checks button index 2.
    FButtonAlign[size_t(int(d.Align) - 1)]->setChecked(true);
    // An index outside -1 up to count - 1 is ignored, and the combo box keeps its current item.
    if (d.Props >= -1 && d.Props < FComboBoxProportions->count()) FComboBoxProportions->setCurrentIndex(d.Props);
    // The file keeps CRLF line breaks and the editor uses LF. Design() converts them back.
    FMemoText->setPlainText(QString(d.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  FTextFont = d.Font();
  textColor_ = d.FontColor;
  FTextAlign = d.TextAlign;
  fontCharset_ = d.FontCharset;
  SetLogoImage(d.LogoFileName);
  ShowFont();
  loading_ = false;
  // If the stored TextRect is narrower than 1, CreateAdsImage computes a fresh layout.
  CreateAdsImage(d.TextRect, d.LogoRect);
}

AdsDesign TFormAds::Design() const {
  AdsDesign d;
  d.Align = Layout();
  d.Props = FComboBoxProportions->currentIndex();
  d.LogoFileName = FLogoFileName;
  // The rectangles are normalized, so a layer dragged inside out is saved with positive width and
  // height.
  if (FLogoLayer) d.LogoRect = ToFloatRect(FLogoLayer->Location().normalized());
  if (FTextLayer) d.TextRect = ToFloatRect(FTextLayer->Location().normalized());
  d.Text = FMemoText->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  d.FontName = FTextFont.family();
  d.FontSize = FTextFont.pointSize();
  d.FontBold = FTextFont.bold();
  d.FontItalic = FTextFont.italic();
  d.FontUnderline = FTextFont.underline();
  d.FontStrikeOut = FTextFont.strikeOut();
  d.FontColor = textColor_;
  d.FontCharset = fontCharset_;
  d.TextAlign = FTextAlign;
  return d;
}

// A design that could not be written because its file is missing gets a message here. Any result
// other than Done returns false.
bool TFormAds::SaveToXML() {
  const FileOutcome saved = Design().Save(designFile_);
  if (saved == FileOutcome::Done) return true;
  // A failed write has told the user which file could not be written.
  if (saved == FileOutcome::Missing) ShowMessageBox(kMsgAdsNotSaved, {MsgButtons::OK, MsgIcon::Information});
  return false;
}

void TFormAds::CreateAdsImage(const FloatRect& TextLocation, const FloatRect& LogoLocation) {
  if (loading_) return;
  // The selection and the rubber-band layer are dropped before Clear frees the layers they might
  // point at.
  FPageEditor->SetSelection(nullptr);
  FPageEditor->SetRubLayer(nullptr);
  canvas_->Clear();
  const QSize size = AdsCanvasSize(FComboBoxProportions->currentIndex());
  canvas_->SetSize(size);
  FLogoLayer = canvas_->Layers().Add<TLogoLayer>();
  FLogoLayer->SetFileName(FLogoFileName);
  // The layer keeps a pointer to logo_, not a copy. Replacing or clearing logo_ later changes what
  // the layer paints on the next repaint.
  FLogoLayer->SetImage32(&logo_);
  FLogoLayer->SetLocation(ToQRectF(LogoLocation));
  FTextLayer = canvas_->Layers().Add<TTextLayer>();
  // The layer shows the memo text filled in at the current time, the same call MemoTextChange
  // makes.
  FTextLayer->Text = AdsTextAt(FMemoText->toPlainText(), Clock::Current().Now());
  FTextLayer->Font = FTextFont;
  FTextLayer->Color = textColor_;
  FTextLayer->Align = FTextAlign;
  FTextLayer->SetLocation(ToQRectF(TextLocation));
  // An empty rectangle, as ButtonAlignClick passes, has width 0. LayOutAds then places both layers
  // for the canvas size, and the result replaces the empty locations just set.
  if (TextLocation.Width() < 1) {
    AdsDesign d = Design();
    LayOutAds(d, size.width(), size.height());
    FLogoLayer->SetLocation(ToQRectF(d.LogoRect));
    FTextLayer->SetLocation(ToQRectF(d.TextRect));
  }
  FPageEditor->SetImage32(canvas_.get());
  ShowSheetIn(*FImage32, *canvas_);
  UpdateComponents();
}

// The picture comes from Design() and logo_, not from the canvas. Any exception yields an empty
// image.
QImage TFormAds::SaveToBitmap() {
  FPageEditor->SetSelection(nullptr);
  try {
    return RenderAds(Design(), logo_, Clock::Current().Now());
  } catch (const std::exception&) {
    return {};
  }
}

void TFormAds::FitLogoPreview() {
  if (logo_.isNull()) {
    FImageLogo->clear();
    return;
  }
  // 8 pixels covers the 4-pixel margins on each side of the panel. expandedTo keeps the target at
  // least 1×1 when the panel is tiny.
  const QSize room = FImageLogo->parentWidget()->size() - QSize(8, 8);
  FImageLogo->setPixmap(
      QPixmap::fromImage(logo_.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TFormAds::SetLogoImage(const QString& FileName) {
  FLogoFileName = FileName;
  // The logo layer points at logo_, so the canvas picks up the new picture when Repaint runs.
  logo_ = LoadAdsLogo(FileName);
  FitLogoPreview();
  Repaint();
  UpdateComponents();
}

void TFormAds::UpdateComponents() {
  // With no logo, the info label shows, the button reads "Добавить" and deleting is disabled. With
  // a logo, the preview shows and the button reads "Изменить".
  const bool empty = logo_.isNull();
  FLabelInfo->setVisible(empty);
  FImageLogo->setVisible(!empty);
  FButtonAddImage->setText(empty ? QStringLiteral("Добавить") : QStringLiteral("Изменить"));
  FButtonDelImage->setEnabled(!empty);
}

void TFormAds::Repaint() {
  // Changed marks each layer for a redraw before the view is told to update.
  if (FLogoLayer) FLogoLayer->Changed();
  if (FTextLayer) FTextLayer->Changed();
  FImage32->update();
}

void TFormAds::ButtonAddImageClick() {
  FileRequest request;
  request.filter = kPictureFilter;
  const FileChoice choice = Prompts::Current().OpenFiles(request);
  // Only the first chosen file is used. A cancelled dialog or an empty choice leaves the logo
  // unchanged.
  if (!choice.accepted || choice.files.isEmpty()) return;
  SetLogoImage(choice.files.first());
}

void TFormAds::ButtonDelImageClick() {
  FLogoFileName.clear();
  // The layer still points at logo_, now null, so TLogoLayer::Paint draws nothing.
  logo_ = QImage();
  if (FLogoLayer) FLogoLayer->SetFileName(QString());
  FitLogoPreview();
  Repaint();
  UpdateComponents();
}

void TFormAds::MemoTextChange() {
  // The text layer does not exist until CreateAdsImage has run once.
  if (!FTextLayer) return;
  FTextLayer->Text = AdsTextAt(FMemoText->toPlainText(), Clock::Current().Now());
  Repaint();
}

void TFormAds::ItemPasteClick(int tag) {
  static const QString kPastes[] = {QStringLiteral(" %date%"), QStringLiteral(" %time%"),
                                    QStringLiteral(" %date% %time%")};
  // Tags outside 1 to 3 are ignored. setPlainText fires textChanged, so MemoTextChange refreshes
  // the layer.
  if (tag < 1 || tag > 3) return;
  FMemoText->setPlainText(FMemoText->toPlainText() + kPastes[tag - 1]);
}

void TFormAds::ButtonBoldClick() {
  FTextFont.setBold(FButtonBold->isChecked());
  FTextFont.setItalic(FButtonItalic->isChecked());
  // Underline and strike-out are always cleared, whatever the loaded design held.
  FTextFont.setUnderline(false);
  FTextFont.setStrikeOut(false);
  // Button 1 is centre and button 2 is right. If neither is checked, including when only button 0
  // is, the text is left-aligned.
  FTextAlign = FButtonTextAlign[1]->isChecked()   ? taCenter
               : FButtonTextAlign[2]->isChecked() ? taRightJustify
                                                  : taLeftJustify;
  if (FTextLayer) {
    FTextLayer->Font = FTextFont;
    FTextLayer->Align = FTextAlign;
    FTextLayer->Color = textColor_;
  }
  Repaint();
}

void TFormAds::ButtonColorClick() {
  const std::optional<QColor> chosen = Prompts::Current().ChooseColor(textColor_);
  // A cancelled choice keeps the old colour. The button and the layer are still refreshed through
  // ButtonBoldClick.
  if (chosen) textColor_ = *chosen;
  FButtonColor->setStyleSheet(QStringLiteral("color: %1").arg(textColor_.name()));
  ButtonBoldClick();
}

void TFormAds::ComboBoxFontsChange() {
  FTextFont.setFamily(FComboBoxFonts->currentText());
  if (FTextLayer) FTextLayer->Font = FTextFont;
  Repaint();
}

void TFormAds::ButtonSize1Click() {
  // AdsSizeUp and AdsSizeDown choose the next point size. Only the text layer's font changes; the
  // canvas is not rebuilt.
  FTextFont.setPointSize(AdsSizeUp(FTextFont.pointSize()));
  if (FTextLayer) FTextLayer->Font = FTextFont;
  Repaint();
}

void TFormAds::ButtonSize2Click() {
  FTextFont.setPointSize(AdsSizeDown(FTextFont.pointSize()));
  if (FTextLayer) FTextLayer->Font = FTextFont;
  Repaint();
}

// Empty rectangles make CreateAdsImage lay both layers out again for the new layout or
// proportions.
void TFormAds::ButtonAlignClick() { CreateAdsImage({}, {}); }

void TFormAds::ButtonSaveClick() {
  bool saved = false;
  {
    // The busy cursor's scope ends before accept, so the cursor is restored before the dialog
    // closes. The save is logged only on success, and only when a log was given.
    BusyCursor busy;
    saved = SaveToXML();
    if (saved && log_) log_->AddRecord(LogKind::AdsBlock, kLogAdsSaved);
  }
  if (saved) accept();
}

bool TFormAds::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FLabelInfo && event->type() == QEvent::MouseButtonDblClick) {
    ButtonAddImageClick();
    // Returning true consumes the double-click, so the label does nothing further with it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace idsnap::print
