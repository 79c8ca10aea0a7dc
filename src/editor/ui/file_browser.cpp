/*
 * Shows a folder tree, a place box and a grid of picture thumbnails for the chosen folder, and
 * lets the user open, drag, turn or delete a picture. FileBrowserModel holds one row per listed
 * picture file of the shown folder, in name order, and gives paths to a ThumbnailLoader whose
 * answers fill the rows. Queued turns run one at a time on a worker thread and are reported on the
 * model's thread. ThumbnailView draws rows through ThumbnailDelegate and starts its own drags.
 * FileBrowser ties tree, box and view together: a tree folder made current refills the model, and
 * a file-system watcher over the root, shown and expanded folders, debounced by a timer, rescans
 * the list and rebuilds the tree when its folders change.
 */
#include "editor/ui/file_browser.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/ui/open_file_widgets.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "imaging/jpeg_rotate.h"

namespace idsnap {

namespace {

// `path` is `folder` or lies below it (both clean and absolute).
bool IsInside(const QString& path, const QString& folder) {
  // An empty folder holds nothing, so a tree without a root index matches no path.
  if (folder.isEmpty()) return false;
  if (path == folder) return true;
  // The separator keeps a sibling that shares a prefix from counting as inside: with folder
  // "/a/b", "/a/b/c" is inside but "/a/bc" is not; a folder already ending in '/', such as the
  // file-system root, is used as it stands.
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.startsWith(prefix);
}

}  // namespace

namespace {

constexpr int kHorizontalBorder = 7;
// Width of the selection frame; the delegate leaves this much around each thumbnail on every side.
constexpr int kSelectionFrame = 3;
constexpr int kDefaultTreeHeight = 220;
// A thumbnail is dragged once the pointer left this box around the press.
constexpr int kDragThreshold = 3;

bool IsBrowserPicture(const QString& fileName) {
  // A name counts as a picture when either the image-file extension list or IsImageFileExt accepts
  // it.
  return IsFileOfKind(fileName, ImageFilesExt()) || IsImageFileExt(fileName);
}

// Files still being written are looked at again after this.
constexpr int kSettleCheckMs = 1000;

QFileSystemModel* NewFolderModel(QObject* parent) {
  auto* model = new QFileSystemModel(parent);
  // Only folders and drives: the tree never shows files.
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The browser's own watcher says when the tree is read again.
  model->setOption(QFileSystemModel::DontWatchForChanges, true);
  model->setRootPath(QDir::rootPath());
  return model;
}

// The sub-folders the tree shows of `folder` (empty when it is gone).
QStringList Subfolders(const QString& folder) {
  // Read fresh on each call, so the watcher can compare a folder's present sub-folders with an
  // earlier snapshot; sorting by name makes equal contents compare equal.
  return QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
}

// `path`, or the nearest folder above it that is still there.
QString NearestFolder(QString path) {
  // Walks up one level at a time until an existing folder is found, e.g. "/home/u/gone/sub"
  // becomes "/home/u/gone" and then "/home/u".
  while (!path.isEmpty() && !QFileInfo(path).isDir()) {
    const QString up = QFileInfo(path).path();
    // At the top QFileInfo gives back the same path, which ends the walk.
    if (up == path) break;
    path = up;
  }
  // An empty start, or a top that is not a folder either, falls back to the file-system root.
  return QFileInfo(path).isDir() ? path : QDir::rootPath();
}

}  // namespace

// ----------------------------------------------------------------------------
// FileBrowserModel

FileBrowserModel::FileBrowserModel(bool autoRotatePhoto, QObject* parent)
    : QAbstractListModel(parent), loader_(autoRotatePhoto) {
  // Each decoded thumbnail goes to OnThumbnail; the end of a batch is passed on as FillFinished.
  connect(&loader_, &ThumbnailLoader::ThumbnailReady, this, &FileBrowserModel::OnThumbnail);
  connect(&loader_, &ThumbnailLoader::BatchFinished, this, &FileBrowserModel::FillFinished);
}

FileBrowserModel::~FileBrowserModel() {
  // Thumbnails still to come would land on a model being torn down; FinishTurns then ends the
  // turns already asked for, reporting each.
  loader_.Cancel();
  FinishTurns();
}

void FileBrowserModel::FinishTurns() {
  // Without queued turns there is nothing to wait for or report.
  if (turns_.empty()) return;
  // closing_ makes a report the worker already posted return at once and keeps ReportTurn from
  // asking for new thumbnails, so the turns are reported here instead.
  closing_ = true;
  loader_.Cancel();
  BusyCursor busy;
  if (turnThread_) {
    // Its report, posted to this thread, has not been made yet.
    turnThread_->wait();
    turnThread_.reset();
    // The running turn is the front of the queue; the worker stored its outcome in ranOutcome_
    // before ending.
    const Turn ran = turns_.front();
    turns_.pop_front();
    emit TurnFinished(ran.path, ReportTurn(ran.path, ranOutcome_));
  }
  // The turns still queued run here, one after another on this thread, each after the same gate
  // the worker would have called.
  while (!turns_.empty()) {
    const Turn turn = turns_.front();
    turns_.pop_front();
    if (turnGate_) turnGate_(turn.path);
    emit TurnFinished(turn.path, ReportTurn(turn.path, TurnFile(turn.path, turn.kind)));
  }
  turnBusy_.reset();
}

QFileInfoList FileBrowserModel::Listing() const {
  QFileInfoList pictures;
  // A folder that is unset or gone lists nothing, so the view empties.
  if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) return pictures;
  const QFileInfoList entries =
      QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries)
    if (IsBrowserPicture(entry.fileName())) pictures << entry;
  return pictures;
}

