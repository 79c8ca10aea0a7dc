// The rows of the statistics window's two grids: read-only table models over
// the records the window filters. They hold no widgets, so they are tested
// without a window; the views keep the row marks in their selection models.
#pragma once

#include <QAbstractTableModel>

#include "journal/log_manager.h"
#include "journal/orders_manager.h"

namespace idsnap::print {

// Eight columns: date, action, paper, copies, formats, counts, prices, sum.
class OrdersGridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Resets the model, which also drops every row mark of its views.
  void SetOrders(const TOrderDynArray& orders);
  const TOrderRecord* Order(int row) const { return orders_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TOrderDynArray orders_;
};

// Three columns: date, kind, message.
class LogGridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetRecords(const TLogDynArray& records);
  const TLogRecord* Record(int row) const { return records_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TLogDynArray records_;
};

}  // namespace idsnap::print
