/*
 * A dialog that writes one of four pictures to a file and starts the external editor program named
 * in the application settings. Finished and cropped pictures are sent for editing and printing,
 * and the dialog then closes accepted. The two source variants switch to a waiting page that keeps
 * the written file name in FWaitFileName and a project snapshot in sent_; the refresh button reads
 * the file back and HandBack writes it into the project. A remembered variant makes the
 * constructor send at once, and OpenExEditor shows the window only when that did not already
 * accept it. The waited-for file is deleted when the dialog is destroyed.
 */
#include "retouch/ui/form_ex_editor.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/prompts.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"

namespace idsnap::retouch {

namespace {

const QString kMsgOpenFailed =
    QStringLiteral("Не удалось открыть указанный файл. Возможно он был перемещен или удален.");
const QString kMsgStartFailed = QStringLiteral("Не удалось запустить внешний редактор.");

// The picture fitted into side × side, proportions kept, centred.
QIcon FittedIcon(const QImage& picture, int side) {
  // The transparent glyph keeps non-square pictures centred: 400×300 at side 200 scales to
  // 200×150, drawn at (0, 25). An empty picture gives a null icon.
  QImage glyph(side, side, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
  const QImage scaled = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter p(&glyph);
  p.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
  p.end();
  return QIcon(QPixmap::fromImage(glyph));
}

}  // namespace

TFormExEditor::TFormExEditor(EditorHost& host, const QString& dataFolder, QWidget* parent)
    : QDialog(parent), host_(host), dataFolder_(dataFolder), sent_(host.IdsnapProject()) {
  setObjectName(QStringLiteral("FormExEditor"));
  setWindowTitle(QStringLiteral("Внешний редактор"));
  BuildControls();
  // The dialog starts with no file to wait for, on the variants page, with previews built before
  // any automatic send.
  FWaitFileName.clear();
  pages_->setCurrentWidget(FPageVariants);
  UpdatePageButtons();
  UpdateExportPreviews();
  switch (ApplicationSettings().ExternalPhotoEditorCmd) {
    // The remembered variant is sent at once; finished and cropped only when their buttons are
    // enabled, that is when their picture exists.
    case 1:
      if (ButtonExport(ExportVariant::Finished)->isEnabled()) Send(ExportVariant::Finished);
      break;
    case 2:
      if (ButtonExport(ExportVariant::Cropped)->isEnabled()) Send(ExportVariant::Cropped);
      break;
    case 3:
      Send(ExportVariant::SourceFile);
      break;
    case 4:
      Send(ExportVariant::SourcePicture);
      break;
    // Zero or any other value shows the dialog for a choice.
    default:
      break;
  }
}

TFormExEditor::~TFormExEditor() {
  // The waited-for file is deleted whether or not it was read back.
  if (!FWaitFileName.isEmpty()) QFile::remove(FWaitFileName);
}

void TFormExEditor::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  layout->addWidget(pages_);