void FileBrowserModel::SetFolder(const QString& folder) {
  // Thumbnails still coming for the old folder are stopped; any that arrive anyway are dropped by
  // OnThumbnail, since their path has no row.
  loader_.Cancel();
  beginResetModel();
  items_.clear();
  folder_ = folder;
  QStringList paths;
  for (const QFileInfo& entry : Listing()) {
    // Every row starts pending with no thumbnail, so the delegate paints a grey tile until the
    // loader answers.
    items_.push_back({entry.absoluteFilePath(), QImage(), QPixmap(), entry.size(), entry.lastModified(), true});
    paths << entry.absoluteFilePath();
  }
  endResetModel();
  loader_.Load(paths);
}

bool FileBrowserModel::Rescan() {
  // A file written within this time may not be whole yet.
  constexpr qint64 kSettleMs = 2000;
  const QFileInfoList listing = Listing();
  QSet<QString> present;
  for (const QFileInfo& entry : listing) present.insert(entry.absoluteFilePath());
  // Rows are removed from the end backwards so the rows still to check keep their numbers.
  for (int row = Count() - 1; row >= 0; --row) {
    if (present.contains(items_[size_t(row)].path)) continue;
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
  }
  // Both lists are in the same order: walk them together.
  const QDateTime now = QDateTime::currentDateTime();
  bool fresh = false;
  for (int row = 0; row < listing.size(); ++row) {
    const QFileInfo& entry = listing[row];
    const QString path = entry.absoluteFilePath();
    // A file changed less than two seconds ago makes the result true, so the caller looks again a
    // little later.
    if (entry.lastModified().msecsTo(now) < kSettleMs) fresh = true;
    // RowOf answers -1 for a new path, which never exceeds row. Example: rows [b, a] against
    // listing [a, b]: at row 0, a sits at row 1, so b is removed; a then matches, and b comes back
    // at row 1 as a new pending row.
    if (const int at = RowOf(path); at > row) {
      // Out of step (the order of names changed): the rows between come
      // back where the listing has them.
      beginRemoveRows(QModelIndex(), row, at - 1);
      items_.erase(items_.begin() + row, items_.begin() + at);
      endRemoveRows();
    }
    if (row < Count() && items_[size_t(row)].path == path) {
      Item& item = items_[size_t(row)];
      // A changed size or time means the file was rewritten: its thumbnail is read again while the
      // old one stays shown.
      if (item.size != entry.size() || item.modified != entry.lastModified()) {
        item.size = entry.size();
        item.modified = entry.lastModified();
        item.pending = true;
      }
      continue;
    }
    // A path not in the model yet is inserted at its listing position, pending: rows [a, c] with
    // listing [a, b, c] get b at row 1.
    beginInsertRows(QModelIndex(), row, row);
    items_.insert(items_.begin() + row, Item{path, QImage(), QPixmap(), entry.size(), entry.lastModified(), true});
    endInsertRows();
  }
  // Pending rows from earlier calls that are still unanswered are asked for again along with the
  // new ones.
  LoadPending();
  return fresh;
}

void FileBrowserModel::LoadPending() {
  QStringList load;
  for (const Item& item : items_)
    if (item.pending) load << item.path;
  if (!load.isEmpty()) loader_.Load(load);
}

QString FileBrowserModel::PathAt(int row) const {
  // Out-of-range rows, including the -1 meaning no selection, give an empty path, which every
  // caller here takes as nothing to do.
  return row >= 0 && row < Count() ? items_[size_t(row)].path : QString();
}

QImage FileBrowserModel::ThumbnailAt(int row) const {
  return row >= 0 && row < Count() ? items_[size_t(row)].thumbnail : QImage();
}

int FileBrowserModel::RowOf(const QString& path) const {
  // A linear search by exact path; -1 when the path is not listed.
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].path == path) return i;
  return -1;
}

