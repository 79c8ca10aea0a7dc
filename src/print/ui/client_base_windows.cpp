/*
 * Holds the client base windows: a dialog that adds the project's finished photo to a client, and
 * a browser that searches the base, loads a chosen photo back into the host, deletes photos or
 * clears the base. ClientBaseModel turns the base's hit list into rows, and both the thumbnail
 * list and the table show that one model through one shared selection model, so switching views
 * keeps the selection. The browser writes its filters into the base's Filter_* fields before each
 * query, and it remembers the last current row with its name-and-format key so that a refill can
 * select it again. Disk refusals on add, delete or clear become one message through
 * BaseNotChangedText. The constructor builds the controls, then reads the view choice, then fills
 * the data, in that order.
 */
#include "print/ui/client_base_windows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/user_texts.h"
#include "photo/idsnap_project.h"

namespace idsnap::print {

namespace {

// Side of the add dialog's preview and of the delegate's thumbnail frame; four times this (880 px)
// is the largest thumbnail the model will decode.
constexpr int kPreviewSide = 220;

// A message with an OK button only; the icon defaults to information.
void Tell(const QString& text, MsgIcon icon = MsgIcon::Information) {
  Prompts::Current().ShowMessageBox(text, {MsgButtons::OK, icon});
}

// True only for Yes; any other result of the box, such as closing it, counts as No.
bool Ask(const QString& text) {
  return Prompts::Current().ShowMessageBox(text, {MsgButtons::YesNo, MsgIcon::Question}) == MsgResult::Yes;
}

// Dates are compared and shown as texts::DateFormat text, so two dates match whenever that text
// matches, whatever their time of day.
QString ShortDate(const QDateTime& date) { return date.date().toString(texts::DateFormat); }

// Why the disk refused a change of the base and what to do; `again` ends
// the advice: what to press once the cause is gone.
QString BaseNotChangedText(const QString& head, const QString& again, const QString& otherWhy,
                           const SaveFailure& failure, const QString& folder) {
  // With no failure the head is returned alone, without the folder line. Otherwise the result is
  // head, newline, the cause with `again` appended (for Other, `otherWhy` is used whole), then a
  // line with the base folder in native separators.
  QString why;
  switch (failure.kind) {
    case WriteFailure::None:
      return head;
    case WriteFailure::DiskFull:
      why = QStringLiteral("На диске не осталось свободного места. Освободите место на диске") + again;
      break;
    case WriteFailure::NoRights:
      why =
          QStringLiteral("Нет прав на запись в папку базы, или диск защищён от записи. Разрешите запись в папку базы") +
          again;
      break;
    case WriteFailure::Busy:
      why = QStringLiteral("Файлы базы заняты другой программой. Закройте её") + again;
      break;
    case WriteFailure::Unavailable:
      why = QStringLiteral("Папка базы или диск недоступны. Проверьте, что диск подключён и папка базы на месте,") +
            again;
      break;
    case WriteFailure::Other:
      why = otherWhy;
      break;
  }
  return head + u'\n' + why + QStringLiteral("\nБаза клиентов не изменилась. Папка базы: ") +
         QDir::toNativeSeparators(folder);
}

}  // namespace

// The photo case: every cause ends with pressing "Добавить" again, and Other blames the photo
// file.
QString ClientPhotoNotSavedText(const SaveFailure& failure, const QString& folder) {
  return BaseNotChangedText(kMsgClientPhotoNotSaved, QStringLiteral(" и нажмите \"Добавить\" ещё раз."),
                            QStringLiteral("Файл фотографии не удалось записать. Нажмите \"Добавить\" ещё раз."),
                            failure, folder);
}

// Any head other than kMsgClientBaseNotCleared gets the "delete the photos again" ending; for
// Other the cause names the client list and repeats that same ending.
QString ClientBaseNotChangedText(const QString& head, const SaveFailure& failure, const QString& folder) {
  const QString again = head == kMsgClientBaseNotCleared ? QStringLiteral(" и очистите базу ещё раз.")
                                                         : QStringLiteral(" и удалите фотографии ещё раз.");
  return BaseNotChangedText(head, again, QStringLiteral("Список клиентов не удалось записать. Повторите") + again,
                            failure, folder);
}

// --- "Добавление клиента" -----------------------------------------------------------

TFormBaseAdd::TFormBaseAdd(TClientBase& base, TIdsnapProject& project, const TFormatInfo& format, QWidget* parent)
    : QDialog(parent), base_(base), project_(project), format_(format) {
  setObjectName(QStringLiteral("FormBaseAdd"));
  setWindowTitle(QStringLiteral("Добавление клиента"));
  auto* layout = new QVBoxLayout(this);
  ImagePreview_ = new QLabel(this);
  ImagePreview_->setObjectName(QStringLiteral("ImagePreview"));
  ImagePreview_->setAlignment(Qt::AlignCenter);
  ImagePreview_->setFixedSize(kPreviewSide, kPreviewSide);
  // The preview is shown only when the project has a non-empty final bitmap, scaled to fit 220×220
  // with its aspect kept.
  if (const Bitmap32* final = project_.FinalBitmap(); final && !final->Empty())
    ImagePreview_->setPixmap(QPixmap::fromImage(
        final->Image().scaled(ImagePreview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  layout->addWidget(ImagePreview_, 0, Qt::AlignHCenter);
  LabelPhotoFormat_ = new QLabel(QStringLiteral("Формат фото: ") + format_.Name, this);
  LabelPhotoFormat_->setObjectName(QStringLiteral("LabelPhotoFormat"));
  layout->addWidget(LabelPhotoFormat_);
  EditFIO_ = new QLineEdit(this);
  EditFIO_->setObjectName(QStringLiteral("EditFIO"));
  // Key presses reach the filter before the edit changes its text, so EditFIOChange already knows
  // whether a deletion key caused the change.
  EditFIO_->installEventFilter(this);
  auto* labelFIO = new QLabel(QStringLiteral("Фамилия Имя Отчество:"), this);
  labelFIO->setObjectName(QStringLiteral("LabelFIO"));
  labelFIO->setBuddy(EditFIO_);
  layout->addWidget(labelFIO);
  layout->addWidget(EditFIO_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtnSave_ = new QPushButton(QStringLiteral("Добавить"), this);
  BtnSave_->setObjectName(QStringLiteral("BtnSave"));
  // Enter in the name field adds the client.
  BtnSave_->setDefault(true);
  BtnClose_ = new QPushButton(QStringLiteral("Отмена"), this);
  BtnClose_->setObjectName(QStringLiteral("BtnClose"));
  buttons->addWidget(BtnSave_);
  buttons->addWidget(BtnClose_);
  layout->addLayout(buttons);
  // textEdited: the completion's own setText does not come back here.
  connect(EditFIO_, &QLineEdit::textEdited, this, [this] { EditFIOChange(); });
  connect(BtnSave_, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  // Cancel closes without touching the base.
  connect(BtnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

// Marks Delete and Backspace so that the next text change skips completion; without this,
// completion would fill the deleted tail straight back in. The event is always passed on.
bool TFormBaseAdd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditFIO_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) deleting_ = true;
  }
  return QDialog::eventFilter(watched, event);
}

// Completion runs from the second typed character onward. The first hit's ClientID is kept in
// FindID_, and FindAdd_ tells whether there was a hit. Both may stay from an earlier call, which
// is why BtnSaveClick checks the name again before using them.
void TFormBaseAdd::EditFIOChange() {
  const QString text = EditFIO_->text();
  if (!deleting_ && text.size() > 1) {
    TSearchUserIDxs hits;
    FindAdd_ = base_.GetUsersForAdd(text, hits);
    if (FindAdd_) {
      FindID_ = hits.front().ClientID;
      if (const std::optional<QString> full = base_.FillEdit1(FindID_)) {
        // Example: "Ива" typed with the caret at 3 and a full name of 11 characters. The caret
        // goes to 11, then moves back 11 − 3 = 8 with selection, so the next keystroke replaces
        // the suggested tail.
        const int caret = EditFIO_->cursorPosition();
        // The blocker stops setText from raising any further change signal while the completion is
        // put in.
        const QSignalBlocker quiet(EditFIO_);
        EditFIO_->setText(*full);
        // The caret stays; the completed part is selected.
        EditFIO_->setCursorPosition(int(full->size()));
        EditFIO_->cursorBackward(true, int(full->size()) - std::min(caret, int(full->size())));
      }
    }
  }
  // Reset on every change, so a deletion key suppresses completion for one edit only.
  deleting_ = false;
}

// Runs under a busy cursor with the button disabled; each early exit enables the button again
// before its message. The checks come in this order: a non-blank name, a source file that exists
// as a file, and both a final and a source bitmap.
void TFormBaseAdd::BtnSaveClick() {
  BusyCursor busy;
  BtnSave_->setEnabled(false);
  const QString name = EditFIO_->text().trimmed();
  if (name.isEmpty()) {
    BtnSave_->setEnabled(true);
    Tell(kMsgEnterClientName);
    return;
  }
  if (project_.SrcFile().isEmpty() || !QFileInfo(project_.SrcFile()).isFile()) {
    BtnSave_->setEnabled(true);
    Tell(kMsgSourceMissing, MsgIcon::Warning);
    return;
  }
  const Bitmap32* final = project_.FinalBitmap();
  if (!final || final->Empty() || project_.SrcBitmap().Empty()) {
    BtnSave_->setEnabled(true);
    Tell(kMsgClientPhotoNotSaved, MsgIcon::Warning);
    return;
  }
  // The completed client only while the text still names it.
  const bool existing = FindAdd_ && FindID_ >= 0 && FindID_ < base_.GetClientCount() &&
                        base_.Clients[size_t(FindID_)].UserFIO.trimmed() == name;
  // -1 is what gets passed to AddNewUserPhotos when a new client was just created by AddNewUser
  // rather than taken from the completion.
  int client = -1;
  if (existing) {
    client = FindID_;
  } else {
    base_.AddNewUser(name);
  }
  // The photo record points into project_ and format_ and copies only the path and the crop
  // information.
  NewClientPhoto photo;
  photo.SrcPath = project_.SrcFile();
  photo.SrcPhoto = &project_.SrcBitmap();
  photo.ResultPhoto = final;
  photo.FormatPhoto = &format_;
  photo.CropInfo = project_.Croper().CropInfo();
  photo.Effects = &project_.Effects();
  photo.FinalEffects = &project_.FinalEffects();
  // Photos are added only when the base reports no error so far, for example after AddNewUser.
  if (base_.LastError == AddError::None) base_.AddNewUserPhotos(photo, client);
  // Error and failure are taken before the index save, so an index failure below can replace the
  // failure without hiding an earlier add error.
  const AddError error = base_.LastError;
  SaveFailure failure = base_.LastFailure;
  // With no base path no index is written, and only the add's own result counts.
  if (!base_.BasePath.isEmpty()) {
    SaveFailure indexFailure;
    if (!base_.SaveUserDB(base_.IndexFileName(), &indexFailure) && error == AddError::None) {
      // The photo's files are written but no index names them: taken back,
      // so the base stays as it was and a second try adds the photo once.
      base_.WithdrawLastPhoto();
      failure = indexFailure;
      // An index save that fails without naming a cause is still treated as a failure, so the
      // message below is shown.
      if (failure.kind == WriteFailure::None) failure.kind = WriteFailure::Other;
    }
  }
  BtnSave_->setEnabled(true);
  // On any error the dialog stays open for another try; the detail is logged only when there is a
  // disk failure to describe.
  if (error != AddError::None || failure.kind != WriteFailure::None) {
    if (failure.kind != WriteFailure::None)
      LogFailureDetail(QStringLiteral("Adding a photo to the client base"), failure.detail);
    Tell(ClientPhotoNotSavedText(failure, base_.BasePath), MsgIcon::Warning);
    return;
  }
  // Accepted only when the photo and the index were both written.
  accept();
}

// --- The model of both views ---------------------------------------------------------------

ClientBaseModel::ClientBaseModel(QObject* parent) : QAbstractTableModel(parent) {
  // Each thumbnail goes in with QCache's default cost of 1, so at most kCachedThumbnails images
  // stay cached, and the oldest-used ones are evicted.
  thumbnails_.setMaxCost(kCachedThumbnails);
}

// A full reset: the views drop their rows and current index, which is why callers select a row
// again afterwards.
void ClientBaseModel::SetRows(std::vector<ClientBaseRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// A flat table: no index has children.
int ClientBaseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int ClientBaseModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// The key is the name directly followed by the format name; a row out of range gives an empty key.
// FillData compares keys to decide whether a remembered row still shows the same photo.
QString ClientBaseModel::RowKey(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  return rows_[size_t(row)].UserFIO + rows_[size_t(row)].FormatName;
}

// Columns 0 and 4 carry the client and photo indices used by the table-mode actions. UserRole
// gives the format name in any column, which the delegate draws under the name. Thumbnails are
// served only for column 1, the list's model column.
QVariant ClientBaseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const ClientBaseRow& row = rows_[size_t(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0:
        return row.ClientIndex;
      case 1:
        return row.UserFIO;
      case 2:
        return row.FormatName;
      case 3:
        return ShortDate(row.EditDate);
      case 4:
        return row.PhotoIndex;
    }
  }
  if (role == Qt::UserRole) return row.FormatName;
  if (role == kThumbnailRole && index.column() == 1) {
    // A row without a preview file gets a null image, and nothing is cached for it.
    if (row.PreviewFile.isEmpty()) return QImage();
    // The cache is keyed by preview file path, so rows that share a file share one decode.
    if (QImage* cached = thumbnails_.object(row.PreviewFile)) return *cached;
    // Counts real file reads, that is cache misses only.
    ++decodes_;
    QImageReader reader(row.PreviewFile);
    // A thumbnail is small; anything larger is not ours.
    QImage image;
    // QImageReader::size() reads only the header. Images with an unknown size or a side above 880
    // px stay null, and the null result is cached too, so such a file is not opened again.
    if (reader.size().isValid() && reader.size().width() <= 4 * kPreviewSide &&
        reader.size().height() <= 4 * kPreviewSide)
      image = reader.read();
    // The cache takes ownership of the heap copy; the caller gets its own copy.
    thumbnails_.insert(row.PreviewFile, new QImage(image));
    return image;
  }
  return {};
}

// Hidden columns 0 and 4 get an empty title; only horizontal display headers are given.
QVariant ClientBaseModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 1:
      return QStringLiteral("Фамилия Имя Отчество");
    case 2:
      return QStringLiteral("Формат");
    case 3:
      return QStringLiteral("Дата");
  }
  return QString();
}

// The cell is inset 4 px and tinted when selected. A 220 px frame sits centred horizontally, 4 px
// below the cell top. The image is fitted into it keeping its aspect and centred; a missing image
// leaves a white square of the whole frame. Under the frame come the name line and then the format
// line.
void ClientThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  painter->save();
  const QRect cell = option.rect.adjusted(4, 4, -4, -4);
  if (option.state & QStyle::State_Selected) painter->fillRect(cell, option.palette.highlight().color().lighter(160));
  const QRect frame(cell.left() + (cell.width() - kPreviewSide) / 2, cell.top() + 4, kPreviewSide, kPreviewSide);
  const QImage image = index.data(ClientBaseModel::kThumbnailRole).value<QImage>();
  QRect picture = frame;
  if (!image.isNull()) {
    const QSize size = image.size().scaled(frame.size(), Qt::KeepAspectRatio);
    picture = QRect(frame.left() + (frame.width() - size.width()) / 2,
                    frame.top() + (frame.height() - size.height()) / 2, size.width(), size.height());
  }
  // The soft shadow: a few fading rims below and right of the picture.
  for (int i = 4; i >= 1; --i) painter->fillRect(picture.translated(i, i), QColor(0, 0, 0, 18 * (5 - i)));
  if (image.isNull())
    painter->fillRect(picture, Qt::white);
  else
    painter->drawImage(picture, image);
  painter->setPen(QColor(200, 200, 200));
  // Shrunk by one pixel so the outline falls inside the picture rectangle.
  painter->drawRect(picture.adjusted(0, 0, -1, -1));

  QFont font = option.font;
  font.setPointSize(10);
  painter->setFont(font);
  const QFontMetrics metrics(font);
  // The name uses 10 pt and is elided on the left, so the end of a long name stays visible.
  const QRect nameRect(cell.left() + 2, frame.bottom() + 6, cell.width() - 4, metrics.height());
  painter->setPen(Qt::black);
  painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                    metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideLeft, nameRect.width()));
  QFont small = option.font;
  painter->setFont(small);
  const QFontMetrics smallMetrics(small);
  // The format line keeps the view's own font, gray, and is elided on the right.
  const QRect formatRect(cell.left() + 2, nameRect.bottom() + 2, cell.width() - 4, smallMetrics.height());
  painter->setPen(Qt::gray);
  painter->drawText(formatRect, Qt::AlignHCenter | Qt::AlignVCenter,
                    smallMetrics.elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, formatRect.width()));
  // Restores pen, font and state for the next cell painted with the same painter.
  painter->restore();
}