  FPageVariants = new QWidget(pages_);
  FPageVariants->setObjectName(QStringLiteral("PageVariants"));
  auto* variants = new QVBoxLayout(FPageVariants);
  struct Row {
    const char* name;
    const char* caption;
  };
  // Row order matters: button i sends ExportVariant(i + 1), and i / 2 puts the first two rows in
  // the first group and the last two in the second.
  const Row rows[4] = {{"ButtonExport1", "Отправить готовую фотографию"},
                       {"ButtonExport2", "Отправить откадрированную фотографию"},
                       {"ButtonExport3", "Отправить исходную фотографию"},
                       {"ButtonExport4", "Отправить исходную фотографию с обработкой"}};
  QGroupBox* groups[2] = {
      new QGroupBox(QStringLiteral("Передать в редактор для обработки и печати"), FPageVariants),
      new QGroupBox(QStringLiteral("Передать в редактор для обработки с возвратом в программу"), FPageVariants)};
  for (QGroupBox* g : groups) {
    new QVBoxLayout(g);
    variants->addWidget(g);
  }
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(rows[i].caption), groups[i / 2]);
    b->setObjectName(QLatin1String(rows[i].name));
    b->setIconSize(QSize(kPreviewSide, kPreviewSide));
    b->setMinimumHeight(kPreviewSide + 8);
    groups[i / 2]->layout()->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, i] { Send(ExportVariant(i + 1)); });
    buttonExport_[size_t(i)] = b;
  }
  pages_->addWidget(FPageVariants);

  FPageWait = new QWidget(pages_);
  FPageWait->setObjectName(QStringLiteral("PageWait"));
  auto* wait = new QVBoxLayout(FPageWait);
  for (const char* step : {"1. Выполните обработку во внешнем редакторе", "2. Сохраните выполненные изменения",
                           "3. Закройте редактор и нажмите кнопку \"Обновить\""})
    wait->addWidget(new QLabel(QString::fromUtf8(step), FPageWait));
  FPanelInfoHint = new QWidget(FPageWait);
  FPanelInfoHint->setObjectName(QStringLiteral("PanelInfoHint"));
  auto* hint = new QHBoxLayout(FPanelInfoHint);
  FLabelWarning =
      new QLabel(QStringLiteral("При загрузке фото из внешнего редактора ретушь и одежда пропадут."), FPanelInfoHint);
  FLabelWarning->setObjectName(QStringLiteral("LabelWarning"));
  FLabelWarning->setWordWrap(true);
  hint->addWidget(FLabelWarning);
  FLabelWarning->setVisible(false);
  FPanelInfoHint->setVisible(false);
  wait->addWidget(FPanelInfoHint);
  wait->addStretch(1);
  pages_->addWidget(FPageWait);

  auto* bottom = new QHBoxLayout();
  FCheckBoxForever = new QCheckBox(QStringLiteral("Всегда использовать выбранный вариант"), this);
  FCheckBoxForever->setObjectName(QStringLiteral("CheckBoxForever"));
  bottom->addWidget(FCheckBoxForever);
  bottom->addStretch(1);
  FButtonOK = new QPushButton(QStringLiteral("Обновить"), this);
  FButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  connect(FButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  bottom->addWidget(FButtonOK);
  FButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(FButtonCancel);
  layout->addLayout(bottom);
  // Fixed size, no smaller than 440×300.
  setFixedSize(sizeHint().expandedTo(QSize(440, 300)));
}

void TFormExEditor::UpdatePageButtons() {
  const bool variants = pages_->currentWidget() == FPageVariants;
  // The checkbox belongs to the variants page and the refresh button to the waiting page.
  FCheckBoxForever->setVisible(variants);
  FButtonOK->setVisible(!variants);
}

const Bitmap32* TFormExEditor::VariantPicture(ExportVariant variant) const {
  TIdsnapProject& project = host_.IdsnapProject();
  switch (variant) {
    case ExportVariant::Finished:
      return &host_.CroppedView().Bitmap();
    case ExportVariant::Cropped:
      return &project.Croper().DstBitmap();
    case ExportVariant::SourcePicture:
      return &project.SrcBitmap();
    case ExportVariant::SourceFile:
      // The source file variant has no bitmap; WriteHandOutFile gets the project's source file
      // path instead.
      return nullptr;
  }
  return nullptr;
}

