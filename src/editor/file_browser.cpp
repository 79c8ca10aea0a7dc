/*
 * Shows the left panel that lets the user pick a folder and a photo in it: a box of places, a
 * folder tree, a grid of thumbnails and buttons for opening and acting on the selected file.
 * FileBrowserModel lists the pictures of one folder at once with empty thumbnails and gives their
 * paths to its ThumbnailLoader, whose ThumbnailReady results are matched back to rows by path.
 * FileBrowser drives every folder change through SetFolder: either it moves the tree's current
 * item and OnTreeCurrentChanged fills the model, or it fills the model itself; both paths update
 * the box and emit FolderChanged. ThumbnailView starts its own drags once the pointer has moved
 * past a small box around the press.
 */
#include "editor/file_browser.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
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
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/open_file.h"
#include "foundation/busy_cursor.h"
#include "foundation/desktop.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "imaging/jpeg_rotate.h"

namespace idsnap {

namespace {

// `path` is `folder` or lies below it (both clean and absolute).
bool IsInside(const QString& path, const QString& folder) {
  // An empty folder contains nothing, not even an empty path.
  if (folder.isEmpty()) return false;
  if (path == folder) return true;
  // The separator keeps sibling names apart: "/home/ab" is not inside "/home/a", because the
  // prefix tested is "/home/a/".
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.startsWith(prefix);
}

}  // namespace

namespace {

// Spacing between the thumbnail cells of the view, in pixels.
constexpr int kHorizontalBorder = 7;
// Width of the selection frame; each cell is the thumbnail size plus this on both sides.
constexpr int kSelectionFrame = 3;
// The tree's starting height; SetTreeHeight replaces it later.
constexpr int kDefaultTreeHeight = 220;
// A thumbnail is dragged once the pointer left this box around the press.
constexpr int kDragThreshold = 3;

bool IsBrowserPicture(const QString& fileName) {
  return IsFileOfKind(fileName, ImageFilesExt()) || IsImageFileExt(fileName);
}

}  // namespace

// ----------------------------------------------------------------------------
// FileBrowserModel

FileBrowserModel::FileBrowserModel(bool autoRotatePhoto, QObject* parent)
    : QAbstractListModel(parent), loader_(autoRotatePhoto) {
  // Thumbnails are matched to rows by path in OnThumbnail, since rows can shift while loading
  // runs.
  connect(&loader_, &ThumbnailLoader::ThumbnailReady, this, &FileBrowserModel::OnThumbnail);
  // The end of a batch of loads is handed on as FillFinished.
  connect(&loader_, &ThumbnailLoader::BatchFinished, this, &FileBrowserModel::FillFinished);
}

// Outstanding loads are cancelled in the body, before the items and the loader are destroyed.
FileBrowserModel::~FileBrowserModel() { loader_.Cancel(); }

void FileBrowserModel::SetFolder(const QString& folder) {
  // Cancelling first stops thumbnails of the previous folder from being queued for this listing.
  loader_.Cancel();
  beginResetModel();
  items_.clear();
  folder_ = folder;
  QStringList paths;
  // A missing or empty folder leaves the model empty, and the loader is still given the empty
  // list.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
      if (!IsBrowserPicture(entry.fileName())) continue;
      // Rows start without a thumbnail; the delegate paints a grey box until the loader delivers
      // one.
      items_.push_back({entry.absoluteFilePath(), QImage(), QPixmap()});
      paths << entry.absoluteFilePath();
    }
  }
  endResetModel();
  // Loading starts only after the reset, so every path the loader reports already has a row.
  loader_.Load(paths);
}

QString FileBrowserModel::PathAt(int row) const {
  // Out-of-range rows, including -1, give an empty path, which the model's file actions treat as
  // nothing to do.
  return row >= 0 && row < Count() ? items_[size_t(row)].path : QString();
}

QImage FileBrowserModel::ThumbnailAt(int row) const {
  return row >= 0 && row < Count() ? items_[size_t(row)].thumbnail : QImage();
}

