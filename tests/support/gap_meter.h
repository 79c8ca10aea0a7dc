// Measures how long the GUI thread goes without handling events: a precise
// timer ticks every few milliseconds and the longest gap between ticks is
// kept. Shared by the responsiveness tests and benchmarks.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace idsnap::test {

class GapMeter {
 public:
  explicit GapMeter(int tickMs) {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(tickMs);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { Mark(); });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    ticker_.start();
  }
  // Counts the time since the last tick, e.g. after a call that blocks.
  void Mark() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  void Stop() { ticker_.stop(); }
  qint64 LongestMs() const { return longest_; }

 private:
  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace idsnap::test
