// The client base's two windows: "Добавление клиента" stores the current
// document photo for a new or an existing client, completing the name while
// it is typed; "База клиентов" shows the stored photos as thumbnails or as a
// table (one model, one selection), searches them by name, format and date,
// puts one back into the editor and deletes photos or the whole base.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QDialog>
#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "print/client_base.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QAction;

namespace idsnap {
class SettingsStore;
class TIdsnapProject;
}  // namespace idsnap

namespace idsnap::print {

inline const QString kMsgEnterClientName = QStringLiteral("Для добавления клиента в базу введите его имя.");
inline const QString kMsgSourceMissing =
    QStringLiteral("Невозможно сохранить фотографию. Исходное изображение не найдено.");
inline const QString kMsgClientPhotoNotSaved = QStringLiteral("Не удалось сохранить фотографию в базу клиентов.");
// kMsgClientPhotoNotSaved with why the disk refused the photo's files or the
// base's index and what to do; the base itself did not change. `folder`:
// the base's folder. Only kMsgClientPhotoNotSaved when `failure` has no
// kind (nothing was refused).
QString ClientPhotoNotSavedText(const SaveFailure& failure, const QString& folder);
inline const QString kMsgClientPhotosNotDeleted = QStringLiteral("Не удалось удалить фотографии из базы клиентов.");
inline const QString kMsgClientBaseNotCleared = QStringLiteral("Не удалось очистить базу клиентов.");
// The same for a deletion or the clearing, which the window then takes
// back: `head` is one of the two above.
QString ClientBaseNotChangedText(const QString& head, const SaveFailure& failure, const QString& folder);
inline const QString kMsgBaseEmpty = QStringLiteral("База клиентов пуста");
inline const QString kMsgChoosePhoto = QStringLiteral("Для загрузки нужно выбрать фото клиента");
inline const QString kMsgChooseOnePhoto = QStringLiteral("Для загрузки, нужно выбрать только одну фотографию");
inline const QString kMsgChooseClientToDelete = QStringLiteral("Для удаления нужно выбрать клиента");
inline const QString kAskDeletePhotos = QStringLiteral("Вы хотите удалить выделенные фотографии?");
inline const QString kAskDropBase = QStringLiteral("Вы хотите полностью очистить базу клиентов?");
inline const QString kHintAddClients =
    QStringLiteral("Чтобы добавить клиентов в базу, выберите пункт меню \"Файл - Добавить клиента в базу\"...");
inline const QString kHintNothingFound = QStringLiteral("Совпадений не найдено...");
// The settings value of the table view.
inline const QString kDBTableValue = QStringLiteral("DB_Table");
// The search runs this long after the last change.
inline constexpr int kSearchDelayMs = 250;

// The add window's work: the project's photo, the current format.
class TFormBaseAdd : public QDialog {
  Q_OBJECT
 public:
  TFormBaseAdd(TClientBase& base, TIdsnapProject& project, const TFormatInfo& format, QWidget* parent = nullptr);

  // "Добавить".
  void BtnSaveClick();
  // A change of the name typed by the user.
  void EditFIOChange();

  bool FindAdd() const { return FindAdd_; }
  int FindID() const { return FindID_; }
  QLineEdit* EditFIO() const { return EditFIO_; }
  QPushButton* BtnSave() const { return BtnSave_; }
  QLabel* LabelPhotoFormat() const { return LabelPhotoFormat_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TClientBase& base_;
  TIdsnapProject& project_;
  const TFormatInfo& format_;
  bool FindAdd_ = false;
  int FindID_ = -1;
  bool deleting_ = false;
  QLabel* ImagePreview_ = nullptr;
  QLabel* LabelPhotoFormat_ = nullptr;
  QLineEdit* EditFIO_ = nullptr;
  QPushButton* BtnSave_ = nullptr;
  QPushButton* BtnClose_ = nullptr;
};

// The rows both views show. Thumbnails are decoded only when a view asks
// for one (that is, paints it), and a bounded number stay cached.
class ClientBaseModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 5;
  static constexpr int kCachedThumbnails = 300;
  // The thumbnail of a row, asked for by the thumbnail view alone.
  static constexpr int kThumbnailRole = Qt::UserRole + 1;

  explicit ClientBaseModel(QObject* parent = nullptr);
  void SetRows(std::vector<ClientBaseRow> rows);
  const std::vector<ClientBaseRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // How many thumbnails were read from disk so far.
  int DecodeCount() const { return decodes_; }
  // The key of a row: the name and the format, as the thumbnail's captions.
  QString RowKey(int row) const;