// Every cell has one fixed size, which matches the list's uniform item sizes.
QSize ClientThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {kCellWidth, kCellHeight};
}

// --- "База клиентов" -----------------------------------------------------------------------

TFormUserBaseView::TFormUserBaseView(TClientBase& base, ClientBaseHost& host, SettingsStore& store, QWidget* parent)
    : QDialog(parent), base_(base), host_(host), store_(store) {
  setObjectName(QStringLiteral("FormUserBaseView"));
  setWindowTitle(QStringLiteral("База клиентов"));
  resize(900, 640);
  // The view choice is read before FormCreate, so the first fill and resize already apply to the
  // chosen page.
  BuildControls();
  LoadDBSetting();
  FormCreate();
}

TFormUserBaseView::~TFormUserBaseView() = default;

void TFormUserBaseView::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  PanelFindData_ = new QWidget(this);
  PanelFindData_->setObjectName(QStringLiteral("PanelFindData"));
  auto* find = new QHBoxLayout(PanelFindData_);
  find->setContentsMargins(0, 0, 0, 0);
  EditSearch_ = new QLineEdit(PanelFindData_);
  EditSearch_->setObjectName(QStringLiteral("EditSearch"));
  EditSearch_->setPlaceholderText(QStringLiteral("Фамилия Имя Отчество"));
  ComboBoxFormatList_ = new QComboBox(PanelFindData_);
  ComboBoxFormatList_->setObjectName(QStringLiteral("ComboBoxFormatList"));
  ComboBoxFormatList_->setMinimumWidth(180);
  DateEditStart_ = new QDateEdit(PanelFindData_);
  DateEditStart_->setObjectName(QStringLiteral("DateEditStart"));
  DateEditStart_->setCalendarPopup(true);
  DateEditStart_->setDisplayFormat(texts::DateFormat);
  DateEditEnd_ = new QDateEdit(PanelFindData_);
  DateEditEnd_->setObjectName(QStringLiteral("DateEditEnd"));
  DateEditEnd_->setCalendarPopup(true);
  DateEditEnd_->setDisplayFormat(texts::DateFormat);
  find->addWidget(new QLabel(QStringLiteral("Поиск:"), PanelFindData_));
  find->addWidget(EditSearch_, 1);
  find->addWidget(new QLabel(QStringLiteral("Формат:"), PanelFindData_));
  find->addWidget(ComboBoxFormatList_);
  find->addWidget(new QLabel(QStringLiteral("с"), PanelFindData_));
  find->addWidget(DateEditStart_);
  find->addWidget(new QLabel(QStringLiteral("по"), PanelFindData_));
  find->addWidget(DateEditEnd_);
  layout->addWidget(PanelFindData_);

  PanelFindResults_ = new QWidget(this);
  PanelFindResults_->setObjectName(QStringLiteral("PanelFindResults"));
  auto* results = new QHBoxLayout(PanelFindResults_);
  results->setContentsMargins(0, 0, 0, 0);
  LabelSearchResult_ = new QLabel(PanelFindResults_);
  LabelSearchResult_->setObjectName(QStringLiteral("LabelSearchResult"));
  BtnClearFilter_ = new QPushButton(QStringLiteral("Сбросить поиск"), PanelFindResults_);
  BtnClearFilter_->setObjectName(QStringLiteral("BtnClearFilter"));
  results->addWidget(LabelSearchResult_, 1);
  results->addWidget(BtnClearFilter_);
  // Shown only while a search is active, by FillData.
  PanelFindResults_->hide();
  layout->addWidget(PanelFindResults_);

  model_ = new ClientBaseModel(this);
  // One selection model for both views: a row picked in the thumbnails is the same row in the
  // table.
  selection_ = new QItemSelectionModel(model_, this);

  PageControlView_ = new QStackedWidget(this);
  PageControlView_->setObjectName(QStringLiteral("PageControlView"));
  ViewPages_ = new QStackedWidget(PageControlView_);
  ViewPages_->setObjectName(QStringLiteral("TabVisualView"));
  ImageEnMView_ = new QListView(ViewPages_);
  ImageEnMView_->setObjectName(QStringLiteral("ImageEnMView"));
  ImageEnMView_->setViewMode(QListView::IconMode);
  ImageEnMView_->setResizeMode(QListView::Adjust);
  ImageEnMView_->setMovement(QListView::Static);
  ImageEnMView_->setUniformItemSizes(true);
  ImageEnMView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Whole rows, so the table shows the same selection.
  ImageEnMView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ImageEnMView_->setItemDelegate(new ClientThumbnailDelegate(ImageEnMView_));
  ImageEnMView_->setModel(model_);
  // The list shows column 1, the only column that answers the thumbnail role.
  ImageEnMView_->setModelColumn(1);
  ImageEnMView_->setSelectionModel(selection_);
  ImageEnMView_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* noView = new QWidget(ViewPages_);
  auto* noViewLayout = new QVBoxLayout(noView);
  LabelNoDataFoundView_ = new QLabel(noView);
  LabelNoDataFoundView_->setObjectName(QStringLiteral("LabelNoDataFoundView"));
  LabelNoDataFoundView_->setAlignment(Qt::AlignCenter);
  LabelNoDataFoundView_->setWordWrap(true);
  noViewLayout->addWidget(LabelNoDataFoundView_);
  noView->setObjectName(QStringLiteral("PanelNoResultView"));
  // Page 0 holds the results and page 1 the "nothing found" hint; FillData switches both stacks
  // together.
  ViewPages_->addWidget(ImageEnMView_);
  ViewPages_->addWidget(noView);

  TablePages_ = new QStackedWidget(PageControlView_);
  TablePages_->setObjectName(QStringLiteral("TabTableView"));
  StringGridData_ = new QTableView(TablePages_);
  StringGridData_->setObjectName(QStringLiteral("StringGridData"));
  StringGridData_->setModel(model_);
  StringGridData_->setSelectionModel(selection_);
  StringGridData_->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGridData_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  StringGridData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridData_->verticalHeader()->hide();
  // Index columns hidden; FormResize also sets their widths to zero.
  StringGridData_->setColumnHidden(0, true);
  StringGridData_->setColumnHidden(4, true);
  StringGridData_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* noTable = new QWidget(TablePages_);
  noTable->setObjectName(QStringLiteral("PanelNoResultTable"));
  auto* noTableLayout = new QVBoxLayout(noTable);
  LabelNoDataFoundTable_ = new QLabel(noTable);
  LabelNoDataFoundTable_->setObjectName(QStringLiteral("LabelNoDataFoundTable"));
  LabelNoDataFoundTable_->setAlignment(Qt::AlignCenter);
  LabelNoDataFoundTable_->setWordWrap(true);
  noTableLayout->addWidget(LabelNoDataFoundTable_);
  TablePages_->addWidget(StringGridData_);
  TablePages_->addWidget(noTable);
  // Index 0 is the thumbnails and 1 the table, the mapping LoadDBSetting and CheckBoxTableClick
  // rely on.
  PageControlView_->addWidget(ViewPages_);
  PageControlView_->addWidget(TablePages_);
  layout->addWidget(PageControlView_, 1);

  auto* bottom = new QHBoxLayout;
  CheckBoxTable_ = new QCheckBox(QStringLiteral("Показывать таблицей"), this);
  CheckBoxTable_->setObjectName(QStringLiteral("CheckBoxTable"));
  bottom->addWidget(CheckBoxTable_);
  bottom->addStretch();
  BtnSave_ = new QPushButton(QStringLiteral("Загрузить"), this);
  BtnSave_->setObjectName(QStringLiteral("BtnSave"));
  BtnSave_->setDefault(true);
  BtnDelete_ = new QPushButton(QStringLiteral("Очистка данных"), this);
  BtnDelete_->setObjectName(QStringLiteral("BtnDelete"));
  BtnClose_ = new QPushButton(QStringLiteral("Отмена"), this);
  BtnClose_->setObjectName(QStringLiteral("BtnClose"));
  bottom->addWidget(BtnSave_);
  bottom->addWidget(BtnDelete_);
  bottom->addWidget(BtnClose_);
  layout->addLayout(bottom);

  PopupMenuDelete_ = new QMenu(this);
  MenuItemDelPhoto_ = PopupMenuDelete_->addAction(QStringLiteral("Удалить выделенные"));
  MenuItemDelPhoto_->setObjectName(QStringLiteral("MenuItemDelPhoto"));
  MenuItemDropDataBase_ = PopupMenuDelete_->addAction(QStringLiteral("Очистить базу клиентов"));
  MenuItemDropDataBase_->setObjectName(QStringLiteral("MenuItemDropDataBase"));
  PopupMenuView_ = new QMenu(this);
  LoadPhotoItem_ = PopupMenuView_->addAction(QStringLiteral("Загрузить выбранное фото"));
  LoadPhotoItem_->setObjectName(QStringLiteral("LoadPhotoItem"));
  ItemDel_ = PopupMenuView_->addAction(QStringLiteral("Удалить выделенные"));
  ItemDel_->setObjectName(QStringLiteral("ItemDel"));
  ItemDel_->setShortcut(QKeySequence(Qt::Key_Delete));
  ItemDel_->setShortcutContext(Qt::WindowShortcut);
  addAction(ItemDel_);  // the key works without the menu open

  TimerSearch_ = new QTimer(this);
  TimerSearch_->setObjectName(QStringLiteral("TimerSearch"));
  // Each change restarts the single shot, so FillData runs once, kSearchDelayMs after the last
  // change.
  TimerSearch_->setSingleShot(true);
  TimerSearch_->setInterval(kSearchDelayMs);

  connect(TimerSearch_, &QTimer::timeout, this, [this] { FillData(); });
  connect(EditSearch_, &QLineEdit::textChanged, this, [this] { SearchChanged(); });
  connect(ComboBoxFormatList_, &QComboBox::currentIndexChanged, this, [this] { SearchChanged(); });
  connect(DateEditStart_, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
  connect(DateEditEnd_, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
  connect(BtnClearFilter_, &QPushButton::clicked, this, [this] { BtnClearFilterClick(); });
  connect(CheckBoxTable_, &QCheckBox::toggled, this, [this] { CheckBoxTableClick(); });
  connect(BtnSave_, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  // The Load button, its context item and double clicks in both views all go through the same
  // checks in BtnSaveClick.
  connect(LoadPhotoItem_, &QAction::triggered, this, [this] { BtnSaveClick(); });
  connect(BtnDelete_, &QPushButton::clicked, this,
          [this] { PopupMenuDelete_->popup(BtnDelete_->mapToGlobal(QPoint(0, BtnDelete_->height()))); });
  connect(MenuItemDelPhoto_, &QAction::triggered, this, [this] { MenuItemDelPhotoClick(); });
  connect(ItemDel_, &QAction::triggered, this, [this] { MenuItemDelPhotoClick(); });
  connect(MenuItemDropDataBase_, &QAction::triggered, this, [this] { MenuItemDropDataBaseClick(); });
  connect(BtnClose_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ImageEnMView_, &QListView::doubleClicked, this, [this] { BtnSaveClick(); });
  connect(StringGridData_, &QTableView::doubleClicked, this, [this] { BtnSaveClick(); });
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(ImageEnMView_), static_cast<QAbstractItemView*>(StringGridData_)})
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { PopupMenuView_->popup(view->viewport()->mapToGlobal(at)); });
  // Keeps the row and its key whenever the current row moves, for FillData to restore after a
  // refill.
  connect(selection_, &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { Remember(current.row()); });
}

