// The lower part of the brush windows' right panel, the same in each: the
// brush picture, the tool's title and hint, the lesson button and the
// apply/cancel row.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace idsnap::retouch {

QPushButton* NamedButton(const QString& name, const QString& text, QWidget* parent);
QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent);

struct EditorSideTail {
  QWidget* PanelMask = nullptr;
  QLabel* ImgMask = nullptr;
  QLabel* WhatThis = nullptr;
  QLabel* Plana = nullptr;
  QPushButton* ButtonVideo = nullptr;
  QPushButton* ButtonSave = nullptr;
  QPushButton* ButtonCancelLevels = nullptr;
};

// Adds the part to `right` with its children on `panel`.
EditorSideTail BuildEditorSideTail(QWidget* panel, QVBoxLayout* right, const QString& videoCaption);

}  // namespace idsnap::retouch
