/*
 * Builds the settings window and its small reset dialog. TFormSettings lays out three tabs: main
 * options, lock flags under a password cover, and service prices. ShowSettings fills them from
 * ApplicationSettings and the host, then the constructor draws the sample photo and prepares the
 * access page. Nothing is written until Save, which copies the widgets back into the settings,
 * drives the host window's updates, writes the settings to disk and tells the user about failures
 * and changes that need attention. The reset dialog only reports which groups to reset; ApplyReset
 * sets the widgets to defaults and saves through the same path.
 */
#include "foundation/ui/form_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_pass.h"
#include "foundation/ui/price_entry.h"
#include "foundation/ui/small_dialogs.h"

namespace idsnap {

namespace {

// Fixed size of the sample label; DrawSample scales each image to fit inside it while keeping its
// aspect ratio, so a 640x640 image shows at 240x240.
constexpr int kSampleWidth = 320;
constexpr int kSampleHeight = 240;

QCheckBox* Box(const char* name, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

// Two decimals in the current locale; 12.5 shows as "12,50" where the decimal point is a comma.
QString PriceText(float price) { return QLocale().toString(double(price), 'f', 2); }

// An empty field is no price: 0.
float PriceValue(const QLineEdit* edit) { return float(ReadPrice(edit->text()).value_or(0.0)); }

}  // namespace

// --- Reset window -------------------------------------------------------------

TFormSettingsReset::TFormSettingsReset(bool accessTicked, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSettingsReset"));
  setWindowTitle(QStringLiteral("Стандартные настройки"));
  auto* main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("Восстановить стандартные настройки и параметры для:"), this));
  // The loop runs CheckBoxes.size() times, so both arrays need at least that many entries, matched
  // by index; this order is also the order Choice reads the boxes in.
  const char* names[] = {"CheckBoxMain", "CheckBoxAccess", "CheckBoxPrices", "CheckBoxFormats", "CheckBoxPapers"};
  const QString captions[] = {
      QStringLiteral("Основные настройки"), QStringLiteral("Настройки прав доступа (пароль не сбрасывается)"),
      QStringLiteral("Настройки цен (кроме цен для форматов)"),
      QStringLiteral("Форматы фотографий (в том числе и цены)"), QStringLiteral("Форматы бумаги для печати")};
  for (size_t i = 0; i < CheckBoxes.size(); ++i) {
    CheckBoxes[i] = Box(names[i], captions[i], this);
    main->addWidget(CheckBoxes[i]);
  }
  // Main and prices start ticked and formats and papers unticked; the access box follows
  // accessTicked, which ButtonResetClick sets from whether the lock page is open.
  CheckBoxes[0]->setChecked(true);
  CheckBoxes[1]->setChecked(accessTicked);
  CheckBoxes[2]->setChecked(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonApply = Button("ButtonApply", QStringLiteral("Применить"), this);
  ButtonCancel = Button("ButtonCancel", QStringLiteral("Отмена"), this);
  buttons->addWidget(ButtonApply);
  buttons->addWidget(ButtonCancel);
  main->addLayout(buttons);
  connect(ButtonApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Built in box order (main, access, prices, formats, papers), which must match the field order of
// SettingsResetChoice that ApplyReset reads as Main, Access, Prices, Formats, Papers.
SettingsResetChoice TFormSettingsReset::Choice() const {
  return {CheckBoxes[0]->isChecked(), CheckBoxes[1]->isChecked(), CheckBoxes[2]->isChecked(),
          CheckBoxes[3]->isChecked(), CheckBoxes[4]->isChecked()};
}

// --- Settings window ------------------------------------------------------------

TFormSettings::TFormSettings(SettingsWindowHost& host, SettingsPage page, QWidget* parent)
    : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("FormSettings"));
  setWindowTitle(QStringLiteral("Настройки"));
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->addTab(BuildMainPage(), QStringLiteral("Основные"));
  // Kept so that PrepareAccessPage and the event filter can stretch the password cover over this
  // page.
  accessPage_ = BuildAccessPage();
  PageControl->addTab(accessPage_, QStringLiteral("Права доступа"));
  PageControl->addTab(BuildPricesPage(), QStringLiteral("Цены"));
  main->addWidget(PageControl, 1);

  auto* bottom = new QHBoxLayout;
  ButtonReset = Button("ButtonReset", QStringLiteral("Стандартные настройки"), this);
  ButtonSave = Button("ButtonSave", QStringLiteral("Сохранить"), this);
  ButtonCancel = Button("ButtonCancel", QStringLiteral("Отмена"), this);
  ButtonSave->setDefault(true);
  bottom->addWidget(ButtonReset);
  bottom->addStretch(1);
  bottom->addWidget(ButtonSave);
  bottom->addWidget(ButtonCancel);
  main->addLayout(bottom);
  connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Order matters: ShowSettings sets FIndexPhotoPreview before DrawSample reads it, and the access
  // page is prepared only after all pages exist.
  ShowSettings();
  DrawSample();
  PrepareAccessPage();
  // The page value is used directly as a tab index, so SettingsPage must follow the tab order
  // main, access, prices.
  PageControl->setCurrentIndex(static_cast<int>(page));
}

QWidget* TFormSettings::BuildMainPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  auto* left = new QVBoxLayout;
  CheckBoxDark = Box("CheckBoxDark", QStringLiteral("Подсвечивать выделенную область"), page);
  CheckBoxLayoutInfo =
      Box("CheckBoxLayoutInfo", QStringLiteral("Показывать панель площади лица, размера головы и т.д."), page);
  CheckBoxStartCrop =
      Box("CheckBoxStartCrop", QStringLiteral("Сразу переходить на вкладку разметки после открытия файла"), page);
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxDark), static_cast<QWidget*>(CheckBoxLayoutInfo),
                     static_cast<QWidget*>(CheckBoxStartCrop)})
    left->addWidget(w);
  auto* eye = new QHBoxLayout;
  eye->addWidget(new QLabel(QStringLiteral("Масштаб при разметке глаз:"), page));
  TrackBarEyeScale = new QSlider(Qt::Horizontal, page);
  TrackBarEyeScale->setObjectName(QStringLiteral("TrackBarEyeScale"));
  // Eye scale in percent, from 100 to 500; the label beside it follows each change through the
  // lambda below.
  TrackBarEyeScale->setRange(100, 500);
  eye->addWidget(TrackBarEyeScale, 1);
  LabelEyeScale2 = new QLabel(page);
  LabelEyeScale2->setObjectName(QStringLiteral("LabelEyeScale2"));
  eye->addWidget(LabelEyeScale2);
  left->addLayout(eye);
  connect(TrackBarEyeScale, &QSlider::valueChanged, this,
          [this](int v) { LabelEyeScale2->setText(QString::number(v) + QLatin1Char('%')); });
  CheckBoxFace = Box("CheckBoxFace", QStringLiteral("Автоматическое распознавание лиц"), page);
  sCheckAutoRotatePhoto = Box("sCheckAutoRotatePhoto", QStringLiteral("Автоматический поворот фотографий"), page);
  left->addWidget(CheckBoxFace);
  left->addWidget(sCheckAutoRotatePhoto);
  auto* recent = new QHBoxLayout;
  recent->addWidget(new QLabel(QStringLiteral("Показывать недавние"), page));
  EditRecentCount = new QSpinBox(page);
  EditRecentCount->setObjectName(QStringLiteral("EditRecentCount"));
  // The upper bound comes from the settings class, so the box cannot offer more recent formats
  // than the settings allow.
  EditRecentCount->setRange(0, TApplicationSettings::kMaxRecentsCountMax);
  recent->addWidget(EditRecentCount);
  recent->addWidget(new QLabel(QStringLiteral("форматов"), page));
  recent->addStretch(1);
  left->addLayout(recent);
  CheckBoxPanelShow = Box("CheckBoxPanelShow", QStringLiteral("Показывать верхнюю панель"), page);
  CheckBoxPanelSize = Box("CheckBoxPanelSize", QStringLiteral("Большие иконки в верхней панели"), page);
  sCheckBoxFormatAutoUpdate =
      Box("sCheckBoxFormatAutoUpdate", QStringLiteral("Автоматическое обновление форматов"), page);
  left->addWidget(CheckBoxPanelShow);
  left->addWidget(CheckBoxPanelSize);
  left->addWidget(sCheckBoxFormatAutoUpdate);
  left->addStretch(1);

  auto* right = new QVBoxLayout;
  auto* dpi = new QHBoxLayout;
  dpi->addWidget(new QLabel(QStringLiteral("Разрешение при печати:"), page));
  Button300dpi = new QRadioButton(QStringLiteral("300dpi"), page);
  Button300dpi->setObjectName(QStringLiteral("Button300dpi"));
  Button600dpi = new QRadioButton(QStringLiteral("600dpi"), page);
  Button600dpi->setObjectName(QStringLiteral("Button600dpi"));
  dpi->addWidget(Button300dpi);
  dpi->addWidget(Button600dpi);
  dpi->addStretch(1);
  right->addLayout(dpi);
  CheckBoxAutoAlign = Box("CheckBoxAutoAlign", QStringLiteral("Принудительное авто-выравнивание при печати"), page);
  CheckBoxResampler = Box("CheckBoxResampler", QStringLiteral("Сглаживание фото при редактировании"), page);
  CheckBoxSpaceMarkers = Box("CheckBoxSpaceMarkers", QStringLiteral("Отступ для маркеров при печати"), page);
  CheckBoxPhotoBorders = Box("CheckBoxPhotoBorders", QStringLiteral("Разрешить нулевые поля при печати"), page);
  CheckBoxUseColorProfile =
      Box("CheckBoxUseColorProfile", QStringLiteral("Использовать цветовой профиль изображения"), page);
  for (QCheckBox* b :
       {CheckBoxAutoAlign, CheckBoxResampler, CheckBoxSpaceMarkers, CheckBoxPhotoBorders, CheckBoxUseColorProfile})
    right->addWidget(b);
  auto* sample = new QGroupBox(QStringLiteral("Фото для разметки:"), page);
  auto* sampleLayout = new QVBoxLayout(sample);
  Image32 = new QLabel(sample);
  Image32->setObjectName(QStringLiteral("Image32"));
  Image32->setFixedSize(kSampleWidth, kSampleHeight);
  Image32->setAlignment(Qt::AlignCenter);
  sampleLayout->addWidget(Image32);
  auto* steps = new QHBoxLayout;
  ButtonBackImage = Button("ButtonBackImage", QStringLiteral("Предыдущее фото"), sample);
  ButtonNextImage = Button("ButtonNextImage", QStringLiteral("Следующее фото"), sample);
  steps->addWidget(ButtonBackImage);
  steps->addWidget(ButtonNextImage);
  sampleLayout->addLayout(steps);
  right->addWidget(sample);
  right->addStretch(1);
  connect(ButtonBackImage, &QPushButton::clicked, this, [this] {
    // Each step redraws. DrawSample then enables each arrow only when a sample file exists one
    // index further in that direction, which keeps the clicks on numbered files that are present.
    --FIndexPhotoPreview;
    DrawSample();
  });
  connect(ButtonNextImage, &QPushButton::clicked, this, [this] {
    ++FIndexPhotoPreview;
    DrawSample();
  });

  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  return page;
}

