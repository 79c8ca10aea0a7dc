#include "photo/photo_workflow.h"

namespace idsnap {

bool PhotoWorkflow::MarkupFinished() const { return markup_.CropStep() == csFinish; }

bool PhotoWorkflow::CutReachable() const { return MarkupFinished() || markup_.FoundCropWaiting(); }

PageEntry PhotoWorkflow::Enter(int requested, int lastPage) const {
  switch (requested) {
    case kPageFormat:
      return {kPageFormat, MarkupAction::Stop, PageRefusal::None};
    case kPageLayout:
      return {kPageLayout, markup_.CropStep() == csDoBegin ? MarkupAction::Start : MarkupAction::None,
              PageRefusal::None};
    case kPageEditor:
    case kPagePrint:
      break;
    default:
      return {requested, MarkupAction::None, PageRefusal::None};
  }
  if (MarkupFinished()) return {requested, MarkupAction::None, PageRefusal::None};
  if (markup_.FoundCropWaiting()) return {requested, MarkupAction::Stop, PageRefusal::None};
  // Back where the user came from, unless that page needs the cut as well
  // (or is no page at all): then to the markup.
  const bool lastEnterable = lastPage == kPageFormat || lastPage == kPageLayout;
  PageEntry back = Enter(lastEnterable ? lastPage : kPageLayout, lastPage);
  back.refusal = PageRefusal::MarkupUnfinished;
  return back;
}

}  // namespace idsnap
