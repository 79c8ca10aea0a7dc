// The time of day as the program sees it, so journal stamps, file names from
// the date and weekly files can be tested at a chosen moment (FakeClock in
// tests/support/fakes.h).
#pragma once

#include <QDateTime>

namespace idsnap {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time.
  virtual QDateTime Now() = 0;

  // The installed instance, else the production one (made on first use).
  static Clock& Current();
  // Installs `clock` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static Clock* Install(Clock* clock);
};

}  // namespace idsnap
