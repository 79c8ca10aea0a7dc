// Work split into stripes that run at once, each stripe going back to the
// thread that ran it the last time the same affinity record was used: a
// brush placed again and again finds its part of the data in that thread's
// cache instead of in another core's.
#pragma once

#include <functional>
#include <memory>

namespace idsnap::retouch {

class StripeAffinity {
 public:
  StripeAffinity();
  ~StripeAffinity();
  StripeAffinity(const StripeAffinity&) = delete;
  StripeAffinity& operator=(const StripeAffinity&) = delete;

 private:
  friend void RunInStripes(int, int, StripeAffinity&, const std::function<void(int, int)>&);
  struct Record;
  std::unique_ptr<Record> record_;
};

// Calls work(first, last) for `stripes` consecutive parts of [0, count).
// Not for two calls at once with one record.
void RunInStripes(int count, int stripes, StripeAffinity& affinity, const std::function<void(int, int)>& work);

}  // namespace idsnap::retouch