void TFormUserBaseView::LoadDBSetting() {
  // A missing setting means thumbnails.
  const std::optional<bool> table = store_.ReadBool(kProductKey, kDBTableValue);
  // Blocked so that setting the box does not run CheckBoxTableClick; the page is set directly
  // instead.
  const QSignalBlocker quiet(CheckBoxTable_);
  CheckBoxTable_->setChecked(table.value_or(false));
  PageControlView_->setCurrentIndex(CheckBoxTable_->isChecked() ? 1 : 0);
}

void TFormUserBaseView::FormCreate() {
  // The default dates are filled first, because the date edits below start from FDef_StartDate and
  // FDef_EndDate.
  base_.FillStartEndDateBasic(true);
  {
    // Filling the controls with signals blocked starts no timer; the first search runs directly
    // below.
    const QSignalBlocker a(ComboBoxFormatList_), b(DateEditStart_), c(DateEditEnd_), d(EditSearch_);
    ComboBoxFormatList_->clear();
    ComboBoxFormatList_->addItem(kAnyFormat);
    ComboBoxFormatList_->addItems(base_.Formats);
    ComboBoxFormatList_->setCurrentIndex(0);
    DateEditStart_->setDate(base_.FDef_StartDate.date());
    DateEditEnd_->setDate(base_.FDef_EndDate.date());
  }
  FillData();
  FormResize();
  // Points the remembered row at row 0 and its key, so later refills reselect the first row while
  // it still shows that photo.
  LastID_ = 0;
  LastFIO_ = model_->RowKey(0);
  ShowBaseState();
}

