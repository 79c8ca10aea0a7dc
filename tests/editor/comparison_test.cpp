// The photo comparison: the controller's rules over fake frames, then the
// main window with real frames.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "editor/actions_select_photo.h"
#include "editor/ui/file_browser.h"
#include "editor/ui/frame_photo.h"
#include "fakes.h"
#include "foundation/ui/layered_image_view.h"
#include "main_window_fixture.h"
#include "test_support.h"

namespace idsnap::test {
namespace {

// The expected rectangles show the rule: frames start 8 pixels below the top panel (40 + 8 = 48)
// with 8-pixel gaps. One or two frames split the width in halves ((900 - 8) / 2 = 446, the second
// at 446 + 8 = 454). Three or more use thirds ((900 - 16) / 3 = 294, rounded down, at 0, 302 and
// 604). More than three add a second row of height (552 - 8) / 2 = 272, starting at 48 + 272 + 8 =
// 328.
TEST(ComparisonLayout, HalvesThirdsAndASecondRow) {
  const QSize page(900, 600);
  const int top = 40;
  const struct {
    int n;
    std::vector<QRect> rects;
  } cases[] = {
      {1, {QRect(0, 48, 446, 552)}},
      {2, {QRect(0, 48, 446, 552), QRect(454, 48, 446, 552)}},
      {3, {QRect(0, 48, 294, 552), QRect(302, 48, 294, 552), QRect(604, 48, 294, 552)}},
      {4, {QRect(0, 48, 294, 272), QRect(302, 48, 294, 272), QRect(604, 48, 294, 272), QRect(0, 328, 294, 272)}},
      {6,
       {QRect(0, 48, 294, 272), QRect(302, 48, 294, 272), QRect(604, 48, 294, 272), QRect(0, 328, 294, 272),
        QRect(302, 328, 294, 272), QRect(604, 328, 294, 272)}},
  };
  for (const auto& c : cases) EXPECT_EQ(ComparisonLayout(c.n, page, top), c.rects) << c.n;
  // With a width of 16, the two gaps leave (16 - 16) / 3 = 0 pixels per column, and a 48-pixel
  // page leaves 48 - 48 = 0 height; either case, like zero frames, yields no rectangles.
  EXPECT_TRUE(ComparisonLayout(3, QSize(16, 600), top).empty()) << "frames under one pixel wide";
  EXPECT_TRUE(ComparisonLayout(1, QSize(900, 48), top).empty()) << "no height left";
  EXPECT_TRUE(ComparisonLayout(0, page, top).empty());
}

// ZoomedScale multiplies the current scale by the step factor and returns no value when the
// product is 0.04 or less or 32 or more, so zooming stops one step short of either limit.
TEST(ComparisonZoom, LimitsAndPanRange) {
  EXPECT_DOUBLE_EQ(*ZoomedScale(1.0, kZoomInButton), 1.16);
  EXPECT_DOUBLE_EQ(*ZoomedScale(0.5, kZoomOutWheel), 0.46);
  // 0.0476 × 0.84 = 0.039984 falls under the floor, while 0.05 × 0.84 = 0.042 stays above it.
  EXPECT_FALSE(ZoomedScale(0.0476, kZoomOutButton)) << "0.04 or less is not applied";
  EXPECT_TRUE(ZoomedScale(0.05, kZoomOutButton));
  // 27.6 × 1.16 = 32.016 reaches the ceiling and 27.5 × 1.16 = 31.9 does not; the wheel step from
  // 31 gives 31 × 1.08 = 33.48 and is refused too.
  EXPECT_FALSE(ZoomedScale(27.6, kZoomInButton)) << "32 or more is not applied";
  EXPECT_TRUE(ZoomedScale(27.5, kZoomInButton));
  EXPECT_FALSE(ZoomedScale(31.0, kZoomInWheel));
  // Offsets between (view - picture) and 0; a smaller picture stays at 0.
  EXPECT_EQ(ClampPanOffset(10, 300, 900), 0);
  // The numbers imply the argument order offset, view, picture: a 300 view over a 900 picture
  // allows offsets from 300 - 900 = -600 up to 0, so -700 is raised to -600 and -250 is kept,
  // while a 200 picture in a 300 view has no room to pan and gets 0.
  EXPECT_EQ(ClampPanOffset(-700, 300, 900), -600);
  EXPECT_EQ(ClampPanOffset(-250, 300, 900), -250);
  EXPECT_EQ(ClampPanOffset(-5, 300, 200), 0);
}

// --- The controller over fakes ------------------------------------------------------------

struct FakeFrameLog {
  // Frames created minus frames destroyed, so a test can see whether the controller freed the
  // frames it dropped.
  int alive = 0;
  // File names in the order Release was called; a frame that never loaded records an empty name.
  std::vector<QString> released;
};

class FakeFrame : public PhotoFrame {
 public:
  // Each fake counts itself in the shared log while it exists; whether LoadFile succeeds is fixed
  // when the frame is made.
  FakeFrame(FakeFrameLog& log, bool loads) : log_(log), loads_(loads) { ++log_.alive; }
  ~FakeFrame() override { --log_.alive; }
  bool LoadFile(const QString& FileName) override {
    // A failed load leaves the file name empty.
    if (loads_) file_ = FileName;
    return loads_;
  }
  QString FrameFileName() const override { return file_; }
  void SetFrameBounds(const QRect& bounds) override { this->bounds = bounds; }
  void SetNumber(int index) override { number = index; }
  void ShowFrame() override { shown = true; }
  // Counts how often the controller asks for a highlight check; the answer is always false.
  bool TestHighlite() override {
    ++tests;
    return false;
  }
  // Release records the frame's file and then deletes the frame itself, so the frame is gone as
  // soon as the controller releases it.
  void Release() override {
    log_.released.push_back(file_);
    delete this;
  }
  // The last rectangle and number handed over by the controller's layout, and whether the frame
  // was shown; tests read these directly.
  QRect bounds;
  int number = -1;
  bool shown = false;
  int tests = 0;