void FileBrowserModel::OnThumbnail(const QString& fileName, const QImage& thumbnail) {
  const int row = RowOf(fileName);
  // A thumbnail for a path no longer listed, such as one from a folder left since, is ignored.
  if (row < 0) return;
  if (thumbnail.isNull()) {
    // Gone since the folder was listed (undecodable files get a tile).
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
    return;
  }
  Item& item = items_[size_t(row)];
  item.thumbnail = thumbnail;
  // The cached pixmap is dropped so data() converts the new image on its next request.
  item.pixmap = QPixmap();
  item.pending = false;
  const QModelIndex i = index(row);
  emit dataChanged(i, i, {Qt::DecorationRole, ThumbnailRole});
}

FileBrowserModel::TurnOutcome FileBrowserModel::TurnFile(const QString& path, RotateKind kind) {
  TurnOutcome outcome;
  // The turn kind is passed as its integer value; the other outcome fields are filled through the
  // out parameters.
  outcome.turned = RotatePictureFile(path, int(kind), outcome.error, &outcome.refused, &outcome.why, &outcome.written,
                                     &outcome.held);
  return outcome;
}

bool FileBrowserModel::ReportTurn(const QString& path, const TurnOutcome& outcome) {
  if (!outcome.turned) {
    // A picture the loader refuses too is refused with the loader's reason,
    // one the turn cannot write back whole with the turn's, one the disk
    // refuses with the disk's.
    const QString reason = outcome.refused != LoadFailure::None ? LoadFailureText(outcome.refused)
                           : outcome.why != TurnRefusal::None   ? TurnRefusalText(outcome.why, outcome.held)
                                                                : TurnWriteFailureText(outcome.written.kind);
    // Only a failed write has detail for the log; the other refusals are fully told by the
    // message.
    if (outcome.written.kind != WriteFailure::None)
      LogFailureDetail(QStringLiteral("Turning \"%1\"").arg(path), outcome.error);
    // Without a reason only the bare failure text shows; otherwise the reason follows it after a
    // period and a line break.
    const QString text = reason.isEmpty() ? kMsgRotateFailed : kMsgRotateFailed + ".\r\n" + reason;
    Prompts::Current().ShowMessageBox(text, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  // Read again by the loader's workers as the fill reads it: a large
  // picture takes seconds. The old thumbnail shows meanwhile.
  if (const int row = RowOf(path); row >= 0 && !closing_) {
    items_[size_t(row)].pending = true;
    LoadPending();
  }
  return true;
}

bool FileBrowserModel::RotateFile(int row, RotateKind kind) {
  const QString path = PathAt(row);
  if (path.isEmpty()) return false;
  BusyCursor busy;
  // Never beside a turn of StartRotate (quarter turns add up in any order).
  if (turnThread_) turnThread_->wait();
  // Runs and reports on the calling thread, so the result is known when this returns.
  return ReportTurn(path, TurnFile(path, kind));
}

void FileBrowserModel::StartRotate(int row, RotateKind kind) {
  const QString path = PathAt(row);
  if (path.isEmpty()) return;
  // turnBusy_ is set up on the first turn of a run and reset when the queue empties or FinishTurns
  // ends.
  if (!turnBusy_) turnBusy_.emplace();
  turns_.push_back({path, kind});
  // A running worker's report starts the next turn itself, so only an idle queue starts a thread
  // here.
  if (!turnThread_) RunNextTurn();
}

void FileBrowserModel::RunNextTurn() {
  // Called only with a non-empty queue; the front stays queued while it runs, which is how
  // FinishTurns finds it.
  const Turn turn = turns_.front();
  // Copied so the worker never reads the turnGate_ member while the GUI thread might change it.
  const auto gate = turnGate_;
  turnThread_.reset(QThread::create([this, turn, gate] {
    if (gate) gate(turn.path);
    const TurnOutcome outcome = TurnFile(turn.path, turn.kind);
    // Kept for FinishTurns, which waits for the thread and reports from here when the posted
    // report will not run.
    ranOutcome_ = outcome;
    // The report is posted to the model's thread: message boxes and model rows are not touched
    // from the worker.
    QMetaObject::invokeMethod(
        this,
        [this, turn, outcome] {
          if (closing_) return;  // FinishTurns reports it
          // The worker posted this as its last act, so this wait ends quickly and the thread
          // object can be freed.
          turnThread_->wait();
          turnThread_.reset();
          turns_.pop_front();
          // The next turn runs while this one's message is read.
          if (!turns_.empty())
            RunNextTurn();
          else
            turnBusy_.reset();
          const bool turned = ReportTurn(turn.path, outcome);
          emit TurnFinished(turn.path, turned);
        },
        Qt::QueuedConnection);
  }));
  turnThread_->start();
}

bool FileBrowserModel::DeleteFile(int row) {
  const QString path = PathAt(row);
  if (path.isEmpty()) return false;
  // Anything but Yes, including a box closed otherwise, leaves the file alone.
  if (Prompts::Current().ShowMessageBox(kAskDeletePhoto, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
    return false;
  QFile file(path);
  if (!file.remove()) {
    // The thumbnail stays: the file is still there.
    Prompts::Current().ShowMessageBox(kMsgDeleteFailed + QStringLiteral(":\r\n") + QDir::toNativeSeparators(path),
                                      {MsgButtons::OK, MsgIcon::Warning});
    return false;
  }
  // The row is looked up again by path rather than reusing `row`; a path no longer listed removes
  // nothing, yet the delete still counts as done.
  const int now = RowOf(path);
  if (now >= 0) {
    beginRemoveRows(QModelIndex(), now, now);
    items_.erase(items_.begin() + now);
    endRemoveRows();
  }
  return true;
}

void FileBrowserModel::OpenFolder() const {
  if (folder_.isEmpty()) return;
  // The folder is handed to OpenOrTellWhere with kMsgFolderNotOpened as its message.
  OpenOrTellWhere(folder_, kMsgFolderNotOpened);
}

int FileBrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant FileBrowserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Item& item = items_[size_t(index.row())];
  switch (role) {
    // The pixmap is made from the thumbnail on first request and kept, so repaints do not convert
    // the image again.
    case Qt::DecorationRole:
      if (item.thumbnail.isNull()) return {};
      if (item.pixmap.isNull()) item.pixmap = QPixmap::fromImage(item.thumbnail);
      return item.pixmap;
    case Qt::ToolTipRole:
    // Tooltip and caption both show the bare file name; PathRole gives the full path.
    case Qt::DisplayRole:
      return QFileInfo(item.path).fileName();
    case PathRole:
      return item.path;
    case ThumbnailRole:
      return item.thumbnail;
    default:
      return {};
  }
}

Qt::ItemFlags FileBrowserModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid row can be selected and dragged; nothing is editable.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileBrowserModel::mimeTypes() const {
  // The browser's own type carries the path for drops inside the program; the URI list lets other
  // programs take the file.
  return {QLatin1String(kBrowserDragMime), QStringLiteral("text/uri-list")};
}

QMimeData* FileBrowserModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  // Only the first index is used: the view allows a single selection.
  const QString path = PathAt(indexes.front().row());
  if (path.isEmpty()) return nullptr;
  // The caller owns the returned object; in ThumbnailView it goes to a QDrag.
  auto* mime = new QMimeData;
  mime->setData(QLatin1String(kBrowserDragMime), path.toUtf8());
  mime->setUrls({QUrl::fromLocalFile(path)});
  return mime;
}

// ----------------------------------------------------------------------------
// The thumbnail view

namespace {

// An 80 x 80 cell with the thumbnail in its middle and a frame in the
// highlight colour around the selected one.
class ThumbnailDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The cell is the thumbnail size plus the selection frame on each side.
    return QSize(kThumbnailSize + 2 * kSelectionFrame, kThumbnailSize + 2 * kSelectionFrame);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect cell = option.rect;
    const QImage thumb = index.data(FileBrowserModel::ThumbnailRole).value<QImage>();
    const QRect box = cell.adjusted(kSelectionFrame, kSelectionFrame, -kSelectionFrame, -kSelectionFrame);
    if (!thumb.isNull()) {
      // Scaled to fit the box with its proportions kept but never enlarged: an image twice as wide
      // as tall fills the box's width and half its height, and one smaller than the box keeps its
      // own size.
      const QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(thumb.size());
      // What is left of the box is split equally on both sides, centring the image.
      const QRect target(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                         size.width(), size.height());
      painter->drawImage(target, thumb);
    } else {
      // A light grey tile stands for a thumbnail not loaded yet.
      painter->fillRect(box, QColor(0xF0, 0xF0, 0xF0));
    }
    if (option.state & QStyle::State_Selected) {
      QPen pen(option.palette.color(QPalette::Highlight), kSelectionFrame);
      pen.setJoinStyle(Qt::MiterJoin);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // The pen straddles the rectangle's edge, so the rectangle is drawn half a pen inside the
      // cell, and a pixel less at right and bottom, keeping the whole 3-pixel frame within the
      // cell.
      const int half = kSelectionFrame / 2;
      painter->drawRect(cell.adjusted(half, half, -half - 1, -half - 1));
    }
  }
};

}  // namespace

