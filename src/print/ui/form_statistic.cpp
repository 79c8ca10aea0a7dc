/*
 * A statistics dialog with three tabs, for orders, a chart and the event log, built over order and
 * log managers that it loads from the data folder. Each tab has its own period row (a preset combo
 * plus from and to dates); ComboBoxDate1Change settles one period, copies it to all three rows and
 * then calls ShowOrders. ShowOrders refills the orders grid, the log grid and the charts in one
 * pass. The UpdateComponents_ flag stops the refresh signals that fire while the code sets
 * controls itself. The clear and export menus act on the orders or on the log, depending on the
 * current tab, and the settings are read in the constructor and written in the destructor.
 */
#include "print/ui/form_statistic.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/failure_texts.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_placement.h"
#include "foundation/user_texts.h"
#include "journal/xlsx_table_writer.h"
#include "print/actions_print.h"

namespace idsnap::print {
namespace {

// Shown when a clear or an export has no records to act on.
const QString kNoRecords = QStringLiteral("Для начала необходимо выбрать записи.");

// Builds a setting name, e.g. "Date1" becomes "FormStaticticDate1".
QString Value(const QString& suffix) { return QStringLiteral("FormStatictic") + suffix; }

// A new series of the chart's type, titled.
QAbstractSeries* MakeSeries(int type, const QString& title) {
  // The type is the index of the chart-type button: 1 gives a bar series with one bar set, 0 and 2
  // give line series, and only 0 shows point markers.
  if (type == 1) {
    auto* s = new QBarSeries;
    s->append(new QBarSet(title));
    s->setName(title);
    return s;
  }
  auto* s = new QLineSeries;
  s->setName(title);
  s->setPointsVisible(type == 0);
  return s;
}

// Marked rows on a blue gradient, the others white and light yellow in turn;
// light vertical lines between the columns. The delegate paints every row's
// background itself, so the style's selection and alternation never show.
class MarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    // A marked row is a selected row; selection works by whole rows.
    if (opt.state & QStyle::State_Selected) {
      QLinearGradient g(opt.rect.topLeft(), opt.rect.bottomLeft());
      g.setColorAt(0, QColor(215, 240, 255));
      g.setColorAt(1, QColor(130, 210, 255));
      painter->fillRect(opt.rect, g);
    } else {
      painter->fillRect(opt.rect, index.row() % 2 == 1 ? QColor(255, 255, 205) : QColor(Qt::white));
    }
    // Stripping the selection, the brush and the alternation keeps the base paint from drawing
    // over the background filled above, so it adds only the text.
    opt.state &= ~QStyle::State_Selected;
    opt.backgroundBrush = Qt::NoBrush;
    opt.features &= ~QStyleOptionViewItem::Alternate;
    QStyledItemDelegate::paint(painter, opt, index);
    // Saving and restoring keeps the divider pen from leaking into later painting.
    painter->save();
    painter->setPen(QColor(240, 240, 240));
    painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
    painter->restore();
  }
};

// The header row on a grey gradient, bold dark text.
class GradientHeader : public QHeaderView {
 public:
  explicit GradientHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  // Draws the whole section without calling the base class, so the style's own header look never
  // appears; the text is inset by 4 px on each side.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor(200, 200, 200));
    g.setColorAt(1, QColor(232, 232, 232));
    painter->fillRect(rect, g);
    painter->setPen(QColor(240, 240, 240));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(QColor(34, 34, 34));
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                      model()->headerData(logicalIndex, Qt::Horizontal).toString());
  }
};

}  // namespace

