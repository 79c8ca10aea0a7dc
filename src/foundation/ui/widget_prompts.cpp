// The windows behind Prompts: message boxes, the system's choosers and the
// shared small dialogs. Every program that links the windows' library links
// this file (its CMakeLists.txt names the symbol below to the linker), so the
// windows stand behind Prompts from the start without a call to set them.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "foundation/prompts.h"
#include "foundation/ui/form_sel_ex_editor.h"
#include "foundation/ui/help_windows.h"
#include "foundation/ui/small_dialogs.h"

namespace idsnap {

namespace {

// Widgets exist only under a QApplication; a console run shows nothing.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The active window becomes the parent of every dialog; with no active window the dialogs are
// top-level.
QWidget* Owner() { return HaveWidgets() ? QApplication::activeWindow() : nullptr; }

// Dialogs without a caption of their own take the owner's title, or the application's display name
// when there is no owner.
QString Caption(QWidget* owner) { return owner ? owner->windowTitle() : QGuiApplication::applicationDisplayName(); }

// The print dialog's page settings select the printer's page only when it is
// one of their sizes under the very same name, and never a custom size: a
// sheet's "Бумага A4" or its 10 x 15 cm page opened on Letter. Each time a
// new properties window of `dialog` shows, the page the printer was set to
// is selected there: the listed size of its size, else a custom size.
class PagePreset : public QObject {
 public:
  // Watches the application's windows while it lives.
  PagePreset(QPrintDialog& dialog, const QPageLayout& page) : dialog_(dialog), page_(page) {
    // Installed on the application, the filter sees the Show events of every object, including
    // windows the print dialog creates itself.
    qApp->installEventFilter(this);
  }
  // Removed in the destructor, so the filter lives only as long as the local in ChoosePrinter.
  ~PagePreset() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The properties window is recognised by its class name. The marker property and the ancestry
    // check keep it to windows of this dialog not yet preset.
    if (event->type() == QEvent::Show && watched->inherits("QPrintPropertiesDialog") &&
        !watched->property(kPresetDone).toBool() && Within(watched)) {
      // The window is marked before presetting, so when it is shown again it keeps whatever the
      // user picked there.
      watched->setProperty(kPresetDone, true);
      Preset(*static_cast<QWidget*>(watched));
    }
    // The event is never consumed, so Show goes on to the window as usual.
    return false;
  }

 private:
  static constexpr const char* kPresetDone = "idsnapPagePreset";

  // Walks the parent chain, so only windows created under this dialog count, not those of another
  // print dialog.
  bool Within(const QObject* object) const {
    for (const QObject* o = object; o; o = o->parent())
      if (o == &dialog_) return true;
    return false;
  }

  // The settings' own controls, by the names Qt gives them.
  void Preset(QWidget& properties) const {
    auto* sizes = properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    // Nothing happens without the size combo or with an invalid page size on the printer.
    if (!sizes || !page_.pageSize().isValid()) return;
    const QPageSize wanted = page_.pageSize();
    // A combo already on an equivalent size keeps its selection.
    if (sizes->currentData().value<QPageSize>().isEquivalentTo(wanted)) return;
    int custom = -1;
    // A single pass: an equivalent listed size is selected and ends the preset, and the item
    // without size data is remembered as the custom entry. A 10 x 15 cm page matches no listed
    // size and ends on that custom item.
    for (int i = 0; i < sizes->count(); ++i) {
      const QVariant size = sizes->itemData(i);
      if (!size.isValid()) {
        custom = i;  // the one item without a size
      } else if (size.value<QPageSize>().isEquivalentTo(wanted)) {
        sizes->setCurrentIndex(i);
        return;
      }
    }
    auto* units = properties.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    auto* width = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
    auto* height = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
    // Without the custom item, or without its unit and side controls, the combo is left as it is.
    if (custom < 0 || !units || !width || !height) return;
    sizes->setCurrentIndex(custom);
    // The sides as the page is turned, in the units the window shows.
    const QRectF page = page_.fullRect(units->currentData().value<QPageLayout::Unit>());
    width->setValue(page.width());
    height->setValue(page.height());
  }

