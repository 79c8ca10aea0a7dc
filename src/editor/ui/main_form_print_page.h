// The print page's controls as the print controller's form (main_form_print.cpp).
#pragma once

#include "editor/ui/main_form.h"
#include "print/actions_print.h"

namespace idsnap {

class TMainForm::PrintPageAdapter : public print::PrintPageForm {
 public:
  explicit PrintPageAdapter(TMainForm& form) : f_(form) {}
  print::PrintPageState ReadControls() const override;
  // Written values never reach the change handlers.
  void WriteControls(const print::PrintPageState& s) override;
  void SheetChanged() override;

 private:
  TMainForm& f_;
  int decimals_ = 0;
};

}  // namespace idsnap
