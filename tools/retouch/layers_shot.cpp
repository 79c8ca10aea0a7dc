// Draws the retouch editors' layers over a photo in the layered view and
// saves a picture of it, for people to look at:
//   idsnap_retouch_layers_shot [picture.png]
// A costume layer turned and selected with its border, outline and shadow,
// the rubber band around it, and the document photo's crop frame.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/crop_core.h"
#include "retouch/bitmap_layers.h"
#include "retouch/costume_layer.h"
#include "retouch/crop_frame_layer.h"

using namespace idsnap;

namespace {

// A stand-in costume: a dark jacket shape on a transparent ground.
Bitmap32 Costume() {
  QImage picture(400, 300, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 45, 70));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(20, 80, 360, 220), 60, 60);
  p.setBrush(QColor(235, 235, 240));
  p.drawPolygon(QPolygonF({QPointF(160, 80), QPointF(240, 80), QPointF(200, 200)}));
  p.end();
  return Bitmap32(picture);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QStringList args = QCoreApplication::arguments();
  const QString output = args.size() > 1 ? args[1] : QStringLiteral("retouch_layers.png");

  QTemporaryDir home;
  if (!home.isValid()) return 2;
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), home.filePath("appdata"), home.filePath("config"),
                      home.filePath("tmp"));

  LayeredImageView view;
  view.resize(900, 700);
  view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
  view.SetBitmap(Bitmap32(QImage(QStringLiteral(IDSNAP_SAMPLE_PICTURE)).convertToFormat(QImage::Format_ARGB32)));

  auto* costume = view.Layers().Add<retouch::TImageLayer>();
  costume->SetIsClipart(true);
  costume->SetSourceBitmapEconomMemory(Costume());
  costume->SetContureEnabled(true);
  costume->SetShadowEnabled(true);
  costume->SetAngle(8);
  costume->SetLocation(QRectF(90, 330, 340, 180));
  costume->RepaintBitmap();
  costume->SetSelected(true);

  auto* frame = view.Layers().Add<retouch::TIdsnapRectLayer>();
  frame->SetCropRect(Rect{130, 20, 390, 360});
  frame->SetRotateRect(TRotateRect{{130, 20}, {390, 20}, {390, 360}, {130, 360}});
  frame->SetLocation(QRectF(0, 0, view.Bitmap().Width(), view.Bitmap().Height()));

  auto* band = view.Layers().Add<retouch::TVnRubberbandLayer>();
  band->SetChildLayer(costume);

  view.show();
  QApplication::processEvents();
  const bool saved = view.grab().save(output);
  return saved ? 0 : 1;
}
