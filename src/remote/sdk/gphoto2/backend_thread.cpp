/*
 * Runs queued tasks one at a time on a single thread, in queue order, and blocks each caller until
 * its own task is done. One mutex guards the queue and the stop and woken flags. wake_ rouses the
 * loop, and done_ rouses waiting callers. Between tasks the loop runs the idle step and then waits
 * as long as that step answers.
 */
#include "remote/sdk/gphoto2/backend_thread.h"

#include <pthread.h>

#include <csignal>

namespace remote::gphoto {

// thread_ is declared last, so idle_, the mutex and the queue exist before Loop starts on the new
// thread.
BackendThread::BackendThread(Idle idle) : idle_(std::move(idle)), thread_([this] { Loop(); }) {}

BackendThread::~BackendThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    // A thread cannot join itself, so it is detached when it is the one destroying the object.
    if (OnThread())
      thread_.detach();
    else
      thread_.join();
  }
}

void BackendThread::Run(const Task& task) {
  if (OnThread()) {
    task();
    return;
  }
  bool finished = false;
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_) return;
  tasks_.emplace_back(&task, &finished);
  wake_.notify_all();
  done_.wait(lock, [&] { return finished; });
}

void BackendThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void BackendThread::Loop() {
  pthread_setname_np(pthread_self(), "idsnap-gphoto");
  // libgphoto2 writes its PTP/IP sockets without MSG_NOSIGNAL: a camera gone
  // mid-transfer would kill the program. Blocked here, the write fails instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      auto [task, finished] = tasks_.front();
      tasks_.pop_front();
      lock.unlock();
      (*task)();
      lock.lock();
      *finished = true;
      done_.notify_all();
      continue;
    }
    if (stop_) return;
    // This is cleared before the idle step, so a Wake that arrives during the step still cuts the
    // following wait short.
    woken_ = false;
    auto pause = std::chrono::milliseconds(1000);
    if (idle_) {
      lock.unlock();
      pause = idle_();
      lock.lock();
    }
    if (pause.count() > 0) wake_.wait_for(lock, pause, [this] { return !tasks_.empty() || stop_ || woken_; });
  }
}

}  // namespace remote::gphoto
