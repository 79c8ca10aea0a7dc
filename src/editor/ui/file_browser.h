// The file browser of the left panel: a folder combo with the places, a
// folder tree, the comparison toggle and an 80 x 80 thumbnail view of the
// picture files of the chosen folder with its context menu (rotate, delete,
// open folder, refresh). FileBrowserModel holds the files and runs the
// menu's actions without any widget; FileBrowser is the panel over it.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/busy_cursor.h"
#include "imaging/jpeg_rotate.h"
#include "imaging/thumbnail_loader.h"

class QAction;
class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QTimer;
class QThread;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;

namespace idsnap {

// Texts of the panel.
inline const QString kCaptionSelectPhoto = QStringLiteral("Сравнение фотографий");
inline const QString kCaptionOpen = QStringLiteral("Открыть");
inline const QString kHintOpen = QStringLiteral("Открыть фото");
inline const QString kCaptionActions = QStringLiteral("Действия");
inline const QString kHintActions = QStringLiteral("Действия с файлом");
inline const QString kItemRotateCw = QStringLiteral("Повернуть по часовой стрелке");
inline const QString kItemRotateCcw = QStringLiteral("Повернуть против часовой стрелки");
inline const QString kItemRotate180 = QStringLiteral("Повернуть на 180");
inline const QString kItemDelete = QStringLiteral("Удалить фотографию");
inline const QString kItemOpenFolder = QStringLiteral("Открыть папку");
inline const QString kItemRefresh = QStringLiteral("Обновить папку");
inline const QString kAskDeletePhoto = QStringLiteral("Фотография будет удалена с диска. Удалить выбранный файл?");
inline const QString kMsgRotateFailed = QStringLiteral("Не удалось повернуть изображение");
inline const QString kMsgDeleteFailed = QStringLiteral("Не удалось удалить файл");

// The rotations of the menu, in degrees clockwise.
enum class RotateKind { Cw90 = 90, Ccw90 = 270, Turn180 = 180 };

// The picture files of one folder with their thumbnails. Rows are added at
// once (with an empty thumbnail) and filled as the loader reports; a file
// whose picture cannot be decoded keeps its row with BrokenPictureThumbnail
// (opening it says why), one that is gone leaves the list. Role Qt::DecorationRole gives the
// thumbnail (a QPixmap), Qt::DisplayRole the file name, PathRole the path.
class FileBrowserModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int PathRole = Qt::UserRole + 1;
  static constexpr int ThumbnailRole = Qt::UserRole + 2;  // QImage, null until loaded

  // autoRotatePhoto: the program setting AutoRotatePhoto, for the thumbnails.
  explicit FileBrowserModel(bool autoRotatePhoto, QObject* parent = nullptr);
  ~FileBrowserModel() override;

  // Clears the list and fills it from `folder`: every file whose extension
  // is in the browser's image list, sorted by name. An empty or missing
  // folder leaves the list empty.
  void SetFolder(const QString& folder);
  const QString& Folder() const { return folder_; }
  // ItemPhotoF5Click: the same folder listed again.
  void Refresh() { SetFolder(folder_); }
  // The folder's files compared with the list: new ones added in their
  // place, gone ones removed, changed ones (size or time) decoded again;
  // the rest keep their thumbnails and the view its selection. A folder
  // that is gone empties the list. True when a file changed so lately that
  // it may still be being written.
  bool Rescan();

  int Count() const { return static_cast<int>(items_.size()); }
  QString PathAt(int row) const;
  QImage ThumbnailAt(int row) const;
  int RowOf(const QString& path) const;  // -1 when absent
  // Thumbnails still being decoded.
  bool Loading() const { return loader_.Busy(); }
  ThumbnailLoader& Loader() { return loader_; }

  // The menu's actions on one row. Rotate: the file turned on disk with
  // every pixel (JPEG losslessly where its blocks allow), written whole, and
  // its thumbnail reloaded; on failure
  // kMsgRotateFailed, followed by the loader's text for a picture the loader
  // refuses too, or by TurnRefusalText for one the turn cannot write back
  // whole. Delete: asks kAskDeletePhoto, deletes from the disk
  // and removes the row; a failed delete reports kMsgDeleteFailed and keeps
  // the row. True when the file changed.
  bool RotateFile(int row, RotateKind kind);
  // The menu's turn: RotateFile's work on a thread of its own under the
  // hourglass, so the window keeps drawing; turns asked meanwhile wait their
  // turn in order (two turns of one file give both), and each ends as
  // RotateFile does, then TurnFinished.
  void StartRotate(int row, RotateKind kind);
  // A turn running or waiting.
  bool Turning() const { return !turns_.empty(); }
  // The browser closes: the running turn is waited for and those waiting
  // are made here, under the hourglass, each ending as RotateFile does
  // (a failure told), so no turn asked for is dropped. The destructor calls
  // it too.
  void FinishTurns();
  // Called before each turn of StartRotate, on the thread that makes it;
  // tests hold a turn there.
  void SetTurnGate(std::function<void(const QString&)> gate) { turnGate_ = std::move(gate); }
  bool DeleteFile(int row);
  // The folder in the desktop's file manager.
  void OpenFolder() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 signals:
  // Every thumbnail of the folder has arrived (or its file was dropped).
  void FillFinished();
  // A turn of StartRotate ended; `turned`: the file changed.
  void TurnFinished(const QString& path, bool turned);

