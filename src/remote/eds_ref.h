// One owned EOS SDK reference. On the normal road Release() hands the SDK's
// answer to the caller's check; the destructor, reached when something failed
// first, releases quietly and logs, so it never raises over the first error.
#pragma once

#include <utility>

#include "remote/sdk/eds_api.h"

namespace remote {

class EdsRef {
 public:
  EdsRef() = default;
  explicit EdsRef(EdsBaseRef ref) noexcept : ref_(ref) {}
  EdsRef(EdsRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  EdsRef& operator=(EdsRef&& other) noexcept {
    if (this != &other) {
      Drop();
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  EdsRef(const EdsRef&) = delete;
  EdsRef& operator=(const EdsRef&) = delete;
  ~EdsRef() { Drop(); }

  EdsBaseRef get() const noexcept { return ref_; }
  explicit operator bool() const noexcept { return ref_ != nullptr; }
  // For an SDK call that hands out a reference; what was held goes first.
  EdsBaseRef* put() noexcept {
    Drop();
    return &ref_;
  }
  // Releases now and answers the SDK's result (0 when nothing was held).
  [[nodiscard]] EdsError Release() noexcept;
  // Releases now on a road that already failed: a refusal is only logged.
  void Reset() noexcept { Drop(); }
  // Gives the reference up unreleased (to an owner that releases it itself).
  EdsBaseRef Take() noexcept { return std::exchange(ref_, nullptr); }

 private:
  void Drop() noexcept;
  EdsBaseRef ref_ = nullptr;
};

}  // namespace remote
