/*
 * Checks the brush outline layer through a LayerCollection. Painting must give a see-through
 * dashed ring of dark and light pixels at the set radius with nothing at the centre, and the layer
 * takes no clicks there. Moving the centre must report one repaint square around the old centre
 * and one around the new, and setting the same centre again reports nothing.
 */
#include "retouch/brush_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "retouch_probes.h"

namespace idsnap::retouch {
namespace {

TEST(BrushLayer, DrawsADashedCircleOfBlackAndWhiteAtAlpha160) {
  LayerCollection layers;
  auto* outline = layers.Add<TBrushLayer>();
  outline->SetCenter({20, 20});
  outline->SetRadius(12);
  // The outline takes no clicks, even at its own centre inside the ring.
  EXPECT_FALSE(outline->HitTest({20, 20}));
  const QImage shown = test::Painted(*outline, {40, 40}, 3, QPointF(7, 7));  // drawn in view pixels, not scaled
  int dark = 0, light = 0, strongest = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const QRgb p = shown.pixel(x, y);
      strongest = std::max(strongest, qAlpha(p));
      // Faint edge pixels are skipped, so only solid stroke pixels are checked; each must lie
      // within 1.5 of radius 12, measured from the pixel centre (hence the +0.5).
      if (qAlpha(p) < 100) continue;
      const double r = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
      EXPECT_NEAR(r, 12, 1.5) << x << "," << y;
      (qRed(p) < 128 ? dark : light) += 1;
    }
  EXPECT_GT(dark, 10);
  EXPECT_GT(light, 10);
  // Together these bounds fit a stroke painted at alpha 160 (0xA0), with overlaps only where the
  // dashes join.
  EXPECT_GT(strongest, 0x80);
  EXPECT_LT(strongest, 0xE0) << "see-through everywhere; segments only overlap at their joints";
  EXPECT_EQ(shown.pixel(20, 20), 0u);
}

TEST(BrushLayer, MovingRepaintsTheSquaresAroundTheOldAndTheNewCentre) {
  LayerCollection layers;
  std::vector<QRect> areas;
  // A nullopt area is stored as an empty QRect, so every notification is still counted.
  layers.SetChangeListener([&](const std::optional<QRect>& area) { areas.push_back(area.value_or(QRect())); });
  auto* outline = layers.Add<TBrushLayer>();
  outline->SetRadius(5);
  outline->SetCenter({10, 10});
  // Setting the radius and first centre already notified; clearing leaves only the move's
  // notifications.
  areas.clear();
  outline->SetCenter({50, 10});
  ASSERT_EQ(areas.size(), 2u);
  // Radius 5 about (10, 10) spans 5 to 15 on each axis, which is QRect(5, 5, 11, 11); the old area
  // comes first, then the new.
  EXPECT_TRUE(areas[0].contains(QRect(5, 5, 11, 11)));
  EXPECT_TRUE(areas[1].contains(QRect(45, 5, 11, 11)));
  // The two areas stay separate instead of being joined into one rectangle covering both centres.
  EXPECT_FALSE(areas[1].contains(QPoint(10, 10)));
  areas.clear();
  outline->SetCenter({50, 10});
  EXPECT_TRUE(areas.empty()) << "the same centre changes nothing";
}

}  // namespace
}  // namespace idsnap::retouch