  QPrintDialog& dialog_;
  const QPageLayout page_;
};

// None, and anything not listed, maps to NoButton.
QMessageBox::StandardButton ToStandard(MsgResult r) {
  switch (r) {
    case MsgResult::OK:
      return QMessageBox::Ok;
    case MsgResult::Cancel:
      return QMessageBox::Cancel;
    case MsgResult::Abort:
      return QMessageBox::Abort;
    case MsgResult::Retry:
      return QMessageBox::Retry;
    case MsgResult::Ignore:
      return QMessageBox::Ignore;
    case MsgResult::Yes:
      return QMessageBox::Yes;
    case MsgResult::No:
      return QMessageBox::No;
    case MsgResult::None:
      break;
  }
  return QMessageBox::NoButton;
}

// Every button gets a fixed label per result; None gets an empty label.
QString ButtonText(MsgResult r) {
  switch (r) {
    case MsgResult::OK:
      return QStringLiteral("OK");
    case MsgResult::Cancel:
      return QStringLiteral("Отмена");
    case MsgResult::Abort:
      return QStringLiteral("Прервать");
    case MsgResult::Retry:
      return QStringLiteral("Повтор");
    case MsgResult::Ignore:
      return QStringLiteral("Пропустить");
    case MsgResult::Yes:
      return QStringLiteral("Да");
    case MsgResult::No:
      return QStringLiteral("Нет");
    case MsgResult::None:
      break;
  }
  return {};
}

QMessageBox::Icon ToIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

class QtPrompts final : public Prompts {
 public:
  MsgResult ShowMessageBox(const QString& text, MsgFlags flags) override {
    if (!HaveWidgets()) return MsgResult::None;
    QWidget* owner = Owner();
    QMessageBox box(ToIcon(flags.icon), Caption(owner), text, QMessageBox::NoButton, owner);
    // Buttons are added in the order MsgButtonList gives them.
    const QList<MsgResult> list = MsgButtonList(flags.buttons);
    for (MsgResult r : list) box.addButton(ToStandard(r))->setText(ButtonText(r));
    box.setDefaultButton(ToStandard(MsgDefaultResult(flags)));
    // Escape and the close box answer as the system box does: Cancel where
    // there is one, OK on a lone OK; Yes/No and Abort/Retry/Ignore have none.
    if (list.contains(MsgResult::Cancel))
      box.setEscapeButton(ToStandard(MsgResult::Cancel));
    else if (list.size() == 1)
      box.setEscapeButton(ToStandard(list.front()));
    // exec blocks until a button, Escape or the close box ends the box.
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without any clicked button answers None.
    if (!clicked) return MsgResult::None;
    // The pressed standard button is mapped back by searching the list, because ToStandard has no
    // inverse.
    const QMessageBox::StandardButton pressed = box.standardButton(clicked);
    for (MsgResult r : list)
      if (ToStandard(r) == pressed) return r;
    return MsgResult::None;
  }