int FileBrowserModel::RowOf(const QString& path) const {
  // Linear search by full path; -1 when the path is not listed.
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].path == path) return i;
  return -1;
}

void FileBrowserModel::OnThumbnail(const QString& fileName, const QImage& thumbnail) {
  // A path no longer listed (another folder, or a row already removed) is ignored.
  const int row = RowOf(fileName);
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
  // Clearing the cached pixmap makes data() build it again from the new thumbnail.
  item.pixmap = QPixmap();
  const QModelIndex i = index(row);
  emit dataChanged(i, i, {Qt::DecorationRole, ThumbnailRole});
}

// Rotates the file on disk, then refreshes its thumbnail without going through the loader.
bool FileBrowserModel::RotateFile(int row, RotateKind kind) {
  const QString path = PathAt(row);
  if (path.isEmpty()) return false;
  BusyCursor busy;
  QString error;
  // The kind's integer value is what the rotation routine receives; any failure shows only the
  // fixed message.
  if (!RotatePictureFile(path, int(kind), error)) {
    Prompts::Current().ShowMessageBox(kMsgRotateFailed, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  // One small picture: read again at once.
  const QImage thumbnail = LoadThumbnail(path, loader_.AutoRotatePhoto());
  // When the fresh thumbnail cannot be read, the row keeps its old picture rather than being
  // removed.
  if (!thumbnail.isNull()) {
    OnThumbnail(path, thumbnail);
  }
  return true;
}

// Asks before deleting; any answer other than Yes leaves the file and the row alone.
bool FileBrowserModel::DeleteFile(int row) {
  const QString path = PathAt(row);
  if (path.isEmpty()) return false;
  if (Prompts::Current().ShowMessageBox(kAskDeletePhoto, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
    return false;
  QFile file(path);
  if (!file.remove()) {
    // The thumbnail stays: the file is still there.
    Prompts::Current().ShowMessageBox(kMsgDeleteFailed + QStringLiteral(":\r\n") + QDir::toNativeSeparators(path),
                                      {MsgButtons::OK, MsgIcon::Warning});
    return false;
  }
  // The row is looked up again by path, so a row that moved or went while the question was open
  // does not remove the wrong item.
  const int now = RowOf(path);
  if (now >= 0) {
    beginRemoveRows(QModelIndex(), now, now);
    items_.erase(items_.begin() + now);
    endRemoveRows();
  }
  return true;
}

void FileBrowserModel::OpenFolder() const {
  // Without a listed folder there is nothing to open.
  if (folder_.isEmpty()) return;
  Desktop::Current().Open(QUrl::fromLocalFile(folder_));
}

// A flat list: only the invisible root has children.
int FileBrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant FileBrowserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Item& item = items_[size_t(index.row())];
  switch (role) {
    case Qt::DecorationRole:
      if (item.thumbnail.isNull()) return {};
      // The pixmap is made on first display and cached until OnThumbnail replaces the thumbnail.
      if (item.pixmap.isNull()) item.pixmap = QPixmap::fromImage(item.thumbnail);
      return item.pixmap;
    case Qt::ToolTipRole:
    // The tooltip and the text are both the bare file name.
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
  // Every item can be dragged, though the view starts its drags itself.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileBrowserModel::mimeTypes() const {
  // The private type comes first; the URL list lets other programs accept the drop.
  return {QLatin1String(kBrowserDragMime), QStringLiteral("text/uri-list")};
}

QMimeData* FileBrowserModel::mimeData(const QModelIndexList& indexes) const {
  // Only the first index is used, matching the view's single selection.
  if (indexes.isEmpty()) return nullptr;
  const QString path = PathAt(indexes.front().row());
  if (path.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  // The private type carries the full path as UTF-8; the URL carries the same file.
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
    // Every cell is the same size, which the view's uniform item sizes rely on.
    return QSize(kThumbnailSize + 2 * kSelectionFrame, kThumbnailSize + 2 * kSelectionFrame);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect cell = option.rect;
    const QImage thumb = index.data(FileBrowserModel::ThumbnailRole).value<QImage>();
    const QRect box = cell.adjusted(kSelectionFrame, kSelectionFrame, -kSelectionFrame, -kSelectionFrame);
    if (!thumb.isNull()) {
      // Fits the image into the box keeping its shape but never enlarges it: in a 100 × 100 box a
      // 200 × 100 image becomes 100 × 50, while a 40 × 30 one stays 40 × 30.
      const QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(thumb.size());
      // Centres the picture: a 100 × 50 image in a 100 × 100 box starting at (3, 3) is drawn at
      // (3, 28).
      const QRect target(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                         size.width(), size.height());
      painter->drawImage(target, thumb);
    } else {
      // The placeholder shown while the thumbnail is still loading.
      painter->fillRect(box, QColor(0xF0, 0xF0, 0xF0));
    }
    if (option.state & QStyle::State_Selected) {
      QPen pen(option.palette.color(QPalette::Highlight), kSelectionFrame);
      pen.setJoinStyle(Qt::MiterJoin);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // The pen is centred on the rectangle's edges, so insetting by half its width keeps the
      // stroke inside the cell; the extra -1 accounts for QRect's inclusive right and bottom
      // edges.
      const int half = kSelectionFrame / 2;
      painter->drawRect(cell.adjusted(half, half, -half - 1, -half - 1));
    }
  }
};

}  // namespace

// An icon-mode list that wraps fixed cells into rows and replaces the built-in drag with one that
// waits for a real move.
class ThumbnailView : public QListView {
 public:
  explicit ThumbnailView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("ImageBrowser"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    // Laying items out in batches of 50 keeps a large folder from freezing the view while it is
    // laid out.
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

  // When set, a drag hands only the file's path to this hook instead of starting the view's own
  // QDrag.
  std::function<void(const QString&)> dragStarter;
  // Lets the owner cancel a drag that a press has armed but not yet started.
  void Disarm() { armed_ = false; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The base handles selection first, so the pressed item is current before a drag can begin.
    QListView::mousePressEvent(event);
    armed_ = false;
    // A right click opens the context menu and never arms a drag.
    if (event->button() == Qt::RightButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    armed_ = true;
    // Remembered so the drag takes the pressed item, not the one under the pointer when the
    // threshold is passed.
    downDragPoint_ = event->position().toPoint();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!armed_) {
      QListView::mouseMoveEvent(event);
      return;
    }
    const QPoint d = event->position().toPoint() - downDragPoint_;
    // Small moves are swallowed, not passed to the base: a move of (3, -2) does nothing, one of
    // (4, 0) starts the drag.
    if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold) return;
    // Disarming before starting gives at most one drag per press.
    armed_ = false;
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
    // Copy is the default action; the call returns only when the drag ends.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release or double click ends any pending drag, so a later move with no button down never
    // starts one.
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
  // The widgets are built top to bottom into one column: places box, folder tree, selection
  // button, thumbnail grid and a row with the open and actions buttons.
  setObjectName(QStringLiteral("PanelLeft"));
  model_ = new FileBrowserModel(autoRotatePhoto, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  comboBoxFolders_ = new QComboBox(this);
  comboBoxFolders_->setObjectName(QStringLiteral("ComboBoxFolders"));
  comboBoxFolders_->setEditable(true);
  comboBoxFolders_->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(comboBoxFolders_);

  folderModel_ = new QFileSystemModel(this);
  // The tree lists folders and drives only; files are shown by the thumbnail grid.
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The tree is refreshed by hand, as the browser is.
  folderModel_->setOption(QFileSystemModel::DontWatchForChanges, true);
  folderModel_->setRootPath(QDir::rootPath());
  shellTreeView_ = new QTreeView(this);
  shellTreeView_->setObjectName(QStringLiteral("ShellTreeView"));
  shellTreeView_->setModel(folderModel_);
  // Only the name column stays visible; size, type and date columns are hidden.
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
  imageBrowser_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The grid alone takes the spare height.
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

  // One menu serves both the actions button and the grid's right-click menu.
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

  // Gives -1 when the current item is not selected, which the model's actions turn into no action.
  const auto selectedRow = [this] {
    const QModelIndex i = imageBrowser_->currentIndex();
    return imageBrowser_->selectionModel()->isSelected(i) ? i.row() : -1;
  };
  connect(itemRotatePhoto3_, &QAction::triggered, this,
          [=, this] { model_->RotateFile(selectedRow(), RotateKind::Cw90); });
  connect(itemRotatePhoto2_, &QAction::triggered, this,
          [=, this] { model_->RotateFile(selectedRow(), RotateKind::Ccw90); });
  connect(itemRotatePhoto1_, &QAction::triggered, this,
          [=, this] { model_->RotateFile(selectedRow(), RotateKind::Turn180); });
  connect(itemDelPhoto_, &QAction::triggered, this, [=, this] { model_->DeleteFile(selectedRow()); });
  connect(itemPhotoFolder_, &QAction::triggered, this, [this] { model_->OpenFolder(); });
  connect(itemPhotoF5_, &QAction::triggered, this, [this] { model_->Refresh(); });
  // Rotation and deletion are enabled just before the menu opens, from the current selection.
  connect(popupViewerMenu_, &QMenu::aboutToShow, this, &FileBrowser::OnPopupAboutToShow);
  connect(imageBrowser_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupViewerMenu_->popup(imageBrowser_->viewport()->mapToGlobal(p)); });
  connect(imageBrowser_, &QAbstractItemView::doubleClicked, this, [this] { ClickOpen(); });
  connect(buttonOpenFile1_, &QPushButton::clicked, this, &FileBrowser::ClickOpen);
  // Moving the tree's current item is what fills the grid for most folder changes.
  connect(shellTreeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FileBrowser::OnTreeCurrentChanged);
  connect(comboBoxFolders_, &QComboBox::activated, this, &FileBrowser::OnComboActivated);
  // A path typed into the box is opened on Enter.
  connect(comboBoxFolders_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { SetRootFolder(comboBoxFolders_->currentText()); });

  // The panel starts on the home folder until the window restores a saved one.
  SetRootFolder(QDir::homePath());
}

FileBrowser::~FileBrowser() = default;

void FileBrowser::BuildPlaces() {
  // Places are rebuilt from scratch; each keeps its path as item data.
  comboBoxFolders_->clear();
  const auto add = [this](const QString& caption, const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    // A path already listed is skipped, so the earlier caption wins; a pictures folder equal to
    // the home folder appears once.
    if (comboBoxFolders_->findData(path) >= 0) return;
    comboBoxFolders_->addItem(caption, path);
  };
  add(QStringLiteral("Рабочий стол"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  add(QStringLiteral("Домашняя папка"), QDir::homePath());
  add(QStringLiteral("Изображения"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  add(QStringLiteral("Документы"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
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
  // Uses the place's stored path, falling back to the item's text when the item has no path
  // stored.
  SetRootFolder(path.isEmpty() ? comboBoxFolders_->itemText(index) : path);
}

// Makes the folder the tree's root and shows it; a missing folder or one the folder model cannot
// index changes nothing.
void FileBrowser::SetRootFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  shellTreeView_->collapseAll();
  const QModelIndex root = folderModel_->index(clean);
  if (!root.isValid()) return;
  shellTreeView_->setRootIndex(root);
  // The root itself is not a tree item, so SetFolder fills the grid directly for it.
  SetFolder(clean);
}

void FileBrowser::SetFolder(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // A folder outside the tree's root (a restored or dropped one) moves the
  // root to the place that holds it, so the tree can show it selected.
  const QString root = folderModel_->filePath(shellTreeView_->rootIndex());
  if (!IsInside(clean, root)) {
    // Picks the longest place that holds the folder, else the filesystem root: for
    // "/media/usb/photos" with places "/home/u" and "/media/usb" the root becomes "/media/usb".
    QString holder = QDir::rootPath();
    for (int i = 0; i < comboBoxFolders_->count(); ++i) {
      const QString place = comboBoxFolders_->itemData(i).toString();
      if (place.size() > holder.size() && IsInside(clean, place)) holder = place;
    }
    const QModelIndex holderIndex = folderModel_->index(holder);
    if (holderIndex.isValid()) shellTreeView_->setRootIndex(holderIndex);
  }
  const QModelIndex index = folderModel_->index(clean);
  // Selecting an already current item emits no change, and the root is not an item, so both cases
  // fall through to the direct fill.
  if (index.isValid() && index != shellTreeView_->currentIndex() && index != shellTreeView_->rootIndex()) {
    for (QModelIndex parent = index.parent(); parent.isValid() && parent != shellTreeView_->rootIndex();
         parent = parent.parent())
      shellTreeView_->expand(parent);
    shellTreeView_->setCurrentIndex(index);  // fills through OnTreeCurrentChanged
    shellTreeView_->scrollTo(index);
    return;
  }
  // Reached when the tree cannot carry the change; does the same as OnTreeCurrentChanged.
  model_->SetFolder(clean);
  ShowFolderInBox(clean);
  emit FolderChanged(clean);
}

void FileBrowser::ShowFolderInBox(const QString& folder) {
  // A known place is selected by exact path; otherwise the box shows the folder's native path as
  // free text.
  const int place = comboBoxFolders_->findData(folder);
  if (place >= 0) {
    comboBoxFolders_->setCurrentIndex(place);
  } else {
    comboBoxFolders_->setCurrentIndex(-1);
    comboBoxFolders_->setEditText(QDir::toNativeSeparators(folder));
  }
}

void FileBrowser::OnTreeCurrentChanged() {
  const QString path = folderModel_->filePath(shellTreeView_->currentIndex());
  // No current item gives an empty path, and nothing changes.
  if (path.isEmpty()) return;
  model_->SetFolder(path);
  ShowFolderInBox(path);
  emit FolderChanged(path);
}

QString FileBrowser::SelectedFile() const {
  const QModelIndex i = imageBrowser_->currentIndex();
  // The current item can exist without being selected, and then no file counts as chosen.
  if (!i.isValid() || !imageBrowser_->selectionModel()->isSelected(i)) return {};
  return model_->PathAt(i.row());
}

void FileBrowser::SelectFile(const QString& path) {
  const int row = model_->RowOf(path);
  // A path not in the grid clears the selection, so SelectedFile then returns empty.
  if (row < 0) {
    imageBrowser_->clearSelection();
    return;
  }
  imageBrowser_->setCurrentIndex(model_->index(row));
}

int FileBrowser::TreeHeight() const { return shellTreeView_->height(); }

// The tree never shrinks below 20 pixels.
void FileBrowser::SetTreeHeight(int height) { shellTreeView_->setFixedHeight(std::max(20, height)); }

void FileBrowser::DisarmDrag() { imageBrowser_->Disarm(); }

void FileBrowser::SetDragStarter(std::function<void(const QString&)> starter) {
  imageBrowser_->dragStarter = std::move(starter);
}

void FileBrowser::OnPopupAboutToShow() {
  // Opening the folder and refreshing stay enabled; only actions that need a selected photo follow
  // the selection.
  const bool selected = !SelectedFile().isEmpty();
  itemRotatePhoto3_->setEnabled(selected);
  itemRotatePhoto2_->setEnabled(selected);
  itemRotatePhoto1_->setEnabled(selected);
  itemDelPhoto_->setEnabled(selected);
}

void FileBrowser::ClickOpen() {
  const QString path = SelectedFile();
  // An unselected grid makes the open button and double click do nothing.
  if (!path.isEmpty()) emit OpenFileRequested(path);
}

void FileBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The actions button takes half the panel plus 4 pixels; the open button stretches over the
  // rest.
  buttonActions_->setFixedWidth(width() / 2 + 4);
}

}  // namespace idsnap