 private:
  struct Item {
    QString path;
    QImage thumbnail;
    mutable QPixmap pixmap;  // made from the thumbnail on first paint
    qint64 size = -1;        // as listed, to tell a changed file
    QDateTime modified;
    bool pending = true;  // asked of the loader, not reported yet
  };
  // What the turn of one file came to, made without a widget on any thread.
  struct TurnOutcome {
    bool turned = false;
    QString error;
    LoadFailure refused = LoadFailure::None;
    TurnRefusal why = TurnRefusal::None;
    SaveFailure written;
    QStringList held;  // what the file holds that the turn refused for
  };
  static TurnOutcome TurnFile(const QString& path, RotateKind kind);
  // The user told of a failure, or the thumbnail asked of the loader again
  // (GUI thread).
  bool ReportTurn(const QString& path, const TurnOutcome& outcome);
  // The loader asked for every thumbnail not reported yet: a new batch
  // drops what the last one has not reported.
  void LoadPending();
  struct Turn {
    QString path;
    RotateKind kind;
  };
  void RunNextTurn();
  void OnThumbnail(const QString& fileName, const QImage& thumbnail);
  // The folder's picture files, sorted as the list is.
  QFileInfoList Listing() const;

  QString folder_;
  std::vector<Item> items_;
  ThumbnailLoader loader_;
  // StartRotate's turns in order, the first one running on turnThread_.
  std::deque<Turn> turns_;
  std::unique_ptr<QThread> turnThread_;
  // What the running turn came to, written on its thread before it ends.
  TurnOutcome ranOutcome_;
  // FinishTurns is under way: a report the turn's thread posted is not
  // made again.
  bool closing_ = false;
  std::optional<BusyCursor> turnBusy_;
  std::function<void(const QString&)> turnGate_;
};

class ThumbnailView;

// PanelLeft's browser. Object names follow the controls they stand for
// (ComboBoxFolders, ShellTreeView, ButtonSelectPhoto, ImageBrowser,
// PanelImageBrowser, ButtonOpenFile1, ButtonActions, PopupViewerMenu).
class FileBrowser : public QWidget {
  Q_OBJECT
 public:
  // autoRotatePhoto: the program setting AutoRotatePhoto, for the thumbnails.
  explicit FileBrowser(bool autoRotatePhoto, QWidget* parent = nullptr);
  ~FileBrowser() override;

  FileBrowserModel& Model() { return *model_; }
  // The tree's current folder (and the thumbnails shown).
  QString Folder() const { return model_->Folder(); }
  // Selects `folder` in the tree and fills the thumbnails from it.
  void SetFolder(const QString& folder);
  // ComboBoxFoldersChange: an existing folder becomes the tree's root.
  void SetRootFolder(const QString& folder);
  // The selected thumbnail's file; empty without a selection.
  QString SelectedFile() const;
  void SelectFile(const QString& path);

  // ItemPhotoF5Click: the tree read again from the disk (its root, the
  // open folders and the selection kept) and the thumbnails listed again.
  void Refresh();
  // How long the watcher gathers changes before it shows them.
  static constexpr int kWatchDelayMs = 300;

  // The tree's height (stored by the main window); 220 by default.
  int TreeHeight() const;
  void SetTreeHeight(int height);

  QPushButton* ButtonSelectPhoto() const { return buttonSelectPhoto_; }
  QMenu* PopupViewerMenu() const { return popupViewerMenu_; }
  // Ends an armed thumbnail drag (the main window calls it when a modal
  // window starts or a photo page gets a mouse-up).
  void DisarmDrag();
  // Replaces the drag itself (QDrag::exec) by `starter`, given the file;
  // tests use it to see when a drag starts.
  void SetDragStarter(std::function<void(const QString&)> starter);

 signals:
  // ButtonOpenFile1Click: the "Открыть" button, a double click or Enter on a
  // thumbnail. The main window routes it with OpenBrowserFile.
  void OpenFileRequested(const QString& fileName);
  // The tree's current folder changed.
  void FolderChanged(const QString& folder);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildPlaces();
  void OnTreeCurrentChanged();
  // The folder box names the folder in use: its place, else its path.
  void ShowFolderInBox(const QString& folder);
  void OnComboActivated(int index);
  void OnPopupAboutToShow();
  void ClickOpen();
  // A fresh folder model in the tree with the same root, open folders and
  // current folder; a folder gone gives way to the nearest one still there.
  void ReloadTree();
  // The tree's root, its open folders and the folder shown are watched.
  void UpdateWatches();
  void OnWatchTimer();
  QString TreeRoot() const;

  FileBrowserModel* model_ = nullptr;
  QComboBox* comboBoxFolders_ = nullptr;
  QTreeView* shellTreeView_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  // Open folders of the tree, by path.
  QSet<QString> expanded_;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* watchTimer_ = nullptr;
  // The sub-folders of each watched folder when last looked at: the tree
  // is read again only when these change.
  QHash<QString, QStringList> subfolders_;
  bool reloadingTree_ = false;
  QPushButton* buttonSelectPhoto_ = nullptr;
  ThumbnailView* imageBrowser_ = nullptr;
  QWidget* panelImageBrowser_ = nullptr;
  QPushButton* buttonOpenFile1_ = nullptr;
  QToolButton* buttonActions_ = nullptr;
  QMenu* popupViewerMenu_ = nullptr;
  QAction* itemRotatePhoto3_ = nullptr;
  QAction* itemRotatePhoto2_ = nullptr;
  QAction* itemRotatePhoto1_ = nullptr;
  QAction* itemDelPhoto_ = nullptr;
  QAction* itemPhotoFolder_ = nullptr;
  QAction* itemPhotoF5_ = nullptr;
};

}  // namespace idsnap
