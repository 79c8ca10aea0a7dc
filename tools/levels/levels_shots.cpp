// Pictures of the levels and lights pages, for people to look at:
//   idsnap_levels_shots [<folder>]   (the current folder by default)
// The levels panel on a sample portrait as opened, then on its red channel
// after "Авто уровни"; the lights page with changed values; and the portrait
// before and after that correction, side by side. Prints the path of every
// file written; exits non-zero when one fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>
#include <opencv2/imgproc.hpp>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "imaging/image_utils.h"
#include "photo/adjustment_params.h"
#include "photo/gimp_levels_manager.h"
#include "photo/photo_light_params_manager.h"
#include "photo/ui/frame_levels.h"
#include "photo/ui/levels_panel.h"
#include "photo/ui/lights_panel.h"

using namespace idsnap;

namespace {

// A document photo of 35 × 45 mm at 300 dpi, from the portrait.
Bitmap32 SamplePhoto() {
  Bitmap32 full(QImage(QStringLiteral(IDSNAP_SAMPLE_PICTURE)));
  if (full.Empty()) return {};
  Bitmap32 b(413, 531);
  cv::Mat dst = MatView(b);
  cv::resize(MatView(full), dst, dst.size(), 0, 0, cv::INTER_AREA);
  return b;
}

bool Save(const QImage& image, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (image.isNull() || !image.save(path)) {
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
  }
  QTextStream(stdout) << path << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  const Bitmap32 photo = SamplePhoto();
  if (photo.Empty()) {
    QTextStream(stderr) << "cannot read the sample portrait\n";
    return 1;
  }
  bool ok = true;

  LevelsPanel levels;
  TGimpLevelsManager levelsManager(nullptr, &levels);
  levels.SetManager(&levelsManager);
  TFrameLevels* frame = levels.EnsureFrame();
  levels.resize(300, 520);
  levels.show();
  frame->FrameShow(photo);
  levelsManager.BeginLevels();
  QApplication::processEvents();
  ok &= Save(levels.grab().toImage(), dir, QStringLiteral("levels_panel.png"));
  frame->ComboBoxChannel->setCurrentIndex(1);
  frame->ButtonAuto->click();
  frame->RenderPending();
  QApplication::processEvents();
  ok &= Save(levels.grab().toImage(), dir, QStringLiteral("levels_panel_auto_red.png"));

  LightsPanel lights;
  TPhotoLightParamsManager lightsManager(nullptr, &lights);
  lights.SetManager(&lightsManager);
  lights.resize(320, 560);
  lights.show();
  lightsManager.BeginPhotoParams();
  lights.FillPresets();
  PhotoLightParamsFormState state;
  state.LightenDarkAreas = 80;
  state.DimmingLightAreas = 40;
  lights.WriteControls(state);
  lightsManager.FormToPhotoParams(ChangeSender::Gauge);
  QApplication::processEvents();
  ok &= Save(lights.grab().toImage(), dir, QStringLiteral("lights_panel.png"));

  Bitmap32 after = photo;
  lightsManager.ActiveParams.ApplyToBitmap(&after);
  QImage pair(photo.Width() * 2 + 10, photo.Height(), QImage::Format_ARGB32);
  pair.fill(Qt::white);
  {
    QPainter p(&pair);
    p.drawImage(0, 0, photo.Image());
    p.drawImage(photo.Width() + 10, 0, after.Image());
  }
  ok &= Save(pair, dir, QStringLiteral("lights_before_after.png"));
  return ok ? 0 : 1;
}
