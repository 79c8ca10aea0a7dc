#include "remote/ui/wait_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "foundation/prompts.h"

namespace remote {

namespace {
// Ticks to wait for the window system to expose the window before the work
// runs anyway (about two seconds).
constexpr int kMaxExposeWaits = 40;
}  // namespace

TFormWait::TFormWait(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormWait"));
  // A dialog border without any border icons: the user cannot close it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  Image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  LabelText = new QLabel(this);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  LabelText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LabelText->setWordWrap(true);
  LabelText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  layout->addWidget(Image);
  layout->addWidget(LabelText, 1);
  setMinimumSize(360, 100);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setSingleShot(true);
  Timer->setInterval(kTimerMs);
  connect(Timer, &QTimer::timeout, this, &TFormWait::TimerTimer);
}

void TFormWait::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!finished_) Timer->start();
}

void TFormWait::TimerTimer() {
  if (finished_) return;
  // The work blocks the GUI thread: it starts only once the window is shown.
  QWindow* window = windowHandle();
  if ((window == nullptr || !window->isExposed()) && ++waits_ < kMaxExposeWaits) {
    Timer->start();
    return;
  }
  repaint();
  try {
    if (Work) Work(this);
  } catch (...) {
    failure_ = std::current_exception();
  }
  finished_ = true;
  done(static_cast<int>(idsnap::MsgResult::Cancel));
}

void TFormWait::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormWait::reject() {
  // Escape does not cut the work short.
  if (finished_) QDialog::reject();
}

int ShowWaitDialog(QWidget* owner, const QString& caption, const QString& text,
                   const std::function<void(QObject* sender)>& work) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  std::exception_ptr failure;
  int result = 0;
  // The owner may go while the work runs, and the form with it.
  QPointer<TFormWait> form = new TFormWait(owner);
  form->setWindowTitle(caption);
  form->LabelText->setText(text);
  form->Work = work;
  result = form->exec();
  if (form) {
    failure = form->Failure();
    delete form;
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace remote
