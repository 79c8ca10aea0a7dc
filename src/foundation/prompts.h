// Every question, message and chooser the user sees goes through Prompts, so
// controllers stay testable: tests install a scripted double (ScopedPrompts
// in tests/support/fakes.h) and no test ever waits in a modal loop.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;

namespace idsnap {

// The buttons, icon and default button of a message box.
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Error, Question, Warning, Information };

struct MsgFlags {
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  int defaultButton = 1;  // 1-based position among the buttons
  friend bool operator==(const MsgFlags&, const MsgFlags&) = default;
};

// The button pressed; None when the box could not be shown. The numbers are
// the modal results of the dialogs (OK 1, Cancel 2, Yes 6, No 7).
enum class MsgResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No };

// The buttons of the box in their order on screen.
QList<MsgResult> MsgButtonList(MsgButtons buttons);
// The answer Enter gives: the default button, the first when out of range.
MsgResult MsgDefaultResult(const MsgFlags& flags);

// An open or save chooser. `filter` in Qt's form ("Картинки (*.jpg *.png);;Все (*)").
struct FileRequest {
  QString caption;
  QString folder;
  QString fileName;  // preselected name
  QString filter;
  QString selectedFilter;  // one entry of filter, empty for the first
  QString defaultSuffix;   // added to a typed name without extension (no dot)
  bool multiple = false;   // open only: several files
};

struct FileChoice {
  bool accepted = false;
  QStringList files;  // absolute paths; empty when not accepted
  QString selectedFilter;
};

// What the print dialog was closed with. The dialog itself sets the chosen
// printer, its options and the number of copies on the QPrinter it was given.
struct PrintChoice {
  bool accepted = false;
  int copies = 1;  // the number of copies chosen; 1 when cancelled
};

// The answer of the yes/no window with "Больше не показывать".
struct YesNoAnswer {
  MsgResult result = MsgResult::None;  // Yes, No, or Cancel when closed otherwise
  bool dontShowAgain = false;
};

// The three-button confirmation; a blank caption hides its button.
struct ConfirmRequest {
  QString caption;
  QString text;
  QString yes, no, cancel;
  // A list below the text that may be long: shown in a scrolled box, so
  // the text and the buttons stay in view.
  QString details;
};

// What the "file saved" window was closed with.
enum class FinalSaveChoice { Closed, OpenFile, OpenFolder };

// The static help windows (foundation/ui/help_windows.h).
// HomeInstruction: the advice on taking document photos at home.
enum class HelpWindow { InfoLayout, Instruction, HomeInstruction };

// The one-line input window.
struct EditRequest {
  QString title;
  QString message;
  QString text;             // the text the box starts with
  bool isPassword = false;  // shown as "•"
};

// False keeps the window open (the text is refused).
using TextCheck = std::function<bool(const QString& text)>;
// True when a preset of that name exists (the window then stays open).
using NameExists = std::function<bool(const QString& name)>;

// The side of the progress window that its job sees. The job sets the
// position, lets the window work between items (so Cancel can be pressed),
// stops once ModalResult is no longer None and ends the window itself by
// setting a result when done.
class ProgressHost {
 public:
  virtual ~ProgressHost() = default;
  virtual void SetPosition(int position) = 0;  // 0 … 100
  virtual void ProcessMessages() = 0;
  virtual MsgResult ModalResult() const = 0;
  virtual void SetModalResult(MsgResult result) = 0;
};
using ProgressJob = std::function<void(ProgressHost& host)>;

class Prompts {
 public:
  virtual ~Prompts() = default;

  // Captioned with the active window's caption, owned by the active window;
  // with no active window, captioned with the application's display name.
  virtual MsgResult ShowMessageBox(const QString& text, MsgFlags flags) = 0;
  virtual FileChoice OpenFiles(const FileRequest& request) = 0;
  virtual FileChoice SaveFile(const FileRequest& request) = 0;
  // The chosen folder, empty when cancelled.
  virtual QString ChooseFolder(const QString& caption, const QString& folder) = 0;
  // The system's print dialog over `printer`.
  virtual PrintChoice ChoosePrinter(QPrinter& printer) = 0;
  // The colour dialog starting at `initial`; the chosen colour (opaque),
  // nothing when cancelled.
  virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;
  // The edited text, nothing when cancelled.
  virtual std::optional<QString> InputText(const QString& caption, const QString& label, const QString& text) = 0;

  // The shared small dialogs (foundation/small_dialogs.h has the routines
  // that callers use and the windows behind them).
  // Yes/No question with the check box "Больше не показывать".
  virtual YesNoAnswer AskYesNo(const QString& text) = 0;
  // Yes, No or Cancel by the button pressed; Cancel when closed otherwise.
  virtual MsgResult Confirm(const ConfirmRequest& request) = 0;
  virtual FinalSaveChoice FinalSave(const QString& path) = 0;
  // The accepted text (one that `check`, when set, accepted); nothing when
  // cancelled.
  virtual std::optional<QString> EditText(const EditRequest& request, const TextCheck& check) = 0;
  // A preset name: non-blank and, when `exists` is set, one it says is free.
  virtual std::optional<QString> PresetName(const QString& initial, const NameExists& exists) = 0;
  // Shows the progress window, starts `job` 200 ms later and returns the
  // window's modal result.
  virtual MsgResult RunProgress(const QString& caption, const QString& text, const ProgressJob& job) = 0;
  virtual void ShowAbout() = 0;
  // The picture fills a black borderless screen until a key or a click.
  virtual void ShowFullScreen(const QImage& picture) = 0;
  virtual void ShowHelp(HelpWindow window) = 0;
  // The outside editor choice window, its path box starting at `path`: the
  // box's text after "Сохранить", nothing after "Отмена".
  virtual std::optional<QString> SelectExternalEditor(const QString& path) = 0;

  // The installed instance, else the windows (foundation/ui/widget_prompts.cpp,
  // in every program that links foundation_ui), else answers without windows:
  // nothing shown, nothing chosen.
  static Prompts& Current();
  // Installs `prompts` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static Prompts* Install(Prompts* prompts);
  // The windows' library sets its production instance once, before main.
  static void SetWindowPrompts(Prompts* prompts);
};

}  // namespace idsnap