TFormStatictic::TFormStatictic(const QString& dataFolder, SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
  setObjectName(QStringLiteral("FormStatictic"));
  setWindowTitle(QStringLiteral("Статистика"));
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl_ = new QTabWidget(this);
  layout->addWidget(PageControl_);

  // Each tab gets its own period row, and ComboBoxDate1Change keeps the three rows equal.
  const QString pageNames[3] = {QStringLiteral("Заказы"), QStringLiteral("График"), QStringLiteral("Журнал")};
  QVBoxLayout* pageLayouts[3];
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    pageLayouts[i] = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    combos_[i] = new QComboBox(page);
    combos_[i]->addItems(PeriodPresetItems());
    froms_[i] = new QDateEdit(page);
    tos_[i] = new QDateEdit(page);
    for (auto* e : {froms_[i], tos_[i]}) {
      e->setCalendarPopup(true);
      e->setDisplayFormat(texts::DateFormat);
    }
    row->addWidget(combos_[i]);
    row->addWidget(new QLabel(QStringLiteral("с"), page));
    row->addWidget(froms_[i]);
    row->addWidget(new QLabel(QStringLiteral("по"), page));
    row->addWidget(tos_[i]);
    row->addStretch();
    pageLayouts[i]->addLayout(row);
    PageControl_->addTab(page, pageNames[i]);
  }

  GridOrders_ = new QTableView(this);
  // Each model is parented to its grid, so it is destroyed with it.
  OrdersModel_ = new OrdersGridModel(GridOrders_);
  GridOrders_->setModel(OrdersModel_);
  GridLog_ = new QTableView(this);
  LogModel_ = new LogGridModel(GridLog_);
  GridLog_->setModel(LogModel_);
  for (auto* grid : {GridOrders_, GridLog_}) {
    grid->setHorizontalHeader(new GradientHeader(grid));
    grid->setItemDelegate(new MarkDelegate(grid));
    grid->setShowGrid(false);
    grid->verticalHeader()->hide();
    // This lets eventFilter see the grids' Resize events and recompute the column widths.
    grid->installEventFilter(this);
    // Marks are whole rows: a click marks one, Ctrl toggles, Shift spans.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clicks on the header row mark nothing.
    grid->horizontalHeader()->setSectionsClickable(false);
    // Below the last row.
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, Qt::white);
    grid->setPalette(p);
  }
  // The empty-data labels are children of the grids, so they lie over them; FormResize centres
  // them.
  PanelNoOrders_ = new QLabel(QStringLiteral("(Нет данных за выбранный период)"), GridOrders_);
  PanelNoLog_ = new QLabel(QStringLiteral("(Нет данных за выбранный период)"), GridLog_);
  LabelSumm_ = new QLabel(this);
  LabelSumm_->setAlignment(Qt::AlignRight);
  pageLayouts[0]->addWidget(GridOrders_);
  pageLayouts[0]->addWidget(LabelSumm_);
  pageLayouts[2]->addWidget(GridLog_);

  auto* chartRow = new QHBoxLayout;
  auto* typeGroup = new QButtonGroup(this);
  const QString typeNames[3] = {QStringLiteral("Линии"), QStringLiteral("Столбцы"), QStringLiteral("Быстрые линии")};
  for (int i = 0; i < 3; ++i) {
    types_[i] = new QToolButton(this);
    types_[i]->setText(typeNames[i]);
    types_[i]->setCheckable(true);
    // A QButtonGroup is exclusive by default, so only one chart type, and only one value below,
    // can be checked at a time.
    typeGroup->addButton(types_[i]);
    chartRow->addWidget(types_[i]);
  }
  types_[0]->setChecked(true);
  auto* dataGroup = new QButtonGroup(this);
  const QString dataNames[3] = {QStringLiteral("Выручка"), QStringLiteral("Число заказов"),
                                QStringLiteral("Средняя сумма чека")};
  for (int i = 0; i < 3; ++i) {
    datas_[i] = new QRadioButton(dataNames[i], this);
    dataGroup->addButton(datas_[i]);
    chartRow->addWidget(datas_[i]);
  }
  datas_[0]->setChecked(true);
  CheckBoxOldPeriod_ = new QCheckBox(QStringLiteral("Сравнить с предыдущим периодом"), this);
  chartRow->addWidget(CheckBoxOldPeriod_);
  chartRow->addStretch();
  pageLayouts[1]->addLayout(chartRow);
  // One chart view for each chart type; FillChart decides which of them is visible.
  for (auto*& view : charts_) {
    auto* chart = new QChart;
    // The axes stay; each fill replaces the series and the day labels.
    chart->addAxis(new QCategoryAxis, Qt::AlignBottom);
    chart->addAxis(new QValueAxis, Qt::AlignLeft);
    // Sums on the axis read as in the grid: the decimal comma, no grouping.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(numbers);
    chart->setLocalizeNumbers(true);
    view = new QChartView(chart, this);
    pageLayouts[1]->addWidget(view);
  }

  auto* buttons = new QHBoxLayout;
  ButtonClear_ = new QPushButton(QStringLiteral("Очистка данных"), this);
  ButtonExport_ = new QPushButton(QStringLiteral("Экспорт Excel"), this);
  buttons->addWidget(ButtonClear_);
  buttons->addWidget(ButtonExport_);
  buttons->addStretch();
  layout->addLayout(buttons);

  auto* clearMenu = new QMenu(this);
  const QString clearItems[3] = {QStringLiteral("Очистить выделенные записи"),
                                 QStringLiteral("Очистить за выбранный период"), QStringLiteral("Очистить всю базу")};
  // Tags 1 to 3 mean the marked records, the selected period and everything.
  for (int tag = 1; tag <= 3; ++tag)
    connect(clearMenu->addAction(clearItems[tag - 1]), &QAction::triggered, this,
            [this, tag] { ItemClear1Click(tag); });
  // Both menus open above their buttons.
  ClearMenu_ = clearMenu;
  connect(ButtonClear_, &QPushButton::clicked, this, [this] { PopupAbove(ButtonClear_, ClearMenu_); });
  auto* exportMenu = new QMenu(this);
  // The export tags use the same numbering as the clear menu: 2 is the period, 3 is everything.
  connect(exportMenu->addAction(QStringLiteral("Записи за выбранный период")), &QAction::triggered, this,
          [this] { ItemExport1Click(2); });
  connect(exportMenu->addAction(QStringLiteral("Записи за весь период")), &QAction::triggered, this,
          [this] { ItemExport1Click(3); });
  ExportMenu_ = exportMenu;
  connect(ButtonExport_, &QPushButton::clicked, this, [this] { PopupAbove(ButtonExport_, ExportMenu_); });

  {
    // The scope limits the busy cursor to the loading. Statistic_ gets raw pointers to both
    // managers, so they are created first, and all three are owned by unique_ptr members.
    BusyCursor busy;
    Orders_ = std::make_unique<TOrdersManager>(dataFolder + QStringLiteral("Data/Stat/"));
    LogManager_ = std::make_unique<TLogManager>(dataFolder + QStringLiteral("Data/Log/"));
    Statistic_ = std::make_unique<TStatisticManager>(Orders_.get(), LogManager_.get());
    Orders_->LoadAllOrders();
    LogManager_->LoadAllRecords();
  }

  // Period and chart-type changes go through ComboBoxDate1Change, which uses the sender to tell
  // which control moved. The type buttons react only when switched on, because the group also
  // emits an off signal for the button it unchecks, and reacting to both would refresh twice.
  for (int i = 0; i < 3; ++i) {
    connect(combos_[i], &QComboBox::currentIndexChanged, this, [this, i] { ComboBoxDate1Change(combos_[i]); });
    connect(froms_[i], &QDateEdit::dateChanged, this, [this, i] { ComboBoxDate1Change(froms_[i]); });
    connect(tos_[i], &QDateEdit::dateChanged, this, [this, i] { ComboBoxDate1Change(tos_[i]); });
    connect(types_[i], &QToolButton::toggled, this, [this, i](bool on) {
      if (on) ComboBoxDate1Change(types_[i]);
    });
    // A change of value leaves the period as it is, so this goes straight to ShowOrders; it is
    // skipped while LoadSettings is setting the buttons.
    connect(datas_[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on && !UpdateComponents_) ShowOrders();
    });
  }
  connect(CheckBoxOldPeriod_, &QCheckBox::toggled, this, [this] { ComboBoxDate1Change(CheckBoxOldPeriod_); });
  connect(PageControl_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  // Called last, because it refreshes everything, and that needs every widget and both managers to
  // exist.
  LoadSettings();
}

