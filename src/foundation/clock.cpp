#include "foundation/clock.h"

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class SystemClock final : public Clock {
 public:
  QDateTime Now() override { return QDateTime::currentDateTime(); }
};

SeamSlot<Clock, SystemClock> gSlot;

}  // namespace

Clock& Clock::Current() { return gSlot.Current(); }

Clock* Clock::Install(Clock* clock) { return gSlot.Install(clock); }

}  // namespace idsnap
