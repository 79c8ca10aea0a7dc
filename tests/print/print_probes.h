// Pictures for the sheet tests: a size and the base's grey painting.
#pragma once

#include "print/print_sheet.h"

namespace idsnap::print::test {

class SizedImage : public TPrintImage {
 public:
  explicit SizedImage(TPoint size) : size_(size) {}
  TPoint GetSize() const override { return size_; }
  void SetSize(TPoint size) { size_ = size; }

 private:
  TPoint size_;
};

}  // namespace idsnap::print::test
