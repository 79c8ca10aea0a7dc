// "Недавние файлы": the recent photos and the saved print sheets as two pages
// of thumbnails. A photo is opened through the main window's photo road, a
// sheet is printed directly through the main window's print dialog.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "editor/open_file.h"
#include "foundation/ui/small_dialogs.h"
#include "imaging/thumbnail_loader.h"

class QLabel;
class QListView;
class QPrinter;
class QPushButton;
class QTabWidget;

namespace idsnap {

class TActionsRecents;

inline const QString kRecentsCaption = QStringLiteral("Недавние файлы");
inline const QString kRecentsNoFiles = QStringLiteral("(Файлов не найдено)");
inline const QString kRecentsOpenPhoto = QStringLiteral("Открыть фото");
inline const QString kRecentsPrintMaket = QStringLiteral("Печать макета");
inline const QString kAskClearRecentPhotos = QStringLiteral("Очистить список недавних фотографий?");
inline const QString kAskClearRecentMakets = QStringLiteral("Очистить список недавних макетов печати?");

// What the window needs of the main window.
class RecentsHost {
 public:
  virtual ~RecentsHost() = default;
  // The photo road, which tells the user itself why a photo did not open.
  virtual OpenFileResult OpenRecentPhoto(const QString& fileName) = 0;
  // The main window's one printer, for its print dialog.
  virtual QPrinter& RecentsPrinter() = 0;
};

// The horizontal gap that spreads thumbnail cells of `cellWidth` over a view
// whose client is `clientWidth` wide (less a vertical scroll bar); 0 when not
// even one column fits.
int RecentsGridGap(int clientWidth, int scrollBarWidth, int cellWidth);

// The files of one page and their thumbnails, in list order.
class RecentFilesModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int PathRole = Qt::UserRole + 1;

  RecentFilesModel(bool autoRotatePhoto, QObject* parent = nullptr);
  ~RecentFilesModel() override;
  // Existing files only; thumbnails arrive from the loader.
  void SetFiles(const QStringList& files);
  void Clear() { SetFiles({}); }
  int Count() const { return int(items_.size()); }
  QString PathAt(int row) const;
  bool Loading() const { return loader_.Busy(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Item {
    QString path;
    QImage thumbnail;
  };
  std::vector<Item> items_;
  ThumbnailLoader loader_;
};

class TFormRecents : public ModalForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 674;
  static constexpr int kClientHeight = 402;

  // The lists are the caller's; clearing a page clears its list.
  TFormRecents(TActionsRecents& recents, RecentsHost& host, bool autoRotatePhoto, QWidget* parent = nullptr);
  ~TFormRecents() override;

  // The page shown: 0 photos, 1 sheets.
  bool OnMaketsPage() const;
  void UpdateButtons();
  void ButtonClearClick();
  void ButtonOKClick();
  // Spreads the thumbnail columns over both views.
  void UpdateGrid();

  QTabWidget* PageControl;
  QWidget* PagePhotos;
  QWidget* PageMakets;
  QListView* BrowserPhotos;
  QListView* BrowserMakets;
  QLabel* labelEmptyPhotos_;
  QLabel* labelEmptyMakets_;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonClear;
  RecentFilesModel* modelPhotos_;
  RecentFilesModel* modelMakets_;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QListView* CurrentBrowser() const;
  QString SelectedFile() const;
  void SelectFirst(QListView* view);

  TActionsRecents& recents_;
  RecentsHost& host_;
};

// ItemRecentsClick: the window shown modally and freed.
void ShowRecentsWindow(TActionsRecents& recents, RecentsHost& host, bool autoRotatePhoto, QWidget* owner);

}  // namespace idsnap