 private:
  FakeFrameLog& log_;
  bool loads_;
  QString file_;
};

// Host that plays the main window's part: it reports a fixed 900 × 600 page and a 40-pixel top
// panel, matching the layout test, and counts the calls the controller makes back into it.
class FakeComparisonHost : public ComparisonHost {
 public:
  FakeFrameLog log;
  bool shown = true;
  std::deque<bool> loads;  // whether each new frame loads; true when empty
  int modeUpdates = 0, locks = 0, unlocks = 0;
  bool pending = false;
  QStringList openedLater;
  bool ComparisonShown() const override { return shown; }
  // Takes the next scripted answer from loads, so a test can choose which frames fail; once the
  // queue is empty every new frame loads.
  PhotoFramePtr CreateFrame(TActionsSelectPhotos&) override {
    bool ok = true;
    if (!loads.empty()) {
      ok = loads.front();
      loads.pop_front();
    }
    return PhotoFramePtr(new FakeFrame(log, ok));
  }
  QSize ComparisonPageSize() const override { return QSize(900, 600); }
  int ComparisonTopHeight() const override { return 40; }
  void UpdateSelectPhotoMode() override { ++modeUpdates; }
  bool OpenFilePending() const override { return pending; }
  // Records the file the controller asks to open later instead of opening it.
  void OpenFileLater(const QString& fileName) override { openedLater << fileName; }
  void LockWindowUpdates() override { ++locks; }
  void UnlockWindowUpdates() override { ++unlocks; }
};

class ComparisonModelTest : public TempDirTest {
 protected:
  // Creates an empty file so the path exists on disk; the fake frames never read it.
  QString File(int i) {
    const QString path = TempPath(QStringLiteral("p%1.jpg").arg(i));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }
  ScopedPrompts prompts;
  FakeComparisonHost host;
};

TEST_F(ComparisonModelTest, SixAreAddedTheSeventhIsRefusedAndUnreadableOnesGoSilently) {
  TActionsSelectPhotos actions(&host);
  host.loads = {true, false};
  actions.AddPhoto(File(0));
  actions.AddPhoto(File(1));  // unreadable
  // This path has no file; loads is used up by now, so a frame made for it would load, yet the
  // count stays 1: the controller turns the path away before making a frame.
  actions.AddPhoto(TempPath("missing.jpg"));
  EXPECT_EQ(actions.FrameCount(), 1);
  EXPECT_EQ(host.log.alive, 1) << "the unreadable frame was freed";
  EXPECT_TRUE(prompts.messages.empty());
  // Paths 2 to 6 bring the count to six; the seventh is refused with one information message about
  // the limit, and no extra frame remains alive.
  for (int i = 2; i < 7; ++i) actions.AddPhoto(File(i));
  EXPECT_EQ(actions.FrameCount(), 6);
  actions.AddPhoto(File(7));
  EXPECT_EQ(actions.FrameCount(), 6);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Для сравнения можно выбрать не более 6 фотографий.");
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);
  EXPECT_EQ(host.log.alive, 6);
  // Window-update locks and unlocks balance over all eight additions, while the mode is updated
  // only for the six frames actually added.
  EXPECT_EQ(host.locks, host.unlocks);
  EXPECT_EQ(host.modeUpdates, 6) << "after each frame added";
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(static_cast<FakeFrame*>(actions.Frame(i))->shown);