QWidget* TFormSettings::BuildAccessPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  GroupFunctions = new QGroupBox(QStringLiteral("Закрыть паролем следующие функции:"), page);
  GroupFunctions->setObjectName(QStringLiteral("GroupFunctions"));
  auto* functions = new QVBoxLayout(GroupFunctions);
  const QStringList captions = PassFunctionCaptions();
  // One box per lock function, with captions taken by index from PassFunctionCaptions; object
  // names count from 1 (CheckFunction1, CheckFunction2, ...).
  for (int i = 0; i < PassFunction::Count; ++i) {
    CheckFunctions[size_t(i)] = new QCheckBox(captions[i], GroupFunctions);
    CheckFunctions[size_t(i)]->setObjectName(QStringLiteral("CheckFunction%1").arg(i + 1));
    functions->addWidget(CheckFunctions[size_t(i)]);
  }
  layout->addWidget(GroupFunctions);
  GroupPass = new QGroupBox(QStringLiteral("Пароль:"), page);
  GroupPass->setObjectName(QStringLiteral("GroupPass"));
  auto* pass = new QHBoxLayout(GroupPass);
  ButtonChangePass = Button("ButtonChangePass", QStringLiteral("Изменить пароль"), GroupPass);
  ButtonRemovePass = Button("ButtonRemovePass", QStringLiteral("Убрать пароль"), GroupPass);
  pass->addWidget(ButtonChangePass);
  pass->addWidget(ButtonRemovePass);
  pass->addStretch(1);
  layout->addWidget(GroupPass);
  layout->addStretch(1);
  connect(ButtonChangePass, &QPushButton::clicked, this, [this] { ButtonChangePassClick(); });
  connect(ButtonRemovePass, &QPushButton::clicked, this, [this] { ButtonRemovePassClick(); });

  // The cover lies over the page, outside its layout.
  PanelPass = new QWidget(page);
  // The filled background keeps the covered groups from showing through. Its geometry is set by
  // hand in PrepareAccessPage and on each page resize.
  PanelPass->setObjectName(QStringLiteral("PanelPass"));
  PanelPass->setAutoFillBackground(true);
  PanelPassInner = new QWidget(PanelPass);
  auto* inner = new QHBoxLayout(PanelPassInner);
  inner->addWidget(new QLabel(QStringLiteral("Введите пароль:"), PanelPassInner));
  EditPass = new QLineEdit(PanelPassInner);
  EditPass->setObjectName(QStringLiteral("EditPass"));
  SetPasswordMask(EditPass);
  EditPass->setEchoMode(QLineEdit::Password);
  EditPass->setMinimumWidth(160);
  inner->addWidget(EditPass);
  ButtonEnter = Button("ButtonEnter", QStringLiteral("Войти"), PanelPassInner);
  inner->addWidget(ButtonEnter);
  // Sized once so that CenterPassPanel has a size hint before any layout pass.
  PanelPassInner->adjustSize();
  connect(ButtonEnter, &QPushButton::clicked, this, [this] { ButtonEnterClick(); });
  // Enter checks the password here rather than pressing the window's default button.
  EditPass->installEventFilter(this);
  // Both are watched for resizes: the page to stretch the cover over it, and the cover to
  // re-centre its inner row.
  page->installEventFilter(this);
  PanelPass->installEventFilter(this);
  return page;
}

