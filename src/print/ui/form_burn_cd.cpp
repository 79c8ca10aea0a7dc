/*
 * Runs the dialog that writes chosen order pictures to a CD or DVD through a DiscBurner, using a
 * stacked widget with a files page and a progress page. The constructor builds both pages, fills
 * the drive list from the burner, restores the stored drive, label and multisession choice, and
 * renders one preview per panel. ButtonBurnClick copies the chosen items into the temp folder and
 * starts the burner. A 55 ms timer then polls the burner's progress, and the burner's OnWriteDone
 * callback reports the result, records the order on success and closes the window. Closing during
 * a write asks first, cancels, and waits before the prepared files are deleted; filesInUse_
 * carries a timed-out wait on to the destructor.
 */
#include "print/ui/form_burn_cd.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/numerics.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_placement.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"

namespace idsnap::print {

namespace {

// Side in pixels of each square preview label and of the pixmap Fitted paints; the caption under a
// preview is held to the same width.
constexpr int kPreviewBox = 160;
// Waiting for a cancelled write to stop before its files are deleted.
constexpr int kIdleWaitMs = 30000;

// Paints the current style's checkbox indicator into a transparent 20×20 pixmap, so a plain QLabel
// can show a checked or unchecked mark; the 16×16 rect leaves a 2 px margin on each side.
QPixmap CheckPicture(const QWidget* widget, bool checked) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOptionButton option;
  option.initFrom(widget);
  option.rect = QRect(2, 2, 16, 16);
  option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
  return pixmap;
}

// The picture fitted into the box, centred, keeping its proportions.
QPixmap Fitted(const QImage& image) {
  // A null picture (no source file, no sheet callback, an unreadable file) gives an empty pixmap,
  // so that panel's preview stays blank.
  if (image.isNull()) return {};
  const Rect box{0, 0, kPreviewBox, kPreviewBox};
  // The picture is drawn into r rather than the whole box, so whatever the fitted rect leaves
  // uncovered stays transparent around it.
  const Rect r = FitAspectRect(box, image.width(), image.height(), HorizontalAlign::Center, VerticalAlign::Center);
  QPixmap pixmap(kPreviewBox, kPreviewBox);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), image);
  return pixmap;
}

}  // namespace