class ThumbnailView : public QListView {
 public:
  explicit ThumbnailView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("ImageBrowser"));
    // Icon mode with static movement: cells wrap across the width and cannot be rearranged by
    // dragging.
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    // Large folders are laid out 50 items at a time rather than all at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(50);
    setSpacing(kHorizontalBorder);
    setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Drags start here, after a move of more than 3 pixels.
    setDragEnabled(false);
    setItemDelegate(new ThumbnailDelegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
  }

  // When set, it is called with the pressed thumbnail's path in place of the view's own QDrag.
  std::function<void(const QString&)> dragStarter;
  // Cancels a drag that would otherwise start on the next move after a press.
  void Disarm() { armed_ = false; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QListView::mousePressEvent(event);
    armed_ = false;
    // A right press only selects; it opens the context menu and never starts a drag.
    if (event->button() == Qt::RightButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    // Armed only by a press over a thumbnail; the press point is kept to measure the move and to
    // find the dragged row.
    armed_ = true;
    downDragPoint_ = event->position().toPoint();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!armed_) {
      QListView::mouseMoveEvent(event);
      return;
    }
    const QPoint d = event->position().toPoint() - downDragPoint_;
    // Inside the box the move is swallowed, so a small jitter neither drags nor reaches the list
    // view: a move of (2, 3) stays, one of (4, 0) starts the drag.
    if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold) return;
    // Disarmed at once so one press gives at most one drag.
    armed_ = false;
    // The row under the press is dragged, not the one under the pointer now.
    const QModelIndex index = indexAt(downDragPoint_);
    if (!index.isValid()) return;
    const QString path = index.data(FileBrowserModel::PathRole).toString();
    if (dragStarter) {
      dragStarter(path);
      return;
    }
    QMimeData* mime = model()->mimeData({index});
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QImage thumb = index.data(FileBrowserModel::ThumbnailRole).value<QImage>();
    if (!thumb.isNull()) drag->setPixmap(QPixmap::fromImage(thumb));
    // Copy and link are offered, copy by default; exec returns once the drop has ended.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release or a double click ends any armed drag, so a later move without a new press drags
    // nothing.
    armed_ = false;
    QListView::mouseReleaseEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    armed_ = false;
    QListView::mouseDoubleClickEvent(event);
  }

 private:
  bool armed_ = false;
  QPoint downDragPoint_;
};