// Settings are written when the dialog is destroyed.
TFormStatictic::~TFormStatictic() { SaveSettings(); }

void TFormStatictic::LoadSettings() {
  // Set while restoring, so the signals fired by setDate and setChecked trigger no refresh.
  UpdateComponents_ = true;
  LoadFormPlacement(store_, kCompanyName, kProductName, this);
  SettingsKey key(store_);
  int tab = 0;
  // Clearing the preset first means that, with no stored DateIndex, ComboBoxDate1Change falls back
  // to the last 30 days.
  combos_[0]->setCurrentIndex(-1);
  if (key.OpenKey(kProductKey, false)) {
    auto date = [&](const QString& name) {
      auto s = key.ReadString(Value(name));
      return s ? QDate::fromString(*s, Qt::ISODate) : QDate();
    };
    // Only the first tab's row is stored; the other two rows are copied from it.
    if (QDate d = date(QStringLiteral("Date1")); d.isValid()) froms_[0]->setDate(d);
    if (QDate d = date(QStringLiteral("Date2")); d.isValid()) tos_[0]->setDate(d);
    if (auto v = key.ReadInteger(Value(QStringLiteral("DateIndex")))) combos_[0]->setCurrentIndex(*v);
    if (auto v = key.ReadBool(Value(QStringLiteral("Old")))) CheckBoxOldPeriod_->setChecked(*v);
    tab = key.ReadInteger(Value(QStringLiteral("Tab"))).value_or(0);
    int chart = key.ReadInteger(Value(QStringLiteral("Chart"))).value_or(1);
    // A stored Chart value from 1 to 3 picks the value button; anything else picks revenue. A Type
    // outside 1 to 3 leaves the lines button checked.
    datas_[chart >= 1 && chart <= 3 ? chart - 1 : 0]->setChecked(true);
    int type = key.ReadInteger(Value(QStringLiteral("Type"))).value_or(1);
    if (type >= 1 && type <= 3) types_[type - 1]->setChecked(true);
  }
  PageControl_->setCurrentIndex(tab >= 0 && tab < 3 ? tab : 0);
  UpdateComponents_ = false;
  // With the flag cleared, these set the menu buttons for the restored tab and then settle the
  // period and fill all three tabs.
  PageControlChange();
  ComboBoxDate1Change(combos_[0]);
}

