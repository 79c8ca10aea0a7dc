// The hourglass over long operations. A BusyCursor shows it for its scope;
// scopes nest, and the cursor returns when the outermost ends, also on an
// exception. Tests install a counting double (ScopedBusyCursor in
// tests/support/fakes.h).
#pragma once

namespace idsnap {

// What shows and hides the hourglass.
class BusyCursorBackend {
 public:
  virtual ~BusyCursorBackend() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;

  // The installed instance, else the production one (made on first use).
  static BusyCursorBackend& Current();
  // Installs `backend` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static BusyCursorBackend* Install(BusyCursorBackend* backend);
};

class BusyCursor {
 public:
  BusyCursor() : backend_(BusyCursorBackend::Current()) { backend_.Begin(); }
  ~BusyCursor() { backend_.End(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  // Kept, so the End goes where the Begin went even if a test swaps backends.
  BusyCursorBackend& backend_;
};

}  // namespace idsnap