QWidget* TFormSettings::BuildPricesPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(QStringLiteral("Список цен на услуги:"), page);
  auto* grid = new QGridLayout(group);
  // Each price field gets a validator and the window as its event filter; the filter lets through
  // only digits and decimal marks.
  auto price = [&](const char* name, const QString& caption, int row) {
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new PriceValidator(edit));
    edit->installEventFilter(this);
    grid->addWidget(new QLabel(caption, group), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  EditPriceBurnCD = price("EditPriceBurnCD", QStringLiteral("Цена записи файлов на диск:"), 0);
  EditPriceSavePhoto = price("EditPriceSavePhoto", QStringLiteral("Цена сохранения фото в файл:"), 1);
  EditPriceSavePage = price("EditPriceSavePage", QStringLiteral("Цена сохранения макета печати в файл:"), 2);
  grid->addWidget(new QLabel(QStringLiteral("Цены для форматов фотографий:"), group), 3, 0);
  ButtonSetPrices = Button("ButtonSetPrices", QStringLiteral("Установить цены"), group);
  grid->addWidget(ButtonSetPrices, 3, 1);
  layout->addWidget(group);
  layout->addStretch(1);
  connect(ButtonSetPrices, &QPushButton::clicked, this, [this] { ButtonSetPricesClick(); });
  return page;
}

