/*
 * Chooses which Prompts implementation answers and maps button sets to results. Current prefers
 * the one installed by Install, then the window prompts registered by SetWindowPrompts, then a
 * built-in headless one whose methods all return empty or None. MsgButtonList and MsgDefaultResult
 * turn a MsgButtons value and a 1-based default index into the result its button gives.
 */
#include "foundation/prompts.h"

#include <atomic>

namespace idsnap {

// The results follow the buttons' left-to-right order, which MsgDefaultResult indexes.
QList<MsgResult> MsgButtonList(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return {MsgResult::OK};
    case MsgButtons::OKCancel:
      return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
      return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel:
      return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo:
      return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel:
      return {MsgResult::Retry, MsgResult::Cancel};
  }
  // A value outside the listed cases falls back to OK alone.
  return {MsgResult::OK};
}

MsgResult MsgDefaultResult(const MsgFlags& flags) {
  const QList<MsgResult> list = MsgButtonList(flags.buttons);
  // defaultButton is 1-based: YesNoCancel with 2 gives No, while 0 or a number past the list gives
  // the first button.
  const int i = flags.defaultButton - 1;
  return i >= 0 && i < list.size() ? list[i] : list.front();
}

namespace {

// Without windows (a program without the windows' library, or without a
// QApplication to show them): nothing is shown and nothing is chosen.
class HeadlessPrompts final : public Prompts {
 public:
  MsgResult ShowMessageBox(const QString&, MsgFlags) override { return MsgResult::None; }
  FileChoice OpenFiles(const FileRequest&) override { return {}; }
  FileChoice SaveFile(const FileRequest&) override { return {}; }
  QString ChooseFolder(const QString&, const QString&) override { return {}; }
  PrintChoice ChoosePrinter(QPrinter&) override { return {}; }
  std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
  std::optional<QString> InputText(const QString&, const QString&, const QString&) override { return std::nullopt; }
  YesNoAnswer AskYesNo(const QString&) override { return {}; }
  MsgResult Confirm(const ConfirmRequest&) override { return MsgResult::None; }
  FinalSaveChoice FinalSave(const QString&) override { return FinalSaveChoice::Closed; }
  std::optional<QString> EditText(const EditRequest&, const TextCheck&) override { return std::nullopt; }
  std::optional<QString> PresetName(const QString&, const NameExists&) override { return std::nullopt; }
  MsgResult RunProgress(const QString&, const QString&, const ProgressJob&) override { return MsgResult::None; }
  void ShowAbout() override {}
  void ShowFullScreen(const QImage&) override {}
  void ShowHelp(HelpWindow) override {}
  std::optional<QString> SelectExternalEditor(const QString&) override { return std::nullopt; }
};

// The pointers are not owned here, and the atomics make setting and reading them from different
// threads defined.
std::atomic<Prompts*> gInstalled{nullptr};
std::atomic<Prompts*> gWindowPrompts{nullptr};

}  // namespace

Prompts& Prompts::Current() {
  if (Prompts* installed = gInstalled.load()) return *installed;
  if (Prompts* windows = gWindowPrompts.load()) return *windows;
  // A function-local static, built on the first call that finds nothing installed.
  static HeadlessPrompts headless;
  return headless;
}

// Returns the previous pointer so a caller can restore it; installing null falls back to the
// window or headless prompts.
Prompts* Prompts::Install(Prompts* prompts) { return gInstalled.exchange(prompts); }

void Prompts::SetWindowPrompts(Prompts* prompts) { gWindowPrompts.store(prompts); }

}  // namespace idsnap
