#include "remote/sdk/gphoto2/backend_thread.h"

#include <pthread.h>

#include <csignal>

namespace remote::gphoto {

BackendThread::BackendThread(Idle idle, std::chrono::milliseconds idleWait)
    : idle_(std::move(idle)), idleWait_(idleWait), thread_([this] { Loop(); }) {}

BackendThread::~BackendThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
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

void BackendThread::Loop() {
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
    bool busy = false;
    if (idle_) {
      lock.unlock();
      busy = idle_();
      lock.lock();
    }
    if (!busy && tasks_.empty() && !stop_) wake_.wait_for(lock, idleWait_);
  }
}

}  // namespace remote::gphoto