void TFormUserBaseView::ShowBaseState() {
  // "Any" counts either shown rows or clients in the base, so the filters stay usable when a
  // search finds nothing in a non-empty base.
  const bool any = model_->rowCount() > 0 || base_.GetClientCount() > 0;
  PanelFindData_->setEnabled(any);
  BtnDelete_->setEnabled(any);
  ItemDel_->setEnabled(any);
  const QString hint = any ? kHintNothingFound : kHintAddClients;
  LabelNoDataFoundView_->setText(hint);
  LabelNoDataFoundTable_->setText(hint);
  // A base with rows always opens with a row selected.
  if (model_->rowCount() > 0 && !selection_->hasSelection()) SelectRow(0);
}

bool TFormUserBaseView::SearchActive() const {
  // Active when the text is not blank, a real format is chosen (index 0 is kAnyFormat), or either
  // date differs from its default as a short date.
  return !EditSearch_->text().trimmed().isEmpty() || ComboBoxFormatList_->currentIndex() > 0 ||
         ShortDate(DateEditStart_->date().startOfDay()) != ShortDate(base_.FDef_StartDate) ||
         ShortDate(DateEditEnd_->date().startOfDay()) != ShortDate(base_.FDef_EndDate);
}

void TFormUserBaseView::FillData() {
  // Stopping the timer makes a direct call cancel a pending debounced one.
  TimerSearch_->stop();
  ++searches_;
  TSearchUserIDxs hits;
  if (SearchActive()) {
    // A date left at its default (as a short date) filters nothing.
    base_.Filter_Start_Date = ShortDate(DateEditStart_->date().startOfDay()) == ShortDate(base_.FDef_StartDate)
                                  ? base_.FDef_StartDate
                                  : DateEditStart_->date().startOfDay();
    base_.Filter_End_Date = ShortDate(DateEditEnd_->date().startOfDay()) == ShortDate(base_.FDef_EndDate)
                                ? base_.FDef_EndDate
                                : DateEditEnd_->date().startOfDay();
    base_.Filter_Format = ComboBoxFormatList_->currentIndex() > 0 ? ComboBoxFormatList_->currentText() : kAnyFormat;
    base_.GetUsersByFiltersOne(EditSearch_->text().trimmed(), hits);
    // Both branches hand the hits to the same row builder; only the query differs.
    model_->SetRows(base_.FillAllData_FilterOutside(hits));
    LabelSearchResult_->setText(QStringLiteral("Результаты поиска: %1 фото").arg(model_->rowCount()));
    PanelFindResults_->show();
  } else {
    PanelFindResults_->hide();
    base_.Filter_Start_Date = base_.FDef_StartDate;
    base_.Filter_End_Date = base_.FDef_EndDate;
    base_.Filter_Format = kAnyFormat;
    base_.GetUsersAllB(hits);
    model_->SetRows(base_.FillAllData_FilterOutside(hits));
  }
  // The remembered row is reselected only if it is in range and its key still matches, so a refill
  // never selects a different photo that moved into that position.
  if (LastID_ >= 0 && LastID_ < model_->rowCount() && model_->RowKey(LastID_) == LastFIO_) SelectRow(LastID_);
  const bool found = model_->rowCount() > 0;
  ViewPages_->setCurrentIndex(found ? 0 : 1);
  TablePages_->setCurrentIndex(found ? 0 : 1);
  // Loading is disabled while nothing is shown.
  BtnSave_->setEnabled(found);
  LoadPhotoItem_->setEnabled(found);
}