// ----------------------------------------------------------------------------
// FileBrowser

FileBrowser::FileBrowser(bool autoRotatePhoto, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelLeft"));
  model_ = new FileBrowserModel(autoRotatePhoto, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  comboBoxFolders_ = new QComboBox(this);
  comboBoxFolders_->setObjectName(QStringLiteral("ComboBoxFolders"));
  // The box can be typed into; NoInsert keeps typed paths out of the list, and Return roots the
  // tree at the text typed.
  comboBoxFolders_->setEditable(true);
  comboBoxFolders_->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(comboBoxFolders_);

  folderModel_ = NewFolderModel(this);
  shellTreeView_ = new QTreeView(this);
  shellTreeView_->setObjectName(QStringLiteral("ShellTreeView"));
  shellTreeView_->setModel(folderModel_);
  for (int c = 1; c < folderModel_->columnCount(); ++c) shellTreeView_->hideColumn(c);
  shellTreeView_->setHeaderHidden(true);
  shellTreeView_->setFixedHeight(kDefaultTreeHeight);
  layout->addWidget(shellTreeView_);

  buttonSelectPhoto_ = new QPushButton(kCaptionSelectPhoto, this);
  buttonSelectPhoto_->setObjectName(QStringLiteral("ButtonSelectPhoto"));
  buttonSelectPhoto_->setCheckable(true);
  // The main window enables it once it runs the comparison behind it.
  buttonSelectPhoto_->setEnabled(false);
  layout->addWidget(buttonSelectPhoto_);

  imageBrowser_ = new ThumbnailView(this);
  imageBrowser_->setModel(model_);
  // Right clicks pop up, below, the same menu the actions button opens.
  imageBrowser_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(imageBrowser_, 1);

  panelImageBrowser_ = new QWidget(this);
  panelImageBrowser_->setObjectName(QStringLiteral("PanelImageBrowser"));
  auto* buttons = new QHBoxLayout(panelImageBrowser_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttonOpenFile1_ = new QPushButton(kCaptionOpen, panelImageBrowser_);
  buttonOpenFile1_->setObjectName(QStringLiteral("ButtonOpenFile1"));
  buttonOpenFile1_->setToolTip(kHintOpen);
  buttonActions_ = new QToolButton(panelImageBrowser_);
  buttonActions_->setObjectName(QStringLiteral("ButtonActions"));
  buttonActions_->setText(kCaptionActions);
  buttonActions_->setToolTip(kHintActions);
  buttonActions_->setPopupMode(QToolButton::InstantPopup);
  buttons->addWidget(buttonOpenFile1_, 1);
  buttons->addWidget(buttonActions_);
  layout->addWidget(panelImageBrowser_);

  popupViewerMenu_ = new QMenu(this);
  popupViewerMenu_->setObjectName(QStringLiteral("PopupViewerMenu"));
  itemRotatePhoto3_ = popupViewerMenu_->addAction(kItemRotateCw);
  itemRotatePhoto3_->setObjectName(QStringLiteral("ItemRotatePhoto3"));
  itemRotatePhoto2_ = popupViewerMenu_->addAction(kItemRotateCcw);
  itemRotatePhoto2_->setObjectName(QStringLiteral("ItemRotatePhoto2"));
  itemRotatePhoto1_ = popupViewerMenu_->addAction(kItemRotate180);
  itemRotatePhoto1_->setObjectName(QStringLiteral("ItemRotatePhoto1"));
  popupViewerMenu_->addSeparator();
  itemDelPhoto_ = popupViewerMenu_->addAction(kItemDelete);
  itemDelPhoto_->setObjectName(QStringLiteral("ItemDelPhoto"));
  itemPhotoFolder_ = popupViewerMenu_->addAction(kItemOpenFolder);
  itemPhotoFolder_->setObjectName(QStringLiteral("ItemPhotoFolder"));
  itemPhotoF5_ = popupViewerMenu_->addAction(kItemRefresh);
  itemPhotoF5_->setObjectName(QStringLiteral("ItemPhotoF5"));
  buttonActions_->setMenu(popupViewerMenu_);

  BuildPlaces();

  // The current row counts only while it is also selected; otherwise -1, for which the model's
  // actions do nothing.
  const auto selectedRow = [this] {
    const QModelIndex i = imageBrowser_->currentIndex();
    return imageBrowser_->selectionModel()->isSelected(i) ? i.row() : -1;
  };
  // ItemRotatePhoto3, 2 and 1 are the clockwise, counter-clockwise and half turns; each is queued
  // through StartRotate, so several can be asked for in a row.
  connect(itemRotatePhoto3_, &QAction::triggered, this,
          [=, this] { model_->StartRotate(selectedRow(), RotateKind::Cw90); });
  connect(itemRotatePhoto2_, &QAction::triggered, this,
          [=, this] { model_->StartRotate(selectedRow(), RotateKind::Ccw90); });
  connect(itemRotatePhoto1_, &QAction::triggered, this,
          [=, this] { model_->StartRotate(selectedRow(), RotateKind::Turn180); });
  connect(itemDelPhoto_, &QAction::triggered, this, [=, this] { model_->DeleteFile(selectedRow()); });
  connect(itemPhotoFolder_, &QAction::triggered, this, [this] { model_->OpenFolder(); });
  connect(itemPhotoF5_, &QAction::triggered, this, &FileBrowser::Refresh);
  connect(popupViewerMenu_, &QMenu::aboutToShow, this, &FileBrowser::OnPopupAboutToShow);
  connect(imageBrowser_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupViewerMenu_->popup(imageBrowser_->viewport()->mapToGlobal(p)); });
  connect(imageBrowser_, &QAbstractItemView::doubleClicked, this, [this] { ClickOpen(); });
  connect(buttonOpenFile1_, &QPushButton::clicked, this, &FileBrowser::ClickOpen);
  connect(shellTreeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FileBrowser::OnTreeCurrentChanged);
  // Expanded folders are remembered so the watcher covers them and ReloadTree can open them again.
  connect(shellTreeView_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    expanded_.insert(folderModel_->filePath(index));
    UpdateWatches();
  });
  connect(shellTreeView_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    expanded_.remove(folderModel_->filePath(index));
    UpdateWatches();
  });
  // Folders and photos made while the program runs show by themselves; a
  // burst of changes (a copy of many files) is shown once.
  watcher_ = new QFileSystemWatcher(this);
  watchTimer_ = new QTimer(this);
  watchTimer_->setSingleShot(true);
  // Only the first change of a burst starts the single-shot timer; later ones fall within it, so
  // OnWatchTimer runs once, kWatchDelayMs after the first.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (!watchTimer_->isActive()) watchTimer_->start(kWatchDelayMs);
  });
  connect(watchTimer_, &QTimer::timeout, this, &FileBrowser::OnWatchTimer);
  connect(this, &FileBrowser::FolderChanged, this, &FileBrowser::UpdateWatches);
  connect(comboBoxFolders_, &QComboBox::activated, this, &FileBrowser::OnComboActivated);
  connect(comboBoxFolders_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { SetRootFolder(comboBoxFolders_->currentText()); });

  SetRootFolder(QDir::homePath());
}

