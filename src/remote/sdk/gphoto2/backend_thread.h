// The backend's one thread: every libgphoto2 call runs on it, in the order
// the callers asked, so calls to a camera never overlap and none runs on
// the caller's (the window's) thread. Between tasks it runs the idle step
// (events and live-view frames of the open cameras).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace remote::gphoto {

class BackendThread {
 public:
  using Task = std::function<void()>;
  // The idle step answers whether it had something to do; when not, the
  // thread sleeps until a task arrives or `idleWait` passes.
  using Idle = std::function<bool()>;

  explicit BackendThread(Idle idle = {}, std::chrono::milliseconds idleWait = std::chrono::milliseconds(20));
  ~BackendThread();
  BackendThread(const BackendThread&) = delete;
  BackendThread& operator=(const BackendThread&) = delete;

  // Runs the task on the thread and waits for it; a task of the thread
  // itself (an event handler calling back) runs at once.
  void Run(const Task& task);
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Loop();

  Idle idle_;
  std::chrono::milliseconds idleWait_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::pair<const Task*, bool*>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace remote::gphoto
