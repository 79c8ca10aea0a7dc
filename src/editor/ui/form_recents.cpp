/*
 * Shows the two recent-file lists held by TActionsRecents as thumbnail grids on two tabs, and
 * either opens the chosen photo through RecentsHost or prints the chosen sheet. Each tab has its
 * own RecentFilesModel, which keeps only paths that are still files and fills in thumbnails as its
 * ThumbnailLoader reports them. A QListView with RecentThumbnailDelegate draws them in fixed
 * square cells. UpdateButtons reruns on every tab switch, selection change and model reset, and
 * UpdateGrid on every resize, so buttons, empty labels and column spacing follow the page shown.
 * Clearing a page empties both its model and the caller's list.
 */
#include "editor/ui/form_recents.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/actions_recents.h"
#include "foundation/application_settings.h"
#include "foundation/prompts.h"
#include "foundation/ui/form_placement.h"
#include "foundation/user_texts.h"

namespace idsnap {

namespace {

// Width of the margin around each thumbnail, which is also the width of the selection pen.
constexpr int kFrame = 3;
// One cell is the thumbnail square plus a kFrame margin on each side, so the box the delegate
// deflates back to is exactly kThumbnailSize square.
constexpr int kCell = kThumbnailSize + 2 * kFrame;

// A thumbnail centred in its cell, framed in the highlight colour when selected.
class RecentThumbnailDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Every item reports the same fixed size, which matches setUniformItemSizes in MakeBrowser and
  // lets the view lay out a regular grid.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(kCell, kCell); }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Inner box where the picture goes; the kFrame band around it is left for the selection frame.
    const QRect box = option.rect.adjusted(kFrame, kFrame, -kFrame, -kFrame);
    const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    // A null image means the loader has not answered yet, because failed loads are stored as
    // BrokenPictureThumbnail; a light grey square stands in meanwhile.
    if (thumb.isNull()) {
      painter->fillRect(box, QColor(0xF0, 0xF0, 0xF0));
    } else {
      // Fits the picture into the box keeping its aspect, but boundedTo stops small thumbnails
      // from being enlarged. For example, a 200x100 image in a 100x100 box becomes 100x50.
      const QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(thumb.size());
      // Centres the fitted size in the box. For the 100x50 case the picture starts 25 pixels down
      // from the top of the box.
      painter->drawImage(QRect(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                               size.width(), size.height()),
                         thumb);
    }
    // The frame is drawn after the picture so it overlays it, and only for the selected item.
    if (option.state & QStyle::State_Selected) {
      QPen pen(option.palette.color(QPalette::Highlight), kFrame);
      pen.setJoinStyle(Qt::MiterJoin);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // Pulls the rectangle inside the cell so the wide centred pen stays within the cell rather
      // than spilling into a neighbour.
      painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
  }
};

// Builds one page's grid: static icon mode that rewraps on resize, single selection, and vertical
// scrolling only, since there is no horizontal scroll bar.
QListView* MakeBrowser(const QString& name, RecentFilesModel* model, QWidget* parent) {
  auto* view = new QListView(parent);
  view->setObjectName(name);
  view->setViewMode(QListView::IconMode);
  view->setMovement(QListView::Static);
  view->setResizeMode(QListView::Adjust);
  view->setWrapping(true);
  view->setUniformItemSizes(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view is the delegate's parent, so the delegate lives exactly as long as the view.
  view->setItemDelegate(new RecentThumbnailDelegate(view));
  view->setModel(model);
  // Forces a white background behind the thumbnails whatever the style's base colour is.
  QPalette p = view->palette();
  p.setColor(QPalette::Base, Qt::white);
  view->setPalette(p);
  return view;
}

// "(Файлов не найдено)" over the middle of an empty view.
QLabel* MakeEmptyLabel(QListView* view) {
  // The label is a child of the viewport, so it sits over the item area and not over the frame or
  // scroll bar.
  auto* label = new QLabel(kRecentsNoFiles, view->viewport());
  label->setObjectName(view->objectName() + QStringLiteral("Empty"));
  label->setAlignment(Qt::AlignCenter);
  // Lets clicks and double-clicks pass through the label to the view underneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A layout on the viewport keeps the label filling and centred in the viewport as the view
  // resizes; UpdateButtons shows it only while the model is empty.
  auto* box = new QVBoxLayout(view->viewport());
  box->addWidget(label);
  return label;
}

}  // namespace

// Splits the leftover width evenly into columns + 1 gaps. Example: client 660, bar 17 and cell 130
// give usable 643, 4 columns and remainder 123, so the gap is 123 / 5 = 24. A zero or negative
// cell, or a width too narrow for one column, gives 0.
int RecentsGridGap(int clientWidth, int scrollBarWidth, int cellWidth) {
  if (cellWidth <= 0) return 0;
  // Room for the vertical scroll bar is always reserved, so the gap does not jump when the bar
  // appears.
  const int usable = clientWidth - scrollBarWidth;
  const int columns = usable > 0 ? usable / cellWidth : 0;
  if (columns < 1) return 0;
  return (usable % cellWidth) / (columns + 1);
}

// --- The model ----------------------------------------------------------------------

RecentFilesModel::RecentFilesModel(bool autoRotatePhoto, QObject* parent)
    : QAbstractListModel(parent), loader_(autoRotatePhoto) {
  // Matches the finished thumbnail to its row by path. The loop does not stop at the first match,
  // so a path listed twice gets the picture in every row.
  connect(&loader_, &ThumbnailLoader::ThumbnailReady, this, [this](const QString& fileName, const QImage& thumb) {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].path != fileName) continue;
      // A file gone since keeps its place: the list is what the user chose from.
      items_[i].thumbnail = thumb.isNull() ? BrokenPictureThumbnail() : thumb;
      const QModelIndex at = index(int(i));
      // Only the decoration role is reported, so the view repaints that cell without treating the
      // other data as changed.
      emit dataChanged(at, at, {Qt::DecorationRole});
    }
  });
}

