// The main window's online services and its catalogue editor: the update
// check, the maker's news and review request, the formats update and
// "Редактор форматов" with its button and marked measures.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "editor/ui/main_form.h"
#include "editor/ui/online_windows.h"
#include "foundation/pass_lock.h"
#include "photo/idsnap_project.h"
#include "photo/ui/format_catalogue_editor.h"
#include "photo/ui/update_formats_dialog.h"

namespace idsnap {

namespace {

// The catalogue editor's view of the main window, given as calls.
class CallsFormatsEditorHost : public FormatsEditorHost {
 public:
  // Each interface method forwards to the std::function of the same name. Every one must be set
  // before the editor calls it, because calling an empty std::function throws
  // std::bad_function_call.
  std::function<QString()> activeCountry, currentFormatName, dataFolder;
  std::function<void()> updateFormatManager;
  std::function<void(const QString&)> setActiveCountry;
  std::function<void(const TFormatInfo&)> setCurrentFormat;
  std::function<TLogManager*()> logManager;

  QString ActiveCountry() const override { return activeCountry(); }
  QString CurrentFormatName() const override { return currentFormatName(); }
  QString DataFolder() const override { return dataFolder(); }
  void UpdateFormatManager() override { updateFormatManager(); }
  void SetActiveCountry(const QString& country) override { setActiveCountry(country); }
  void SetCurrentFormat(const TFormatInfo& format) override { setCurrentFormat(format); }
  TLogManager* LogManager() override { return logManager(); }
};

// A click on a marked measure opens the catalogue editor.
class MarkedMeasureClicks : public QObject {
 public:
  MarkedMeasureClicks(std::function<void(QObject*)> click, QObject* parent)
      : QObject(parent), click_(std::move(click)) {}
  // Fires only on presses over widgets whose Tag property is 1, which MarkMeasure sets on marked
  // measures only. The event then goes on to the base filter, so the widget still receives it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->property("Tag").toInt() == 1) click_(watched);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QObject*)> click_;
};

}  // namespace

// Enables and wires the catalogue button. One filter object, owned by the form, serves all three
// measure labels and their icons. A press on a marked one opens the editor with that widget as the
// sender.
void TMainForm::BuildOnlineItems() {
  FButtonCatalog->setEnabled(true);
  connect(FButtonCatalog, &QToolButton::clicked, this, [this] { ButtonCatalogClick(FButtonCatalog); });
  auto* clicks = new MarkedMeasureClicks([this](QObject* sender) { ButtonCatalogClick(sender); }, this);
  for (QLabel* label : FLabelInfoLayout) label->installEventFilter(clicks);
  for (QLabel* image : imageInfoLayout_) image->installEventFilter(clicks);
}

// Stops here unless the pass lock allows the format editor. The host lambdas capture the context
// by reference and are used only during the modal exec below, which ends before this function
// returns. The catalogue button opens the editor's main page. Any other sender, such as a marked
// measure or a menu action, opens the More page.
void TMainForm::ButtonCatalogClick(QObject* Sender) {
  if (!AllowPassFunction(PassFunction::FormatEditor)) return;
  EditorContext& ctx = *context_;
  CallsFormatsEditorHost host;
  host.activeCountry = [&ctx] { return ctx.ActiveCountry; };
  host.currentFormatName = [&ctx] { return ctx.Format ? ctx.Format->Name : QString(); };
  host.dataFolder = [&ctx] { return ctx.DataFolder(); };
  host.updateFormatManager = [&ctx] { ctx.UpdateFormatManager(); };
  host.setActiveCountry = [&ctx](const QString& country) { ctx.ActiveCountry = country; };
  host.setCurrentFormat = [&ctx](const TFormatInfo& format) {
    // The edited format is copied into the current one in place. With no current format, the edit
    // is not applied.
    if (ctx.Format) ctx.Format->Assing(&format);
  };
  host.logManager = [this] { return LogManager(); };
  const auto page = Sender == FButtonCatalog ? TFormFormats::Page::Main : TFormFormats::Page::More;
  TFormFormats editor(host, this, page);
  // Nothing is refreshed when the editor is rejected.
  if (editor.exec() != QDialog::Accepted) return;
  // The current format is added to the recent list by its id, then the manager reloads and the
  // format view is redrawn. The project is marked modified only when a photo is loaded.
  if (ctx.FormatManager && ctx.Format) ctx.FormatManager->AddRecentFormat(ctx.FormatManager->GetFormat(ctx.Format->Id));
  ctx.UpdateFormatManager();
  UpdateFormat();
  SetModifiedProject(!ctx.IdsnapProject->SrcBitmap().Empty());
  const int shown = FPageControlMain->currentIndex();
  // The editor and print pages depend on the format, so they are refreshed the same way as after a
  // page change.
  if (shown == kPageEditor || shown == kPagePrint) PageControlMainChange(nullptr);
}

void TMainForm::ItemCheckUpdatesClick() {
  // A previous update window is destroyed before a new modal one opens; deleting a null pointer
  // does nothing.
  delete formUpdate_.data();
  TFormUpdate window(this);
  window.exec();
}

void TMainForm::ItemFormatUpdateClick(QObject* Sender) {
  delete formUpdateFormat_.data();
  EditorContext& ctx = *context_;
  if (!ctx.FormatManager) return;
  // A sender means a user command, and the window runs modally. A null sender, as
  // UpdateFormatsOnline passes, means the automatic update below.
  if (Sender) {
    TFormUpdateFormat window(this, *ctx.FormatManager, ctx.DataFolder());
    window.exec();
    return;
  }
  // The automatic update decides itself whether to show anything.
  formUpdateFormat_ = new TFormUpdateFormat(this, *ctx.FormatManager, ctx.DataFolder());
  // The window is kept in formUpdateFormat_ so the next call can delete it first.
  formUpdateFormat_->FormActivate();
}

void TMainForm::UpdateFormatsOnline() { ItemFormatUpdateClick(nullptr); }

bool TMainForm::CheckForUpdatesAuto() { return idsnap::CheckForUpdatesAuto(this, formUpdate_); }

bool TMainForm::ShowReviewRequest() {
  // Under another modal window the timer comes back later for both.
  if (QApplication::activeModalWidget()) {
    context_->StartTimer(EditorTimer::ShowNews);
    return true;
  }
  // The callback shows the review window over the active window, or over this form when none is
  // active. It returns whether the box for not showing the request again was ticked.
  return idsnap::ShowReviewRequest(SettingsStore::Instance(), [this] {
    TFormReview window(QApplication::activeWindow() ? QApplication::activeWindow() : this);
    window.exec();
    return window.CheckBoxNoShow->isChecked();
  });
}

void TMainForm::CheckOrvelNews() {
  // Fetches only when NewsFetchDue says a fetch is due. A fetch object still held is deleted and
  // replaced. The news window opens over the active window when the fetch calls back and
  // MakeNewsWindow builds one.
  if (!NewsFetchDue(SettingsStore::Instance())) return;
  delete newsFetch_.data();
  newsFetch_ = new NewsFetch(
      [this](const QByteArray& text, const QByteArray& picture) {
        QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
        if (auto window = MakeNewsWindow(owner, text, picture)) window->exec();
      },
      this);
  newsFetch_->Start();
}

}  // namespace idsnap
