#include "photo/photo_workflow.h"

#include <gtest/gtest.h>

namespace idsnap {
namespace {

struct FakeProgress : MarkupProgress {
  TCropStep step = csDoBegin;
  bool found = false;
  TCropStep CropStep() const override { return step; }
  bool FoundCropWaiting() const override { return found; }
};

TEST(PhotoWorkflowTest, MarkupIsFinishedOnlyAtTheLastStepAndTheCutIsReachableWithFoundMarks) {
  const struct {
    TCropStep step;
    bool found;
    bool finished;
    bool reachable;
  } cases[] = {
      {csDoBegin, false, false, false}, {csEyeLeft, false, false, false}, {csTopBorder, false, false, false},
      {csFinish, false, true, true},    {csEyeLeft, true, false, true},   {csTopBorder, true, false, true},
  };
  for (const auto& c : cases) {
    FakeProgress markup;
    markup.step = c.step;
    markup.found = c.found;
    const PhotoWorkflow workflow(markup);
    EXPECT_EQ(workflow.MarkupFinished(), c.finished) << "step " << c.step << " found " << c.found;
    EXPECT_EQ(workflow.CutReachable(), c.reachable) << "step " << c.step << " found " << c.found;
  }
}

// Each request in each state: the page entered, what the markup does first
// and why the page asked for was refused.
TEST(PhotoWorkflowTest, EachRequestEntersThePageTheRulesGive) {
  using enum MarkupAction;
  constexpr PageRefusal ok = PageRefusal::None;
  constexpr PageRefusal unfinished = PageRefusal::MarkupUnfinished;
  const struct {
    const char* what;
    int requested;
    int last;
    TCropStep step;
    bool found;
    PageEntry entry;
  } cases[] = {
      {"format without a markup", kPageFormat, kPageFormat, csDoBegin, false, {kPageFormat, Stop, ok}},
      {"format drops a wizard under way", kPageFormat, kPageLayout, csEyeRight, false, {kPageFormat, Stop, ok}},
      {"format keeps a finished markup (stop does nothing)",
       kPageFormat,
       kPagePrint,
       csFinish,
       false,
       {kPageFormat, Stop, ok}},
      {"markup page starts the wizard", kPageLayout, kPageFormat, csDoBegin, false, {kPageLayout, Start, ok}},
      {"markup page keeps a wizard under way",
       kPageLayout,
       kPageFormat,
       csBottomBorder,
       false,
       {kPageLayout, None, ok}},
      {"markup page keeps a finished markup", kPageLayout, kPageEditor, csFinish, false, {kPageLayout, None, ok}},
      {"processing with a finished markup", kPageEditor, kPageLayout, csFinish, false, {kPageEditor, None, ok}},
      {"print with a finished markup", kPagePrint, kPageEditor, csFinish, false, {kPagePrint, None, ok}},
      {"processing finishes with found marks", kPageEditor, kPageFormat, csEyeLeft, true, {kPageEditor, Stop, ok}},
      {"print finishes with found marks", kPagePrint, kPageLayout, csTopBorder, true, {kPagePrint, Stop, ok}},
      {"unfinished: back to the format page",
       kPageEditor,
       kPageFormat,
       csEyeRight,
       false,
       {kPageFormat, Stop, unfinished}},
      {"unfinished: back to the markup page",
       kPagePrint,
       kPageLayout,
       csEyeRight,
       false,
       {kPageLayout, None, unfinished}},
      {"no markup: back to the markup page, which starts it",
       kPageEditor,
       kPageLayout,
       csDoBegin,
       false,
       {kPageLayout, Start, unfinished}},
      {"unfinished, coming from print: to the markup page",
       kPageEditor,
       kPagePrint,
       csTopBorder,
       false,
       {kPageLayout, None, unfinished}},
      {"unfinished, coming from processing: to the markup page",
       kPagePrint,
       kPageEditor,
       csDoBegin,
       false,
       {kPageLayout, Start, unfinished}},
      {"unfinished, asked again on the same page",
       kPageEditor,
       kPageEditor,
       csEyeLeft,
       false,
       {kPageLayout, None, unfinished}},
      {"unfinished, no page entered before", kPagePrint, -1, csEyeLeft, false, {kPageLayout, None, unfinished}},
      {"a page the rules do not know", 7, kPageFormat, csEyeLeft, false, {7, None, ok}},
  };
  for (const auto& c : cases) {
    FakeProgress markup;
    markup.step = c.step;
    markup.found = c.found;
    const PageEntry entry = PhotoWorkflow(markup).Enter(c.requested, c.last);
    EXPECT_EQ(entry.page, c.entry.page) << c.what;
    EXPECT_EQ(entry.markup, c.entry.markup) << c.what;
    EXPECT_EQ(entry.refusal, c.entry.refusal) << c.what;
  }
}

}  // namespace
}  // namespace idsnap
