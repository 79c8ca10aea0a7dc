// Small builders the main window's pages share.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace idsnap {

inline QLabel* Title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

inline QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace idsnap
