// Pictures of automatic background replacement, for people to look at:
//   idsnap_background_shots [<folder>]   (the current folder by default)
// The background page opened on sample 001 with a blue backdrop chosen, and
// for each of samples 001–003 cut to 35 × 45 mm at 600 dpi one sheet of
// eight renderings: white and blue, border and full method, depth 0 and 10.
// Prints the path of every file written; exits non-zero when one fails.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextStream>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "imaging/image_utils.h"
#include "photo/adjustment_params.h"
#include "photo/background_layer.h"
#include "photo/background_params_manager.h"
#include "photo/crop_core.h"
#include "photo/ui/background_panel.h"

using namespace idsnap;

namespace {

struct Sample {
  const char* number;
  TCropInfo marks;
};
const Sample kSamples[] = {
    {"001", {{314, 270}, {387, 270}, 131, 400, 350, 0}},
    {"002", {{336, 250}, {415, 250}, 105, 385, 375, 0}},
    {"003", {{292, 295}, {373, 295}, 142, 440, 334, 0}},
};

Bitmap32 Cut(const Sample& s) {
  const Bitmap32 src{QImage(QStringLiteral(IDSNAP_SAMPLES_DIR "/") + s.number + ".jpg")};
  if (src.Empty()) return {};
  TFormatInfo format;  // 35 × 45 mm
  TIdsnapCroper croper;
  croper.SetDPI(600);
  croper.SetDstFormat(&format);
  croper.SetCropInfo(s.marks);
  TPoint offset;
  if (!croper.IdsnapCrop(src, cmFull, nullptr, offset)) return {};
  return croper.DstBitmap();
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

// Eight renderings of one cut, a third of their size, captioned.
QImage Sheet(const Bitmap32& cut) {
  const int tw = cut.Width() / 3, th = cut.Height() / 3, caption = 18;
  QImage sheet(4 * tw, 2 * (th + caption), QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int tile = 0;
  for (TColor colour : {TColor(0xFFFFFF), TColor(0xDC965A)})
    for (TBackgroundMethod method : {bmBorder, bmFull})
      for (int depth : {0, 10}) {
        TBackgroundParams settings;
        settings.Enabled = true;
        settings.NewColor = colour;
        settings.ReplaceColor = DetectBackgroundColor(cut);
        settings.Method = method;
        settings.DepthBorder = depth;
        TBackgroundParams render(true);
        render.Assign(settings);
        Bitmap32 photo = cut;
        photo.Image().detach();
        render.ApplyToBitmap(&photo, true);
        const int x = (tile % 4) * tw, y = (tile / 4) * (th + caption);
        painter.drawImage(QRect(x, y + caption, tw, th), photo.Image());
        painter.drawText(QRect(x, y, tw, caption), Qt::AlignCenter,
                         QStringLiteral("%1, %2, граница %3")
                             .arg(QString::fromUtf8(colour == 0xFFFFFF ? "белый" : "синий"),
                                  QString::fromUtf8(method == bmFull ? "сплошная" : "по краям"))
                             .arg(depth));
        ++tile;
      }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  bool ok = true;
  for (const Sample& s : kSamples) {
    const Bitmap32 cut = Cut(s);
    if (cut.Empty()) {
      QTextStream(stderr) << "cannot cut sample " << s.number << "\n";
      return 1;
    }
    ok &= Save(Sheet(cut), dir, QStringLiteral("background_%1.png").arg(s.number));
  }

  // The page as opened on sample 001, then with the blue swatch chosen.
  BackgroundPanel panel;
  TBackgroundParamsManager manager(nullptr, &panel);
  TBackgroundParams preset;
  preset.Name = QStringLiteral("Синий фон");
  preset.NewColor = 0xDC965A;
  manager.List.push_back(std::make_unique<TBackgroundParams>());
  manager.List.back()->Assign(preset);
  panel.SetManager(&manager);
  panel.resize(320, 520);
  panel.show();
  manager.ActiveParams.ReplaceColor = DetectBackgroundColor(Cut(kSamples[0]));
  manager.BeginBackgroundParams();
  panel.FillPresets();
  QApplication::processEvents();
  ok &= Save(panel.grab().toImage(), dir, QStringLiteral("background_panel.png"));
  return ok ? 0 : 1;
}