void TFormStatictic::SaveSettings() {
  SaveFormPlacement(store_, kCompanyName, kProductName, this);
  SettingsKey key(store_);
  // If the key cannot be opened, only the window placement is saved.
  if (!key.OpenKey(kProductKey, true)) return;
  key.WriteString(Value(QStringLiteral("Date1")), froms_[0]->date().toString(Qt::ISODate));
  key.WriteString(Value(QStringLiteral("Date2")), tos_[0]->date().toString(Qt::ISODate));
  key.WriteInteger(Value(QStringLiteral("DateIndex")), combos_[0]->currentIndex());
  key.WriteBool(Value(QStringLiteral("Old")), CheckBoxOldPeriod_->isChecked());
  key.WriteInteger(Value(QStringLiteral("Tab")), PageControl_->currentIndex());
  key.WriteInteger(Value(QStringLiteral("Chart")), static_cast<int>(CurrentValue()));
  // Stored as the 1-based index of the checked type button, or 1 when none is checked.
  int type = 1;
  for (int i = 0; i < 3; ++i)
    if (types_[i]->isChecked()) type = i + 1;
  key.WriteInteger(Value(QStringLiteral("Type")), type);
}

void TFormStatictic::ShowPage(Page page) { PageControl_->setCurrentIndex(static_cast<int>(page)); }

