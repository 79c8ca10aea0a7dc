/*
 * Lets the user collect PNG and PSD files, choose or create a costume group, and import each file
 * into that group's folder under the data folder's clothes folder. The browser list and `files_`
 * grow and shrink together, one entry per row, so a row index means the same file in both.
 * `UpdateComponents` runs after every change to enable Delete and Import. Import switches the
 * stacked pages to the progress page, runs `ImportCostume` once per file while the progress bar
 * and preview update, writes a journal record, and closes with Accepted only when no file failed.
 */
#include "retouch/ui/form_import_cast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"
#include "retouch/actions_editor.h"
#include "retouch/costume_import.h"

namespace idsnap::retouch {

namespace {

const QString kCaption = QStringLiteral("Импорт шаблонов");
const QString kMaleCategory = QStringLiteral("Мужская штатская");
const QString kMsgGroupExists = QStringLiteral("Группа с таким названием уже существует.");
const QString kMsgGroupInvalid = QStringLiteral("Недопустимое название группы.");
const QString kMsgNoFolder = QStringLiteral("Не удалось создать папку для файлов.");
const QString kMsgFailed = QStringLiteral(
    "Не удалось импортировать один или несколько файлов. При импорте используйте файлы PNG или PSD с каналом "
    "прозрачности.");
const QString kMsgDone = QStringLiteral("Импорт костюмов был успешно завершен.");
// Thumbnail size in the browser, also used as the load size asked of the picture loader.
constexpr int kThumbWidth = 90, kThumbHeight = 75;

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// A file that fails to load still gets a browser entry, just with an empty icon; `AddFiles` adds
// it either way. The loaded bitmap is scaled again with the aspect kept, so a 180×100 picture
// becomes 90×50 inside the 90×75 cell.
QIcon BrowserIcon(const QString& path) {
  PictureLoadRequest request;
  request.source = path;
  request.width = kThumbWidth;
  request.height = kThumbHeight;
  PictureLoadResult loaded = LoadPictureToBitmap32(request);
  if (!loaded.Ok()) return QIcon();
  return QIcon(QPixmap::fromImage(
      loaded.bitmap.Image().scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace

TFormImportCast::TFormImportCast(const QString& appDataPath, TLogManager* log, QWidget* parent)
    : QDialog(parent), appDataPath_(appDataPath), log_(log) {
  setObjectName(QStringLiteral("FormImportCast"));
  setWindowTitle(kCaption);
  BuildControls();
  QStringList categories;
  // The combo is filled from the existing group folders. The male group is preferred; otherwise
  // the first group is chosen, or -1 when there are none. With -1 the combo stays empty and
  // `UpdateComponents` keeps Import disabled.
  TActionsEditor::GetCastingCategorys(appDataPath_, categories);
  FComboBoxCategory->addItems(categories);
  const int male = FComboBoxCategory->findText(kMaleCategory);
  FComboBoxCategory->setCurrentIndex(male >= 0 ? male : (categories.isEmpty() ? -1 : 0));
  pageControl_->setCurrentWidget(pageMain_);
  UpdateComponents();
}

void TFormImportCast::BuildControls() {
  auto* root = new QVBoxLayout(this);
  auto* info = Label(QStringLiteral("LabelInfo"),
                     QStringLiteral("Здесь можно импортировать костюмы в формате PSD и PNG с каналом прозрачности "
                                    "для дальнейшего использования в программе."),
                     this);
  info->setWordWrap(true);
  root->addWidget(info);

  pageControl_ = new QStackedWidget(this);
  pageControl_->setObjectName(QStringLiteral("PageControl"));
  root->addWidget(pageControl_, 1);

  pageMain_ = new QWidget(pageControl_);
  pageMain_->setObjectName(QStringLiteral("TabSheetMain"));
  auto* main = new QVBoxLayout(pageMain_);
  main->addWidget(Label(QStringLiteral("LabelCategory"), QStringLiteral("Группа шаблонов:"), pageMain_));
  auto* groupRow = new QHBoxLayout;
  FComboBoxCategory = new QComboBox(pageMain_);
  FComboBoxCategory->setObjectName(QStringLiteral("ComboBoxCategory"));
  FButtonNewGroup = Button(QStringLiteral("ButtonNewGroup"), QStringLiteral("Создать группу"), pageMain_);
  groupRow->addWidget(FComboBoxCategory, 1);
  groupRow->addWidget(FButtonNewGroup);
  main->addLayout(groupRow);
  FCheckBoxNumbers = new QCheckBox(QStringLiteral("Сохранять как \"001.png\", \"002.png\" и т.д."), pageMain_);
  FCheckBoxNumbers->setObjectName(QStringLiteral("CheckBoxNumbers"));
  main->addWidget(FCheckBoxNumbers);
  main->addWidget(Label(QStringLiteral("LabelFiles"), QStringLiteral("Файлы костюмов:"), pageMain_));
  FImageBrowser = new QListWidget(pageMain_);
  FImageBrowser->setObjectName(QStringLiteral("ImageBrowser"));
  FImageBrowser->setViewMode(QListView::IconMode);
  FImageBrowser->setIconSize(QSize(kThumbWidth, kThumbHeight));
  FImageBrowser->setResizeMode(QListView::Adjust);
  FImageBrowser->setMovement(QListView::Static);
  FImageBrowser->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Long file names are cut on the left so their ends, usually the distinguishing part, stay
  // visible.
  FImageBrowser->setTextElideMode(Qt::ElideLeft);
  FImageBrowser->setMinimumSize(420, 240);
  main->addWidget(FImageBrowser, 1);
  // The hint is a child of the browser, not of the page, so it can lie over the list;
  // `UpdateComponents` sizes it to the viewport and shows it only while the list is empty.
  FLabelAdd = Label(QStringLiteral("LabelAdd"),
                    QStringLiteral("Для добавления файлов щелкните двойным нажатием мышки..."), FImageBrowser);
  FLabelAdd->setAlignment(Qt::AlignCenter);
  // Both the hint and the viewport are watched because a double-click may land on either; see
  // `eventFilter`.
  FLabelAdd->installEventFilter(this);
  FImageBrowser->viewport()->installEventFilter(this);
  auto* fileRow = new QHBoxLayout;
  FButtonAdd = Button(QStringLiteral("ButtonAdd"), QStringLiteral("Добавить файлы"), pageMain_);
  FButtonDel = Button(QStringLiteral("ButtonDel"), QStringLiteral("Удалить файлы"), pageMain_);
  fileRow->addWidget(FButtonAdd);
  fileRow->addWidget(FButtonDel);
  fileRow->addStretch(1);
  main->addLayout(fileRow);
  pageControl_->addWidget(pageMain_);

  pageProgress_ = new QWidget(pageControl_);
  pageProgress_->setObjectName(QStringLiteral("TabSheetProgress"));
  auto* progress = new QVBoxLayout(pageProgress_);
  progress->addWidget(Label(QStringLiteral("LabelPreview"), QStringLiteral("Предпросмотр:"), pageProgress_));
  FImageEnView = new LayeredImageView(pageProgress_);
  FImageEnView->setObjectName(QStringLiteral("ImageEnView"));
  FImageEnView->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  progress->addWidget(FImageEnView, 1);
  progress->addWidget(Label(QStringLiteral("LabelProgressCaption"), QStringLiteral("Прогресс:"), pageProgress_));
  auto* barRow = new QHBoxLayout;
  FProgressBar = new QProgressBar(pageProgress_);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  FLabelProgress = Label(QStringLiteral("LabelProgress"), QStringLiteral("0%"), pageProgress_);
  barRow->addWidget(FProgressBar, 1);
  barRow->addWidget(FLabelProgress);
  progress->addLayout(barRow);
  pageControl_->addWidget(pageProgress_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FButtonImport = Button(QStringLiteral("ButtonImport"), QStringLiteral("Импортировать"), this);
  FButtonImport->setDefault(true);
  FButtonCancel = Button(QStringLiteral("ButtonCancel"), QStringLiteral("Отмена"), this);
  buttons->addWidget(FButtonImport);
  buttons->addWidget(FButtonCancel);
  root->addLayout(buttons);
  setFixedSize(560, 520);

  connect(FButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  connect(FButtonDel, &QPushButton::clicked, this, [this] { ButtonDelClick(); });
  connect(FButtonNewGroup, &QPushButton::clicked, this, [this] { ButtonNewGroupClick(); });
  connect(FButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
  connect(FButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(FImageBrowser, &QListWidget::itemSelectionChanged, this, [this] { UpdateComponents(); });
  connect(FComboBoxCategory, &QComboBox::currentIndexChanged, this, [this] { UpdateComponents(); });
}

bool TFormImportCast::eventFilter(QObject* watched, QEvent* event) {
  // A double-click opens the add-files prompt only while the list is empty. Once items exist,
  // double-clicks go through to the list unchanged.
  if ((watched == FLabelAdd || watched == FImageBrowser->viewport()) && event->type() == QEvent::MouseButtonDblClick &&
      FImageBrowser->count() == 0) {
    ButtonAddClick();
    return true;
  }
  // The hint's resizes are passed on untouched rather than handled here.
  if (watched == FLabelAdd && event->type() == QEvent::Resize) return false;
  return QDialog::eventFilter(watched, event);
}

void TFormImportCast::UpdateComponents() {
  FLabelAdd->setVisible(FImageBrowser->count() == 0);
  FLabelAdd->setGeometry(FImageBrowser->viewport()->geometry());
  FButtonDel->setEnabled(!FImageBrowser->selectedItems().isEmpty());
  // Import needs at least one file and a chosen group, and it stays off while the progress page is
  // showing, so it cannot be pressed again during or after an import.
  FButtonImport->setEnabled(FImageBrowser->count() > 0 && FComboBoxCategory->currentIndex() >= 0 &&
                            pageControl_->currentWidget() == pageMain_);
}

// ---- Files -----------------------------------------------------------------------

void TFormImportCast::AddFiles(const QStringList& files) {
  // The same path may be added twice, and each copy is imported on its own.
  for (const QString& file : files) {
    auto* item = new QListWidgetItem(BrowserIcon(file), QFileInfo(file).fileName(), FImageBrowser);
    item->setToolTip(file);
    files_ << file;
  }
  UpdateComponents();
}

void TFormImportCast::ButtonAddClick() {
  FileRequest request;
  request.filter = QStringLiteral("Файлы костюмов (*.png *.psd)");
  request.multiple = true;
  const FileChoice choice = Prompts::Current().OpenFiles(request);
  if (!choice.accepted) return;
  QStringList existing;
  for (const QString& file : choice.files)
    if (QFileInfo(file).isFile()) existing << file;
  AddFiles(existing);
}

void TFormImportCast::ButtonDelClick() {
  const QList<QListWidgetItem*> selected = FImageBrowser->selectedItems();
  if (selected.isEmpty()) return;
  // One selected picture goes per press, the current one when it is selected.
  QListWidgetItem* item = FImageBrowser->currentItem() && FImageBrowser->currentItem()->isSelected()
                              ? FImageBrowser->currentItem()
                              : selected.first();
  // The same row is removed from the browser and from `files_`, which keeps the two lists aligned
  // by index.
  const int row = FImageBrowser->row(item);
  delete FImageBrowser->takeItem(row);
  files_.removeAt(row);
  UpdateComponents();
}

// ---- Groups ----------------------------------------------------------------------

bool TFormImportCast::CheckGroupName(const QString& Name) {
  QStringList existing;
  for (int i = 0; i < FComboBoxCategory->count(); ++i) existing << FComboBoxCategory->itemText(i);
  // The name is cleaned of characters not allowed in file names before the check, and it is
  // compared against every group in the combo, including ones created in this session.
  switch (CheckCostumeGroupName(RemoveInvalidFileNameChars(Name), existing)) {
    case GroupNameCheck::Ok:
      return true;
    case GroupNameCheck::Exists:
      Prompts::Current().ShowMessageBox(kMsgGroupExists, {MsgButtons::OK, MsgIcon::Information});
      return false;
    case GroupNameCheck::Invalid:
      Prompts::Current().ShowMessageBox(kMsgGroupInvalid, {MsgButtons::OK, MsgIcon::Information});
      return false;
  }
  // Reached only for a check result outside the three handled cases, which counts as rejected.
  return false;
}

void TFormImportCast::ButtonNewGroupClick() {
  EditRequest request;
  request.title = FButtonNewGroup->text();
  request.message = QStringLiteral("Введите название новой группы одежды:");
  request.text = QStringLiteral("Новая группа");
  const std::optional<QString> name =
      Prompts::Current().EditText(request, [this](const QString& text) { return CheckGroupName(text); });
  if (!name) return;
  const QString clean = RemoveInvalidFileNameChars(*name);
  // The check ran in the window; a host that skips it must not get past it.
  QStringList existing;
  for (int i = 0; i < FComboBoxCategory->count(); ++i) existing << FComboBoxCategory->itemText(i);
  // The cleaned name is checked again here, with the same list, so the combo never gets a
  // duplicate or invalid group even if the prompt returned text its validator rejected.
  if (CheckCostumeGroupName(clean, existing) != GroupNameCheck::Ok) return;
  // Only the combo gets the new group; its folder is created by `ButtonImportClick` when the first
  // import into it runs.
  FComboBoxCategory->addItem(clean);
  FComboBoxCategory->setCurrentIndex(FComboBoxCategory->count() - 1);
  UpdateComponents();
}

// ---- Import ----------------------------------------------------------------------

void TFormImportCast::ButtonImportClick() {
  if (files_.isEmpty() || FComboBoxCategory->currentIndex() < 0) return;
  QString root = appDataPath_;
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  const QString folder =
      root + GetClothesFolderName(root) + QLatin1Char('/') + FComboBoxCategory->currentText() + QLatin1Char('/');
  if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
  // Checked a second time because `mkpath` may fail; in that case nothing has been imported and
  // the window stays on the main page.
  if (!QFileInfo(folder).isDir()) {
    Prompts::Current().ShowMessageBox(kMsgNoFolder, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  pageControl_->setCurrentWidget(pageProgress_);
  FProgressBar->setValue(0);
  FLabelProgress->setText(QStringLiteral("0%"));
  UpdateComponents();
  // The next number used for "001"-style names. It only moves on after a successful import, so
  // with three files where the second fails, the first and third become 001 and 002.
  int a = 1;
  bool failed = false;
  const int count = int(files_.size());
  for (int p = 0; p < count; ++p) {
    // The percent is set before that file is imported; with four files the bar shows 25, 50, 75
    // and 100.
    const int percent = Round((p + 1) / double(count) * 100);
    FProgressBar->setValue(percent);
    FLabelProgress->setText(QStringLiteral("%1%").arg(percent));
    // Lets the bar, label and preview repaint between files, since the loop runs on the UI thread.
    QApplication::processEvents();
    CostumeImportRequest request;
    request.sourceFile = files_[p];
    request.targetFolder = folder;
    request.baseName = FCheckBoxNumbers->isChecked() ? QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0'))
                                                     : ExtractFileNameWithoutExt(files_[p]);
    // The callback shows each picture the import produces, drawn in blend mode so its transparency
    // shows in the preview.
    const CostumeImportResult result = ImportCostume(request, [this](const Bitmap32& picture) {
      Bitmap32 shown = picture;
      shown.DrawMode = dmBlend;
      FImageEnView->SetBitmap(std::move(shown));
    });
    if (result.outcome == CostumeImportOutcome::Imported)
      ++a;
    else
      failed = true;
  }
  // The journal record is written whether or not any file failed, and only when a log was given.
  if (log_) log_->AddRecord(LogKind::ImportCostumes, LogText::CostumesImported());
  if (failed) {
    Prompts::Current().ShowMessageBox(kMsgFailed, {MsgButtons::OK, MsgIcon::Warning});
    // After a failure the window stays open on the progress page; Import stays disabled there, so
    // Cancel is the way out.
    return;
  }
  Prompts::Current().ShowMessageBox(kMsgDone, {MsgButtons::OK, MsgIcon::Information});
  accept();
}

void OpenCostumeImport(const QString& appDataPath, TLogManager* log, QWidget* parent) {
  // The window lives on the stack, so it is freed when `exec` returns.
  TFormImportCast form(appDataPath, log, parent);
  form.exec();
}

}  // namespace idsnap::retouch
