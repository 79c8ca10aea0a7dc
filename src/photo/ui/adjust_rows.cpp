#include "photo/ui/adjust_rows.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>

namespace idsnap {

namespace {

QPushButton* Named(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

HistoryRow AddHistoryRow(QWidget* owner, QBoxLayout* box, const char* reset, const char* undo, const char* redo) {
  const HistoryRow row{Named(owner, reset, QStringLiteral("Сброс")), Named(owner, undo, QStringLiteral("Отменить")),
                       Named(owner, redo, QStringLiteral("Повторить"))};
  row.undo->setEnabled(false);
  row.redo->setEnabled(false);
  auto* line = new QHBoxLayout();
  for (QPushButton* b : {row.reset, row.undo, row.redo}) line->addWidget(b);
  box->addLayout(line);
  return row;
}

QVBoxLayout* AddSettingsColumn(QWidget* owner, QBoxLayout* box) {
  auto* area = new QScrollArea(owner);
  area->setObjectName(QStringLiteral("ScrollBoxSettings"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(area);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  area->setWidget(content);
  box->addWidget(area, 1);
  return column;
}

EndRow AddEndRow(QWidget* owner, QBoxLayout* box, const char* apply, const char* cancel) {
  const EndRow row{Named(owner, apply, QStringLiteral("Применить")), Named(owner, cancel, QStringLiteral("Отмена"))};
  auto* line = new QHBoxLayout();
  for (QPushButton* b : {row.apply, row.cancel}) {
    b->setMinimumHeight(36);
    line->addWidget(b);
  }
  box->addLayout(line);
  return row;
}

}  // namespace idsnap
