// One stroke of a retouch editor, mouse-down to mouse-up, without the
// window: the stroke-start snapshot the brush samples, the dabs along the
// mouse path and the history's dirty rectangle.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>

#include "foundation/bitmap32.h"
#include "retouch/actions_editor.h"
#include "retouch/brush_engine.h"
#include "retouch/picture_source.h"

namespace idsnap::retouch {

// Walks the Bresenham line from `from` to `to`, one pixel a step along the
// major axis, and calls `dab` at each step whose distance from the last
// painted point (at first `from`, itself not painted) reaches `spacing`.
// Returns the last painted point, so the remainder carries to the next walk.
QPoint StrokeLineDabs(QPoint from, QPoint to, double spacing, const std::function<void(QPoint)>& dab);

class StrokePainter {
 public:
  StrokePainter(Bitmap32& picture, TActionsEditor& history) : picture_(picture), history_(history) {}

  // Starts a stroke with `brush` (not owned) of `size` pixels: the brush
  // samples the picture as it is now; the first dab goes at `point`. The
  // brush's mask, opacity and blend are the caller's. Returns the area painted.
  QRect Begin(TGTBrush& brush, QPoint point, int size);
  // The mouse at `point` with the button held: dabs along the way once it is
  // size / 4 from the last dab. Returns the area painted (empty for none).
  QRect Move(QPoint point);
  // Records the stroke and forgets the snapshot.
  void End();
  bool Active() const { return brush_ != nullptr; }
  QPoint LastPoint() const { return last_; }
  // The picture as the stroke found it.
  const StrokeSnapshot& Snapshot() const { return snapshot_; }
  StrokeSnapshot& Snapshot() { return snapshot_; }

 private:
  QRect Dab(QPoint point);

  Bitmap32& picture_;
  TActionsEditor& history_;
  StrokeSnapshot snapshot_;
  TGTBrush* brush_ = nullptr;
  int size_ = 0;
  QPoint last_;
};

}  // namespace idsnap::retouch