// Signals of the drive combo, label edit and multisession box are connected only after
// LoadSettings. LoadSettings calls each handler itself, so connecting earlier would run every
// handler twice during setup.
TFormBurnCD::TFormBurnCD(BurnCDSources sources, SettingsStore& store, DiscBurner& burner, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), store_(store), burner_(burner) {
  setObjectName(QStringLiteral("FormBurnCD"));
  setWindowTitle(QStringLiteral("Запись файлов на CD/DVD"));
  auto* outer = new QVBoxLayout(this);
  PageControl_ = new QStackedWidget(this);
  PageControl_->setObjectName(QStringLiteral("PageControl"));
  outer->addWidget(PageControl_);

  PageFiles_ = new QWidget(PageControl_);
  PageFiles_->setObjectName(QStringLiteral("PageFiles"));
  auto* files = new QVBoxLayout(PageFiles_);
  auto* panels = new QHBoxLayout();
  // Each panel is one choosable item; its press reaches eventFilter through the installed filter,
  // and the "tag" property holds the 1-based item number.
  for (int i = 0; i < kDiscItems; ++i) {
    const QString n = QString::number(i + 1);
    auto* panel = new QFrame(PageFiles_);
    panel->setObjectName(QStringLiteral("PanelFile") + n);
    panel->setProperty("tag", i + 1);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(this);
    auto* box = new QVBoxLayout(panel);
    ButtonCheck_[size_t(i)] = new QLabel(panel);
    ButtonCheck_[size_t(i)]->setObjectName(QStringLiteral("ButtonCheck") + n);
    ImageFile_[size_t(i)] = new QLabel(panel);
    ImageFile_[size_t(i)]->setObjectName(QStringLiteral("ImageFile") + n);
    ImageFile_[size_t(i)]->setFixedSize(kPreviewBox, kPreviewBox);
    ImageFile_[size_t(i)]->setAlignment(Qt::AlignCenter);
    ButtonLabel_[size_t(i)] = new QLabel(DiscItemCaptions()[size_t(i)], panel);
    ButtonLabel_[size_t(i)]->setObjectName(QStringLiteral("ButtonLabel") + n);
    ButtonLabel_[size_t(i)]->setWordWrap(true);
    ButtonLabel_[size_t(i)]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ButtonLabel_[size_t(i)]->setFixedWidth(kPreviewBox);
    // Presses anywhere on the panel toggle it.
    for (QWidget* w : {static_cast<QWidget*>(ButtonCheck_[size_t(i)]), static_cast<QWidget*>(ImageFile_[size_t(i)]),
                       static_cast<QWidget*>(ButtonLabel_[size_t(i)])})
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(ButtonCheck_[size_t(i)]);
    box->addWidget(ImageFile_[size_t(i)], 0, Qt::AlignHCenter);
    box->addWidget(ButtonLabel_[size_t(i)]);
    box->addStretch(1);
    PanelFile_[size_t(i)] = panel;
    panels->addWidget(panel);
    // Draws the initial mark from chosen_, which starts with every item chosen.
    ShowCheck(i);
  }
  files->addLayout(panels);
  auto* grid = new QGridLayout();
  ComboBoxDrives_ = new QComboBox(PageFiles_);
  ComboBoxDrives_->setObjectName(QStringLiteral("ComboBoxDrives"));
  ComboBoxSpeeds_ = new QComboBox(PageFiles_);
  ComboBoxSpeeds_->setObjectName(QStringLiteral("ComboBoxSpeeds"));
  EditVolumeCD_ = new QLineEdit(PageFiles_);
  EditVolumeCD_->setObjectName(QStringLiteral("EditVolumeCD"));
  // Caps typing at 11 characters; EditVolumeCDChange may still replace the text with what the
  // burner accepts.
  EditVolumeCD_->setMaxLength(11);
  CheckBoxFinalize_ = new QCheckBox(QStringLiteral("Многосессионный диск"), PageFiles_);
  CheckBoxFinalize_->setObjectName(QStringLiteral("CheckBoxFinalize"));
  grid->addWidget(new QLabel(QStringLiteral("Устройство:"), PageFiles_), 0, 0);
  grid->addWidget(ComboBoxDrives_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Скорость:"), PageFiles_), 1, 0);
  grid->addWidget(ComboBoxSpeeds_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Метка диска:"), PageFiles_), 2, 0);
  grid->addWidget(EditVolumeCD_, 2, 1);
  grid->addWidget(CheckBoxFinalize_, 3, 1);
  grid->setColumnStretch(1, 1);
  files->addLayout(grid);
  PageControl_->addWidget(PageFiles_);

  PageBurn_ = new QWidget(PageControl_);
  PageBurn_->setObjectName(QStringLiteral("PageBurn"));
  auto* burn = new QVBoxLayout(PageBurn_);
  burn->addStretch(1);
  burn->addWidget(new QLabel(QStringLiteral("Идет запись на диск..."), PageBurn_));
  ProgressBurn_ = new QProgressBar(PageBurn_);
  ProgressBurn_->setObjectName(QStringLiteral("ProgressBurn"));
  ProgressBurn_->setRange(0, 100);
  ProgressBurn_->setValue(0);
  LabelTime_ = new QLabel(PageBurn_);
  LabelTime_->setObjectName(QStringLiteral("LabelTime"));
  burn->addWidget(ProgressBurn_);
  burn->addWidget(LabelTime_);
  burn->addStretch(1);
  PageControl_->addWidget(PageBurn_);

  auto* buttons = new QHBoxLayout();
  ButtonBurn_ = new QPushButton(QStringLiteral("Записать"), this);
  ButtonBurn_->setObjectName(QStringLiteral("ButtonBurn"));
  ButtonCancel_ = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel_->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addStretch(1);
  buttons->addWidget(ButtonBurn_);
  buttons->addWidget(ButtonCancel_);
  outer->addLayout(buttons);

  // Progress is polled every 55 ms while a write runs; the timer's active state is also half of
  // Burning().
  ProgressTimer_.setInterval(55);
  connect(&ProgressTimer_, &QTimer::timeout, this, [this] { ProgressTimerTimer(); });
  connect(ButtonBurn_, &QPushButton::clicked, this, [this] { ButtonBurnClick(); });
  connect(ButtonCancel_, &QPushButton::clicked, this, [this] { reject(); });
  // The callback captures this, so it is cleared in the destructor and before cancelling in
  // FormCloseQuery, keeping a late completion from reaching a closed dialog.
  burner_.OnWriteDone = [this](bool failed) { MCDBurnerWriteDone(failed); };

  // FormCreate: the tabs are hidden, the files page first.
  PageControl_->setCurrentWidget(PageFiles_);
  // Held while the drive list is read from the burner.
  BusyCursor busy;
  for (const QString& name : burner_.Drives()) {
    // A drive name with a comma is shown from the character after the first comma onward.
    // SelectDrive takes the combo index, so the items must stay in the order Drives() returned.
    const int comma = int(name.indexOf(u','));
    ComboBoxDrives_->addItem(comma >= 0 ? name.mid(comma + 1) : name);
  }
  LoadSettings();
  connect(ComboBoxDrives_, &QComboBox::currentIndexChanged, this, [this] { ComboBoxDrivesChange(); });
  connect(EditVolumeCD_, &QLineEdit::textChanged, this, [this] { EditVolumeCDChange(); });
  connect(CheckBoxFinalize_, &QCheckBox::toggled, this, [this] { CheckBoxFinalizeClick(); });
  CreatePreviews();
  LoadFormPlacement(store_, kCompanyName, kProductName, this);
}

// The callback is cleared before anything else so a completion during teardown cannot call
// MCDBurnerWriteDone; settings and placement are saved while the widgets still exist.
TFormBurnCD::~TFormBurnCD() {
  burner_.OnWriteDone = nullptr;
  SaveSettings();
  SaveFormPlacement(store_, kCompanyName, kProductName, this);
  // A write that still runs reads the files: stop it first.
  if (Burning()) {
    burner_.Cancel();
    // A wait that times out marks the files as still in use, so the drive is not released and the
    // temp files are left in place.
    filesInUse_ = !burner_.WaitIdle(kIdleWaitMs);
  }
  // filesInUse_ may already be true from FormCloseQuery, whose wait timed out earlier.
  if (filesInUse_) return;
  burner_.ReleaseDrive();
  ClearFiles();
}

// Each value falls back when the key cannot be opened or the value is absent: drive 0, the label
// DiscVolumeLabel makes from an empty string, multisession off. The stored drive index is clamped
// to the list, e.g. a stored 5 with three drives selects index 2.
void TFormBurnCD::LoadSettings() {
  SettingsKey key(store_);
  const bool open = key.OpenKey(kProductKey, false);
  int device = 0;
  if (open)
    if (auto v = key.ReadInteger(QStringLiteral("FormBurnCDDevice"))) device = *v;
  if (ComboBoxDrives_->count() > 0)
    ComboBoxDrives_->setCurrentIndex(std::clamp(device, 0, ComboBoxDrives_->count() - 1));
  // Called even with an empty list; that call switches the window into its no-drives state.
  ComboBoxDrivesChange();
  QString volume;
  if (open)
    if (auto v = key.ReadString(QStringLiteral("FormBurnCDVolume"))) volume = *v;
  EditVolumeCD_->setText(DiscVolumeLabel(volume));
  EditVolumeCDChange();
  bool finalize = false;
  if (open)
    if (auto v = key.ReadBool(QStringLiteral("FormBurnCDFinalize"))) finalize = *v;
  CheckBoxFinalize_->setChecked(finalize);
  // Pushes the restored choice into the burner, since the toggled signal is not connected yet.
  CheckBoxFinalizeClick();
}

// In the no-drives state the combo holds only the placeholder at index 0, so the drive index is
// not written and the stored drive survives for a later session.
void TFormBurnCD::SaveSettings() {
  SettingsKey key(store_);
  if (!key.OpenKey(kProductKey, true)) return;
  if (!noDrives_) key.WriteInteger(QStringLiteral("FormBurnCDDevice"), ComboBoxDrives_->currentIndex());
  key.WriteString(QStringLiteral("FormBurnCDVolume"), EditVolumeCD_->text());
  key.WriteBool(QStringLiteral("FormBurnCDFinalize"), CheckBoxFinalize_->isChecked());
}

// Item 0 is read from the source file with EXIF orientation applied and scaled to fit 480×480,
// never enlarged: a 4000×3000 photo is read as 480×360, while a 300×200 one stays 300×200. Items 1
// to 3 come from the source bitmap, the crop picture and the optional sheet callback.
void TFormBurnCD::CreatePreviews() {
  std::array<QImage, kDiscItems> pictures;
  if (!sources_.Files.SourceFile.isEmpty()) {
    QImageReader reader(sources_.Files.SourceFile);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(480, 480, Qt::KeepAspectRatio).boundedTo(size));
    pictures[0] = reader.read();
  }
  pictures[1] = sources_.Files.SourceBitmap.Image();
  pictures[2] = sources_.CropPicture;
  if (sources_.SheetPicture) pictures[3] = sources_.SheetPicture();
  for (int i = 0; i < kDiscItems; ++i) ImageFile_[size_t(i)]->setPixmap(Fitted(pictures[size_t(i)]));
}

// Once noDrives_ is set it stays set. The placeholder item is added only when the list is really
// empty, and every control, including ButtonBurn_, is disabled.
void TFormBurnCD::ComboBoxDrivesChange() {
  if (ComboBoxDrives_->count() == 0 || noDrives_) {
    noDrives_ = true;
    if (ComboBoxDrives_->count() == 0) ComboBoxDrives_->addItem(QStringLiteral("Устройства не найдены"));
    ComboBoxDrives_->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxDrives_, ComboBoxSpeeds_, EditVolumeCD_,
                                                      CheckBoxFinalize_, ButtonBurn_})
      w->setEnabled(false);
    return;
  }
  // With no current index there is no drive to select.
  if (ComboBoxDrives_->currentIndex() < 0) return;
  if (!burner_.SelectDrive(ComboBoxDrives_->currentIndex())) {
    // The drive's name with the reason it could not be had.
    ComboBoxSpeeds_->clear();
    ComboBoxSpeeds_->addItem(burner_.LastError());
    ComboBoxSpeeds_->setCurrentIndex(0);
    ComboBoxSpeeds_->setEnabled(false);
    return;
  }
  UpdateSpeedList();
}

