/*
 * Runs the monitor calibration dialog, in which six gauges (brightness, contrast, gamma and red,
 * green and blue intensity) start from the stored calibration parameters. Each gauge release,
 * colour-square click or reset runs the bundled test picture through ApplyCalibration and shows it
 * in the right-hand label. The print button sends the same picture, without the gauges'
 * corrections, to a printer the user picks, laid out at 300 dots per inch. Apply writes the gauges
 * back into the application settings, records to the log and closes the dialog. The order of the
 * gauge array is shared by StoredValues, the colour rows, ShapeClick and the apply comparison.
 */
#include "photo/ui/form_calibration.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/failure_texts.h"
#include "foundation/paths.h"
#include "foundation/print_output.h"
#include "foundation/prompts.h"
#include "foundation/ui/gauge.h"
#include "imaging/photo_params_render.h"
#include "journal/log_manager.h"
#include "photo/ui/background_panel.h"

namespace idsnap {

namespace {

// Resolution the test picture is laid out at on paper; ButtonPrintClick also raises the printer's
// resolution to at least this value.
constexpr int kPrintDpi = 300;
// How far one click on a minus or plus colour square moves its colour gauge.
constexpr int kSquareStep = 10;

// Stored values in gauge order (brightness, contrast, gamma, R, G, B), so index i lines up with
// Gauges[i] both when the gauges are filled and when Apply compares them.
std::array<int32_t, 6> StoredValues() {
  const TPhotoParams& p = ApplicationSettings().CalibrationParams;
  return {p.Brightness, p.Contrast, p.Gamma, p.IntensityR, p.IntensityG, p.IntensityB};
}

}  // namespace

// Built from the program directory each call, with a trailing slash ensured before the relative
// resource path.
QString CalibrationPicturePath() {
  return WithTrailingSlash(Paths::ProgramDir()) + QStringLiteral("Res/Images/Calibration.jpg");
}

bool PrintCalibrationPicture(QPrinter& printer, const QImage& picture, SaveFailure* failure) {
  // The failure is reset first, so a caller sees an empty failure on every path that does not fill
  // it.
  if (failure) *failure = {};
  // A picture that failed to load returns false before the printer is touched, with the failure
  // left empty.
  if (picture.isNull()) return false;
  // The PDF writer has no grey mode of its own: the picture goes grey instead.
  const bool grey = !printer.outputFileName().isEmpty() && printer.colorMode() == QPrinter::GrayScale;
  const QImage shown = grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
  // PrintOnPrinter runs the drawing callback on the device and reports file write problems through
  // `failure`; the callback's own result is whether the painter both started and finished.
  return PrintOnPrinter(
      printer,
      [&](QPaintDevice& device) {
        QPainter painter;
        if (!painter.begin(&device)) return false;
        // The picture's natural size at 300 dots per inch, in the device's pixels.
        const double scale = double(device.logicalDpiX()) / kPrintDpi;
        const QRect page = painter.viewport();
        // Example: a 600 dpi device gives scale 2, so a 1200×1500 picture becomes 2400×3000 device
        // pixels (4×5 inches); on a 4960-pixel-wide viewport the left edge is (4960 − 2400) / 2 =
        // 1280. A picture bigger than the page gets negative offsets and is cut evenly on both
        // sides.
        const QSizeF size(shown.width() * scale, shown.height() * scale);
        const QRectF target((page.width() - size.width()) / 2, (page.height() - size.height()) / 2, size.width(),
                            size.height());
        painter.drawImage(target, shown);
        return painter.end();
      },
      failure);
}

TFormCalibration::TFormCalibration(TLogManager* log, QWidget* parent) : QDialog(parent), log_(log) {
  setObjectName(QStringLiteral("FormCalibration"));
  setWindowTitle(QStringLiteral("Калибровка монитора"));
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;

  const char* names[] = {"GaugeBrightness", "GaugeContrast",   "GaugeGamma",
                         "GaugeIntensityR", "GaugeIntensityG", "GaugeIntensityB"};
  // Every gauge shares the same range, suffix and filter. Release triggers a redraw, so dragging
  // does not re-render on every step.
  for (size_t i = 0; i < Gauges.size(); ++i) {
    Gauges[i] = new Gauge(this);
    Gauges[i]->setObjectName(QLatin1String(names[i]));
    Gauges[i]->SetRange(TPhotoParams::kLevelMin, TPhotoParams::kLevelMax);
    Gauges[i]->SetSuffix(QStringLiteral("%"));
    Gauges[i]->installEventFilter(this);
    connect(Gauges[i], &Gauge::Released, this, [this] { UpdateTestPhoto(); });
  }
  // The named members are aliases of the same six gauges, used by Apply to write each setting by
  // name.
  GaugeBrightness = Gauges[0];
  GaugeContrast = Gauges[1];
  GaugeGamma = Gauges[2];
  GaugeIntensityR = Gauges[3];
  GaugeIntensityG = Gauges[4];
  GaugeIntensityB = Gauges[5];

  auto* basic = new QGroupBox(QStringLiteral("Основные настройки:"), this);
  auto* basicGrid = new QGridLayout(basic);
  const QString captions[] = {QStringLiteral("Яркость:"), QStringLiteral("Контраст:"), QStringLiteral("Гамма:")};
  // The first three gauges go into the basic group; gauges 3 to 5 go into the colour group below.
  for (int i = 0; i < 3; ++i) {
    basicGrid->addWidget(new QLabel(captions[i], basic), i, 0);
    basicGrid->addWidget(Gauges[size_t(i)], i, 1);
  }
  left->addWidget(basic);

  auto* colours = new QGroupBox(QStringLiteral("Коррекция цветов:"), this);
  auto* colourGrid = new QGridLayout(colours);
  const QColor minus[] = {QColor(0, 221, 221), QColor(255, 62, 255), QColor(Qt::yellow)};
  const QColor plus[] = {QColor(255, 83, 83), QColor(0, 230, 0), QColor(Qt::blue)};
  // Row i places colour gauge Gauges[3 + i] between its minus and plus squares; the filter
  // installed on each square lets eventFilter turn a click into ShapeClick(i, ±kSquareStep).
  for (int i = 0; i < 3; ++i) {
    MinusSquares[size_t(i)] = new ColorShape(minus[i], QSize(16, 16), colours);
    PlusSquares[size_t(i)] = new ColorShape(plus[i], QSize(16, 16), colours);
    MinusSquares[size_t(i)]->installEventFilter(this);
    PlusSquares[size_t(i)]->installEventFilter(this);
    colourGrid->addWidget(MinusSquares[size_t(i)], i, 0);
    colourGrid->addWidget(Gauges[size_t(3 + i)], i, 1);
    colourGrid->addWidget(PlusSquares[size_t(i)], i, 2);
  }
  left->addWidget(colours);

  auto* help = new QGroupBox(QStringLiteral("Инструкция:"), this);
  auto* helpGrid = new QGridLayout(help);
  helpGrid->addWidget(new QLabel(QStringLiteral("1."), help), 0, 0, Qt::AlignTop);
  helpGrid->addWidget(new QLabel(QStringLiteral("Сначала распечатайте тестовую фотографию."), help), 0, 1);
  helpGrid->addWidget(new QLabel(QStringLiteral("2."), help), 1, 0, Qt::AlignTop);
  helpGrid->addWidget(new QLabel(QStringLiteral("Затем подберите такие настройки яркости, \nконтраста и цветового "
                                                "баланса, чтобы \nтестовые фотографии на мониторе и на \nбумаге "
                                                "выглядели максимально похоже."),
                                 help),
                      1, 1);
  left->addWidget(help);

  ButtonPrint = new QPushButton(QStringLiteral("Печать тестовой фотографии"), this);
  ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
  ButtonReset = new QPushButton(QStringLiteral("Сброс настроек"), this);
  ButtonReset->setObjectName(QStringLiteral("ButtonReset"));
  left->addWidget(ButtonPrint);
  left->addWidget(ButtonReset);
  left->addStretch(1);
  auto* buttons = new QHBoxLayout;
  ButtonApply = new QPushButton(QStringLiteral("Применить"), this);
  ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
  ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(ButtonApply);
  buttons->addWidget(ButtonCancel);
  left->addLayout(buttons);
  main->addLayout(left);

  ImageTestPhoto = new QLabel(this);
  ImageTestPhoto->setObjectName(QStringLiteral("ImageTestPhoto"));
  ImageTestPhoto->setMinimumSize(400, 300);
  ImageTestPhoto->setAlignment(Qt::AlignCenter);
  main->addWidget(ImageTestPhoto, 1);

  connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(ButtonPrint, &QPushButton::clicked, this, [this] {
    // A fresh high-resolution printer is made for every click, so no choice from an earlier print
    // dialog carries over.
    QPrinter printer(QPrinter::HighResolution);
    ButtonPrintClick(printer);
  });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  // Cancel closes with its own result code and leaves the stored settings untouched.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(kCalibrationResultCancel); });

  // Gauges start from the settings, then the first render runs; the label may not be laid out yet,
  // which UpdateTestPhoto allows for.
  const std::array<int32_t, 6> stored = StoredValues();
  for (size_t i = 0; i < Gauges.size(); ++i) Gauges[i]->SetProgress(stored[i]);
  UpdateTestPhoto();
}

void TFormCalibration::UpdateTestPhoto() {
  // The picture is reloaded from disk on each update; if it cannot be read, the label keeps what
  // it showed.
  QImage picture(CalibrationPicturePath());
  if (picture.isNull()) return;
  Bitmap32 bitmap(picture.convertToFormat(QImage::Format_ARGB32));
  const auto v = [this](size_t i) { return Gauges[i]->Progress(); };
  // Gauge values are turned into offsets around 50: brightness 80 gives +30, 50 gives 0. Gamma is
  // a ratio, so 50 gives 1.0 and 100 gives 2.0. The argument order is brightness, contrast, R, G,
  // B, then gamma.
  ApplyCalibration(&bitmap, v(0) - 50, v(1) - 50, v(3) - 50, v(4) - 50, v(5) - 50, v(2) / 50.0);
  if (bitmap.Image().isNull()) return;
  // The target size is at least 1×1, so scaling is never asked for an empty size while the label
  // has not been sized.
  const QSize room = ImageTestPhoto->size().expandedTo(QSize(1, 1));
  ImageTestPhoto->setPixmap(
      QPixmap::fromImage(bitmap.Image().scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// `channel` must be 0 to 2, because it indexes the colour gauges at 3 + channel and is not
// checked; the new value is handed to the gauge as is.
void TFormCalibration::ShapeClick(int channel, int delta) {
  Gauge* gauge = Gauges[size_t(3 + channel)];
  gauge->SetProgress(gauge->Progress() + delta);
  UpdateTestPhoto();
}

void TFormCalibration::ButtonResetClick() {
  // All six gauges return to the neutral level, and the picture is redrawn once after all of them
  // are set.
  for (Gauge* gauge : Gauges) gauge->SetProgress(TPhotoParams::kNeutral);
  UpdateTestPhoto();
}

void TFormCalibration::ButtonPrintClick(QPrinter& printer) {
  const PrintChoice choice = Prompts::Current().ChoosePrinter(printer);
  // A cancelled printer dialog stops here and prints nothing.
  if (!choice.accepted) return;
  // Resolution is only ever raised, never lowered, so the picture keeps at least 300 dpi of
  // detail.
  printer.setResolution(std::max(printer.resolution(), kPrintDpi));
  SaveFailure failure;
  if (PrintCalibrationPicture(printer, QImage(CalibrationPicturePath()), &failure)) return;
  // A file the disk did not take is told as every other file is.
  if (failure.kind != WriteFailure::None)
    ShowWriteFailed(printer.outputFileName(), failure);
  else
    Prompts::Current().ShowMessageBox(kMsgCalibrationPrintFailed, {MsgButtons::OK, MsgIcon::Information});
}

void TFormCalibration::ButtonApplyClick() {
  // The message is shown only when some gauge differs from the stored value. The settings write,
  // the log record and accept() happen on every Apply, changed or not.
  const std::array<int32_t, 6> stored = StoredValues();
  bool changed = false;
  for (size_t i = 0; i < Gauges.size(); ++i) changed |= Gauges[i]->Progress() != stored[i];
  if (changed) Prompts::Current().ShowMessageBox(kMsgCalibrationApplied, {MsgButtons::OK, MsgIcon::Information});
  TPhotoParams& p = ApplicationSettings().CalibrationParams;
  p.Brightness = GaugeBrightness->Progress();
  p.Contrast = GaugeContrast->Progress();
  p.Gamma = GaugeGamma->Progress();
  p.IntensityR = GaugeIntensityR->Progress();
  p.IntensityG = GaugeIntensityG->Progress();
  p.IntensityB = GaugeIntensityB->Progress();
  // A dialog built without a log manager skips the record.
  if (log_) log_->AddRecord(LogKind::Calibration, kCalibrationJournalText);
  accept();
}

bool TFormCalibration::eventFilter(QObject* watched, QEvent* event) {
  // A left press on a colour square is matched against every row; any other button leaves the loop
  // at once.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (int i = 0; i < 3; ++i) {
      if (mouse->button() != Qt::LeftButton) break;
      if (watched == MinusSquares[size_t(i)]) ShapeClick(i, -kSquareStep);
      if (watched == PlusSquares[size_t(i)]) ShapeClick(i, kSquareStep);
    }
    // A right press puts a gauge back to neutral; its release redraws.
    if (mouse->button() == Qt::RightButton)
      for (Gauge* gauge : Gauges)
        if (watched == gauge) gauge->SetProgress(TPhotoParams::kNeutral);
  }
  // The press is always passed on, never consumed, so the gauge or square still handles it itself.
  return QDialog::eventFilter(watched, event);
}

}  // namespace idsnap
