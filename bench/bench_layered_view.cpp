// The layered picture view with a 24-megapixel photo (6000 × 4000, smooth
// resampler) in a 1600 × 1000 viewport and one positioned layer standing in
// for a markup line, beside QPainter::drawImage of the whole photo scaled
// smoothly into its fitted place in a 1600 × 1000 picture. Each case times
// the change and the view's own paint of what it invalidated, rendered
// offscreen into a picture:
//   LayerMove: the line moves 10 viewport pixels (fitted scale);
//   ZoomStep:  the scale changes by ×1.25 (in and out by turns);
//   Scroll:    the picture scrolls 100 viewport pixels (down and up by turns).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include "bench_support.h"
#include "foundation/layers.h"
#include "foundation/ui/layered_image_view.h"

using namespace idsnap;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
const QSize kViewport(1600, 1000);

const Bitmap32& Photo() {
  static const Bitmap32 photo = [] {
    Bitmap32 b(QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"))
                   .convertToFormat(QImage::Format_ARGB32)
                   .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    b.Resampler = ResamplerKind::Linear;
    return b;
  }();
  return photo;
}

// A dashed red line across its location, as the markup draws its lines.
class LineLayer : public PositionedLayer {
 public:
  void Paint(QPainter& painter, double scale, QPointF offset) override {
    const QRectF r = AdjustedLocation(scale, offset);
    QPen pen(Qt::red, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
  }
};

// The view shown offscreen with its viewport exactly 1600 × 1000.
struct Scene {
  LayeredImageView view;
  LineLayer* line = nullptr;
  QImage target{kViewport, QImage::Format_ARGB32_Premultiplied};

  Scene() {
    view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
    view.resize(kViewport);
    view.SetBitmap(Photo());
    line = view.Layers().Add<LineLayer>();
    line->SetLocation(QRectF(0, 2000, kWidth, 1));
    view.show();
    QApplication::processEvents();
  }
  // Free scale without scroll bars taking room from the viewport.
  void Zoom(double scale) {
    view.SetScale(scale);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QApplication::processEvents();
  }
  // The view's paint of exactly what it asked to repaint.
  void Repaint() {
    const QRegion region = view.PendingRepaint();
    view.viewport()->render(&target, region.boundingRect().topLeft(), region);
    benchmark::DoNotOptimize(target.constBits());
  }
};

// The reference: the whole photo smoothly into its fitted place.
struct Reference {
  QImage target{kViewport, QImage::Format_ARGB32_Premultiplied};
  void Draw() {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(50, 0, 1500, 1000), Photo().Image());
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
};

void Check(benchmark::State& state, const Scene& scene) {
  if (scene.view.viewport()->size() != kViewport) state.SkipWithError("the viewport is not 1600 x 1000");
}

void BM_LayerMove(benchmark::State& state) {
  Scene scene;
  Check(state, scene);
  Reference reference;
  scene.Repaint();
  const double step = 10 / scene.view.Scale();  // 10 viewport pixels
  bench::PairTimer timer;
  int turn = 0;
  for (auto _ : state) {
    timer.Run(
        [&] {
          scene.line->SetLocation(scene.line->Location().translated(0, ++turn % 2 ? step : -step));
          scene.Repaint();
        },
        [&] { reference.Draw(); });
    QApplication::processEvents();
  }
  timer.Report(state);
}
BENCHMARK(BM_LayerMove)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ZoomStep(benchmark::State& state) {
  Scene scene;
  Reference reference;
  const double fitted = scene.view.Scale();
  scene.Zoom(fitted * 1.25);  // from here both scales cover the viewport
  Check(state, scene);
  scene.Repaint();
  bench::PairTimer timer;
  int turn = 0;
  for (auto _ : state) {
    timer.Run(
        [&] {
          scene.view.SetScale(++turn % 2 ? fitted * 1.25 * 1.25 : fitted * 1.25);
          scene.Repaint();
        },
        [&] { reference.Draw(); });
    QApplication::processEvents();
  }
  timer.Report(state);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Scroll(benchmark::State& state) {
  Scene scene;
  Reference reference;
  scene.Zoom(scene.view.Scale() * 1.25);  // 1875 × 1250: 250 pixels to scroll down
  Check(state, scene);
  QScrollBar* bar = scene.view.verticalScrollBar();
  bar->setValue(50);
  scene.Repaint();
  bench::PairTimer timer;
  int turn = 0;
  for (auto _ : state) {
    timer.Run(
        [&] {
          bar->setValue(++turn % 2 ? 150 : 50);
          scene.Repaint();
        },
        [&] { reference.Draw(); });
    QApplication::processEvents();
  }
  timer.Report(state);
}
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
