// Every question, message and chooser the user sees goes through Prompts, so
// controllers stay testable: tests install a scripted double (ScopedPrompts
// in tests/support/fakes.h) and no test ever waits in a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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

// The button pressed; None when the box could not be shown.
enum class MsgResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No };

// The buttons of the box in their order on screen.
QList<MsgResult> MsgButtonList(MsgButtons buttons);
// The answer Enter gives: the default button, the first when out of range.
MsgResult MsgDefaultResult(const MsgFlags& flags);

// An open or save chooser. `filter` in Qt's form ("Картинки (*.jpg *.png);;Все (*)").
struct FileRequest {
  QString caption;
  QString folder;
  QString fileName;        // preselected name
  QString filter;
  QString selectedFilter;  // one entry of filter, empty for the first
  QString defaultSuffix;   // added to a typed name without extension (no dot)
  bool multiple = false;   // open only: several files
};

struct FileChoice {
  bool accepted = false;
  QStringList files;       // absolute paths; empty when not accepted
  QString selectedFilter;
};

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
  // The edited text, nothing when cancelled.
  virtual std::optional<QString> InputText(const QString& caption, const QString& label, const QString& text) = 0;

  // The installed instance, else the production one (made on first use).
  static Prompts& Current();
  // Installs `prompts` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static Prompts* Install(Prompts* prompts);
};

}  // namespace idsnap
