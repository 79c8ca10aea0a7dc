// The wrappers' waits for the camera (50, 100, 200 and 1000 ms) go through
// one seam: production sleeps, tests record the waits and go on at once.
#pragma once

#include <cstdint>

namespace remote {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(int32_t milliseconds) = 0;
};

class ThreadSleeper : public Sleeper {
 public:
  void Sleep(int32_t milliseconds) override;
};

// The installed sleeper, else the production one.
Sleeper& CurrentSleeper();
// nullptr puts production back; returns the previous installed one.
Sleeper* InstallSleeper(Sleeper* sleeper);

}  // namespace remote
