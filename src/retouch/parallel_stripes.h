// Work split into stripes that run at once on a small pool of threads of
// our own. On an idle machine stripe s runs on the same thread every time,
// so a brush placed again and again finds its part of the data in that
// thread's cache; the threads wait busily for a moment after each job, so
// the next placement of a drag starts at once instead of waking them.
#pragma once

#include <functional>

namespace idsnap::retouch {

// Calls work(first, last) for `stripes` (at most 64) consecutive parts of
// [0, count), some at once; returns when all are done. `work` must not
// throw. One job runs at a time; callers from several threads take turns.
void RunInStripes(int count, int stripes, const std::function<void(int, int)>& work);
// How many stripes can run at once: the calling thread and the pool's.
int StripeThreads();

}  // namespace idsnap::retouch
