/*
 * Shows queued camera messages one at a time on the object's thread. AddMessage stores a copy
 * under the mutex and posts ShowNext through the event loop. ShowNext opens a box only when none
 * is open, no gap is running and the queue is not empty. The presenter's close callback clears the
 * open flag and starts the gap timer, whose timeout calls ShowNext again. Terminate drops the
 * queue and, if a box is open, runs events until it closes.
 */
#include "remote/message_thread.h"

#include <QEventLoop>

namespace remote {

TMessageThread::TMessageThread(MessageBoxPresenter& presenter, QObject* parent)
    : QObject(parent), presenter_(presenter) {
  // One shot per closed box: the timeout runs ShowNext once, and the next close starts it again.
  gap_.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the gap is a lower bound.
  gap_.setTimerType(Qt::PreciseTimer);
  gap_.setInterval(kGapMs);
  connect(&gap_, &QTimer::timeout, this, &TMessageThread::ShowNext);
}

TMessageThread::~TMessageThread() { *alive_ = false; }

void TMessageThread::AddMessage(const MessageQueueElementType& MessageElement) {
  {
    std::lock_guard guard(lock_);
    if (terminated_) return;
    mMessageQueue.push_back(MessageElement);
  }
  // Queued, so ShowNext always runs on the object's thread, even when AddMessage is called from
  // another thread.
  QMetaObject::invokeMethod(this, &TMessageThread::ShowNext, Qt::QueuedConnection);
}

int TMessageThread::QueuedCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(mMessageQueue.size());
}

void TMessageThread::ShowNext() {
  MessageQueueElementType next;
  {
    std::lock_guard guard(lock_);
    // Each early return is caught up later: a box's close starts the gap, and the gap's timeout
    // calls ShowNext again.
    if (terminated_ || open_ || gap_.isActive() || mMessageQueue.empty()) return;
    next = mMessageQueue.front();
    mMessageQueue.pop_front();
  }
  open_ = true;
  // Once the object is gone, its shared flag is gone too, so a box closed afterwards touches
  // nothing.
  std::weak_ptr<bool> alive = alive_;
  presenter_.Show(next, [this, alive] {
    if (alive.expired()) return;
    open_ = false;
    gap_.start();
  });
}

void TMessageThread::Terminate() {
  {
    std::lock_guard guard(lock_);
    terminated_ = true;
    mMessageQueue.clear();
  }
  gap_.stop();
  // A box still open keeps the shutdown waiting until the user closes it.
  if (open_) {
    QEventLoop wait;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&] {
      if (!open_) wait.quit();
    });
    poll.start(20);
    wait.exec();
  }
}

}  // namespace remote