  // The layout gives the fourth frame the first rectangle of the second row and its zero-based
  // index as its number.
  actions.UpdateFrameSizes();
  auto* fourth = static_cast<FakeFrame*>(actions.Frame(3));
  EXPECT_EQ(fourth->bounds, QRect(0, 328, 294, 272));
  EXPECT_EQ(fourth->number, 3);

  // Closing one renumbers the rest at the next layout; a stranger is ignored.
  PhotoFrame* second = actions.Frame(1);
  // Closing Frame(1), the frame of File(2), moves File(3) into position 1; the stranger made on
  // the stack is not among the frames and is left alone.
  actions.CloseFrame(second);
  FakeFrame stranger(host.log, true);
  actions.CloseFrame(&stranger);
  EXPECT_EQ(actions.FrameCount(), 5);
  // Numbers are assigned only by UpdateFrameSizes, so the renumbering is checked after calling it.
  actions.UpdateFrameSizes();
  EXPECT_EQ(static_cast<FakeFrame*>(actions.Frame(1))->number, 1);
  EXPECT_EQ(static_cast<FakeFrame*>(actions.Frame(1))->FrameFileName(), File(3));
  // UpdateHighlites asks each of the five remaining frames exactly once.
  actions.UpdateHighlites();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<FakeFrame*>(actions.Frame(i))->tests, 1);
  // ClearFrames releases the five frames; the stranger lives on the stack, stays counted and is
  // destroyed when the test ends.
  actions.ClearFrames();
  EXPECT_EQ(actions.FrameCount(), 0);
  EXPECT_EQ(host.log.alive, 1) << "only the stranger is left";
}

// OpenFrame hands the frame's file to OpenFileLater only while no other opening is pending; Shown
// just passes on the host's answer.
TEST_F(ComparisonModelTest, ChoosingAFrameOpensItUnlessAnOpeningIsPending) {
  TActionsSelectPhotos actions(&host);
  actions.AddPhoto(File(0));
  host.pending = true;
  actions.OpenFrame(*actions.Frame(0));
  EXPECT_TRUE(host.openedLater.isEmpty());
  host.pending = false;
  actions.OpenFrame(*actions.Frame(0));
  EXPECT_EQ(host.openedLater, QStringList{File(0)});
  EXPECT_TRUE(actions.Shown());
  host.shown = false;
  EXPECT_FALSE(actions.Shown());

  // With no host there is nothing to create frames, so additions are dropped and the comparison
  // never counts as shown.
  TActionsSelectPhotos headless(nullptr);
  headless.AddPhoto(File(1));
  EXPECT_EQ(headless.FrameCount(), 0);
  EXPECT_FALSE(headless.Shown());
}

// --- The main window ----------------------------------------------------------------------

class ComparisonWindowTest : public MainWindowTest {
 protected:
  // The browser's select-photo button turns the comparison on and off.
  QPushButton* Toggle() { return form->Browser()->ButtonSelectPhoto(); }
  TActionsSelectPhotos& Actions() { return *Ctx().ActionsSelectPhotos; }
  QString Copy(int i) {
    const QString path = TempPath(QStringLiteral("shot%1.jpg").arg(i));
    EXPECT_TRUE(QFile::copy(photo, path));
    return path;
  }
  // dynamic_cast yields null for any frame that is not a TFramePhoto, which the zoom test asserts
  // against.
  TFramePhoto* FrameAt(int i) { return dynamic_cast<TFramePhoto*>(Actions().Frame(i)); }
};