// Text and format changes only restart the debounce timer.
void TFormUserBaseView::SearchChanged() { TimerSearch_->start(); }

void TFormUserBaseView::DateChanged() {
  // Keeps start ≤ end by swapping. Example: start the 10th and end the 5th become start the 5th
  // and end the 10th, with signals blocked so the swap does not call back here.
  if (DateEditEnd_->date() < DateEditStart_->date()) {
    const QSignalBlocker a(DateEditStart_), b(DateEditEnd_);
    const QDate start = DateEditStart_->date();
    DateEditStart_->setDate(DateEditEnd_->date());
    DateEditEnd_->setDate(start);
  }
  TimerSearch_->start();
}

// The results panel hides at once, but the refill waits for the timer like any other change.
void TFormUserBaseView::BtnClearFilterClick() {
  PanelFindResults_->hide();
  // The default dates are filled again before the edits are reset to them.
  base_.FillStartEndDateBasic(false);
  {
    const QSignalBlocker a(ComboBoxFormatList_), b(DateEditStart_), c(DateEditEnd_), d(EditSearch_);
    EditSearch_->clear();
    ComboBoxFormatList_->setCurrentIndex(0);
    DateEditStart_->setDate(base_.FDef_StartDate.date());
    DateEditEnd_->setDate(base_.FDef_EndDate.date());
  }
  TimerSearch_->start();
}

