// The one instance behind each seam: the double a test installed, else the
// production form, made on first use.
#pragma once

#include <atomic>

namespace idsnap {

template <typename Interface, typename Production>
class SeamSlot {
 public:
  Interface& Current() {
    if (Interface* installed = installed_.load()) return *installed;
    static Production production;
    return production;
  }
  // nullptr: back to production. Returns the previous installed one.
  Interface* Install(Interface* instance) { return installed_.exchange(instance); }

 private:
  std::atomic<Interface*> installed_{nullptr};
};

}  // namespace idsnap