void TFormStatictic::ComboBoxDate1Change(QObject* sender) {
  // Setting the combos and dates below fires this handler again through signals; the flag turns
  // those calls away.
  if (UpdateComponents_) return;
  UpdateComponents_ = true;
  // A cleared preset, as LoadSettings leaves it, becomes the last 30 days.
  if (combos_[0]->currentIndex() < 0) combos_[0]->setCurrentIndex(kPresetLast30Days);
  QDate from = froms_[0]->date(), to = tos_[0]->date();
  for (int i = 0; i < 3; ++i) {
    // A date edited on any tab switches the preset to manual and takes that tab's dates. For
    // example, editing the from date on the journal tab takes from and to from that tab's row; a
    // combo changed on tab 1 or 2 copies its preset to tab 0.
    if (sender == froms_[i] || sender == tos_[i]) {
      combos_[0]->setCurrentIndex(kPresetManual);
      from = froms_[i]->date();
      to = tos_[i]->date();
    }
    if (i > 0 && sender == combos_[i]) combos_[0]->setCurrentIndex(combos_[i]->currentIndex());
  }
  const int preset = combos_[0]->currentIndex();
  const QDate today = Clock::Current().Now().date();
  // SettlePeriod turns the preset, today's date and the earliest stored date into the final period
  // and the earlier period used for comparison.
  const StatisticPeriod period = SettlePeriod(preset, today, Statistic_->GetMinDate().date(), from, to);
  OldDate1_ = period.OldFrom;
  OldDate2_ = period.OldTo;
  // All three rows are made equal, so the rest of the code reads only row 0; chart types are
  // disabled for the Today preset.
  for (int i = 0; i < 3; ++i) {
    combos_[i]->setCurrentIndex(preset);
    froms_[i]->setDate(period.From);
    tos_[i]->setDate(period.To);
    types_[i]->setEnabled(preset != kPresetToday);
  }
  UpdateComponents_ = false;
  ShowOrders();
}

void TFormStatictic::PageControlChange() {
  // Clear and export work on the orders grid or the log grid, so they are disabled on the chart
  // tab.
  const bool notChart = PageControl_->currentIndex() != static_cast<int>(Page::Chart);
  ButtonClear_->setEnabled(notChart);
  ButtonExport_->setEnabled(notChart);
}

ChartValue TFormStatictic::CurrentValue() const {
  // Revenue is the fallback when the first button is checked or none is.
  if (datas_[1]->isChecked()) return ChartValue::OrderCount;
  if (datas_[2]->isChecked()) return ChartValue::AverageReceipt;
  return ChartValue::Revenue;
}

void TFormStatictic::ShowOrders() {
  const QDateTime from(froms_[0]->date(), QTime(0, 0)), to(tos_[0]->date(), QTime(0, 0));
  FilterOrders_ = Statistic_->GetOrders(from, to);
  // Uses the comparison dates that ComboBoxDate1Change stored, so that method must have run at
  // least once before this one.
  FilterOldOrders_ = Statistic_->GetOrders(QDateTime(OldDate1_, QTime(0, 0)), QDateTime(OldDate2_, QTime(0, 0)));
  // A reset drops the marks along with the old rows.
  OrdersModel_->SetOrders(FilterOrders_);
  const int defaultHeight = GridOrders_->verticalHeader()->defaultSectionSize();
  double sum = 0;
  for (int r = 0; r < static_cast<int>(FilterOrders_.size()); ++r) {
    // Each row's height comes from the formats of its order, with the default row height as the
    // base.
    GridOrders_->setRowHeight(r, FormatsRowHeight(FilterOrders_[r]->Formats, defaultHeight));
    // The total is the sum of TotalPrice over the orders shown for the period.
    sum += FilterOrders_[r]->TotalPrice;
  }
  PanelNoOrders_->setVisible(FilterOrders_.empty());
  LabelSumm_->setText(QStringLiteral("Итого: ") + PriceText(sum));
  // Takes focus only when the orders tab is showing.
  if (PageControl_->currentIndex() == static_cast<int>(Page::Orders)) GridOrders_->setFocus();
  // One call refreshes all three tabs, including when only the chart value changed.
  ShowLog();
  FillChart();
}