// Refills the speed list from the selected drive while keeping the previous position when it is
// still in range. For example, index 2 is kept if the new list has at least three entries;
// otherwise the first entry is selected.
void TFormBurnCD::UpdateSpeedList() {
  if (!burner_.DriveCanWrite()) {
    ComboBoxSpeeds_->clear();
    ComboBoxSpeeds_->addItem(QStringLiteral("Не поддерживает запись"));
    ComboBoxSpeeds_->setCurrentIndex(0);
    ComboBoxSpeeds_->setEnabled(false);
    return;
  }
  ComboBoxSpeeds_->setEnabled(true);
  // Read before clear(), which resets the current index to -1.
  const int remembered = ComboBoxSpeeds_->currentIndex();
  ComboBoxSpeeds_->clear();
  ComboBoxSpeeds_->addItems(print::UpdateSpeedList(burner_));
  if (remembered >= 0 && remembered < ComboBoxSpeeds_->count())
    ComboBoxSpeeds_->setCurrentIndex(remembered);
  else if (ComboBoxSpeeds_->count() > 0)
    ComboBoxSpeeds_->setCurrentIndex(0);
}

void TFormBurnCD::ReadSpeed() {
  // The combo text is parsed against the current disc; the placeholder texts or a failed parse
  // give a value of 0 or less, and the device speed is then left as it was.
  const int32_t speed = print::ReadSpeed(ComboBoxSpeeds_->currentText(), burner_.Disc());
  // The same value is passed for both arguments.
  if (speed > 0) burner_.SetDeviceSpeed(speed, speed);
}

