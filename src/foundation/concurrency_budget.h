// How many threads the programs' own work may keep busy at once: one value,
// decided at start from the processors the program may run on (not a user
// setting). It sizes OpenCV's parallel loops (every pixel operation, the
// plastic editor's and the warp brush's stripes among them) and the
// thumbnail pool, so no pool plans with more processors than the others.
#pragma once

namespace idsnap {

class ConcurrencyBudget {
 public:
  // At least one thread.
  explicit ConcurrencyBudget(int threads);
  // The processors this program may run on (its affinity, not the machine's
  // count), at least one.
  static ConcurrencyBudget ForMachine();

  // Threads of one parallel job, the calling thread included.
  int Threads() const { return threads_; }

  // The program's budget: what Set gave, else ForMachine(). A pool reads it
  // when it is made.
  static ConcurrencyBudget Current();
  // Once at start, before any pool is made.
  static void Set(ConcurrencyBudget budget);

 private:
  int threads_;
};

}  // namespace idsnap