void TFormStatictic::ShowLog() {
  FilterLog_ =
      Statistic_->GetLogRecords(QDateTime(froms_[0]->date(), QTime(0, 0)), QDateTime(tos_[0]->date(), QTime(0, 0)));
  LogModel_->SetRecords(FilterLog_);
  PanelNoLog_->setVisible(FilterLog_.empty());
  if (PageControl_->currentIndex() == static_cast<int>(Page::Log)) GridLog_->setFocus();
}

void TFormStatictic::FillChart() {
  const int preset = combos_[0]->currentIndex();
  const ChartValue value = CurrentValue();
  // ComparisonShown weighs the checkbox together with the preset, so the checkbox alone does not
  // decide whether the earlier period is drawn.
  const bool compare = ComparisonShown(CheckBoxOldPeriod_->isChecked(), preset);
  const auto days = DailySeries(FilterOrders_, froms_[0]->date(), tos_[0]->date(), value);
  std::vector<DayValue> oldDays;
  if (compare) oldDays = DailySeries(FilterOldOrders_, OldDate1_, OldDate2_, value);
  // All three charts are rebuilt, hidden ones too. With the Today preset only the bar chart (index
  // 1) shows; otherwise only the checked type shows, and only if it is enabled.
  for (int c = 0; c < 3; ++c) {
    const bool visible = preset == kPresetToday ? c == 1 : types_[c]->isEnabled() && types_[c]->isChecked();
    charts_[c]->setVisible(visible);
    QChart* chart = charts_[c]->chart();
    // Drops the previous fill's series; the axes added in the constructor stay.
    chart->removeAllSeries();
    chart->setTitle(ChartTitle(value));
    chart->legend()->setVisible(compare);
    // Both series are always made, and the earlier-period series is deleted when unused, since a
    // series never added to a chart has no owner.
    QAbstractSeries* old = MakeSeries(c, QStringLiteral("Предыдущий период"));
    QAbstractSeries* shown = MakeSeries(c, QStringLiteral("Выбранный период"));
    // The x range covers the longer of the two periods; the labels come only from the selected
    // period.
    const size_t n = std::max(days.size(), oldDays.size());
    QStringList labels;
    for (const DayValue& d : days) labels << d.Day.toString(texts::DateFormat);
    auto fill = [&](QAbstractSeries* s, const std::vector<DayValue>& values) {
      for (size_t i = 0; i < values.size(); ++i) {
        // Bars take their values in order, so bar i lands at category i, the same slot a line
        // series uses at x = i.
        if (auto* bars = qobject_cast<QBarSeries*>(s))
          bars->barSets().first()->append(values[i].Value);
        else
          static_cast<QLineSeries*>(s)->append(static_cast<double>(i), values[i].Value);
      }
    };
    if (compare) {
      fill(old, oldDays);
      chart->addSeries(old);
    } else {
      delete old;
    }
    fill(shown, days);
    chart->addSeries(shown);
    auto* axisX = static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
    auto* axisY = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
    // The x axis persists between fills, so the old day labels must be removed first.
    for (const QString& label : axisX->categoriesLabels()) axisX->remove(label);
    // Day i sits at x = i; about a dozen of the day labels fit under a chart.
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setStartValue(-0.5);
    // Keeps at most about 12 labels: 30 days give a step of (30 + 11) / 12 = 3, so 10 labels; 12
    // days give a step of 1; 13 days give a step of 2.
    const int step = std::max<int>(1, static_cast<int>((labels.size() + 11) / 12));
    for (int i = 0; i < labels.size(); i += step) axisX->append(labels[i], i);
    // A margin of half a slot on each side keeps the first and last days off the edges.
    axisX->setRange(-0.5, static_cast<double>(n) - 0.5);
    double top = 0;
    for (const DayValue& d : days) top = std::max(top, d.Value);
    for (const DayValue& d : oldDays) top = std::max(top, d.Value);
    // Adds 10% headroom above the highest value; when there is no data, or all values are zero,
    // the range is 0 to 1.
    axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    // Axes can be attached only after a series has been added to the chart.
    for (QAbstractSeries* s : chart->series()) {
      s->attachAxis(axisX);
      s->attachAxis(axisY);
    }
  }
}

