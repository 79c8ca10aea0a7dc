#include "foundation/concurrency_budget.h"

#include <QThread>
#include <algorithm>
#include <atomic>

namespace idsnap {

namespace {
std::atomic<int> gThreads{0};  // 0: not set
}  // namespace

ConcurrencyBudget::ConcurrencyBudget(int threads) : threads_(std::max(1, threads)) {}

ConcurrencyBudget ConcurrencyBudget::ForMachine() { return ConcurrencyBudget(QThread::idealThreadCount()); }

ConcurrencyBudget ConcurrencyBudget::Current() {
  const int threads = gThreads.load();
  return threads > 0 ? ConcurrencyBudget(threads) : ForMachine();
}

void ConcurrencyBudget::Set(ConcurrencyBudget budget) { gThreads.store(budget.threads_); }

}  // namespace idsnap