// Stops pending loading before the model and its items go away.
RecentFilesModel::~RecentFilesModel() { loader_.Cancel(); }

// Replaces the whole list with a model reset. Entries that are not existing regular files, such as
// missing paths or directories, are dropped, and list order is kept.
void RecentFilesModel::SetFiles(const QStringList& files) {
  // Cancels first so the loader works only on the new list.
  loader_.Cancel();
  beginResetModel();
  items_.clear();
  QStringList shown;
  for (const QString& file : files) {
    if (!QFileInfo(file).isFile()) continue;
    items_.push_back({file, QImage()});
    shown << file;
  }
  endResetModel();
  // The loader is started only when something remains; an empty list just resets the model.
  if (!shown.isEmpty()) loader_.Load(shown);
}

QString RecentFilesModel::PathAt(int row) const {
  // Out-of-range rows, including negative ones, give an empty string instead of failing.
  return row >= 0 && row < Count() ? items_[size_t(row)].path : QString();
}

// A flat list: only the invisible root has children.
int RecentFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant RecentFilesModel::data(const QModelIndex& index, int role) const {
  // Invalid or stale indexes get an empty QVariant.
  if (!index.isValid() || index.row() >= Count()) return {};
  const Item& item = items_[size_t(index.row())];
  switch (role) {
    case Qt::DecorationRole:
      return item.thumbnail;
    case Qt::ToolTipRole:
      return item.path;
    case Qt::DisplayRole:
      // Only the file name is shown under the picture, while the tooltip and PathRole carry the
      // full path.
      return QFileInfo(item.path).fileName();
    case PathRole:
      return item.path;
    default:
      return {};
  }
}

// --- The window ---------------------------------------------------------------------

TFormRecents::TFormRecents(TActionsRecents& recents, RecentsHost& host, bool autoRotatePhoto, QWidget* parent)
    : ModalForm(parent), recents_(recents), host_(host) {
  setObjectName(QStringLiteral("FormRecents"));
  setWindowTitle(kRecentsCaption);
  resize(kClientWidth, kClientHeight);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  modelPhotos_ = new RecentFilesModel(autoRotatePhoto, this);
  modelMakets_ = new RecentFilesModel(autoRotatePhoto, this);
  // Builds one tab: a margin layout holding the grid, its empty label, and the hookups shared by
  // both pages. The browser and label pointers are written through the reference parameters.
  auto page = [this](const QString& name, QListView*& browser, QLabel*& empty, RecentFilesModel* model,
                     const QString& browserName) {
    auto* widget = new QWidget(PageControl);
    widget->setObjectName(name);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(4, 4, 4, 4);
    browser = MakeBrowser(browserName, model, widget);
    box->addWidget(browser);
    empty = MakeEmptyLabel(browser);
    // Double-clicking an item acts like pressing the OK button on that page.
    connect(browser, &QAbstractItemView::doubleClicked, this, [this] { ButtonOKClick(); });
    // A reset, whether from loading or from Clear, can change the counts that buttons and empty
    // labels depend on.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    return widget;
  };
  PagePhotos = page(QStringLiteral("PagePhotos"), BrowserPhotos, labelEmptyPhotos_, modelPhotos_,
                    QStringLiteral("BrowserPhotos"));
  PageMakets = page(QStringLiteral("PageMakets"), BrowserMakets, labelEmptyMakets_, modelMakets_,
                    QStringLiteral("BrowserMakets"));
  PageControl->addTab(PagePhotos, QStringLiteral("Недавние фото"));
  PageControl->addTab(PageMakets, QStringLiteral("Макеты для печати"));

  ButtonOK = new QPushButton(kRecentsOpenPhoto, this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton(QStringLiteral("Закрыть"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  ButtonClear = new QPushButton(QStringLiteral("Очистить список"), this);
  ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonClear);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl, 1);
  layout->addLayout(buttons);

  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
  connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });

  // Starts on the photos page before the lists are filled.
  PageControl->setCurrentWidget(PagePhotos);
  // Restores the saved window geometry after the default resize, so a remembered size wins.
  LoadFormPlacement(kCompanyName, kProductName, this);
  modelPhotos_->SetFiles(recents_.RecentPhotos());
  modelMakets_->SetFiles(recents_.RecentMakets());
  // Preselects the first item on each page so OK is usable at once; an empty page stays
  // unselected.
  SelectFirst(BrowserPhotos);
  SelectFirst(BrowserMakets);
  // Connected after the initial selection, so the explicit UpdateButtons call below sets the first
  // state.
  for (QListView* view : {BrowserPhotos, BrowserMakets})
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
  // Computes spacing from the current width; resizeEvent keeps it right afterwards.
  UpdateGrid();
}

