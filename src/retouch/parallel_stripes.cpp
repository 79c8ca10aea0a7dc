#include "retouch/parallel_stripes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace idsnap::retouch {

namespace {

void Pause() {
#if defined(__x86_64__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Waits busily at first, then gives the processor away now and then: a
// thread that holds a stripe may have lost its processor to another program.
class Backoff {
 public:
  void Wait() {
    if (++spins_ % 1024 == 0)
      std::this_thread::yield();
    else
      Pause();
  }

 private:
  unsigned spins_ = 0;
};

// One thread fewer than the processors has; the caller is the last. A job
// is open while `generation_` is odd. Worker i takes stripe i first and the
// caller stripe 0, so on an idle machine each stripe runs where it ran last
// time; then everyone takes whatever stripe nobody has, so a worker that is
// late (asleep, or its processor busy with another program) holds nothing up.
class StripePool {
 public:
  static StripePool& Instance() {
    static StripePool pool;
    return pool;
  }

  void Run(int count, int stripes, const std::function<void(int, int)>& work) {
    if (threads_.empty()) {
      for (int s = 0; s < stripes; ++s) Part(work, count, stripes, s);
      return;
    }
    std::lock_guard lock(run_);
    work_ = &work;
    count_ = count;
    stripes_ = stripes;
    for (int s = 0; s < stripes; ++s) claimed_[size_t(s)].store(false, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const uint64_t open = generation_.load(std::memory_order_relaxed) + 1;
    generation_.store(open);
    generation_.notify_all();
    Drain(0);
    for (Backoff b; done_.load(std::memory_order_acquire) < stripes;) b.Wait();
    // Closed: a worker that looks now leaves the job alone; one that is
    // already inside must be gone before the next job's fields are written.
    generation_.store(open + 1);
    for (Backoff b; inside_.load() != 0;) b.Wait();
  }

  int MaxStripes() const { return kMaxStripes; }
  int Threads() const { return int(threads_.size()) + 1; }

 private:
  static constexpr int kMaxStripes = 64;
  // How long an idle worker waits busily before it sleeps: longer than the
  // gap between the placements of one drag.
  static constexpr auto kSpin = std::chrono::milliseconds(1);

  StripePool() {
    const int workers = std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 15);
    for (int i = 1; i <= workers; ++i) threads_.emplace_back([this, i] { Work(i); });
  }
  ~StripePool() {
    stop_.store(true);
    generation_.fetch_add(2);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  static void Part(const std::function<void(int, int)>& work, int count, int stripes, int s) {
    work(int(int64_t(s) * count / stripes), int(int64_t(s + 1) * count / stripes));
  }

  void Work(int index) {
    uint64_t seen = 0;
    for (;;) {
      uint64_t g = generation_.load(std::memory_order_acquire);
      auto since = std::chrono::steady_clock::now();
      for (unsigned spins = 0; (g == seen || g % 2 == 0) && !stop_.load(std::memory_order_relaxed); ++spins) {
        if (spins % 256 == 255 && std::chrono::steady_clock::now() - since > kSpin) {
          generation_.wait(g, std::memory_order_acquire);
          since = std::chrono::steady_clock::now();
        } else {
          Pause();
        }
        g = generation_.load(std::memory_order_acquire);
      }
      if (stop_.load()) return;
      seen = g;
      inside_.fetch_add(1);
      if (generation_.load() == g) Drain(index);
      inside_.fetch_sub(1);
    }
  }

  void Drain(int first) {
    const auto take = [&](int s) {
      if (claimed_[size_t(s)].load(std::memory_order_relaxed) ||
          claimed_[size_t(s)].exchange(true, std::memory_order_acq_rel))
        return;
      Part(*work_, count_, stripes_, s);
      done_.fetch_add(1, std::memory_order_release);
    };
    if (first < stripes_) take(first);
    for (int k = 1; k <= stripes_; ++k) take((first + k) % stripes_);
  }

  std::mutex run_;  // one job at a time
  std::vector<std::thread> threads_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> inside_{0};
  std::atomic<bool> stop_{false};
  // The job; written only while it is closed and no worker is inside.
  const std::function<void(int, int)>* work_ = nullptr;
  int count_ = 0, stripes_ = 0;
  std::array<std::atomic<bool>, kMaxStripes> claimed_{};
  std::atomic<int> done_{0};
};

}  // namespace

void RunInStripes(int count, int stripes, const std::function<void(int, int)>& work) {
  StripePool& pool = StripePool::Instance();
  stripes = std::clamp(stripes, 1, pool.MaxStripes());
  if (stripes == 1) {
    work(0, count);
    return;
  }
  pool.Run(count, stripes, work);
}

int StripeThreads() { return StripePool::Instance().Threads(); }

}  // namespace idsnap::retouch