void TFormUserBaseView::Remember(int row) {
  // A cleared current index (row -1) leaves the last valid row remembered.
  if (row < 0) return;
  LastID_ = row;
  LastFIO_ = model_->RowKey(row);
}

int TFormUserBaseView::CurrentRow() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Out-of-range rows are ignored, including -1 after an emptied model. The current index goes to
// column 1 so the list, which shows that column, sees it.
void TFormUserBaseView::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex index = model_->index(row, 1);
  selection_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TFormUserBaseView::GetSelectedCount() const {
  QSet<int> rows;
  // Row selection puts one index per column in the list, so rows are counted through a set; a
  // single selected row counts as 1.
  for (const QModelIndex& index : selection_->selectedIndexes()) rows.insert(index.row());
  return int(rows.size());
}

void TFormUserBaseView::BtnSaveClick() {
  // The checks run in this order: an empty base, then no selection, then more than one selected.
  if (base_.GetClientCount() == 0) return Tell(kMsgBaseEmpty);
  const int count = GetSelectedCount();
  if (count == 0) return Tell(kMsgChoosePhoto);
  if (count > 1) return Tell(kMsgChooseOnePhoto);
  // Table mode uses the current row; thumbnail mode uses the row of the first selected index.
  const int row = CheckBoxTable_->isChecked() ? CurrentRow() : selection_->selectedIndexes().front().row();
  if (row < 0 || row >= model_->rowCount()) return Tell(kMsgChoosePhoto);
  const ClientBaseRow& hit = model_->Rows()[size_t(row)];
  int client = hit.ClientIndex, photo = hit.PhotoIndex;
  // In thumbnail mode client and photo are looked up again by preview name; if that fails the
  // window stays open without a message.
  if (!CheckBoxTable_->isChecked() && !base_.FindUserPhotoBySmallPrewName(hit.PreviewName, client, photo)) return;
  // A photo that did not open was explained by the open road; the window stays.
  if (base_.GetBaseUser(host_, client, photo) != BaseLoadResult::Done) return;
  // The loaded final bitmap is shown before the window closes.
  host_.ShowCroppedPhoto(host_.IdsnapProject().FinalBitmap());
  accept();
}

