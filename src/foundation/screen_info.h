// The primary screen's size in pixels and its resolution, which layouts and
// the error report read. Tests install a fixed double (ScopedScreenInfo in
// tests/support/fakes.h).
#pragma once

#include <QSize>

namespace idsnap {

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  // In device pixels.
  virtual QSize ScreenSize() = 0;
  // Logical dots per inch in device pixels (96 at 100 %).
  virtual int Dpi() = 0;

  // The installed instance, else the production one (made on first use).
  static ScreenInfo& Current();
  // Installs `screen` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static ScreenInfo* Install(ScreenInfo* screen);
};

}  // namespace idsnap