TEST_F(ComparisonWindowTest, TheToggleSwapsThePagesAndLeavingFreesEveryFrame) {
  ASSERT_TRUE(Toggle()->isEnabled());
  EXPECT_FALSE(Actions().Shown());
  Toggle()->click();
  Settle();
  // Turning the comparison on hides the right panel and switches the project page control to the
  // comparison page, with its info and top panels shown.
  EXPECT_TRUE(Actions().Shown());
  EXPECT_FALSE(Child<QWidget>("PanelRight")->isVisible());
  EXPECT_EQ(form->PageControlProject()->currentWidget(), form->PageSelectPhoto());
  EXPECT_TRUE(form->PanelInfoSelectPhotos()->isVisible());
  EXPECT_TRUE(form->PanelTopSelectPhotos()->isVisible());

  // Ten files dropped while comparing: six frames.
  QStringList drops;
  // Ten copies of the test photo are dropped at once; the drop adds frames up to six and, unlike a
  // seventh AddPhoto, shows no message.
  for (int i = 0; i < 10; ++i) drops << Copy(i);
  EXPECT_TRUE(DropFiles(form->AsOpenFileHost(), drops));
  Settle();
  EXPECT_EQ(Actions().FrameCount(), 6);
  EXPECT_TRUE(prompts.messages.empty()) << "the drop stops at six";
  EXPECT_FALSE(form->PanelInfoSelectPhotos()->isVisible());
  // The expected rectangles come from the same layout function, fed with the real page size and
  // top-panel height.
  const std::vector<QRect> expected =
      ComparisonLayout(6, form->PageSelectPhoto()->size(), form->PanelTopSelectPhotos()->height());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(FrameAt(i)->geometry(), expected[size_t(i)]) << i;
    // Frame buttons show one-based numbers, while the controller numbers frames from zero.
    EXPECT_EQ(FrameAt(i)->ButtonNum->text(), QString::number(i + 1));
    EXPECT_TRUE(FrameAt(i)->isVisible());
  }
  // Closing a frame by its button; a file that cannot be read is not added
  // and nothing is said.
  FrameAt(0)->ButtonClose->click();
  Settle();
  EXPECT_EQ(Actions().FrameCount(), 5);
  // The file is written inside a block, so it is closed before AddPhoto tries to read it.
  const QString broken = TempPath("broken.jpg");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF not a photo");
  }
  Actions().AddPhoto(broken);
  EXPECT_EQ(Actions().FrameCount(), 5);
  EXPECT_TRUE(prompts.messages.empty());

  // Closing the comparison unchecks the toggle, empties the controller and returns to the first
  // project page with the right panel visible.
  form->ButtonCloseSelectPhotos()->click();
  Settle();
  EXPECT_FALSE(Toggle()->isChecked());
  EXPECT_EQ(Actions().FrameCount(), 0);
  EXPECT_TRUE(Child<QWidget>("PanelRight")->isVisible());
  EXPECT_EQ(form->PageControlProject()->currentIndex(), 0);
  // The frames are removed through deferred deletion, so pending deletes are run before looking
  // for frame widgets left in the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form->findChildren<TFramePhoto*>().isEmpty()) << "the frames were deleted";

  Toggle()->click();
  Settle();
  // A new start shows the info panel again because no frame is left.
  EXPECT_EQ(Actions().FrameCount(), 0) << "a new comparison starts empty";
  EXPECT_TRUE(form->PanelInfoSelectPhotos()->isVisible());
  // Browser thumbnails go to the comparison while it is shown.
  OpenBrowserFile(form->AsOpenFileHost(), drops[0]);
  EXPECT_EQ(Actions().FrameCount(), 1);
  EXPECT_TRUE(Project().SrcBitmap().Empty()) << "nothing opened";
}

