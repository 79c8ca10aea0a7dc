// "Статистика": the orders and the journal of a chosen period, charted per
// day and exported to a spreadsheet. The window works on its own managers
// over the data folder's "Data/Stat/" and "Data/Log/".
#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "journal/statistic_periods.h"
#include "print/ui/statistic_grid_models.h"

// Declares the statistics dialog, which owns its orders, journal and statistic managers and keeps
// the filtered orders, a second filtered order set with its own pair of dates, and the filtered
// journal. Its controls and data are handed out through read-only accessors for callers and tests.
// Most controls come in parallel arrays of three (date combo, from and to edits, type buttons,
// data radio buttons, charts), one slot per index. The Qt classes are only forward-declared, so
// users of this header get pointers to them and nothing more.
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QMenu;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QChartView;
class QChart;

namespace idsnap {
class SettingsStore;
}

namespace idsnap::print {

class TFormStatictic : public QDialog {
  Q_OBJECT
 public:
  enum class Page { Orders = 0, Chart = 1, Log = 2 };

  // `dataFolder` ends with a separator.
  TFormStatictic(const QString& dataFolder, SettingsStore& store, QWidget* parent = nullptr);
  ~TFormStatictic() override;

  void LoadSettings();
  void SaveSettings();
  void ShowOrders();
  void ShowLog();
  void FillChart();
  void ExportExcel(const TOrderDynArray& Orders);
  void ExportExcel(const TLogDynArray& Log);
  // Deletes by the popup item's tag (1 marked, 2 shown, 3 all) on the active page.
  void ItemClear1Click(int tag);
  // Exports by tag (2 shown, 3 all) on the active page.
  void ItemExport1Click(int tag);
  void ShowPage(Page page);

  QTabWidget* PageControl() const { return PageControl_; }
  // i must lie in 0..2, because each of these arrays holds three entries and the accessors do not
  // check the index.
  QComboBox* ComboBoxDate(int i) const { return combos_[i]; }
  QDateEdit* DateEditFrom(int i) const { return froms_[i]; }
  QDateEdit* DateEditTo(int i) const { return tos_[i]; }
  QTableView* GridOrders() const { return GridOrders_; }
  QTableView* GridLog() const { return GridLog_; }
  QLabel* LabelSumm() const { return LabelSumm_; }
  QLabel* PanelNoOrders() const { return PanelNoOrders_; }
  QLabel* PanelNoLog() const { return PanelNoLog_; }
  QToolButton* ButtonType(int i) const { return types_[i]; }
  QRadioButton* ButtonData(int i) const { return datas_[i]; }
  QCheckBox* CheckBoxOldPeriod() const { return CheckBoxOldPeriod_; }
  QChartView* ChartOrders(int i) const { return charts_[i]; }
  QPushButton* ButtonClear() const { return ButtonClear_; }
  QPushButton* ButtonExport() const { return ButtonExport_; }
  QMenu* ClearMenu() const { return ClearMenu_; }
  QMenu* ExportMenu() const { return ExportMenu_; }
  // These references point into the dialog's own arrays and stay valid only while the dialog
  // exists.
  const TOrderDynArray& FilterOrders() const { return FilterOrders_; }
  const TOrderDynArray& FilterOldOrders() const { return FilterOldOrders_; }
  const TLogDynArray& FilterLog() const { return FilterLog_; }
  QDate OldDate1() const { return OldDate1_; }
  QDate OldDate2() const { return OldDate2_; }

 private:
  void ComboBoxDate1Change(QObject* sender);
  void PageControlChange();
  void FormResize();
  void PopupAbove(QPushButton* button, QMenu* menu);
  ChartValue CurrentValue() const;
  std::vector<int> MarkedRows(QTableView* grid) const;

  SettingsStore& store_;
  // Held through unique_ptr, so each manager is freed together with the dialog.
  std::unique_ptr<TOrdersManager> Orders_;
  std::unique_ptr<TLogManager> LogManager_;
  std::unique_ptr<TStatisticManager> Statistic_;
  TOrderDynArray FilterOrders_, FilterOldOrders_;
  TLogDynArray FilterLog_;
  // The pair of dates that goes with FilterOldOrders_, read through OldDate1 and OldDate2.
  QDate OldDate1_, OldDate2_;
  bool UpdateComponents_ = false;

  QTabWidget* PageControl_ = nullptr;
  // Value-initialised to null pointers, so a slot that has not been built yet reads as null and
  // not as garbage.
  QComboBox* combos_[3] = {};
  QDateEdit* froms_[3] = {};
  QDateEdit* tos_[3] = {};
  QTableView* GridOrders_ = nullptr;
  QTableView* GridLog_ = nullptr;
  OrdersGridModel* OrdersModel_ = nullptr;
  LogGridModel* LogModel_ = nullptr;
  QLabel* LabelSumm_ = nullptr;
  QLabel* PanelNoOrders_ = nullptr;
  QLabel* PanelNoLog_ = nullptr;
  QToolButton* types_[3] = {};
  QRadioButton* datas_[3] = {};
  QCheckBox* CheckBoxOldPeriod_ = nullptr;
  QChartView* charts_[3] = {};
  QPushButton* ButtonClear_ = nullptr;
  QPushButton* ButtonExport_ = nullptr;
  QMenu* ClearMenu_ = nullptr;
  QMenu* ExportMenu_ = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The grids' columns follow the grids' own size.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace idsnap::print