void TFormSettings::ShowSettings() {
  const TApplicationSettings& s = ApplicationSettings();
  CheckBoxDark->setChecked(s.LayoutDarkMode);
  CheckBoxLayoutInfo->setChecked(s.LayoutShowInfo);
  CheckBoxStartCrop->setChecked(s.StartCropAfterOpen);
  TrackBarEyeScale->setValue(s.LayoutEyeScale);
  // Written here as well because setValue emits valueChanged only when the value changes, so a
  // stored 100 would leave the label empty.
  LabelEyeScale2->setText(QString::number(TrackBarEyeScale->value()) + QLatin1Char('%'));
  CheckBoxFace->setChecked(s.FaceDetect);
  sCheckAutoRotatePhoto->setChecked(s.AutoRotatePhoto);
  EditRecentCount->setValue(s.MaxRecentsCount);
  // The top panel state is read from the host, not from the settings, and Save later compares the
  // box with the host again.
  CheckBoxPanelShow->setChecked(host_.TopPanelVisible());
  CheckBoxPanelSize->setChecked(host_.TopPanelLargeIcons());
  sCheckBoxFormatAutoUpdate->setChecked(s.CheckAutoUpdate);
  // Any resolution but 300 is shown as 600.
  (s.GlobalDPI == TApplicationSettings::kDpiLow ? Button300dpi : Button600dpi)->setChecked(true);
  CheckBoxAutoAlign->setChecked(s.AutoAlignPrint);
  CheckBoxResampler->setChecked(s.EditorLinearResampler);
  CheckBoxSpaceMarkers->setChecked(s.SpaceMarkers);
  CheckBoxPhotoBorders->setChecked(s.PhotoBorder);
  CheckBoxUseColorProfile->setChecked(s.UseImageProfile);
  // Only read into the field here; the settings take the index back in Save, and only then does
  // the host redraw.
  FIndexPhotoPreview = s.IndexPreviewPhoto;
  EditPriceBurnCD->setText(PriceText(s.PriceBurnCD));
  EditPriceSavePhoto->setText(PriceText(s.PriceSavePhoto));
  EditPriceSavePage->setText(PriceText(s.PriceSavePage));
}

