#include "retouch/parallel_stripes.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

namespace idsnap::retouch {

struct StripeAffinity::Record {
  tbb::affinity_partitioner partitioner;
};

StripeAffinity::StripeAffinity() : record_(std::make_unique<Record>()) {}
StripeAffinity::~StripeAffinity() = default;

void RunInStripes(int count, int stripes, StripeAffinity& affinity, const std::function<void(int, int)>& work) {
  if (stripes <= 1) {
    work(0, count);
    return;
  }
  tbb::parallel_for(
      tbb::blocked_range<int>(0, stripes, 1),
      [&](const tbb::blocked_range<int>& r) {
        for (int s = r.begin(); s < r.end(); ++s)
          work(int(int64_t(s) * count / stripes), int(int64_t(s + 1) * count / stripes));
      },
      affinity.record_->partitioner);
}

}  // namespace idsnap::retouch
