// The main window's side of the photo comparison: the toggle in the file
// browser, the comparison page with its top panel and notice, and the frames
// the controller asks for.
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/actions_select_photo.h"
#include "editor/ui/file_browser.h"
#include "editor/ui/frame_photo.h"
#include "editor/ui/main_form.h"

namespace idsnap {

namespace {

const QString kCompareTitle = QStringLiteral("Сравнение и выбор фотографий");
const QString kCloseCompare = QStringLiteral("Закрыть сравнение");
// The two notices shown on the comparison page while it holds no frames.
const QString kCompareNotice1 =
    QStringLiteral("Здесь вы можете сравнить несколько\nсделанных снимков (не более 6 шт.)");
const QString kCompareNotice2 =
    QStringLiteral("Для добавления фото к сравнению\nперетащите его из панели слева или\nпроводника Windows");

}  // namespace

// ComparisonHost over the window; also follows the page's resizes.
class TMainForm::ComparisonAdapter : public QObject, public ComparisonHost {
 public:
  // Parented to the window, so Qt deletes it along with the window and form_ never dangles.
  explicit ComparisonAdapter(TMainForm& form) : QObject(&form), form_(form) {}

  // The comparison counts as shown exactly while the browser's toggle is checked. With no browser
  // it is never shown.
  bool ComparisonShown() const override {
    QPushButton* toggle = form_.browser_ ? form_.browser_->ButtonSelectPhoto() : nullptr;
    return toggle && toggle->isChecked();
  }
  // Each frame is parented to the comparison page and bound to the actions that asked for it.
  PhotoFramePtr CreateFrame(TActionsSelectPhotos& actions) override {
    return PhotoFramePtr(new TFramePhoto(&actions, form_.FPageSelectPhoto));
  }
  QSize ComparisonPageSize() const override { return form_.FPageSelectPhoto->size(); }
  int ComparisonTopHeight() const override { return form_.FPanelTopSelectPhotos->height(); }
  void UpdateSelectPhotoMode() override { form_.UpdateSelectPhotoMode(); }
  // A file counts as pending only while the open-file timer exists and is running.
  bool OpenFilePending() const override {
    QTimer* timer = form_.context_->Timer(EditorTimer::OpenFile);
    return timer && timer->isActive();
  }
  // The name is parked in the context and the file opens when the timer fires. A second call
  // before then replaces the parked name.
  void OpenFileLater(const QString& fileName) override {
    form_.context_->FrameFileName = fileName;
    form_.context_->StartTimer(EditorTimer::OpenFile);
  }
  void LockWindowUpdates() override { form_.LockWindowUpdates(); }
  void UnlockWindowUpdates() override { form_.UnlockWindowUpdates(); }

