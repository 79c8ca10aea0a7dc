/*
 * Builds the dialog for choosing an outside editor program: a path box with a browse button, plus
 * Save and Cancel buttons that accept or reject. ButtonBrowseClick opens the file chooser through
 * Prompts in the folder of the current text. Only an existing executable file replaces the box's
 * text.
 */
#include "foundation/ui/form_sel_ex_editor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/prompts.h"
#include "foundation/utils.h"

namespace idsnap {

TFormSelExEditor::TFormSelExEditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSelExEditor"));
  setWindowTitle(QStringLiteral("Внешний редактор"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Укажите путь в внешнему редактору:"), this));
  auto* row = new QHBoxLayout();
  EditPath = new QLineEdit(this);
  EditPath->setObjectName(QStringLiteral("EditPath"));
  EditPath->setMinimumWidth(360);
  row->addWidget(EditPath, 1);
  ButtonBrowse = new QPushButton(QStringLiteral("..."), this);
  ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
  connect(ButtonBrowse, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
  row->addWidget(ButtonBrowse);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  ButtonSave->setDefault(true);
  connect(ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(ButtonSave);
  ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
}

void TFormSelExEditor::ButtonBrowseClick() {
  FileRequest request;
  request.caption = QStringLiteral("Внешний редактор");
  // The chooser starts in the folder of whatever path is typed, even when that file does not
  // exist.
  request.folder = QFileInfo(EditPath->text()).absolutePath();
  request.filter = QStringLiteral("Программы (*)");
  const FileChoice choice = Prompts::Current().OpenFiles(request);
  // A cancelled chooser, or one that returns no files, leaves the box unchanged; of several files
  // only the first counts.
  if (!choice.accepted || choice.files.isEmpty()) return;
  const QFileInfo chosen(choice.files.first());
  // A folder or a file that is not executable is refused. The message shows the path with native
  // separators, and the box keeps its text.
  if (!chosen.isFile() || !chosen.isExecutable()) {
    ShowMessageBox(kMsgNotAProgram.arg(QDir::toNativeSeparators(chosen.absoluteFilePath())),
                   {MsgButtons::OK, MsgIcon::Warning});
    return;
  }
  EditPath->setText(chosen.absoluteFilePath());
}

}  // namespace idsnap
