// The backend's one thread: every libgphoto2 call runs on it, in the order
// the callers asked, so calls to a camera never overlap and none runs on
// the caller's (the window's) thread. Between tasks it runs the idle step
// (events and live-view frames of the open cameras), and between idle steps
// it waits as long as the step asked, woken at once by a task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace remote::gphoto {

class BackendThread {
 public:
  using Task = std::function<void()>;
  // The idle step answers how long the thread may wait before its next
  // step: zero when it had something to do. A task or Wake ends the wait.
  using Idle = std::function<std::chrono::milliseconds()>;

  explicit BackendThread(Idle idle = {});
  ~BackendThread();
  BackendThread(const BackendThread&) = delete;
  BackendThread& operator=(const BackendThread&) = delete;

  // Runs the task on the thread and waits for it; a task of the thread
  // itself (an event handler calling back) runs at once.
  void Run(const Task& task);
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Runs the idle step at once, without a task (a live-view frame was taken).
  void Wake();

 private:
  void Loop();

  Idle idle_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::pair<const Task*, bool*>> tasks_;
  bool stop_ = false;
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace remote::gphoto