std::vector<int> TFormStatictic::MarkedRows(QTableView* grid) const {
  std::vector<int> rows;
  // With row selection every marked row is fully selected, so selectedRows returns each one once;
  // sorting puts the records in grid order.
  for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFormStatictic::ItemClear1Click(int tag) {
  // Only the orders tab and the log tab reach this method, because the buttons are disabled on the
  // chart tab.
  const bool log = PageControl_->currentIndex() == static_cast<int>(Page::Log);
  // The displayed dates go into the confirmation question.
  const QString from = froms_[0]->text(), to = tos_[0]->text();
  TOrderDynArray orders;
  TLogDynArray records;
  QString question;
  if (log) {
    if (tag == 1) {
      for (int r : MarkedRows(GridLog_)) records.push_back(FilterLog_[r]);
      question = QStringLiteral("Удалить выделенные записи из журнала?");
    } else if (tag == 2) {
      records = FilterLog_;
      question = QStringLiteral("Удалить все записи в журнале за период с %1 по %2?").arg(from, to);
    } else {
      // Tag 3 takes every open record from the manager, not just the filtered ones.
      LogManager_->GetAllOpenRecords(records);
      question = QStringLiteral("Внимание, весь журнал событий будет очищен. Продолжить?");
    }
  } else {
    if (tag == 1) {
      for (int r : MarkedRows(GridOrders_)) orders.push_back(FilterOrders_[r]);
      question = QStringLiteral("Удалить выделенные заказы из истории?");
    } else if (tag == 2) {
      orders = FilterOrders_;
      question = QStringLiteral("Удалить все заказы за период с %1 по %2?").arg(from, to);
    } else {
      Orders_->GetAllOpenRecords(orders);
      question = QStringLiteral("Внимание, будет удалена вся история заказов. Продолжить?");
    }
  }
  Prompts& prompts = Prompts::Current();
  // Only one of the two arrays is filled, depending on the tab.
  if (orders.empty() && records.empty()) {
    prompts.ShowMessageBox(kNoRecords, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  if (prompts.ShowMessageBox(question, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  BusyCursor busy;
  // The filters and the models point into the manager that reloads: forget them first.
  FilterOrders_.clear();
  FilterOldOrders_.clear();
  FilterLog_.clear();
  OrdersModel_->SetOrders(FilterOrders_);
  LogModel_->SetRecords(FilterLog_);
  if (log) {
    LogManager_->RemoveRecords(records);
    LogManager_->LoadAllRecords();
  } else {
    Orders_->RemoveRecords(orders);
    Orders_->LoadAllOrders();
  }
  // Refetches every filter from the reloaded managers and refills all tabs.
  ShowOrders();
  GridOrders_->clearSelection();
  GridLog_->clearSelection();
}

void TFormStatictic::ItemExport1Click(int tag) {
  const bool log = PageControl_->currentIndex() == static_cast<int>(Page::Log);
  if (log) {
    // A copy, so that tag 3 can swap in every open record without touching the grid's filter.
    TLogDynArray records = FilterLog_;
    if (tag == 3) {
      records.clear();
      LogManager_->GetAllOpenRecords(records);
    }
    ExportExcel(records);
  } else {
    TOrderDynArray orders = FilterOrders_;
    if (tag == 3) {
      orders.clear();
      Orders_->GetAllOpenRecords(orders);
    }
    ExportExcel(orders);
  }
}

namespace {

// Asks for the target, writes it through `write` and opens it; every failure
// is told and leaves the target as it was.
template <typename Write>
void ExportTo(bool empty, Write write) {
  Prompts& prompts = Prompts::Current();
  // Nothing is asked when there is nothing to export.
  if (empty) {
    prompts.ShowMessageBox(kNoRecords, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  FileRequest request;
  request.filter = QStringLiteral("Книга Excel (*.xlsx)");
  request.defaultSuffix = QStringLiteral("xlsx");
  const FileChoice choice = prompts.SaveFile(request);
  // A cancelled file dialog ends the export quietly.
  if (!choice.accepted || choice.files.isEmpty()) return;
  const QString path = choice.files.first();
  QString error;
  {
    // Busy only while writing, so the message boxes that follow show the normal cursor.
    BusyCursor busy;
    error = write(path);
  }
  // The writer returns an error text; an empty one means success.
  if (!error.isEmpty()) {
    prompts.ShowMessageBox(error, {MsgButtons::OK, MsgIcon::Error});
    return;
  }
  OpenOrTellWhere(path, kMsgExportNotOpened);
}

}  // namespace

void TFormStatictic::ExportExcel(const TOrderDynArray& Orders) {
  // The qualified idsnap:: name reaches the namespace function that the member name ExportExcel
  // would otherwise hide; overloading picks it by the element type.
  ExportTo(Orders.empty(), [&](const QString& path) { return idsnap::ExportExcel(Orders, path); });
}

void TFormStatictic::ExportExcel(const TLogDynArray& Log) {
  ExportTo(Log.empty(), [&](const QString& path) { return idsnap::ExportExcel(Log, path); });
}

void TFormStatictic::FormResize() {
  const int sb = GridOrders_->verticalScrollBar()->sizeHint().width();
  // Columns take percentage shares of the grid width minus the scroll bar and 8 px. For example, a
  // 808 px grid with a 17 px scroll bar leaves 783 px, and 13% of that rounds to 102. Both share
  // lists add up to 97, so about 3% is left free.
  const double ordersWidth = GridOrders_->width() - sb - 8;
  const int orderShares[8] = {13, 14, 15, 7, 22, 10, 8, 8};
  for (int c = 0; c < 8; ++c)
    GridOrders_->setColumnWidth(c, static_cast<int>(std::nearbyint(ordersWidth * orderShares[c] / 100.0)));
  const double logWidth = GridLog_->width() - sb - 8;
  const int logShares[3] = {13, 30, 54};
  for (int c = 0; c < 3; ++c)
    GridLog_->setColumnWidth(c, static_cast<int>(std::nearbyint(logWidth * logShares[c] / 100.0)));
  // The sum ends where the "Сумма" column does, clear of the scroll bar.
  LabelSumm_->setContentsMargins(0, 0, sb + static_cast<int>(std::nearbyint(GridOrders_->width() * 0.05)), 0);
  for (QLabel* panel : {PanelNoOrders_, PanelNoLog_}) {
    panel->adjustSize();
    QWidget* grid = panel->parentWidget();
    // Centres each empty-data label within its grid.
    panel->move((grid->width() - panel->width()) / 2, (grid->height() - panel->height()) / 2);
  }
}

void TFormStatictic::PopupAbove(QPushButton* button, QMenu* menu) {
  const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
  // Moving up by the menu's height puts its bottom edge on the button's top.
  menu->popup(QPoint(topLeft.x(), topLeft.y() - menu->sizeHint().height()));
}

bool TFormStatictic::eventFilter(QObject* watched, QEvent* event) {
  // A grid can change size without the dialog changing size, so grid resizes recompute the widths
  // too; the base result is returned, so the event still reaches the grid.
  if (event->type() == QEvent::Resize && (watched == GridOrders_ || watched == GridLog_)) FormResize();
  return QDialog::eventFilter(watched, event);
}

void TFormStatictic::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The base handler runs first, then the widths are recomputed for the new dialog size.
  FormResize();
}

}  // namespace idsnap::print