void TFormBurnCD::ClearFiles() { print::ClearFiles(FilesForBurn_); }

// Earlier copies are deleted first so a repeated click does not leave stale files; the temp folder
// is created if missing, then only the chosen items are written there.
void TFormBurnCD::SaveFiles() {
  ClearFiles();
  QDir().mkpath(sources_.TempFolder);
  FilesForBurn_ = print::SaveFiles(sources_.Files, chosen_, sources_.TempFolder);
}

// Runs only after a successful write. Each sink is optional. An exception is swallowed so the
// success message still appears.
void TFormBurnCD::SaveOrderInfo() {
  try {
    const TOrderRecord order =
        DiscOrder(sources_.Files.SourceFile, chosen_, sources_.PriceBurnCD, Clock::Current().Now());
    if (sources_.Orders) sources_.Orders->AddRecord(&order);
    if (sources_.Log)
      sources_.Log->AddRecord(LogKind::BurnDisc, LogText::DiscWritten(ComboBoxDrives_->currentText(), order.Formats));
    if (sources_.OnOrderSaved) sources_.OnOrderSaved();
  } catch (...) {
    // Only an allocation fails here (the journal answers by result); the disc is written.
  }
}

// The burner returns the label it accepted. When that differs from the typed text, the edit shows
// it with signals blocked, so this handler is not re-entered by its own setText.
void TFormBurnCD::EditVolumeCDChange() {
  const QString text = EditVolumeCD_->text();
  const QString kept = burner_.SetVolumeLabel(text);
  if (kept != text) {
    QSignalBlocker block(EditVolumeCD_);
    EditVolumeCD_->setText(kept);
  }
}

