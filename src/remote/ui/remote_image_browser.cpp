/*
 * Lists downloaded photo files as a single-selection icon grid painted by a delegate. Each item
 * keeps its file name, thumbnail and a loaded flag in custom data roles. Appended files queue in
 * waiting_ and go to the thumbnail loader as one batch whenever it is idle; its answers fill
 * matching items not yet loaded, and each finished batch starts the next. quiet_ is set around
 * programmatic list changes so that ImageSelect reports only the user's selections.
 */
#include "remote/ui/remote_image_browser.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace remote {

namespace {

constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kThumbRole = Qt::UserRole + 2;   // QImage, null when none
constexpr int kLoadedRole = Qt::UserRole + 3;  // the loader has answered
// 120 + 2 * 7 = 134 pixels square, used both for the grid and for each item's size hint.
constexpr int kCell = RemoteImageBrowser::kThumbSize + 2 * RemoteImageBrowser::kHorizontalBorder;
constexpr int kShadow = 3;

// White cell, soft shadow, the thumbnail in a black frame, and the selection
// frame outside it in the highlight colour.
class ThumbnailDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(kCell, kCell); }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->fillRect(option.rect, Qt::white);
    const int size = RemoteImageBrowser::kThumbSize;
    // The thumbnail square is centred in the cell: in a 134-pixel cell it starts 7 pixels in on
    // each side.
    const QRect box(option.rect.x() + (option.rect.width() - size) / 2,
                    option.rect.y() + (option.rect.height() - size) / 2, size, size);
    // Three offset squares are drawn from the outermost (alpha 18) to the innermost (alpha 54) and
    // darken where they overlap near the box; the white fill then covers all but the lower-right
    // fringe.
    for (int i = kShadow; i > 0; --i) p->fillRect(box.translated(i, i), QColor(0, 0, 0, 18 * (kShadow - i + 1)));
    p->fillRect(box, Qt::white);
    const QImage thumb = index.data(kThumbRole).value<QImage>();
    if (!thumb.isNull()) {
      // Example: a 160 x 120 thumbnail fits as 120 x 90 and is placed 15 pixels below the box's
      // top.
      const QSize fitted = thumb.size().scaled(box.size(), Qt::KeepAspectRatio);
      const QRect target(box.x() + (size - fitted.width()) / 2, box.y() + (size - fitted.height()) / 2, fitted.width(),
                         fitted.height());
      p->setRenderHint(QPainter::SmoothPixmapTransform);
      p->drawImage(target, thumb);
    }
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(Qt::NoBrush);
    // Shrinking the width and height by one pixel keeps the 1-pixel frame inside the box.
    p->drawRect(box.adjusted(0, 0, -1, -1));
    if (option.state & QStyle::State_Selected) {
      const int w = RemoteImageBrowser::kSelectionWidth;
      const QColor highlight = option.palette.color(QPalette::Highlight);
      // The selection frame is four bars of kSelectionWidth just outside the black frame, so a
      // 120-pixel box gets a 126-pixel frame.
      const QRect outer = box.adjusted(-w, -w, w, w);
      p->fillRect(QRect(outer.left(), outer.top(), outer.width(), w), highlight);
      p->fillRect(QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w), highlight);
      p->fillRect(QRect(outer.left(), outer.top(), w, outer.height()), highlight);
      p->fillRect(QRect(outer.right() - w + 1, outer.top(), w, outer.height()), highlight);
    }
    p->restore();
  }
};

}  // namespace

RemoteImageBrowser::RemoteImageBrowser(QWidget* parent)
    : QWidget(parent),
      view_(new QListWidget(this)),
      // The camera program never turns photos by their EXIF orientation.
      loader_(false),
      brokenTile_(idsnap::BrokenPictureThumbnail(QSize(kThumbSize, kThumbSize))) {
  setObjectName(QStringLiteral("ImageBrowser"));
  view_->setObjectName(QStringLiteral("ImageBrowserView"));
  view_->setViewMode(QListView::IconMode);
  view_->setFlow(QListView::LeftToRight);
  view_->setWrapping(true);
  // Columns follow the width.
  view_->setResizeMode(QListView::Adjust);
  view_->setMovement(QListView::Static);
  view_->setUniformItemSizes(true);
  view_->setGridSize(QSize(kCell, kCell));
  view_->setSpacing(0);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setDragEnabled(false);
  view_->setAcceptDrops(false);
  view_->setDragDropMode(QAbstractItemView::NoDragDrop);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setItemDelegate(new ThumbnailDelegate(view_));
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, Qt::white);
  view_->setPalette(palette);
  view_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &QListWidget::itemSelectionChanged, this, &RemoteImageBrowser::OnSelectionChanged);
  // Together with LoadNext, a finished batch pulls in the files queued meanwhile, so the loader
  // gets one batch at a time.
  connect(&loader_, &idsnap::ThumbnailLoader::ThumbnailReady, this, &RemoteImageBrowser::OnThumbnail);
  connect(&loader_, &idsnap::ThumbnailLoader::BatchFinished, this, &RemoteImageBrowser::LoadNext);
}