// A successful save ends here. On failure the base's unsaved changes are discarded, a failure
// without a cause is counted as Other, the detail is logged and the message is shown.
void TFormUserBaseView::SaveChange(const QString& head, const std::function<bool(SaveFailure*)>& save) {
  SaveFailure failure;
  if (save(&failure)) return;
  base_.DiscardChanges();
  if (failure.kind == WriteFailure::None) failure.kind = WriteFailure::Other;
  LogFailureDetail(QStringLiteral("Changing the client base"), failure.detail);
  Tell(ClientBaseNotChangedText(head, failure, base_.BasePath), MsgIcon::Warning);
}

void TFormUserBaseView::MenuItemDelPhotoClick() {
  if (GetSelectedCount() == 0) return;
  // Table mode deletes only the current row, even when several rows are selected.
  if (CheckBoxTable_->isChecked()) {
    const int row = CurrentRow();
    if (row < 0) return Tell(kMsgChooseClientToDelete);
    if (!Ask(kAskDeletePhotos)) return;
    // A copy of the row, taken before the delete and the refill replace the rows.
    const ClientBaseRow hit = model_->Rows()[size_t(row)];
    base_.DeleteUserPhotoByID(hit.ClientIndex, hit.PhotoIndex);
    SaveChange(kMsgClientPhotosNotDeleted,
               [&](SaveFailure* failure) { return base_.SaveUserDB(base_.IndexFileName(), failure); });
    selection_->clear();
    FillData();
    // Keeps the same position, clamped to the new last row. Example: deleting row 4 of 5 selects
    // row min(4, 3) = 3; an emptied list gives -1, which SelectRow ignores.
    SelectRow(std::min(row, model_->rowCount() - 1));
  } else {
    if (!Ask(kAskDeletePhotos)) return;
    // Names are collected before any delete, since deleting shifts the row and photo indices that
    // the selection refers to.
    QStringList names;
    for (const QModelIndex& index : selection_->selectedIndexes())
      names << model_->Rows()[size_t(index.row())].PreviewName;
    // Painting is paused while many photos are deleted and the list is rebuilt.
    setUpdatesEnabled(false);
    for (const QString& name : names) {
      int client = -1, photo = -1;
      if (base_.FindUserPhotoBySmallPrewName(name, client, photo)) base_.DeleteUserPhotoByID(client, photo);
    }
    SaveChange(kMsgClientPhotosNotDeleted,
               [&](SaveFailure* failure) { return base_.SaveUserDB(base_.IndexFileName(), failure); });
    selection_->clear();
    FillData();
    setUpdatesEnabled(true);
  }
  // Updates the enabled controls and hints, since the base may now be empty.
  ShowBaseState();
}

