/*
 * Builds the white-balance shift dialog: two horizontal bars from kMin to kMax (-9 to 9) stacked
 * in a grid, each with a round swatch at either end. The four swatches emit their tags into
 * Shape1MouseDown, which picks the bar and direction from the tag and moves it one step, clamped
 * to the range. The bars are public, so their values stay readable after OK accepts the dialog.
 */
#include "remote/ui/form_whitebalance_shift.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace remote {

TShape::TShape(int tag, const QColor& colour, QWidget* parent) : QWidget(parent), tag_(tag), colour_(colour) {
  // A fixed 20×20 size keeps every swatch the same in the grid cells beside the bars.
  setFixedSize(20, 20);
  setCursor(Qt::PointingHandCursor);
}

void TShape::mousePressEvent(QMouseEvent* event) {
  // Only the left button steps a bar; other buttons are ignored.
  if (event->button() == Qt::LeftButton) emit MouseDown(tag_);
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(colour_);
  // Insetting the rectangle by 1.5 pixels keeps the antialiased 1-pixel outline inside the widget
  // instead of clipped at its edge.
  p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

namespace {

// Makes one bar; both bars share this setup, so they always have the same range and step.
QSlider* MakeBar(QWidget* parent, const QString& name) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setRange(TFormWhitebalanceShift::kMin, TFormWhitebalanceShift::kMax);
  bar->setValue(0);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(1);
  // A page step of 1 means a click on the groove moves the bar exactly as far as a swatch click
  // does.
  bar->setPageStep(1);
  bar->setMinimumWidth(220);
  return bar;
}

}  // namespace

TFormWhitebalanceShift::TFormWhitebalanceShift(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormWhitebalanceShift"));
  setWindowTitle(QStringLiteral("Баланс белого"));
  // CustomizeWindowHint with only the title and close hints leaves no minimise or maximise
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  TrackBarWBShiftAB = MakeBar(this, QStringLiteral("TrackBarWBShiftAB"));
  TrackBarWBShiftGM = MakeBar(this, QStringLiteral("TrackBarWBShiftGM"));
  Shape1 = new TShape(1, QColor(0x30, 0x60, 0xE0), this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape2 = new TShape(2, QColor(0xF0, 0xC8, 0x20), this);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape3 = new TShape(3, QColor(0xE8, 0x60, 0xC0), this);
  Shape3->setObjectName(QStringLiteral("Shape3"));
  Shape4 = new TShape(4, QColor(0x30, 0xB0, 0x40), this);
  Shape4->setObjectName(QStringLiteral("Shape4"));
  // All four swatches go to one slot, which tells them apart by the tag passed with the signal.
  for (TShape* shape : {Shape1, Shape2, Shape3, Shape4})
    connect(shape, &TShape::MouseDown, this, &TFormWhitebalanceShift::Shape1MouseDown);

  // Rows 0 and 2 hold a caption spanning all three columns; rows 1 and 3 hold swatch, bar, swatch
  // from left to right.
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Синий/Желтый"), this), 0, 0, 1, 3, Qt::AlignHCenter);
  grid->addWidget(Shape1, 1, 0);
  grid->addWidget(TrackBarWBShiftAB, 1, 1);
  grid->addWidget(Shape2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Розовый/Зеленый"), this), 2, 0, 1, 3, Qt::AlignHCenter);
  grid->addWidget(Shape3, 3, 0);
  grid->addWidget(TrackBarWBShiftGM, 3, 1);
  grid->addWidget(Shape4, 3, 2);

  ButtonOk = new QPushButton(QStringLiteral("OK"), this);
  ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  ButtonOk->setDefault(true);
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

void TFormWhitebalanceShift::Shape1MouseDown(int tag) {
  // Tags 1–2 move the amber-blue bar and 3–4 the green-magenta bar; odd tags step down and even
  // tags step up. Example: tag 3 with the green-magenta bar at -9 gives -10, which the clamp keeps
  // at -9.
  QSlider* bar = tag <= 2 ? TrackBarWBShiftAB : TrackBarWBShiftGM;
  const int step = (tag == 1 || tag == 3) ? -1 : 1;
  if (tag < 1 || tag > 4) return;
  bar->setValue(std::clamp(bar->value() + step, kMin, kMax));
}

}  // namespace remote