RemoteImageBrowser::~RemoteImageBrowser() = default;

int RemoteImageBrowser::Count() const { return view_->count(); }

int RemoteImageBrowser::IndexOf(const QString& fileName) const {
  for (int i = 0; i < view_->count(); ++i)
    if (view_->item(i)->data(kFileRole).toString() == fileName) return i;
  return -1;
}

int RemoteImageBrowser::Append(const QString& fileName) {
  auto* item = new QListWidgetItem;
  item->setData(kFileRole, fileName);
  item->setData(kThumbRole, QImage());
  item->setData(kLoadedRole, false);
  item->setToolTip(fileName);
  item->setSizeHint(QSize(kCell, kCell));
  // Suppresses ImageSelect for any selection change the insertion causes.
  quiet_ = true;
  view_->addItem(item);
  quiet_ = false;
  waiting_.append(fileName);
  // While a batch runs, the file just waits; the BatchFinished connection sends it later.
  if (!loader_.Busy()) LoadNext();
  return view_->count() - 1;
}

void RemoteImageBrowser::LoadNext() {
  if (waiting_.isEmpty() || loader_.Busy()) return;
  const QStringList batch = waiting_;
  waiting_.clear();
  loader_.Load(batch, QSize(kThumbSize, kThumbSize));
}

void RemoteImageBrowser::OnThumbnail(const QString& fileName, const QImage& thumbnail) {
  // The loader's torn-picture tile stands for "no thumbnail" here.
  const QImage shown = thumbnail == brokenTile_ ? QImage() : thumbnail;
  for (int i = 0; i < view_->count(); ++i) {
    QListWidgetItem* item = view_->item(i);
    // An item takes only the first answer for its name; later answers for the same name pass over
    // items already loaded.
    if (item->data(kFileRole).toString() != fileName || item->data(kLoadedRole).toBool()) continue;
    item->setData(kThumbRole, shown);
    item->setData(kLoadedRole, true);
  }
}

void RemoteImageBrowser::Remove(int index) {
  if (index < 0 || index >= view_->count()) return;
  // Read before the removal, because the row numbers shift afterwards.
  const bool wasSelected = Selected() == index;
  quiet_ = true;
  delete view_->takeItem(index);
  // The neighbour takes over the selection.
  if (wasSelected && view_->count() > 0) {
    view_->clearSelection();
    // Example: removing row 4 of 5 selects the new last row 3; removing row 2 selects the row that
    // followed it, now row 2.
    const int next = std::min(index, view_->count() - 1);
    view_->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
  }
  quiet_ = false;
}

int RemoteImageBrowser::Selected() const {
  const QList<QListWidgetItem*> selected = view_->selectedItems();
  // Single selection leaves at most one item in the list.
  return selected.isEmpty() ? -1 : view_->row(selected.front());
}

void RemoteImageBrowser::Select(int index) {
  quiet_ = true;
  if (index < 0 || index >= view_->count()) {
    view_->clearSelection();
  } else {
    view_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    view_->scrollToItem(view_->item(index));
  }
  quiet_ = false;
}

QString RemoteImageBrowser::FileName(int index) const {
  if (index < 0 || index >= view_->count()) return {};
  return view_->item(index)->data(kFileRole).toString();
}

QImage RemoteImageBrowser::Thumbnail(int index) const {
  if (index < 0 || index >= view_->count()) return {};
  return view_->item(index)->data(kThumbRole).value<QImage>();
}

bool RemoteImageBrowser::Loading() const { return loader_.Busy() || !waiting_.isEmpty(); }

void RemoteImageBrowser::OnSelectionChanged() {
  if (!quiet_) emit ImageSelect(Selected());
}

}  // namespace remote
