// The editor's workflow without any widget: its four pages, the markup
// wizard's start and stop as the rest of the program drives them, and the
// page rules: which page a request enters and whether the markup is
// finished. The window asks PhotoWorkflow and shows what it answers; the
// markup manager (photo/ui/crop_markup.h) answers what the rules read.
//
// The rules. The format and markup pages are always entered: the format
// page stops the wizard (an unfinished one is dropped, found marks finish
// it), the markup page starts a wizard when there is no markup. Processing
// and print work on the cut: they are entered with a finished markup, or
// with found marks that finish it on the way in. Otherwise they are
// refused and the user goes back to the page entered before, or to the
// markup page when that page needed the cut too.
#pragma once

#include "photo/crop_core.h"
#include "photo/crop_info.h"

namespace idsnap {

// The pages of PageControlMain.
inline constexpr int kPageFormat = 0;
inline constexpr int kPageLayout = 1;
inline constexpr int kPageEditor = 2;
inline constexpr int kPagePrint = 3;

// The markup wizard's start and stop as opening a photo needs them (the
// markup manager implements it).
class MarkupStarter {
 public:
  virtual ~MarkupStarter() = default;
  // A new wizard at the first step (hides the "face not detected" notice).
  virtual void StartCrop() = 0;
  // Ends the wizard: with found marks it finishes with them, otherwise an
  // unfinished wizard is dropped.
  virtual void StopCrop() = 0;
  // Marks that a previous crop was found and sets the wizard's marks
  // (preview coordinates) and angle, which the next StopCrop finishes with.
  virtual void SetFoundCrop(const TCropInfo& previewMarks) = 0;
};

// What the page rules read of the markup (the markup manager answers).
class MarkupProgress {
 public:
  virtual ~MarkupProgress() = default;
  // The wizard's step; csDoBegin while no markup is on the photo.
  virtual TCropStep CropStep() const = 0;
  // A markup is on the photo and found marks wait for StopCrop to finish it.
  virtual bool FoundCropWaiting() const = 0;
};

// The markup manager as the editor's context owns it: the window makes it
// (photo/ui/crop_markup.h) and hands it over.
class MarkupManager : public MarkupStarter, public MarkupProgress {
 public:
  // The eye view's zoom from the settings, set once they are read.
  virtual void UpdateEyeScale() = 0;
};

// Why the page asked for was not entered.
enum class PageRefusal {
  None,
  MarkupUnfinished,  // processing and print need the cut
};

// What the markup does, before anything else, as a page is entered.
enum class MarkupAction {
  None,
  Start,  // StartCrop: a new wizard
  Stop,   // StopCrop: an unfinished wizard dropped, or found marks finish it
};

struct PageEntry {
  int page = kPageFormat;  // the page the window shows and enters
  MarkupAction markup = MarkupAction::None;
  PageRefusal refusal = PageRefusal::None;

  bool operator==(const PageEntry&) const = default;
};

class PhotoWorkflow {
 public:
  // The markup is not owned and outlives the workflow.
  explicit PhotoWorkflow(const MarkupProgress& markup) : markup_(markup) {}

  // Processing and print, the pages that show the cut.
  static bool NeedsCut(int page) { return page == kPageEditor || page == kPagePrint; }

  // The wizard has reached its end: the marks and the cut stand.
  bool MarkupFinished() const;
  // Finished, or found marks will finish it: the cut's pages are offered.
  bool CutReachable() const;

  // The page entered when `requested` is shown, `lastPage` being the page
  // entered before. A page the rules do not know is entered as it is.
  PageEntry Enter(int requested, int lastPage) const;

 private:
  const MarkupProgress& markup_;
};

}  // namespace idsnap
