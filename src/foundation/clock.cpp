#include "foundation/clock.h"

#include <atomic>

namespace idsnap {

namespace {

class SystemClock final : public Clock {
 public:
  QDateTime Now() override { return QDateTime::currentDateTime(); }
};

std::atomic<Clock*> gInstalled{nullptr};

}  // namespace

Clock& Clock::Current() {
  if (Clock* c = gInstalled.load()) return *c;
  static SystemClock production;
  return production;
}

Clock* Clock::Install(Clock* clock) { return gInstalled.exchange(clock); }

}  // namespace idsnap
