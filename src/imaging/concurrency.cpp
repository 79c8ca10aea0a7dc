/*
 * Records the budget for later pools and limits OpenCV's worker threads by it.
 */
#include "imaging/concurrency.h"

#include <opencv2/core.hpp>

namespace idsnap {

void ApplyConcurrencyBudget(ConcurrencyBudget budget) {
  ConcurrencyBudget::Set(budget);
  cv::setNumThreads(budget.Threads());
}

}  // namespace idsnap