QString TFormSettings::SamplePath(int index) {
  // Three-digit zero-padded number under the program folder: index 7 gives Res/Samples/007.jpg,
  // while 1000 gives 1000.jpg.
  return WithTrailingSlash(Paths::ProgramDir()) +
         QStringLiteral("Res/Samples/%1.jpg").arg(index, 3, 10, QLatin1Char('0'));
}

void TFormSettings::DrawSample() {
  const QString path = SamplePath(FIndexPhotoPreview);
  QImage sample;
  // Loaded only when the file exists; a missing or unreadable file leaves the image null and the
  // label is cleared.
  if (QFileInfo::exists(path)) sample.load(path);
  if (sample.isNull()) {
    Image32->clear();
  } else {
    Image32->setPixmap(
        QPixmap::fromImage(sample.scaled(kSampleWidth, kSampleHeight, Qt::KeepAspectRatio, Qt::FastTransformation)));
  }
  ButtonBackImage->setEnabled(QFileInfo::exists(SamplePath(FIndexPhotoPreview - 1)));
  ButtonNextImage->setEnabled(QFileInfo::exists(SamplePath(FIndexPhotoPreview + 1)));
}

void TFormSettings::PrepareAccessPage() {
  // Without a password the page is open at once; with one, the cover hides both groups until
  // ButtonEnterClick accepts the password.
  accessOpen_ = !IsPasswordSet();
  PanelPass->setVisible(!accessOpen_);
  GroupFunctions->setVisible(accessOpen_);
  GroupPass->setVisible(accessOpen_);
  if (!accessOpen_) {
    // The cover is outside the layout, so it is sized to the page by hand and raised above the
    // groups.
    PanelPass->setGeometry(accessPage_->rect());
    PanelPass->raise();
    CenterPassPanel();
  }
  // One character per function, with 'E' ticking its box; a text shorter than PassFunction::Count
  // ticks none. Example with a count of 3: "E0E" ticks the first and third boxes.
  const QString flags = LoadPassFunctions();
  FUpdatingComponents = true;
  for (int i = 0; i < PassFunction::Count; ++i)
    CheckFunctions[size_t(i)]->setChecked(flags.size() >= PassFunction::Count && flags[i] == QLatin1Char('E'));
  FUpdatingComponents = false;
  RefreshPassButtons();
}

void TFormSettings::CenterPassPanel() {
  const QSize inner = PanelPassInner->sizeHint();
  // Integer centring. Example: a cover 400 wide and a row 250 wide give x = 75; a row wider than
  // the cover gets a negative x.
  PanelPassInner->setGeometry((PanelPass->width() - inner.width()) / 2, (PanelPass->height() - inner.height()) / 2,
                              inner.width(), inner.height());
}

