/*
 * Provides two read-only table models for the statistics grids. Each keeps its own copy of the
 * records and resets the whole model whenever a new array is set. Each shows the date as "dd.MM.yy
 * hh:mm", draws the action column in italics, and makes its cells selectable but never editable.
 */
#include "print/ui/statistic_grid_models.h"

#include <QFont>

#include "journal/statistic_periods.h"
#include "print/actions_print.h"

namespace idsnap::print {
namespace {

const QString kDateTimeFormat = QStringLiteral("dd.MM.yy hh:mm");
// The action or kind column.
constexpr int kKindColumn = 1;

// A multi-line field as the grid shows it: one line per stored line.
QString Lines(const QString& text) {
  // Works on a copy, because replace changes the string in place. CRLF becomes LF so each stored
  // line shows once, and trimmed drops the surrounding whitespace, including a trailing newline.
  return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

// Only the italic flag is set, so the view's own font fills in the rest.
QVariant KindFont(const QModelIndex& index) {
  if (index.column() != kKindColumn) return {};
  // A default QFont with only italic set.
  QFont italic;
  italic.setItalic(true);
  return italic;
}

QVariant Header(const QStringList& names, int section, Qt::Orientation orientation, int role) {
  // Only horizontal display headers get a name; any other request, or a section outside the list,
  // yields an empty QVariant.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= names.size()) return {};
  return names[section];
}

}  // namespace

void OrdersGridModel::SetOrders(const TOrderDynArray& orders) {
  // The whole array is replaced between begin and end, so any attached view drops its rows and
  // reads them all again.
  beginResetModel();
  orders_ = orders;
  endResetModel();
}

int OrdersGridModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(orders_.size());
}

int OrdersGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QVariant OrdersGridModel::data(const QModelIndex& index, int role) const {
  // Rejects rows past the current count before the row is used to look up a record.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::FontRole) return KindFont(index);
  if (role != Qt::DisplayRole) return {};
  const TOrderRecord* o = Order(index.row());
  switch (index.column()) {
    case 0:
      return o->DateTime.toString(kDateTimeFormat);
    case 1:
      return OrderActionName(o->IdAction);
    case 2:
      return o->PageFormat;
    case 3:
      return QString::number(o->CopyCount);
    case 4:
      return Lines(o->Formats);
    // The multi-line fields each pass through Lines, so every stored line shows on its own line.
    case 5:
      return Lines(o->PhotosCount);
    case 6:
      return Lines(o->PhotosPrice);
    case 7:
      return PriceText(o->TotalPrice);  // the form the prices are stored in
  }
  return {};
}

QVariant OrdersGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const QStringList names = {QStringLiteral("Дата"),  QStringLiteral("Действие"),     QStringLiteral("Бумага"),
                                    QStringLiteral("Копии"), QStringLiteral("Форматы фото"), QStringLiteral("Кол-во"),
                                    QStringLiteral("Цены"),  QStringLiteral("Сумма")};
  return Header(names, section, orientation, role);
}

Qt::ItemFlags OrdersGridModel::flags(const QModelIndex& index) const {
  // Without ItemIsEditable, the cells can be selected but never edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void LogGridModel::SetRecords(const TLogDynArray& records) {
  beginResetModel();
  records_ = records;
  endResetModel();
}

int LogGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

// Three columns: date, action and message.
int LogGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::FontRole) return KindFont(index);
  if (role != Qt::DisplayRole) return {};
  const TLogRecord* l = Record(index.row());
  switch (index.column()) {
    case 0:
      return l->DateTime.toString(kDateTimeFormat);
    case 1:
      // Column 1 is kKindColumn, so this caption is the one drawn in italics.
      return LogKindCaption(l->IdAction);
    case 2:
      return l->Msg;
  }
  return {};
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const QStringList names = {QStringLiteral("Дата"), QStringLiteral("Действие"), QStringLiteral("Сообщение")};
  return Header(names, section, orientation, role);
}

Qt::ItemFlags LogGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace idsnap::print
