// The monitor calibration window: a test picture is printed, then six
// values are adjusted until the picture on the screen looks like the print.
// The values are stored in the program's settings and applied to the photos
// loaded afterwards.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>

#include "foundation/failure_texts.h"

class QLabel;
class QPrinter;
class QPushButton;

namespace idsnap {

class ColorShape;
class Gauge;
class TLogManager;

// "Отмена" closes the window with this result.
inline constexpr int kCalibrationResultCancel = 11;

inline const QString kMsgCalibrationApplied =
    QStringLiteral("Настройки калибровки вступят в силу после загрузки новой фотографии.");
inline const QString kCalibrationJournalText = QStringLiteral("Применение новых настроек калибровки монитора.");
inline const QString kMsgCalibrationPrintFailed = QStringLiteral("Не удалось отправить лист на печать.");

// The test picture in the program folder.
QString CalibrationPicturePath();

// Draws `picture` centred on the printer's page at 300 dots per inch, by the
// road of every print (a printer's file is written whole or not at all);
// false when the printer could not be started or its file was not written,
// with why in `failure` (kind None when the failure was not a file's).
bool PrintCalibrationPicture(QPrinter& printer, const QImage& picture, SaveFailure* failure = nullptr);

class TFormCalibration : public QDialog {
  Q_OBJECT
 public:
  // log: where "Применить" records (may be null).
  explicit TFormCalibration(TLogManager* log, QWidget* parent = nullptr);

  // The test picture afresh with the gauges' values; a failure leaves the
  // view as it was.
  void UpdateTestPhoto();
  // A minus (delta -10) or plus (+10) square of channel 0 red, 1 green, 2 blue.
  void ShapeClick(int channel, int delta);
  void ButtonResetClick();
  // The print dialog, then the test picture on the chosen printer.
  void ButtonPrintClick(QPrinter& printer);
  void ButtonApplyClick();

  // brightness, contrast, gamma, red, green, blue
  std::array<Gauge*, 6> Gauges{};
  Gauge* GaugeBrightness = nullptr;
  Gauge* GaugeContrast = nullptr;
  Gauge* GaugeGamma = nullptr;
  Gauge* GaugeIntensityR = nullptr;
  Gauge* GaugeIntensityG = nullptr;
  Gauge* GaugeIntensityB = nullptr;
  std::array<ColorShape*, 3> MinusSquares{};
  std::array<ColorShape*, 3> PlusSquares{};
  QLabel* ImageTestPhoto = nullptr;
  QPushButton* ButtonApply = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QPushButton* ButtonPrint = nullptr;
  QPushButton* ButtonReset = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLogManager* log_;
};

}  // namespace idsnap