void TFormSettings::ButtonEnterClick() {
  // A wrong password keeps the cover and the typed text. The right one clears the field and opens
  // the page for this window only, which also lets Save store the lock flags.
  if (!PasswordMatches(EditPass->text())) {
    Prompts::Current().ShowMessageBox(kMsgWrongPassword, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  EditPass->clear();
  accessOpen_ = true;
  PanelPass->hide();
  GroupFunctions->show();
  GroupPass->show();
}

void TFormSettings::RefreshPassButtons() {
  FUpdatingComponents = true;
  const bool set = IsPasswordSet();
  ButtonChangePass->setText(set ? QStringLiteral("Изменить пароль") : QStringLiteral("Создать пароль"));
  ButtonRemovePass->setEnabled(set);
  FUpdatingComponents = false;
}

void TFormSettings::ButtonChangePassClick() {
  // Modal. The buttons are refreshed whatever the dialog's result, since a password may now exist
  // or have changed.
  TFormPass form(this);
  form.exec();
  RefreshPassButtons();
}

void TFormSettings::ButtonRemovePassClick() {
  // The check runs in the prompt's callback: a wrong text shows a message and answers false, while
  // a right one is passed to ChangePassword with an empty new text. RefreshPassButtons then reads
  // the resulting state.
  ShowEditForm(kPassPromptTitle, kPassPromptText, QString(), true, [](const QString& text) {
    if (!PasswordMatches(text)) {
      Prompts::Current().ShowMessageBox(kMsgWrongPassword, {MsgButtons::OK, MsgIcon::Information});
      return false;
    }
    ChangePassword(text, QString());
    return true;
  });
  RefreshPassButtons();
}

bool TFormSettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The cover follows the page's size and its row stays centred; resize events are only watched,
    // never consumed.
    if (watched == accessPage_) PanelPass->setGeometry(accessPage_->rect());
    if (watched == PanelPass) CenterPassPanel();
  }
  if (event->type() == QEvent::KeyPress && watched == EditPass) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and keypad Enter check the password and are consumed, so the dialog's default Save
    // button is not pressed.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ButtonEnterClick();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress &&
      (watched == EditPriceBurnCD || watched == EditPriceSavePhoto || watched == EditPriceSavePage)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only single printable characters are filtered; editing keys, arrows and shortcuts carry no
    // printable text and pass on to the field.
    if (text.size() == 1 && text[0].isPrint()) {
      const QChar c = text[0];
      // ASCII digits pass on to the field; digits from other scripts fall through and are blocked.
      if (c.isDigit() && c.unicode() < 128) return false;
      // A comma, a dot or the locale's own mark all insert the locale's decimal point, so on a
      // comma locale typing "12.5" gives "12,5".
      if (c == QLatin1Char(',') || c == QLatin1Char('.') || QLocale().decimalPoint() == QString(c)) {
        static_cast<QLineEdit*>(watched)->insert(QLocale().decimalPoint());
      }
      return true;  // anything else cannot be typed
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormSettings::Save(bool userClick) {
  BusyCursor busy;
  SettingsStore::Instance().TakeWriteFailure();  // only this save's failures are told
  TApplicationSettings& s = ApplicationSettings();
  // Old values are kept to tell afterwards whether the resolution or the colour profile changed.
  const int32_t oldDpi = s.GlobalDPI;
  const bool oldProfile = s.UseImageProfile;
  // 1. The main page.
  s.LayoutDarkMode = CheckBoxDark->isChecked();
  s.LayoutShowInfo = CheckBoxLayoutInfo->isChecked();
  s.StartCropAfterOpen = CheckBoxStartCrop->isChecked();
  s.LayoutEyeScale = TrackBarEyeScale->value();
  s.FaceDetect = CheckBoxFace->isChecked();
  s.AutoRotatePhoto = sCheckAutoRotatePhoto->isChecked();
  s.MaxRecentsCount = EditRecentCount->value();
  s.CheckAutoUpdate = sCheckBoxFormatAutoUpdate->isChecked();
  // Only these two values are written back; a stored resolution other than kDpiLow was shown as
  // 600 and becomes kDpiHigh here.
  s.GlobalDPI = Button300dpi->isChecked() ? TApplicationSettings::kDpiLow : TApplicationSettings::kDpiHigh;
  s.AutoAlignPrint = CheckBoxAutoAlign->isChecked();
  s.EditorLinearResampler = CheckBoxResampler->isChecked();
  s.SpaceMarkers = CheckBoxSpaceMarkers->isChecked();
  s.PhotoBorder = CheckBoxPhotoBorders->isChecked();
  s.UseImageProfile = CheckBoxUseColorProfile->isChecked();
  // Called right after the main-page values are copied, before the sample index and prices are.
  host_.SettingsApplied();
  // 2. The sample.
  if (s.IndexPreviewPhoto != FIndexPhotoPreview) {
    s.IndexPreviewPhoto = FIndexPhotoPreview;
    host_.RedrawFormatPreview();
  }
  // 3. Prices.
  s.PriceBurnCD = PriceValue(EditPriceBurnCD);
  s.PriceSavePhoto = PriceValue(EditPriceSavePhoto);
  s.PriceSavePage = PriceValue(EditPriceSavePage);
  // 4. The lock flags, only when their boxes were shown: covered boxes do not
  // say what the owner wants.
  if (accessOpen_) {
    // One character per box in CheckFunctions order, 'E' for ticked and '0' otherwise: the same
    // form that PrepareAccessPage reads.
    QString flags;
    for (QCheckBox* box : CheckFunctions) flags += box->isChecked() ? QLatin1Char('E') : QLatin1Char('0');
    StorePassFunctions(flags);
  }
  // 5. - 8. The main window.
  host_.UpdateImageCorners();
  // The format view is updated only when the host's info panel differs from the new setting.
  if (host_.LayoutInfoVisible() != s.LayoutShowInfo) host_.UpdateFormat();
  if (CheckBoxPanelShow->isChecked() != host_.TopPanelVisible()) host_.ToggleTopPanel();
  host_.SetLargePanelSize(!CheckBoxPanelSize->isChecked());
  host_.UpdateEyeScale();
  // Written now, not only at exit, so the disk's refusal is told here, while
  // the user can still act on it.
  s.SaveAppSettings();
  // A setting the disk did not take is not saved: the user learns why.
  if (const auto failed = SettingsStore::Instance().TakeWriteFailure()) ShowWriteFailed(failed->path, failed->failure);
  // 9. - 11.
  host_.AddSettingsRecord(kSettingsJournalText);
  // The restart message follows only a user's click, so a save from ApplyReset stays quiet about
  // resolution; the colour-profile message shows in both cases.
  if (userClick && oldDpi != s.GlobalDPI)
    Prompts::Current().ShowMessageBox(kMsgSettingsRestart, {MsgButtons::OK, MsgIcon::Information});
  if (oldProfile != s.UseImageProfile)
    Prompts::Current().ShowMessageBox(kMsgSettingsProfile, {MsgButtons::OK, MsgIcon::Information});
}

void TFormSettings::ButtonSaveClick() {
  // Saved before the window closes, so any message from Save appears over it.
  Save(true);
  accept();
}

void TFormSettings::ButtonSetPricesClick() {
  Save(true);
  // Closes with kSettingsResultPrices rather than Accepted, a result the caller can tell apart
  // from a plain save.
  done(kSettingsResultPrices);
}

void TFormSettings::ButtonResetClick() {
  // When ShowPassword answers false, nothing is reset.
  if (!ShowPassword()) return;
  // The access box starts ticked only when the lock page is already open.
  TFormSettingsReset reset(accessOpen_, this);
  if (reset.exec() != QDialog::Accepted) return;
  ApplyReset(reset.Choice());
}

void TFormSettings::ApplyReset(const SettingsResetChoice& choice) {
  if (choice.Main) {
    // Main defaults: four boxes on, six off, eye scale 300%, five recent formats, 600 dpi and
    // sample 1. The colour-profile, auto-rotate and format auto-update boxes keep their ticks.
    for (QCheckBox* on : {CheckBoxFace, CheckBoxDark, CheckBoxLayoutInfo, CheckBoxPanelShow}) on->setChecked(true);
    for (QCheckBox* off : {CheckBoxStartCrop, CheckBoxResampler, CheckBoxAutoAlign, CheckBoxPanelSize,
                           CheckBoxSpaceMarkers, CheckBoxPhotoBorders})
      off->setChecked(false);
    TrackBarEyeScale->setValue(300);
    EditRecentCount->setValue(5);
    Button600dpi->setChecked(true);
    FIndexPhotoPreview = 1;
    DrawSample();
  }
  if (choice.Access) {
    // Every lock box is ticked; with the page open, Save below stores them as flags.
    for (QCheckBox* box : CheckFunctions) box->setChecked(true);
    // The password was given to reach the reset, so covered boxes count too.
    if (!accessOpen_) StorePassFunctions(QString(PassFunction::Count, QLatin1Char('E')));
  }
  if (choice.Prices)
    for (QLineEdit* edit : {EditPriceBurnCD, EditPriceSavePhoto, EditPriceSavePage}) edit->setText(PriceText(0));
  // The settings are written and the host updated as for the Save button, but without the
  // resolution restart message.
  Save(false);
  // Formats and papers are reset through the host only after the widget values are saved.
  if (choice.Formats) host_.ResetFormatDatabase();
  if (choice.Papers) host_.SetNeedResetPageFormats();
  Prompts::Current().ShowMessageBox(kMsgSettingsReset, {MsgButtons::OK, MsgIcon::Information});
  // The window closes after a reset, as it does after Save.
  accept();
}

}  // namespace idsnap