void TFormUserBaseView::MenuItemDropDataBaseClick() {
  if (!Ask(kAskDropBase)) return;
  SaveChange(kMsgClientBaseNotCleared, [&](SaveFailure* failure) {
    // The busy cursor lasts only while DropBase runs inside the save callback.
    BusyCursor busy;
    return base_.DropBase(false, failure);
  });
  selection_->clear();
  FillData();
  ShowBaseState();
}

void TFormUserBaseView::CheckBoxTableClick() {
  // After switching pages, widths are recomputed for the view now shown.
  PageControlView_->setCurrentIndex(CheckBoxTable_->isChecked() ? 1 : 0);
  FormResize();
}

void TFormUserBaseView::FormResize() {
  const int scroll = ImageEnMView_->verticalScrollBar()->sizeHint().width();
  // The width counts the scroll bar whether or not it is visible. Columns are the cell widths that
  // fit beside room for a scroll bar.
  const int width = ImageEnMView_->viewport()->width() + (ImageEnMView_->verticalScrollBar()->isVisible() ? scroll : 0);
  const int columns = (width - scroll) / ClientThumbnailDelegate::kCellWidth;
  if (columns >= 1) {
    // The leftover is spread over columns + 1 gaps and halved, since spacing lies around every
    // item. Example, if kCellWidth were 250: width 1000 and scroll 17 give 3 columns, 983 % 250 =
    // 233, 233 / 4 = 58, so spacing is 29.
    const int border = ((width - scroll) % ClientThumbnailDelegate::kCellWidth) / (columns + 1);
    ImageEnMView_->setSpacing(border / 2);
  } else {
    ImageEnMView_->setSpacing(0);
  }
  StringGridData_->setColumnWidth(0, 0);
  StringGridData_->setColumnWidth(4, 0);
  StringGridData_->setColumnWidth(2, 180);
  StringGridData_->setColumnWidth(3, 110);
  const int rowsHeight = model_->rowCount() * StringGridData_->verticalHeader()->defaultSectionSize() +
                         StringGridData_->horizontalHeader()->height();
  // The name column takes what is left after a fixed 299 px, and 20 px less when the rows overflow
  // the view; it is never below 60.
  const int nameWidth = StringGridData_->width() - 299 - (rowsHeight > StringGridData_->height() ? 20 : 0);
  StringGridData_->setColumnWidth(1, std::max(60, nameWidth));
}

void TFormUserBaseView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The viewport's width is known only after the base resize has been handled.
  FormResize();
}

void TFormUserBaseView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Widths are computed again once the dialog first has its real size.
  FormResize();
}

// Closing adds nothing; the setting is written in done.
void TFormUserBaseView::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void TFormUserBaseView::done(int result) {
  // The view choice is written once, whichever way the dialog ends; the flag keeps repeated done
  // calls from writing again.
  if (!settingWritten_) {
    settingWritten_ = true;
    store_.WriteBool(kProductKey, kDBTableValue, CheckBoxTable_->isChecked());
  }
  QDialog::done(result);
}

}  // namespace idsnap::print
