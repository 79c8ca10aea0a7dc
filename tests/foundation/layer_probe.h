// A positioned layer for the layer and view tests: fills its location with
// one colour and writes down the mouse events it is handed.
#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "foundation/layers.h"

namespace idsnap::test {

class ProbeLayer : public PositionedLayer {
 public:
  explicit ProbeLayer(QRectF location = {}, QColor colour = Qt::red) : colour_(colour) {
    SetLocation(location);
    SetMouseEvents(true);
  }
  QStringList log;  // "down x,y", "move x,y", "up x,y" in bitmap coordinates

  void MouseDown(const LayerMouseEvent& e) override { Log("down", e); }
  void MouseMove(const LayerMouseEvent& e) override { Log("move", e); }
  void MouseUp(const LayerMouseEvent& e) override { Log("up", e); }
  void Paint(QPainter& painter, double scale, QPointF offset) override {
    painter.fillRect(AdjustedLocation(scale, offset), colour_);
  }

 private:
  void Log(const char* what, const LayerMouseEvent& e) {
    log << QString("%1 %2,%3").arg(what).arg(e.bitmap.x()).arg(e.bitmap.y());
  }
  QColor colour_;
};

}  // namespace idsnap::test