// Saves geometry when the window is destroyed, which for ShowRecentsWindow happens when exec
// returns.
TFormRecents::~TFormRecents() { SaveFormPlacement(kCompanyName, kProductName, this); }

bool TFormRecents::OnMaketsPage() const { return PageControl->currentWidget() == PageMakets; }

QListView* TFormRecents::CurrentBrowser() const { return OnMaketsPage() ? BrowserMakets : BrowserPhotos; }

QString TFormRecents::SelectedFile() const {
  QListView* view = CurrentBrowser();
  const QModelIndexList selected = view->selectionModel()->selectedIndexes();
  // With single selection there is at most one index; an empty result means nothing is chosen.
  return selected.isEmpty() ? QString() : selected.front().data(RecentFilesModel::PathRole).toString();
}

void TFormRecents::SelectFirst(QListView* view) {
  if (view->model()->rowCount() > 0) view->setCurrentIndex(view->model()->index(0, 0));
}

void TFormRecents::UpdateButtons() {
  const bool makets = OnMaketsPage();
  ButtonOK->setText(makets ? kRecentsPrintMaket : kRecentsOpenPhoto);
  ButtonOK->setIcon(style()->standardIcon(makets ? QStyle::SP_FileDialogContentsView : QStyle::SP_DialogOpenButton));
  // OK is only enabled while the current page has a selected file.
  ButtonOK->setEnabled(!SelectedFile().isEmpty());
  // Clear depends on the current page only; both empty labels are refreshed whatever page is
  // shown.
  ButtonClear->setEnabled(CurrentBrowser()->model()->rowCount() > 0);
  labelEmptyPhotos_->setVisible(modelPhotos_->Count() == 0);
  labelEmptyMakets_->setVisible(modelMakets_->Count() == 0);
}

void TFormRecents::ButtonClearClick() {
  const bool makets = OnMaketsPage();
  RecentFilesModel* model = makets ? modelMakets_ : modelPhotos_;
  // Nothing to clear means no question is asked.
  if (model->Count() == 0) return;
  const QString question = makets ? kAskClearRecentMakets : kAskClearRecentPhotos;
  if (Prompts::Current().ShowMessageBox(question, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  // Clears the model first, then the caller's list for the same page, so the window and the stored
  // list agree.
  model->Clear();
  if (makets)
    recents_.ClearMakets();
  else
    recents_.ClearPhotos();
  UpdateButtons();
}

void TFormRecents::ButtonOKClick() {
  const QString file = SelectedFile();
  // Guards double-click and the default button when nothing is selected.
  if (file.isEmpty()) return;
  if (!OnMaketsPage()) {
    // Anything but a loaded photo keeps the window open; the road said why.
    if (host_.OpenRecentPhoto(file) == OpenFileResult::Loaded) Close(MsgResult::OK);
    return;
  }
  // Sheets print on the host's printer, so printer choices made here carry over to the main
  // window's printer.
  QPrinter& printer = host_.RecentsPrinter();
  if (Prompts::Current().ChoosePrinter(printer).accepted) {
    const QString error = PrintSheetPicture(printer, file);
    if (!error.isEmpty()) Prompts::Current().ShowMessageBox(error, {MsgButtons::OK, MsgIcon::Information});
  }
  // On the sheets page the window closes whether the printer choice was accepted or not, and after
  // any print error has been shown.
  Close(MsgResult::OK);
}

void TFormRecents::UpdateGrid() {
  // Both grids share one gap worked out from the photos view, on the assumption that the two views
  // on the tab widget are the same width.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, BrowserPhotos);
  const int client = BrowserPhotos->width() - 2 * BrowserPhotos->frameWidth();
  const int gap = RecentsGridGap(client, bar, kCell);
  for (QListView* view : {BrowserPhotos, BrowserMakets}) view->setSpacing(gap);
}

void TFormRecents::resizeEvent(QResizeEvent* event) {
  // The base handler runs first so the views have their new sizes before the gap is recomputed.
  ModalForm::resizeEvent(event);
  UpdateGrid();
}

void ShowRecentsWindow(TActionsRecents& recents, RecentsHost& host, bool autoRotatePhoto, QWidget* owner) {
  // The window is stack-owned: exec blocks until it closes, and the destructor then saves its
  // placement.
  TFormRecents window(recents, host, autoRotatePhoto, owner);
  window.exec();
}

}  // namespace idsnap