  FileChoice OpenFiles(const FileRequest& request) override {
    return Run(request, QFileDialog::AcceptOpen,
               request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }

  FileChoice SaveFile(const FileRequest& request) override {
    return Run(request, QFileDialog::AcceptSave, QFileDialog::AnyFile);
  }

  QString ChooseFolder(const QString& caption, const QString& folder) override {
    if (!HaveWidgets()) return {};
    return QFileDialog::getExistingDirectory(Owner(), caption, folder);
  }

  PrintChoice ChoosePrinter(QPrinter& printer) override {
    if (!HaveWidgets()) return {};
    QPrintDialog dialog(&printer, Owner());
    // The preset is built before exec and destroyed on return, so its filter covers exactly the
    // dialog's run. The layout is copied before the user can change the printer.
    const PagePreset preset(dialog, printer.pageLayout());
    if (dialog.exec() != QDialog::Accepted) return {};
    // On acceptance, the copy count is read from the printer the dialog configured.
    return {true, printer.copyCount()};
  }

  std::optional<QColor> ChooseColor(const QColor& initial) override {
    if (!HaveWidgets()) return std::nullopt;
    // QColorDialog gives an invalid color on cancel, which becomes nullopt here.
    const QColor chosen = QColorDialog::getColor(initial, Owner());
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  }

  std::optional<QString> InputText(const QString& caption, const QString& label, const QString& text) override {
    if (!HaveWidgets()) return std::nullopt;
    bool ok = false;
    // ok stays false when the dialog is cancelled, so a cancel gives nullopt rather than an empty
    // string.
    QString result = QInputDialog::getText(Owner(), caption, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return result;
  }

  YesNoAnswer AskYesNo(const QString& text) override {
    if (!HaveWidgets()) return {};
    QWidget* owner = Owner();
    TFormYesNo form(owner);
    form.setWindowTitle(Caption(owner));
    form.SetMessage(text);
    const int code = form.exec();
    // The exec code is read as a MsgResult and paired with the form's don't-show-again state.
    return {Result(code), form.DontShowAgain()};
  }

  MsgResult Confirm(const ConfirmRequest& request) override {
    if (!HaveWidgets()) return MsgResult::None;
    TFormConfirm form(Owner());
    form.Setup(request);
    return Result(form.exec());
  }

  FinalSaveChoice FinalSave(const QString& path) override {
    if (!HaveWidgets()) return FinalSaveChoice::Closed;
    TFormFinalSave form(Owner());
    form.exec();
    return form.Choice();
  }

  std::optional<QString> EditText(const EditRequest& request, const TextCheck& check) override {
    if (!HaveWidgets()) return std::nullopt;
    TEditForm form(Owner());
    form.OnCheck = check;
    // The check is assigned before the form shows. Any result but OK, such as a cancel, gives
    // nullopt.
    if (form.ShowModalEx(request.title, request.message, request.text, request.isPassword) != MsgResult::OK)
      return std::nullopt;
    return form.TextEdit->text();
  }

  std::optional<QString> PresetName(const QString& initial, const NameExists& exists) override {
    if (!HaveWidgets()) return std::nullopt;
    TFormSavePreset form(Owner());
    form.EditName->setText(initial);
    // The initial name is preselected, so typing replaces it. The exists callback goes to the form
    // before exec.
    form.EditName->selectAll();
    form.OnCheckName = exists;
    if (Result(form.exec()) != MsgResult::OK) return std::nullopt;
    return form.EditName->text();
  }

  MsgResult RunProgress(const QString& caption, const QString& text, const ProgressJob& job) override {
    if (!HaveWidgets()) return MsgResult::None;
    TFormProgress form(Owner());
    return form.ShowModalEx(caption, text, job);
  }

  void ShowAbout() override {
    if (!HaveWidgets()) return;
    TFormAbout form(Owner());
    form.exec();
  }

  void ShowFullScreen(const QImage& picture) override {
    if (!HaveWidgets()) return;
    TFormFullScreen form(picture, Owner());
    form.exec();
  }

  std::optional<QString> SelectExternalEditor(const QString& path) override {
    if (!HaveWidgets()) return std::nullopt;
    TFormSelExEditor form(Owner());
    form.EditPath->setText(path);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.EditPath->text();
  }

  void ShowHelp(HelpWindow window) override {
    if (!HaveWidgets()) return;
    // Each help window runs modally and is destroyed when the case returns.
    switch (window) {
      case HelpWindow::InfoLayout: {
        TFormInfoLayout form(Owner());
        form.exec();
        return;
      }
      case HelpWindow::Instruction: {
        TFormInstruction form(Owner());
        form.exec();
        return;
      }
      case HelpWindow::HomeInstruction: {
        TFormHomeInstruction form(Owner());
        form.exec();
        return;
      }
    }
  }

 private:
  // An exec code is taken as a MsgResult by its numeric value when it lies between 0 and
  // MsgResult::No; anything else, negatives included, is None.
  static MsgResult Result(int code) {
    return code >= 0 && code <= static_cast<int>(MsgResult::No) ? static_cast<MsgResult>(code) : MsgResult::None;
  }

  static FileChoice Run(const FileRequest& request, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
    FileChoice choice;
    if (!HaveWidgets()) return choice;
    QFileDialog dialog(Owner(), request.caption, request.folder, request.filter);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    // Empty request fields leave the dialog's defaults in place.
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.selectedFilter.isEmpty()) dialog.selectNameFilter(request.selectedFilter);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted) return choice;
    choice.files = dialog.selectedFiles();
    // An accepted dialog that returns no files still counts as not accepted.
    choice.accepted = !choice.files.isEmpty();
    choice.selectedFilter = dialog.selectedNameFilter();
    return choice;
  }
};

// Runs during static initialisation of this file, before main. The function-local static keeps the
// prompts object alive for the rest of the program.
[[maybe_unused]] const bool kWindowPromptsSet = [] {
  static QtPrompts prompts;
  Prompts::SetWindowPrompts(&prompts);
  return true;
}();

}  // namespace

}  // namespace idsnap

// What the linker is told to find, so that it takes this file.
extern "C" void idsnap_widget_prompts_linked() {}