// "Выбрать" opens the frame's photo 55 ms later and the comparison ends; a
// second "Выбрать" while that is pending does nothing.
TEST_F(ComparisonWindowTest, ChoosingAFrameOpensItsPhotoAndEndsTheComparison) {
  Toggle()->click();
  Actions().AddPhoto(Copy(0));
  Actions().AddPhoto(Copy(1));
  ASSERT_EQ(Actions().FrameCount(), 2);
  // The first click schedules shot1; the second comes while that opening is pending and is
  // ignored, which is why FrameFileName still names shot1.
  FrameAt(1)->ButtonOpen->click();
  FrameAt(0)->ButtonOpen->click();
  EXPECT_EQ(Ctx().FrameFileName, TempPath("shot1.jpg"));
  // The opening runs from a timer, so the test waits, bounded by kHangMs, for the toggle to go
  // off.
  EXPECT_TRUE(WaitFor([&] { return !Toggle()->isChecked(); }, test::kHangMs));
  EXPECT_EQ(Project().SrcFile(), TempPath("shot1.jpg"));
  EXPECT_EQ(Actions().FrameCount(), 0);
  EXPECT_TRUE(Child<QWidget>("PanelRight")->isVisible());
}

// An opening cancelled at the save question ends the comparison at once.
TEST_F(ComparisonWindowTest, ACancelledOpeningEndsTheComparison) {
  // With a modified photo open on the editor page, opening a frame first asks whether to save; the
  // scripted Cancel stops the opening.
  OpenAndMark();
  ClickTab(kPageEditor);
  Ctx().ModifiedProject = true;
  Toggle()->click();
  Actions().AddPhoto(Copy(0));
  prompts.messageAnswers = {MsgResult::Cancel};
  FrameAt(0)->ButtonOpen->click();
  EXPECT_TRUE(WaitFor([&] { return !Toggle()->isChecked(); }, test::kHangMs));
  EXPECT_EQ(Actions().FrameCount(), 0);
  EXPECT_EQ(Project().SrcFile(), photo) << "the open photo stays";
}

// The buttons zoom by 0.84 and 1.16 from the fitted scale, the wheel by 0.92
// and 1.08; the limits hold in the frame.
TEST_F(ComparisonWindowTest, FramesZoomWithinTheLimits) {
  Toggle()->click();
  Actions().AddPhoto(Copy(0));
  Settle();
  TFramePhoto* frame = FrameAt(0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Image32->Bitmap().Resampler, ResamplerKind::Linear);
  // The scale after fitting the photo to its frame is the base that every later step multiplies.
  const double fitted = frame->Image32->Scale();
  // ButtonZoom2 multiplies by 1.16 and leaves fitting for free scaling; ButtonZoom1 then
  // multiplies by 0.84.
  frame->ButtonZoom2->click();
  EXPECT_EQ(frame->Image32->CurrentScaleMode(), LayeredImageView::ScaleMode::Free);
  EXPECT_NEAR(frame->Image32->Scale(), fitted * 1.16, 1e-9);
  frame->ButtonZoom1->click();
  EXPECT_NEAR(frame->Image32->Scale(), fitted * 1.16 * 0.84, 1e-9);
  // A wheel turn of +120 over the viewport zooms in by the wheel step 1.08, on top of the two
  // button steps.
  QWheelEvent wheel(QPointF(20, 20), frame->Image32->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(frame->Image32->viewport(), &wheel);
  EXPECT_NEAR(frame->Image32->Scale(), fitted * 1.16 * 0.84 * 1.08, 1e-9);
  // Zoom returns false once the next step would cross a limit, so the loop ends at the largest
  // scale below 32, where the picture exceeds the view and can be dragged with the open hand.
  while (frame->Zoom(kZoomInButton)) {
  }
  EXPECT_LT(frame->Image32->Scale(), 32);
  EXPECT_GE(frame->Image32->Scale() * kZoomInButton, 32);
  EXPECT_TRUE(frame->Image32->horizontalScrollBar()->maximum() > 0);
  EXPECT_EQ(frame->Image32->ViewCursor(), Qt::OpenHandCursor);
  // Zooming out the same way stops at the smallest scale above 0.04.
  while (frame->Zoom(kZoomOutButton)) {
  }
  EXPECT_GT(frame->Image32->Scale(), 0.04);
  EXPECT_LE(frame->Image32->Scale() * kZoomOutButton, 0.04);
}

}  // namespace
}  // namespace idsnap::test