 private:
  std::vector<ClientBaseRow> rows_;
  mutable QCache<QString, QImage> thumbnails_;
  mutable int decodes_ = 0;
};

// A thumbnail with a soft shadow, the name cut on the left and the format in grey.
class ClientThumbnailDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kCellWidth = 236;
  static constexpr int kCellHeight = 276;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFormUserBaseView : public QDialog {
  Q_OBJECT
 public:
  TFormUserBaseView(TClientBase& base, ClientBaseHost& host, SettingsStore& store, QWidget* parent = nullptr);
  ~TFormUserBaseView() override;

  // Runs the search and fills both views.
  void FillData();
  int GetSelectedCount() const;
  void LoadDBSetting();
  // "Загрузить", "Загрузить выбранное фото", a double click.
  void BtnSaveClick();
  // "Удалить выделенные" (the menu item and the Delete key).
  void MenuItemDelPhotoClick();
  void MenuItemDropDataBaseClick();
  void BtnClearFilterClick();
  void FormResize();
  // The table page when ticked, the thumbnails otherwise.
  void CheckBoxTableClick();

  QLineEdit* EditSearch() const { return EditSearch_; }
  QComboBox* ComboBoxFormatList() const { return ComboBoxFormatList_; }
  QDateEdit* DateEditStart() const { return DateEditStart_; }
  QDateEdit* DateEditEnd() const { return DateEditEnd_; }
  QTimer* TimerSearch() const { return TimerSearch_; }
  QCheckBox* CheckBoxTable() const { return CheckBoxTable_; }
  QListView* ImageEnMView() const { return ImageEnMView_; }
  QTableView* StringGridData() const { return StringGridData_; }
  ClientBaseModel* Model() const { return model_; }
  QWidget* PanelFindData() const { return PanelFindData_; }
  QWidget* PanelFindResults() const { return PanelFindResults_; }
  QLabel* LabelSearchResult() const { return LabelSearchResult_; }
  QLabel* LabelNoDataFoundView() const { return LabelNoDataFoundView_; }
  QLabel* LabelNoDataFoundTable() const { return LabelNoDataFoundTable_; }
  QPushButton* BtnSave() const { return BtnSave_; }
  QPushButton* BtnDelete() const { return BtnDelete_; }
  QAction* ItemDel() const { return ItemDel_; }
  QStackedWidget* PageControlView() const { return PageControlView_; }
  // How many searches ran (for the delay's tests).
  int SearchCount() const { return searches_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void FormCreate();
  // A change of the name, the format or a date: the search waits again.
  void SearchChanged();
  void DateChanged();
  // Step 5 of opening, also after deleting: the search and the delete
  // button by whether any photo is left.
  // Saves a deletion or the clearing; one the disk refused is told with its
  // cause and taken back, so the window shows what the disk holds.
  void SaveChange(const QString& head, const std::function<bool(SaveFailure*)>& save);
  void ShowBaseState();
  void Remember(int row);
  int CurrentRow() const;
  void SelectRow(int row);
  bool SearchActive() const;

  TClientBase& base_;
  ClientBaseHost& host_;
  SettingsStore& store_;
  ClientBaseModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  int LastID_ = 0;
  QString LastFIO_;
  int searches_ = 0;
  bool settingWritten_ = false;

  QStackedWidget* PageControlView_ = nullptr;
  QStackedWidget* ViewPages_ = nullptr;   // the thumbnails or their "no data" panel
  QStackedWidget* TablePages_ = nullptr;  // the table or its "no data" panel
  QListView* ImageEnMView_ = nullptr;
  QTableView* StringGridData_ = nullptr;
  QLabel* LabelNoDataFoundView_ = nullptr;
  QLabel* LabelNoDataFoundTable_ = nullptr;
  QCheckBox* CheckBoxTable_ = nullptr;
  QWidget* PanelFindData_ = nullptr;
  QLineEdit* EditSearch_ = nullptr;
  QComboBox* ComboBoxFormatList_ = nullptr;
  QDateEdit* DateEditStart_ = nullptr;
  QDateEdit* DateEditEnd_ = nullptr;
  QWidget* PanelFindResults_ = nullptr;
  QLabel* LabelSearchResult_ = nullptr;
  QPushButton* BtnClearFilter_ = nullptr;
  QTimer* TimerSearch_ = nullptr;
  QPushButton* BtnSave_ = nullptr;
  QPushButton* BtnDelete_ = nullptr;
  QPushButton* BtnClose_ = nullptr;
  QMenu* PopupMenuDelete_ = nullptr;
  QMenu* PopupMenuView_ = nullptr;
  QAction* LoadPhotoItem_ = nullptr;
  QAction* ItemDel_ = nullptr;
  QAction* MenuItemDelPhoto_ = nullptr;
  QAction* MenuItemDropDataBase_ = nullptr;
};

}  // namespace idsnap::print