void TFormBurnCD::CheckBoxFinalizeClick() { burner_.SetMultisession(CheckBoxFinalize_->isChecked()); }

// Indexes outside the panel range are ignored; a valid press flips the choice and redraws its
// mark.
void TFormBurnCD::PanelFileMouseDown(int item) {
  if (item < 0 || item >= kDiscItems) return;
  chosen_[size_t(item)] = !chosen_[size_t(item)];
  ShowCheck(item);
}

void TFormBurnCD::ShowCheck(int item) {
  ButtonCheck_[size_t(item)]->setPixmap(CheckPicture(this, chosen_[size_t(item)]));
  // Also exposes the state as 0 or 1 through a dynamic property on the label.
  ButtonCheck_[size_t(item)]->setProperty("imageIndex", chosen_[size_t(item)] ? 1 : 0);
}

// Checks run in order: a drive that can write, then a writable disc, then at least one saved file.
// Each failure shows its message and returns before the burner starts.
void TFormBurnCD::ButtonBurnClick() {
  Prompts& prompts = Prompts::Current();
  if (!burner_.DriveCanWrite()) {
    prompts.ShowMessageBox(
        QStringLiteral("К сожалению, не удалось определить данное устройство как средство записи на диск."),
        {MsgButtons::OK, MsgIcon::Error});
    return;
  }
  if (!burner_.Writable()) {
    prompts.ShowMessageBox(
        QStringLiteral("Запись невозможна. Возможно в приводе отсутствует диск или он недоступен для записи."),
        {MsgButtons::OK, MsgIcon::Error});
    return;
  }
  {
    BusyCursor busy;
    SaveFiles();
  }
  // Nothing was chosen, or nothing could be saved, so any partial output is removed.
  if (FilesForBurn_.isEmpty()) {
    prompts.ShowMessageBox(QStringLiteral("Для записи необходимо выделить нужные файлы для записи."),
                           {MsgButtons::OK, MsgIcon::Warning});
    ClearFiles();
    return;
  }
  // The target folder name is built from today's date and the folders already on the disc.
  const QString folder = UniqueDiscFolder(Clock::Current().Now().date(), burner_.FoldersOnDisc());
  ReadSpeed();
  // Reset before starting so a completion of this write is not reported as stopped.
  stopped_ = false;
  if (!burner_.Start(folder, FilesForBurn_)) {
    prompts.ShowMessageBox(QStringLiteral("Не удалось начать запись.\r\n") + burner_.LastError(),
                           {MsgButtons::OK, MsgIcon::Error});
    return;
  }
  TimeStartBurn_.start();
  ButtonBurn_->hide();
  ProgressTimer_.start();
  // Starting at 1 shows the bar has begun; the timer maps progress into 1–99 and only completion
  // sets 100.
  ProgressBurn_->setValue(1);
  PageControl_->setCurrentWidget(PageBurn_);
}