FileBrowser::~FileBrowser() {
  // While the panel is whole: a turn's report may show a message.
  model_->FinishTurns();
}

void FileBrowser::BuildPlaces() {
  // Each place's text is its caption and its data the folder path, which OnComboActivated and
  // SetFolder read.
  comboBoxFolders_->clear();
  const auto add = [this](const QString& caption, const QString& path) {
    // Missing places and a path already listed under another caption are skipped, so the first
    // caption wins, e.g. when the pictures location is the home folder.
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    if (comboBoxFolders_->findData(path) >= 0) return;
    comboBoxFolders_->addItem(caption, path);
  };
  add(QStringLiteral("Рабочий стол"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  add(QStringLiteral("Домашняя папка"), QDir::homePath());
  add(QStringLiteral("Изображения"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  add(QStringLiteral("Документы"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // A volume that is not valid or not ready is left out.
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    // Removable media and other disks; the system's own mounts stay out.
    if (root == QDir::rootPath() || root.startsWith(QLatin1String("/media/")) ||
        root.startsWith(QLatin1String("/run/media/")) || root.startsWith(QLatin1String("/mnt/")))
      add(volume.displayName().isEmpty() ? root : volume.displayName(), root);
  }
}

void FileBrowser::OnComboActivated(int index) {
  const QString path = comboBoxFolders_->itemData(index).toString();
  // An item with no path data is taken by its text as the folder to go to.
  SetRootFolder(path.isEmpty() ? comboBoxFolders_->itemText(index) : path);
}

void FileBrowser::SetRootFolder(const QString& folder) {
  // A path that is empty or not a folder changes nothing.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // The old tree's expansions are forgotten along with its root.
  shellTreeView_->collapseAll();
  expanded_.clear();
  const QModelIndex root = folderModel_->index(clean);
  // A folder the model cannot index leaves the tree collapsed on its old root.
  if (!root.isValid()) return;
  shellTreeView_->setRootIndex(root);
  // The new root is also the folder shown; as it equals the root index, SetFolder fills the
  // thumbnails directly.
  SetFolder(clean);
}

void FileBrowser::SetFolder(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // A folder outside the tree's root (a restored or dropped one) moves the
  // root to the place that holds it, so the tree can show it selected.
  const QString root = folderModel_->filePath(shellTreeView_->rootIndex());
  // Example: with the tree rooted at "/home/u" and the folder "/media/usb/DCIM", the longest
  // listed place holding it, such as "/media/usb", becomes the root; with none, the file-system
  // root does.
  if (!IsInside(clean, root)) {
    QString holder = QDir::rootPath();
    for (int i = 0; i < comboBoxFolders_->count(); ++i) {
      const QString place = comboBoxFolders_->itemData(i).toString();
      if (place.size() > holder.size() && IsInside(clean, place)) holder = place;
    }
    const QModelIndex holderIndex = folderModel_->index(holder);
    if (holderIndex.isValid()) shellTreeView_->setRootIndex(holderIndex);
  }
  const QModelIndex index = folderModel_->index(clean);
  // Making the folder current fills the thumbnails, so the direct fill below serves folders
  // already current, the root itself, and folders the model cannot index.
  if (index.isValid() && index != shellTreeView_->currentIndex() && index != shellTreeView_->rootIndex()) {
    // Every parent up to the root is expanded so the folder can be scrolled into view.
    for (QModelIndex parent = index.parent(); parent.isValid() && parent != shellTreeView_->rootIndex();
         parent = parent.parent())
      shellTreeView_->expand(parent);
    shellTreeView_->setCurrentIndex(index);  // fills through OnTreeCurrentChanged
    shellTreeView_->scrollTo(index);
    return;
  }
  model_->SetFolder(clean);
  ShowFolderInBox(clean);
  emit FolderChanged(clean);
}

void FileBrowser::ShowFolderInBox(const QString& folder) {
  // A known place is selected by its path; any other folder shows in the edit field with native
  // separators and no item selected.
  const int place = comboBoxFolders_->findData(folder);
  if (place >= 0) {
    comboBoxFolders_->setCurrentIndex(place);
  } else {
    comboBoxFolders_->setCurrentIndex(-1);
    comboBoxFolders_->setEditText(QDir::toNativeSeparators(folder));
  }
}

void FileBrowser::OnTreeCurrentChanged() {
  // While ReloadTree restores the current folder the thumbnails are not refilled; ReloadTree
  // decides that itself.
  if (reloadingTree_) return;
  const QString path = folderModel_->filePath(shellTreeView_->currentIndex());
  // No current index refills nothing.
  if (path.isEmpty()) return;
  model_->SetFolder(path);
  ShowFolderInBox(path);
  emit FolderChanged(path);
}

QString FileBrowser::TreeRoot() const { return folderModel_->filePath(shellTreeView_->rootIndex()); }

void FileBrowser::ReloadTree() {
  // A root that vanished falls back to the nearest folder above it that still exists.
  const QString root = NearestFolder(TreeRoot());
  const QString shown = model_->Folder();
  QStringList open(expanded_.cbegin(), expanded_.cend());
  // Parents before their sub-folders.
  std::sort(open.begin(), open.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });

  QFileSystemModel* old = folderModel_;
  // A fresh model reads the folders again: the old one does not watch for changes, so it would
  // keep showing what it first read.
  folderModel_ = NewFolderModel(this);
  shellTreeView_->setModel(folderModel_);
  for (int c = 1; c < folderModel_->columnCount(); ++c) shellTreeView_->hideColumn(c);
  // setModel gives the tree a new selection model, so the current-folder signal is connected
  // again.
  connect(shellTreeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FileBrowser::OnTreeCurrentChanged);
  old->deleteLater();  // its selection model goes with it

  const QModelIndex rootIndex = folderModel_->index(root);
  shellTreeView_->setRootIndex(rootIndex);
  // Cleared before expanding: each expand emits expanded, whose handler puts the path back, so
  // only folders still there and inside the root return.
  expanded_.clear();
  for (const QString& path : open)
    if (IsInside(path, root) && QFileInfo(path).isDir()) shellTreeView_->expand(folderModel_->index(path));

  const QString target = NearestFolder(shown.isEmpty() ? root : shown);
  const QModelIndex at = folderModel_->index(target);
  if (at.isValid() && at != rootIndex) {
    // The flag keeps OnTreeCurrentChanged from refilling the thumbnails of the folder already
    // shown.
    reloadingTree_ = true;
    shellTreeView_->setCurrentIndex(at);
    reloadingTree_ = false;
    shellTreeView_->scrollTo(at);
  }
  if (target != shown) {
    // The folder shown is gone: its nearest parent takes its place.
    model_->SetFolder(target);
    ShowFolderInBox(target);
    emit FolderChanged(target);
  }
}

void FileBrowser::Refresh() {
  // The selected path is kept across the reload and set again, or the selection is cleared when it
  // is gone.
  const QString selected = SelectedFile();
  ReloadTree();
  model_->Refresh();
  if (!selected.isEmpty()) SelectFile(selected);
  // Old snapshots are dropped so UpdateWatches reads every watched folder's sub-folders afresh.
  subfolders_.clear();
  UpdateWatches();
}

void FileBrowser::UpdateWatches() {
  QSet<QString> wanted;
  const auto want = [&wanted](const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isDir()) wanted.insert(path);
  };
  const QString root = TreeRoot();
  want(root);
  want(model_->Folder());
  // Expanded folders outside the current root are not watched, though they stay in expanded_.
  for (const QString& path : expanded_)
    if (IsInside(path, root)) want(path);

  const QStringList watched = watcher_->directories();
  QStringList drop, add;
  // Only the difference is applied, so folders already watched keep their watch.
  for (const QString& path : watched)
    if (!wanted.contains(path)) drop << path;
  for (const QString& path : wanted)
    if (!watched.contains(path)) add << path;
  if (!drop.isEmpty()) watcher_->removePaths(drop);
  if (!add.isEmpty()) watcher_->addPaths(add);

  QHash<QString, QStringList> subfolders;
  for (const QString& path : wanted)
    subfolders.insert(path, subfolders_.contains(path) ? subfolders_.value(path) : Subfolders(path));
  subfolders_ = std::move(subfolders);
}

void FileBrowser::OnWatchTimer() {
  bool treeChanged = false;
  // The search stops at the first watched folder that is gone or whose sub-folders differ from its
  // snapshot.
  for (auto it = subfolders_.cbegin(); it != subfolders_.cend() && !treeChanged; ++it)
    treeChanged = !QFileInfo(it.key()).isDir() || Subfolders(it.key()) != it.value();
  // The tree's root or the shown folder vanishing also calls for a reload.
  for (const QString& folder : {TreeRoot(), model_->Folder()})
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) treeChanged = true;
  if (treeChanged) ReloadTree();
  // Files still being written are rescanned after kSettleCheckMs, and again for as long as any
  // stays fresh.
  if (model_->Rescan()) watchTimer_->start(kSettleCheckMs);
  // Snapshots are retaken after the reload so the next change is compared with what the tree now
  // shows.
  subfolders_.clear();
  UpdateWatches();
}

QString FileBrowser::SelectedFile() const {
  const QModelIndex i = imageBrowser_->currentIndex();
  // A current index that is not selected, e.g. after clearSelection, counts as no file.
  if (!i.isValid() || !imageBrowser_->selectionModel()->isSelected(i)) return {};
  return model_->PathAt(i.row());
}

void FileBrowser::SelectFile(const QString& path) {
  const int row = model_->RowOf(path);
  // A path not listed clears the selection rather than keeping a stale one.
  if (row < 0) {
    imageBrowser_->clearSelection();
    return;
  }
  imageBrowser_->setCurrentIndex(model_->index(row));
}

int FileBrowser::TreeHeight() const { return shellTreeView_->height(); }

void FileBrowser::SetTreeHeight(int height) { shellTreeView_->setFixedHeight(std::max(20, height)); }

void FileBrowser::DisarmDrag() { imageBrowser_->Disarm(); }

void FileBrowser::SetDragStarter(std::function<void(const QString&)> starter) {
  imageBrowser_->dragStarter = std::move(starter);
}

void FileBrowser::OnPopupAboutToShow() {
  // Turns and delete need a selected thumbnail; opening the folder and refreshing stay available.
  const bool selected = !SelectedFile().isEmpty();
  itemRotatePhoto3_->setEnabled(selected);
  itemRotatePhoto2_->setEnabled(selected);
  itemRotatePhoto1_->setEnabled(selected);
  itemDelPhoto_->setEnabled(selected);
}

void FileBrowser::ClickOpen() {
  const QString path = SelectedFile();
  if (!path.isEmpty()) emit OpenFileRequested(path);
}

void FileBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The actions button takes half the panel plus 4 pixels; the stretched open button takes the
  // rest.
  buttonActions_->setFixedWidth(width() / 2 + 4);
}

}  // namespace idsnap