 protected:
  // Only resizes of the comparison page are handled. The top panel is stretched to the page width
  // at its preferred height, then the notice and frames are laid out again. Every event still
  // passes on to the base filter.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == form_.FPageSelectPhoto && event->type() == QEvent::Resize) {
      form_.FPanelTopSelectPhotos->setGeometry(0, 0, form_.FPageSelectPhoto->width(),
                                               form_.FPanelTopSelectPhotos->sizeHint().height());
      form_.UpdateSelectPhotoMode();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TMainForm& form_;
};

// Builds the comparison page once. It must run after browser_ exists, since the toggle is taken
// from it directly.
void TMainForm::BuildComparison() {
  comparison_ = new ComparisonAdapter(*this);
  // The context reaches the comparison's window-side needs only through this adapter.
  context_->selectPhotosHost_ = comparison_;
  QWidget* page = FPageSelectPhoto;
  page->setProperty("Tag", 1);  // thumbnails dropped here join the comparison

  FPanelTopSelectPhotos = new QFrame(page);
  FPanelTopSelectPhotos->setObjectName(QStringLiteral("PanelTopSelectPhotos"));
  static_cast<QFrame*>(FPanelTopSelectPhotos)->setFrameShape(QFrame::StyledPanel);
  auto* top = new QHBoxLayout(FPanelTopSelectPhotos);
  top->setContentsMargins(8, 4, 4, 4);
  auto* title = new QLabel(kCompareTitle, FPanelTopSelectPhotos);
  title->setObjectName(QStringLiteral("LabelSelectPhotos"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  top->addWidget(title, 1);
  FButtonCloseSelectPhotos = new QPushButton(kCloseCompare, FPanelTopSelectPhotos);
  FButtonCloseSelectPhotos->setObjectName(QStringLiteral("ButtonCloseSelectPhotos"));
  top->addWidget(FButtonCloseSelectPhotos);
  // The panel sits in no layout, so its geometry is set by hand, here and on each page resize.
  FPanelTopSelectPhotos->setGeometry(0, 0, page->width(), FPanelTopSelectPhotos->sizeHint().height());

  FPanelInfoSelectPhotos = new QFrame(page);
  FPanelInfoSelectPhotos->setObjectName(QStringLiteral("PanelInfoSelectPhotos"));
  auto* info = new QVBoxLayout(FPanelInfoSelectPhotos);
  info->setSpacing(14);
  for (const QString& text : {kCompareNotice1, kCompareNotice2}) {
    auto* label = new QLabel(text, FPanelInfoSelectPhotos);
    label->setAlignment(Qt::AlignCenter);
    info->addWidget(label);
  }
  // Sized once to fit its labels; UpdateSelectPhotoMode then centres it using its size hint.
  FPanelInfoSelectPhotos->adjustSize();
  // Installed after both panels exist, because the filter moves them on the first resize.
  page->installEventFilter(comparison_);

  QPushButton* toggle = browser_->ButtonSelectPhoto();
  toggle->setEnabled(true);
  // The toggle and the close button both go through ButtonSelectPhotoClick; only the sender
  // differs.
  connect(toggle, &QPushButton::clicked, this, [this, toggle] { ButtonSelectPhotoClick(toggle); });
  connect(FButtonCloseSelectPhotos, &QPushButton::clicked, this,
          [this] { ButtonSelectPhotoClick(FButtonCloseSelectPhotos); });
}

// The close button first unchecks the toggle, so both roads end with the toggle's state deciding.
// Checked hides the right panel and the main pages and shows the comparison. Unchecked restores
// them, reruns the page change handler and drops every frame.
void TMainForm::ButtonSelectPhotoClick(QObject* Sender) {
  QPushButton* toggle = browser_->ButtonSelectPhoto();
  if (Sender == FButtonCloseSelectPhotos) toggle->setChecked(false);
  LockWindowUpdates();
  if (toggle->isChecked()) {
    FPanelRight->hide();
    FPageControlMain->hide();
    FPageControlProject->setCurrentWidget(FPageSelectPhoto);
    UpdateSelectPhotoMode();
  } else {
    FPanelRight->show();
    FPageControlMain->show();
    PageControlMainChange(nullptr);
    if (context_->ActionsSelectPhotos) context_->ActionsSelectPhotos->ClearFrames();
    UpdateSelectPhotoMode();
  }
  UnlockWindowUpdates();
}

// Closing from outside acts exactly as a click on the close button.
void TMainForm::CloseComparison() { ButtonSelectPhotoClick(FButtonCloseSelectPhotos); }

// Returns early until BuildComparison has made the notice. The notice is centred in the area below
// the top panel: for a page of 800×600 with a top of 40 and a notice of 300×100, x = (800−300)/2 =
// 250 and y = 40 + (600−40−100)/2 = 270. It shows only when there are no actions or no frames.
void TMainForm::UpdateSelectPhotoMode() {
  if (!FPanelInfoSelectPhotos) return;
  TActionsSelectPhotos* actions = context_ ? context_->ActionsSelectPhotos.get() : nullptr;
  const int top = FPanelTopSelectPhotos->height();
  const QSize info = FPanelInfoSelectPhotos->sizeHint();
  FPanelInfoSelectPhotos->setGeometry((FPageSelectPhoto->width() - info.width()) / 2,
                                      top + (FPageSelectPhoto->height() - top - info.height()) / 2, info.width(),
                                      info.height());
  FPanelInfoSelectPhotos->setVisible(!actions || actions->FrameCount() == 0);
  if (actions) actions->UpdateFrameSizes();
}

}  // namespace idsnap
