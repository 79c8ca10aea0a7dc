// Pictures of the block printing window, for people to look at:
//   idsnap_block_shots [<folder>]   (the current folder by default)
// Five blocks cut from a sample portrait on A5 paper at 300 dpi laid out on
// two sheets; a selected block; the hint bar when blocks found no sheet; the
// wait panel. Prints the path of every file written; exits non-zero when one
// fails.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextStream>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/settings_store.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/xor_scrambler.h"
#include "print/blocks_manager.h"
#include "print/page_formats.h"
#include "print/ui/form_ex_print.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

// A row of copies of the portrait, as a saved print sheet cut to its photos.
void WriteBlock(const QString& folder, int number, int copies, const QImage& portrait) {
  const int w = 413, h = 531, gap = 24;  // 35 × 45 mm at 300 dpi
  QImage block(copies * w + (copies - 1) * gap, h, QImage::Format_RGB32);
  block.fill(Qt::white);
  QPainter p(&block);
  for (int i = 0; i < copies; ++i) p.drawImage(QRect(i * (w + gap), 0, w, h), portrait);
  p.end();
  block.setDotsPerMeterX(11811);
  block.setDotsPerMeterY(11811);
  const QString file = folder + BlockFileName(number);
  block.save(file, "PNG");
  XorFile(file, QLatin1String(kXorKeyPrintBlocks));
}

}  // namespace

int main(int argc, char** argv) {
  RaiseImageAllocationLimit();
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  QTextStream out(stdout);
  const QString target = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(target);
  QTemporaryDir scratch;
  PathsOverride paths(QString(), scratch.filePath("appdata"), scratch.filePath("config"), scratch.filePath("tmp"));
  ApplicationSettings().GlobalDPI = 300;

  QImage portrait(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  if (portrait.isNull()) {
    portrait = QImage(413, 531, QImage::Format_RGB32);
    portrait.fill(QColor(90, 140, 200));
  }
  portrait = portrait.scaled(413, 531, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 413, 531);

  const QString data = scratch.filePath("appdata/Data") + "/";
  const QString folder = scratch.filePath("appdata/Blocks") + "/";
  QDir().mkpath(data);
  QDir().mkpath(folder);
  for (int i = 1; i <= 5; ++i) WriteBlock(folder, i, i % 2 ? 3 : 2, portrait);

  TPageManager papers;
  papers.AddBasicFormats(kBasicFormatsCaption);
  QPrinter printer;
  TBlocksManager blocks(folder);
  SettingsStore::Instance().WriteInteger(kProductKey, "FormExPrintPageIndex", 2);  // A5

  int failures = 0;
  auto shot = [&](QWidget& w, const char* name) {
    QApplication::processEvents();
    const QString file = target + "/" + QLatin1String(name);
    if (w.grab().save(file)) {
      out << file << "\n";
    } else {
      ++failures;
    }
  };
  {
    TFormExPrint window(blocks, papers, data, nullptr, printer);
    window.setWindowState(Qt::WindowNoState);
    window.resize(1100, 760);
    window.show();
    window.TimerShowPageTimer();
    window.ButtonPagePrevClick();
    shot(window, "blocks_sheets.png");
    LayerCollection& layers = window.SheetOfView().Layers();
    for (int i = 0; i < layers.Count(); ++i)
      if (auto* layer = dynamic_cast<TImageLayer*>(layers.At(i))) {
        blocks.PageEditor()->SetSelection(layer);
        break;
      }
    window.Image32()->Changed();
    shot(window, "blocks_selected.png");
    window.PanelWait()->show();
    window.PanelWait()->raise();
    shot(window, "blocks_wait.png");
  }
  // Two blocks larger than the paper: the hint bar.
  for (int i = 6; i <= 7; ++i) WriteBlock(folder, i, 6, portrait);
  {
    TFormExPrint window(blocks, papers, data, nullptr, printer);
    window.setWindowState(Qt::WindowNoState);
    window.resize(1100, 760);
    window.show();
    window.TimerShowPageTimer();
    shot(window, "blocks_hint.png");
  }
  return failures == 0 ? 0 : 1;
}
