/*
 * Dialog that turns the prepared photo into a JPEG or PNG file for electronic submission. The
 * constructor builds two size modes: the format's own size with a DPI choice, or width and height
 * ranges in pixels. It also builds a file size range in KB and a preview, then loads any
 * remembered settings over the defaults. On first show, and on each "Обновить" click, UpdSize
 * turns the controls and sources into a request, passes it to print::UpdSize with the encoder,
 * writes the returned limits back and keeps the result. BtnSaveClick writes that result's stream
 * to the chosen file, and done() stores the settings on closing.
 */
#include "print/ui/form_save_electron.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"

namespace idsnap::print {

namespace {

// saveFilterIndex_ is a 1-based index into this list: 1 is JPEG, 2 is PNG, 3 is all formats.
const QStringList kSaveFilters{QStringLiteral("Файлы JPEG (*.jpg)"), QStringLiteral("Файлы PNG (*.png)"),
                               QStringLiteral("Все форматы (*.*)")};

// Integer edit limited to 1..9999, used both for the pixel bounds and for the file size bounds in
// KB.
TsVnSpinEdit* PixelEdit(QWidget* parent, int value) {
  auto* e = new TsVnSpinEdit(parent);
  e->SetMinValue(1);
  e->SetMaxValue(9999);
  e->SetValue(value);
  return e;
}

// Any units other than mm and inch, pixels included, get the pixel caption.
QString UnitsCaption(TUnits units) {
  switch (units) {
    case unMm:
      return QStringLiteral("мм");
    case unInch:
      return QStringLiteral("дюйм");
    default:
      return QStringLiteral("пикс");
  }
}

}  // namespace

TFormSaveElectron::TFormSaveElectron(SaveElectronSources sources, SettingsStore& store, ElectronEncoder* encoder,
                                     QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), store_(store) {
  // With no encoder given, the dialog creates and owns a library encoder. A given encoder is only
  // borrowed and must outlive the dialog.
  if (!encoder) ownEncoder_ = std::make_unique<LibraryElectronEncoder>();
  encoder_ = encoder ? encoder : ownEncoder_.get();
  setObjectName(QStringLiteral("FormSaveElectron"));
  setWindowTitle(QStringLiteral("Сохранение фото"));
  setToolTip(
      QStringLiteral("Сохранение фото для подачи в электронном виде: на портал государственных услуг, "
                     "на сайты визовых центров"));

  ButtonPageFormat_ = new QRadioButton(QStringLiteral("Из формата"), this);
  ButtonPagePixels_ = new QRadioButton(QStringLiteral("Задать в пикселях"), this);

  PageControl_ = new QStackedWidget(this);
  auto* pageFormat = new QWidget(PageControl_);
  pageFormat->setObjectName(QStringLiteral("PageFormat"));
  auto* formatRow = new QHBoxLayout(pageFormat);
  formatRow->setContentsMargins(0, 0, 0, 0);
  VnSpinEdit1mm_ = new TsVnDecimalSpinEdit(pageFormat);
  VnSpinEdit2mm_ = new TsVnDecimalSpinEdit(pageFormat);
  LabelFormatUnits_ = new QLabel(pageFormat);
  ComboBoxDPI_ = new QComboBox(pageFormat);
  ComboBoxDPI_->addItems({QStringLiteral("72 dpi"), QStringLiteral("150 dpi"), QStringLiteral("300 dpi"),
                          QStringLiteral("600 dpi"), QStringLiteral("1200 dpi")});
  // Index 3 is "600 dpi". The index itself, not the text, goes into the request as DpiIndex and is
  // stored as E_DPI, so reordering these items changes what saved settings mean.
  ComboBoxDPI_->setCurrentIndex(3);
  formatRow->addWidget(VnSpinEdit1mm_);
  formatRow->addWidget(new QLabel(QStringLiteral("x"), pageFormat));
  formatRow->addWidget(VnSpinEdit2mm_);
  formatRow->addWidget(LabelFormatUnits_);
  formatRow->addSpacing(5);
  formatRow->addWidget(ComboBoxDPI_);
  PageControl_->addWidget(pageFormat);

  auto* pagePixels = new QWidget(PageControl_);
  pagePixels->setObjectName(QStringLiteral("PagePixels"));
  auto* pixelGrid = new QGridLayout(pagePixels);
  pixelGrid->setContentsMargins(0, 0, 0, 0);
  // Default pixel ranges: width 600..1200 and height 600..1200.
  VnSpinEditWmin_ = PixelEdit(pagePixels, 600);
  VnSpinEditWmax_ = PixelEdit(pagePixels, 1200);
  VnSpinEditHmin_ = PixelEdit(pagePixels, 600);
  VnSpinEditHMax_ = PixelEdit(pagePixels, 1200);
  pixelGrid->addWidget(new QLabel(QStringLiteral("Ширина от"), pagePixels), 0, 0);
  pixelGrid->addWidget(VnSpinEditWmin_, 0, 1);
  pixelGrid->addWidget(new QLabel(QStringLiteral("до"), pagePixels), 0, 2);
  pixelGrid->addWidget(VnSpinEditWmax_, 0, 3);
  pixelGrid->addWidget(new QLabel(QStringLiteral("Высота от"), pagePixels), 1, 0);
  pixelGrid->addWidget(VnSpinEditHmin_, 1, 1);
  pixelGrid->addWidget(new QLabel(QStringLiteral("до"), pagePixels), 1, 2);
  pixelGrid->addWidget(VnSpinEditHMax_, 1, 3);
  PageControl_->addWidget(pagePixels);

  // Default file size range is 1..240 KB.
  VNFileEdit1_ = PixelEdit(this, 1);
  VNFileEdit2_ = PixelEdit(this, 240);
  RadioButtonJPEG_ = new QRadioButton(QStringLiteral("JPEG"), this);
  RadioButtonPNG_ = new QRadioButton(QStringLiteral("PNG"), this);
  // Two choices under one parent: each pair is its own group.
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(ButtonPageFormat_);
  modeGroup->addButton(ButtonPagePixels_);
  auto* typeGroup = new QButtonGroup(this);
  typeGroup->addButton(RadioButtonJPEG_);
  typeGroup->addButton(RadioButtonPNG_);
  // Checked only once grouped: before, the four siblings were one exclusive
  // set and checking the type cleared the mode. The search's default mode.
  ButtonPageFormat_->setChecked(true);
  RadioButtonJPEG_->setChecked(true);
  BtnUpdate_ = new QPushButton(QStringLiteral("Обновить"), this);
  LabelWxH_ = new QLabel(QStringLiteral("Не рассчитано"), this);
  LabelFSizekb_ = new QLabel(QStringLiteral("Не рассчитано"), this);
  ImagePreview_ = new QLabel(this);
  ImagePreview_->setFixedSize(200, 250);
  ImagePreview_->setAlignment(Qt::AlignCenter);
  CheckBoxSaveParam_ = new QCheckBox(QStringLiteral("Запомнить текущие требования"), this);
  BtnSave_ = new QPushButton(QStringLiteral("Сохранить файл"), this);
  BtnSave_->setEnabled(false);
  BtnClose_ = new QPushButton(QStringLiteral("Отмена"), this);
  BtnVideo_ = new QPushButton(QStringLiteral("Посмотреть видеоурок"), this);

  auto* controls = new QVBoxLayout;
  auto* modes = new QHBoxLayout;
  modes->addWidget(ButtonPageFormat_);
  modes->addWidget(ButtonPagePixels_);
  controls->addLayout(modes);
  controls->addWidget(PageControl_);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Размер файла от"), this));
  fileRow->addWidget(VNFileEdit1_);
  fileRow->addWidget(new QLabel(QStringLiteral("до"), this));
  fileRow->addWidget(VNFileEdit2_);
  fileRow->addWidget(new QLabel(QStringLiteral("КБ"), this));
  controls->addLayout(fileRow);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(RadioButtonJPEG_);
  typeRow->addWidget(RadioButtonPNG_);
  typeRow->addWidget(BtnUpdate_);
  controls->addLayout(typeRow);
  controls->addWidget(LabelWxH_);
  controls->addWidget(LabelFSizekb_);
  controls->addWidget(CheckBoxSaveParam_);
  controls->addWidget(BtnVideo_);
  controls->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(controls);
  top->addWidget(ImagePreview_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnSave_);
  buttons->addWidget(BtnClose_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);

  // The format's size, as it is.
  const TFormatInfo& f = sources_.Format;
  // These edits only show the format's size and cannot be edited. Inches get two decimals and
  // millimetres none.
  for (TsVnDecimalSpinEdit* e : {VnSpinEdit1mm_, VnSpinEdit2mm_}) {
    e->SetDecimalPlaces(f.Units == unInch ? 2 : 0);
    e->SetMinValue(0);
    e->SetMaxValue(99999);
    e->setReadOnly(true);
  }
  // A non-positive size shows as 1. The request still passes the format's raw W and H.
  VnSpinEdit1mm_->SetValue(f.W > 0 ? f.W : 1);
  VnSpinEdit2mm_->SetValue(f.H > 0 ? f.H : 1);
  LabelFormatUnits_->setText(UnitsCaption(f.Units));
  if (!sources_.ElectronBitmap.Empty())
    ImagePreview_->setPixmap(QPixmap::fromImage(
        sources_.ElectronBitmap.Image().scaled(ImagePreview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // Set before the first UpdSize on show, so every search resamples with the final resampler.
  sources_.ElectronBitmap.Resampler = sources_.FinalResampler;

  // Loading comes after the default checks so stored values override them. ShowModePage comes
  // after loading so the visible page matches a loaded pixel mode.
  LoadElectrolSetting();
  ShowModePage();

  // toggled fires both when the pixel button is checked and when it is unchecked, so switching
  // either way updates the page.
  connect(ButtonPagePixels_, &QRadioButton::toggled, this, [this] { ShowModePage(); });
  // clicked comes only from the user, not from setChecked. That is why LoadElectrolSetting sets
  // saveFilterIndex_ itself after loading the type.
  connect(RadioButtonJPEG_, &QRadioButton::clicked, this, [this] { saveFilterIndex_ = 1; });
  connect(RadioButtonPNG_, &QRadioButton::clicked, this, [this] { saveFilterIndex_ = 2; });
  connect(BtnUpdate_, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
  connect(BtnSave_, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  connect(BtnClose_, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnVideo_, &QPushButton::clicked, this, [this] { BtnVideoClick(); });
  setFixedSize(sizeHint());
}

TFormSaveElectron::~TFormSaveElectron() = default;

// Page 0 is the format page and page 1 the pixel page, in the order they were added. The pixel
// grid has two rows, hence twice the height.
void TFormSaveElectron::ShowModePage() {
  const bool pixels = ButtonPagePixels_->isChecked();
  PageControl_->setCurrentIndex(pixels ? 1 : 0);
  PageControl_->setFixedHeight(pixels ? 72 : 36);
}

// Limits are filled in the order Wmin, Wmax, Hmin, Hmax, FileMin, FileMax. The size, units,
// grayscale flag and global DPI come from the sources, not from the controls.
ElectronRequest TFormSaveElectron::Request() const {
  ElectronRequest r;
  r.Mode = ButtonPagePixels_->isChecked() ? ElectronMode::Pixels : ElectronMode::Format;
  r.Format = RadioButtonPNG_->isChecked() ? EncodedFormat::Png : EncodedFormat::Jpeg;
  r.DpiIndex = ComboBoxDPI_->currentIndex();
  r.Limits = {VnSpinEditWmin_->Value(), VnSpinEditWmax_->Value(), VnSpinEditHmin_->Value(),
              VnSpinEditHMax_->Value(), VNFileEdit1_->Value(),    VNFileEdit2_->Value()};
  r.Units = sources_.Format.Units;
  r.W = sources_.Format.W;
  r.H = sources_.Format.H;
  r.Grayscale = sources_.Format.Grayscale;
  r.GlobalDPI = sources_.GlobalDPI;
  return r;
}

// The busy cursor lasts for the whole search. The limits are written back even when the search
// fails. A failure clears result_, so BtnSaveClick then finds an empty stream.
bool TFormSaveElectron::UpdSize() {
  BusyCursor busy;
  ElectronResult found = print::UpdSize(sources_.ElectronBitmap, Request(), *encoder_);
  // Reversed ranges come back swapped.
  VnSpinEditWmin_->SetValue(found.Limits.Wmin);
  VnSpinEditWmax_->SetValue(found.Limits.Wmax);
  VnSpinEditHmin_->SetValue(found.Limits.Hmin);
  VnSpinEditHMax_->SetValue(found.Limits.Hmax);
  VNFileEdit1_->SetValue(found.Limits.FileMin);
  VNFileEdit2_->SetValue(found.Limits.FileMax);
  if (found.Ok) {
    LabelWxH_->setText(ElectronSizeText(found.NewImageSize));
    LabelFSizekb_->setText(ElectronFileSizeText(found.NewFileSize));
    result_ = std::move(found);
    return true;
  }
  result_ = ElectronResult{};
  return false;
}

void TFormSaveElectron::BtnUpdateClick() {
  // Save is disabled first so it stays disabled when the update fails; the failed UpdSize has
  // already cleared the old result.
  BtnSave_->setEnabled(false);
  if (UpdSize()) {
    BtnSave_->setEnabled(true);
  } else {
    Prompts::Current().ShowMessageBox(
        QStringLiteral("Не удалось сгенерировать изображение под указанные параметры формата"),
        {MsgButtons::OK, MsgIcon::Warning, 1});
  }
}

void TFormSaveElectron::BtnSaveClick() {
  // An empty stream means no update has been run, or the last one failed.
  if (result_.Stream.isEmpty()) {
    Prompts::Current().ShowMessageBox(
        QStringLiteral("Нет данных для сохранения. Выберите параметры и нажмите кнопку \"обновить\""),
        {MsgButtons::OK, MsgIcon::Warning, 1});
    return;
  }
  const EncodedFormat format = RadioButtonPNG_->isChecked() ? EncodedFormat::Png : EncodedFormat::Jpeg;
  FileRequest request;
  // Suggested name is "p" plus everything before the last suffix: "photo.final.jpg" becomes
  // "pphoto.final".
  request.fileName = QStringLiteral("p") + QFileInfo(sources_.SourceFileName).completeBaseName();
  request.filter = kSaveFilters.join(QStringLiteral(";;"));
  // The clamp keeps the index in 1..3 before it is shifted to 0-based; for example, 2 selects
  // "Файлы PNG (*.png)".
  request.selectedFilter = kSaveFilters[std::clamp(saveFilterIndex_, 1, 3) - 1];
  request.defaultSuffix = ElectronExtension(format);
  const FileChoice choice = Prompts::Current().SaveFile(request);
  // A cancelled dialog or a blank name ends quietly without saving.
  if (!choice.accepted || choice.files.isEmpty() || choice.files.front().trimmed().isEmpty()) return;

  ElectronSaveRequest save;
  save.FileName = choice.files.front();
  save.Stream = result_.Stream;
  save.Format = format;
  save.Price = sources_.PriceSavePhoto;
  save.SetOrderInfo = sources_.SetOrderInfo;
  save.Orders = sources_.Orders;
  save.Log = sources_.Log;
  // Price, order info, orders and log are passed through as they are. The written name comes back
  // in the result and is the one shown in the final dialog.
  const ElectronSaveResult saved = SaveElectronFile(save);
  if (!saved.Ok()) {
    Prompts::Current().ShowMessageBox(saved.Error, {MsgButtons::OK, MsgIcon::Error, 1});
    return;
  }
  ShowFinalSaveDialog(saved.FileName);
}

void TFormSaveElectron::BtnVideoClick() {
  // If no page text is returned, nothing is opened.
  const QString page = texts::SitePage(QStringLiteral("video-gosuslugi.php"));
  if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
}

// Nothing is read unless E_Saved is true. Each value is optional, and a missing one leaves the
// constructor's default.
void TFormSaveElectron::LoadElectrolSetting() {
  SettingsKey key(store_);
  if (!key.OpenKey(kProductKey, false)) return;
  // The comparison treats both a missing value and a stored false as "not saved".
  if (key.ReadBool(QStringLiteral("E_Saved")) != true) return;
  CheckBoxSaveParam_->setChecked(true);
  if (auto v = key.ReadBool(QStringLiteral("E_JPEG"))) (*v ? RadioButtonJPEG_ : RadioButtonPNG_)->setChecked(true);
  if (auto v = key.ReadBool(QStringLiteral("E_SavePX"))) (*v ? ButtonPagePixels_ : ButtonPageFormat_)->setChecked(true);
  if (auto v = key.ReadInteger(QStringLiteral("E_DPI"))) ComboBoxDPI_->setCurrentIndex(*v);
  const std::pair<const char*, TsVnSpinEdit*> edits[] = {{"E_MinHpx", VnSpinEditHmin_}, {"E_MinWpx", VnSpinEditWmin_},
                                                         {"E_MaxHpx", VnSpinEditHMax_}, {"E_MaxWpx", VnSpinEditWmax_},
                                                         {"E_MinFile", VNFileEdit1_},   {"E_MaxFile", VNFileEdit2_}};
  for (auto [name, edit] : edits)
    if (auto v = key.ReadInteger(QString::fromLatin1(name))) edit->SetValue(*v);
  // setChecked emits no clicked, so the filter index is brought in line with the loaded type here.
  saveFilterIndex_ = RadioButtonPNG_->isChecked() ? 2 : 1;
}

// The key is created if needed.
void TFormSaveElectron::SaveElectrolSetting() {
  SettingsKey key(store_);
  if (!key.OpenKey(kProductKey, true)) return;
  // E_Saved is written even when false. The other values then stay in the store but are not loaded
  // again.
  key.WriteBool(QStringLiteral("E_Saved"), CheckBoxSaveParam_->isChecked());
  if (!CheckBoxSaveParam_->isChecked()) return;
  key.WriteBool(QStringLiteral("E_JPEG"), RadioButtonJPEG_->isChecked());
  key.WriteBool(QStringLiteral("E_SavePX"), ButtonPagePixels_->isChecked());
  key.WriteInteger(QStringLiteral("E_DPI"), ComboBoxDPI_->currentIndex());
  key.WriteInteger(QStringLiteral("E_MinHpx"), VnSpinEditHmin_->Value());
  key.WriteInteger(QStringLiteral("E_MinWpx"), VnSpinEditWmin_->Value());
  key.WriteInteger(QStringLiteral("E_MaxHpx"), VnSpinEditHMax_->Value());
  key.WriteInteger(QStringLiteral("E_MaxWpx"), VnSpinEditWmax_->Value());
  key.WriteInteger(QStringLiteral("E_MinFile"), VNFileEdit1_->Value());
  key.WriteInteger(QStringLiteral("E_MaxFile"), VNFileEdit2_->Value());
}

// Only the first show runs an update, so the user sees a computed size at once; shown_ keeps later
// shows from repeating it.
void TFormSaveElectron::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  BtnUpdateClick();
}

// Accept and reject, the Cancel button's included, both end here, so the settings are saved on
// every close that goes through done.
void TFormSaveElectron::done(int r) {
  SaveElectrolSetting();
  QDialog::done(r);
}

}  // namespace idsnap::print