void TFormExEditor::UpdateExportPreviews() {
  for (ExportVariant v : {ExportVariant::Finished, ExportVariant::Cropped}) {
    const Bitmap32* picture = VariantPicture(v);
    const bool enabled = picture && !picture->Empty();
    // Finished and cropped are disabled without a non-empty picture, which the constructor's
    // automatic send checks.
    ButtonExport(v)->setEnabled(enabled);
    if (enabled) ButtonExport(v)->setIcon(FittedIcon(picture->Image(), kPreviewSide));
  }
  // The source picture button stays enabled even when it gets no icon.
  if (const Bitmap32* src = VariantPicture(ExportVariant::SourcePicture); src && !src->Empty())
    ButtonExport(ExportVariant::SourcePicture)->setIcon(FittedIcon(src->Image(), kPreviewSide));
  // The file is decoded small: a preview needs no 50-megapixel picture.
  const PictureLoadResult file =
      LoadPictureToBitmap32({host_.IdsnapProject().SrcFile(), kSourcePreviewLoad, kSourcePreviewLoad});
  // A failed or empty load leaves the source file button without an icon.
  if (file.Ok() && !file.bitmap.Empty())
    ButtonExport(ExportVariant::SourceFile)->setIcon(FittedIcon(file.bitmap.Image(), kPreviewSide));
}

void TFormExEditor::Send(ExportVariant variant) {
  BusyCursor busy;
  TIdsnapProject& project = host_.IdsnapProject();
  const QString fileName = HandOutFileName(variant, dataFolder_, project.SrcFile());
  // On a write failure only the message is shown; nothing is started or remembered.
  if (!WriteHandOutFile(variant, VariantPicture(variant), project.SrcFile(), fileName)) {
    Prompts::Current().ShowMessageBox(texts::MsgCannotWriteToFolder + QStringLiteral("\r\n") + fileName,
                                      {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  const QString program = ApplicationSettings().ExternalPhotoEditor;
  if (!StartOutsideEditor(program, fileName)) {
    // Nothing started: no record, no result, the window stays.
    if (variant == ExportVariant::SourceFile || variant == ExportVariant::SourcePicture) QFile::remove(fileName);
    Prompts::Current().ShowMessageBox(kMsgStartFailed + QStringLiteral("\r\n") + program,
                                      {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // The variant is remembered only after the editor started.
  if (FCheckBoxForever->isChecked()) ApplicationSettings().ExternalPhotoEditorCmd = int32_t(variant);
  if (TLogManager* log = host_.LogManager())
    log->AddRecord(LogKind::OutsideEditor,
                   LogText::SentToOutsideEditor(QFileInfo(program).fileName(), ButtonExport(variant)->text()));
  if (variant == ExportVariant::Finished || variant == ExportVariant::Cropped) {
    // Finished and cropped pictures need no return, so the dialog closes accepted.
    done(QDialog::Accepted);
    return;
  }
  // A second source send replaces the waited file; the earlier one is deleted unless the name is
  // the same.
  if (!FWaitFileName.isEmpty() && FWaitFileName != fileName) QFile::remove(FWaitFileName);
  FWaitFileName = fileName;
  // The project as it was when the file went out, passed to HandBack when the result comes back.
  sent_ = SourceCopy(project);
  pages_->setCurrentWidget(FPageWait);
  UpdatePageButtons();
  // The warning shows only for the source file variant.
  const bool warning = variant == ExportVariant::SourceFile;
  FLabelWarning->setVisible(warning);
  FPanelInfoHint->setVisible(warning);
}

void TFormExEditor::ButtonOKClick() {
  BusyCursor busy;
  std::optional<Bitmap32> edited;
  // With no file waited for, edited stays empty and the open-failed message is shown.
  if (!FWaitFileName.isEmpty()) edited = ReadBackEditedFile(FWaitFileName);
  if (!edited) {
    Prompts::Current().ShowMessageBox(kMsgOpenFailed + QStringLiteral("\r\n") + FWaitFileName,
                                      {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // Kept: the edited file stays for another press.
  if (!HandBack(host_, sent_, *edited, LogKind::OutsideEditor, LogText::BackFromOutsideEditor())) return;
  done(QDialog::Accepted);
}

void OpenExEditor(EditorHost& host, const QString& dataFolder, QWidget* parent) {
  TFormExEditor form(host, dataFolder, parent);
  // The constructor may already have sent and accepted; only otherwise is the dialog shown
  // modally.
  if (form.result() != QDialog::Accepted) form.exec();
}

}  // namespace idsnap::retouch
