// Putting the concurrency budget in force, once at each program's start.
#pragma once

#include "foundation/concurrency_budget.h"

namespace idsnap {

// Remembers `budget` for the pools made from now on and sizes OpenCV's
// parallel loops by it.
void ApplyConcurrencyBudget(ConcurrencyBudget budget);
}  // namespace idsnap
