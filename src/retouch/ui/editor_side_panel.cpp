/*
 * Builds the lower part of a brush window's right column: the brush-picture box, a bold title with
 * a hint under it, a stretch, the lesson button and the apply/cancel row. It returns the created
 * widgets so the window can fill and connect them.
 */
#include "retouch/ui/editor_side_panel.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace idsnap::retouch {

// Gives the widget an object name so it can be found by name; `parent` owns it.
QPushButton* NamedButton(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The order of the additions to `right` is the order on screen, top to bottom.
EditorSideTail BuildEditorSideTail(QWidget* panel, QVBoxLayout* right, const QString& videoCaption) {
  EditorSideTail t;
  t.PanelMask = new QWidget(panel);
  t.PanelMask->setObjectName(QStringLiteral("PanelMask"));
  auto* maskBox = new QVBoxLayout(t.PanelMask);
  // Zero margins keep the caption and picture flush with the panel's column.
  maskBox->setContentsMargins(0, 0, 0, 0);
  maskBox->addWidget(NamedLabel(QStringLiteral("LabelMask"), QStringLiteral("Вид кисти:"), t.PanelMask));
  // Left without text; the window sets its pixmap and size later.
  t.ImgMask = NamedLabel(QStringLiteral("ImgMask"), QString(), t.PanelMask);
  t.ImgMask->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  maskBox->addWidget(t.ImgMask);
  right->addWidget(t.PanelMask);

  // Title and hint start empty and are filled by the window for the chosen tool.
  t.WhatThis = NamedLabel(QStringLiteral("WhatThis"), QString(), panel);
  QFont heading = t.WhatThis->font();
  heading.setBold(true);
  t.WhatThis->setFont(heading);
  t.Plana = NamedLabel(QStringLiteral("Plana"), QString(), panel);
  right->addWidget(t.WhatThis);
  right->addWidget(t.Plana);
  // The stretch pushes the lesson button and the apply/cancel row to the bottom of the column.
  right->addStretch(1);

  t.ButtonVideo = NamedButton(QStringLiteral("ButtonVideo"), videoCaption, panel);
  right->addWidget(t.ButtonVideo);
  auto* closeRow = new QHBoxLayout;
  t.ButtonSave = NamedButton(QStringLiteral("ButtonSave"), QStringLiteral("Применить"), panel);
  t.ButtonCancelLevels = NamedButton(QStringLiteral("ButtonCancelLevels"), QStringLiteral("Отмена"), panel);
  closeRow->addWidget(t.ButtonSave);
  closeRow->addWidget(t.ButtonCancelLevels);
  right->addLayout(closeRow);
  return t;
}

}  // namespace idsnap::retouch