void TFormBurnCD::ProgressTimerTimer() {
  const auto [written, size] = burner_.Progress();
  // Scaled to 1–99: 50 of 100 bytes gives round(0.5 × 98) + 1 = 50, and a full write gives 99. An
  // unknown size of 0 leaves the bar unchanged.
  if (size > 0) ProgressBurn_->setValue(int(Round(double(written) / double(size) * 98)) + 1);
  LabelTime_->setText(
      QStringLiteral("Прошло времени: ") +
      MillisecondsToTimeStr(false, true, true, TimeStartBurn_.isValid() ? TimeStartBurn_.elapsed() : 0));
}

// Reached through the burner's callback. The bar and timer are finished first, then exactly one
// message is shown; the order is recorded only when the write neither stopped nor failed.
void TFormBurnCD::MCDBurnerWriteDone(bool failed) {
  ProgressBurn_->setValue(100);
  ProgressTimer_.stop();
  Prompts& prompts = Prompts::Current();
  if (stopped_) {
    prompts.ShowMessageBox(QStringLiteral("Запись на диск была остановлена."), {MsgButtons::OK, MsgIcon::Information});
  } else if (failed) {
    prompts.ShowMessageBox(QStringLiteral("Не удалось создать диск с фотографиями.\r\n") + burner_.LastError(),
                           {MsgButtons::OK, MsgIcon::Error});
  } else {
    SaveOrderInfo();
    prompts.ShowMessageBox(QStringLiteral("Диск с фотографиями успешно создан."),
                           {MsgButtons::OK, MsgIcon::Information});
  }
  // done() closes directly, bypassing reject and FormCloseQuery; Burning() is already false
  // because the timer was stopped above.
  done(stopped_ ? QDialog::Rejected : QDialog::Accepted);
}

// True only while the progress page is shown and the poll timer runs, i.e. between a successful
// Start and the end of the write.
bool TFormBurnCD::Burning() const { return PageControl_->currentWidget() == PageBurn_ && ProgressTimer_.isActive(); }

// Any answer but Yes keeps both the window and the write. On Yes the callback is detached before
// cancelling, so the end is handled here and not in MCDBurnerWriteDone.
bool TFormBurnCD::FormCloseQuery() {
  if (!Burning()) return true;
  if (Prompts::Current().ShowMessageBox(QStringLiteral("Остановить запись на диск?"),
                                        {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
    return false;
  // Stop the writer and the image generator and wait until nothing reads the
  // prepared files; the end comes here, not through the write-done event.
  stopped_ = true;
  ProgressTimer_.stop();
  burner_.OnWriteDone = nullptr;
  burner_.Cancel();
  // A timeout leaves the drive and the files alone; the destructor sees filesInUse_ and skips them
  // too.
  filesInUse_ = !burner_.WaitIdle(kIdleWaitMs);
  if (!filesInUse_) {
    burner_.ReleaseDrive();
    ClearFiles();
  }
  ProgressBurn_->setValue(100);
  Prompts::Current().ShowMessageBox(QStringLiteral("Запись на диск была остановлена."),
                                    {MsgButtons::OK, MsgIcon::Information});
  return true;
}

// Escape and the Cancel button both go through the stop question before closing.
void TFormBurnCD::reject() {
  if (FormCloseQuery()) QDialog::reject();
}

// A title-bar close is refused with ignore() when the user chooses to keep writing.
void TFormBurnCD::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// Only a left-button press on an enabled panel toggles it, and that press is consumed; every other
// event goes to the base filter.
bool TFormBurnCD::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (int i = 0; i < kDiscItems; ++i)
      if (watched == PanelFile_[size_t(i)] && PanelFile_[size_t(i)]->isEnabled()) {
        PanelFileMouseDown(i);
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace idsnap::print
