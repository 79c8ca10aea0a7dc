#include "foundation/clock.h"

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class SystemClock final : public Clock {
 public:
  QDateTime Now() override { return QDateTime::currentDateTime(); }
};

SeamSlot<Clock, SystemClock> gClockSlot;

}  // namespace

Clock& Clock::Current() { return gClockSlot.Current(); }

Clock* Clock::Install(Clock* clock) { return gClockSlot.Install(clock); }

}  // namespace idsnap
