/*
 * Tests TActionsEditor, the undo history of the retouch windows, and StrokePainter, which records
 * strokes into it. An Owner stands for the window: it holds the edited picture, receives the undo,
 * redo and reset button states and counts rebuilds. A stroke is either bracketed by
 * AddHistoryBegin and AddHistoryEnd or painted through StrokePainter's Begin, Move and End, and
 * each ends as one record of its clipped rectangle. The tests check exact undo and redo, that
 * Reset keeps its records for redo, that CheckHistory folds the oldest records once their counted
 * bytes pass a cap, and that the painter's tiled snapshot matches a full copy.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "retouch/actions_editor.h"
#include "retouch/brush_engine.h"
#include "retouch/stroke_painter.h"
#include "retouch_probes.h"

namespace idsnap::retouch {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// The window side the history sees: its picture and its three buttons.
struct Owner : ActionsOwner {
  Kind kind = Kind::Retouch;
  Bitmap32 picture;
  bool undo = false, redo = false, reset = false;
  // Counts EditedPictureRebuilt calls, so a test can see whether an undo step touched the picture
  // at all.
  int rebuilt = 0;
  Kind OwnerKind() const override { return kind; }
  Bitmap32& EditedPicture() override { return picture; }
  // The comma operator sets all three button flags in one statement.
  void SetHistoryButtons(bool u, bool r, bool s) override { undo = u, redo = r, reset = s; }
  void EditedPictureRebuilt() override { ++rebuilt; }
};

// A stroke of a solid square of `colour` where a brush tip of `size` lands
// on (x, y), recorded as the window does.
void Stroke(Owner& owner, TActionsEditor& history, int x, int y, int size, uint32_t colour) {
  // Begin must run before the pixels change and End after, so the record captures the area both
  // before and after the stroke.
  history.AddHistoryBegin(x, y, size);
  // The square starts size / 2 left of and above the point. For size 10 at (2, 3), x0 = -3 and y0
  // = -2, so clipping leaves x 0..6 and y 0..7, a 7 × 8 block.
  const int x0 = x - size / 2, y0 = y - size / 2;
  for (int yy = std::max(0, y0); yy < std::min(owner.picture.Height(), y0 + size); ++yy)
    for (int xx = std::max(0, x0); xx < std::min(owner.picture.Width(), x0 + size); ++xx)
      owner.picture.SetPixel(xx, yy, colour);
  history.AddHistoryEnd(x, y, size);
}

TEST(StrokeHistory, UndoAndRedoOfOneStrokeAreExactAndResetKeepsRedo) {
  Owner owner;
  // A gradient gives every pixel a different value, so a block restored at the wrong place shows
  // up. The channels stay within 0..255: 29 × 8 = 232 and 19 × 12 = 228.
  const Bitmap32 start = test::Picture(30, 20, [](int x, int y) { return Argb(255, x * 8, y * 12, 77); });
  owner.picture = start;
  TActionsEditor history(owner);
  history.SetSrcBitmap(&start);
  // Before any stroke, the update turns all three buttons off.
  history.UpdateComponents();
  EXPECT_FALSE(owner.undo || owner.redo || owner.reset);

  Stroke(owner, history, 2, 3, 10, 0xFF00FF00u);
  EXPECT_EQ(history.History().GetSize(), 1);
  auto* record = static_cast<THistoryRecord*>(history.History().GetRecord(0));
  EXPECT_EQ(record->DstPoint, QPoint(0, 0)) << "clipped at the corner";
  EXPECT_EQ(record->DstBitmap.Width(), 7);
  EXPECT_EQ(record->DstBitmap.Height(), 8);
  EXPECT_EQ(record->MemorySize, RecordMemorySize(7, 8));
  EXPECT_TRUE(owner.undo && owner.reset);
  EXPECT_FALSE(owner.redo);
  const Bitmap32 after = owner.picture;

  history.Undo();
  EXPECT_EQ(owner.picture, start);
  EXPECT_TRUE(owner.redo);
  // With the only stroke undone, reset goes off along with undo.
  EXPECT_FALSE(owner.undo || owner.reset);
  history.Redo();
  EXPECT_EQ(owner.picture, after);

  // A size 6 tip at (25, 15) covers x 22..27 and y 12..17, wholly inside the 30 × 20 picture.
  Stroke(owner, history, 25, 15, 6, 0xFFFF0000u);
  history.Reset();
  EXPECT_EQ(owner.picture, start);
  EXPECT_FALSE(owner.undo || owner.reset);
  EXPECT_TRUE(owner.redo);
  EXPECT_EQ(history.History().GetSize(), 2) << "every record stays for redo";
  const int rebuilt = owner.rebuilt;
  // A second Reset has nothing left to undo.
  history.Reset();
  EXPECT_EQ(owner.rebuilt, rebuilt) << "nothing to undo: nothing happens";
}

TEST(StrokeHistory, UndoAndRedoOfAStrokeKeepEveryPixelOfAnOddSizedTip) {
  // An odd tip reaches one pixel further right and down than left and up.
  for (const int size : {5, 41, 61}) {
    SCOPED_TRACE(size);
    Owner owner;
    // Here x stays below 240 and y below 180, so both fit a colour channel.
    const Bitmap32 start = test::Picture(240, 180, [](int x, int y) { return Argb(255, x, y, 40); });
    owner.picture = start;
    TActionsEditor history(owner);
    history.SetSrcBitmap(&start);
    StrokePainter painter(owner.picture, history);
    TPaintBrush brush;
    brush.SetMask(BuildBrushTip(size, 0, QString()));
    brush.SetColor(0xFFFFFFFFu);
    painter.Begin(brush, {60, 50}, size);
    painter.Move({170, 120});
    painter.End();
    const Bitmap32 painted = owner.picture;
    // This makes sure the stroke painted something, so the undo check below is not trivially true.
    ASSERT_NE(painted, start);

    history.Undo();
    EXPECT_EQ(owner.picture, start);
    history.Redo();
    EXPECT_EQ(owner.picture, painted);
  }
}

TEST(StrokeHistory, ARectangleOutsideThePictureGivesAnEmptyRecord) {
  Owner owner;
  owner.picture = test::Solid(10, 10, kBlack);
  TActionsEditor history(owner);
  // The record is still added, but without pixels it adds nothing to CountedBytes.
  history.AddToHistory(QRect(5, 5, 10, 10));
  ASSERT_EQ(history.History().GetSize(), 1);
  EXPECT_TRUE(static_cast<THistoryRecord*>(history.History().GetRecord(0))->DstBitmap.Empty());
  EXPECT_EQ(history.CountedBytes(), 0);
}

// Records of a counted size without their pixels (a 1 × 1 picture each).
void AddCounted(TActionsEditor& history, Owner& owner, int x, uint32_t colour, int32_t counted) {
  // Each pixel is painted before its 1 × 1 rectangle is recorded. Overwriting MemorySize
  // afterwards lets a few tiny records reach the cap.
  owner.picture.SetPixel(x, 0, colour);
  history.AddToHistory(QRect(x, 0, 1, 1));
  auto* r = static_cast<THistoryRecord*>(history.History().GetRecord(history.History().GetSize() - 1));
  r->MemorySize = counted;
}

TEST(StrokeHistory, TheCapFoldsTheOldestRecordsIntoOnePictureAndTheRebuildStaysTheSame) {
  Owner owner;
  const Bitmap32 start = test::Solid(8, 2, kBlack);
  owner.picture = start;
  TActionsEditor history(owner);
  history.SetSrcBitmap(&start);
  // Four records of 400,000,000 make 1,600,000,000 counted bytes, yet none are folded.
  for (int i = 0; i < 4; ++i) AddCounted(history, owner, i, 0xFF000010u + uint32_t(i), 400'000'000);
  history.CheckHistory();
  EXPECT_EQ(history.History().GetSize(), 4) << "four or fewer records are never folded";

  Owner owner2;
  owner2.picture = start;
  TActionsEditor capped(owner2);
  capped.SetSrcBitmap(&start);
  // Five records of 200,000,000 make 1,000,000,000 counted bytes, and these are folded.
  for (int i = 0; i < 5; ++i) AddCounted(capped, owner2, i, 0xFF000010u + uint32_t(i), 200'000'000);
  // The fifth record's check ran before its size was set; check again.
  capped.CheckHistory();
  ASSERT_EQ(capped.History().GetSize(), 4) << "k stops at 1: records 0 and 1 become one";
  auto* first = static_cast<THistoryRecord*>(capped.History().GetRecord(0));
  // The folded record covers the whole 8 × 2 picture from the origin and is counted as a full 8 ×
  // 2 record.
  EXPECT_EQ(first->DstPoint, QPoint(0, 0));
  EXPECT_EQ(first->DstBitmap.Width(), 8);
  EXPECT_EQ(first->MemorySize, RecordMemorySize(8, 2));
  const Bitmap32 painted = owner2.picture;
  // Undoing and redoing the newest record leaves the picture as it was.
  capped.Undo();
  capped.Redo();
  EXPECT_EQ(owner2.picture, painted);
  // These three undos take back the records that hold strokes 4, 3 and 2, which leaves only the
  // folded record applied.
  capped.Undo();
  capped.Undo();
  capped.Undo();
  Bitmap32 expected = start;
  expected.SetPixel(0, 0, 0xFF000010u);
  expected.SetPixel(1, 0, 0xFF000011u);
  EXPECT_EQ(owner2.picture, expected) << "the folded record holds strokes 0 and 1";
}

TEST(StrokeHistory, AFoldOverABackgroundKeepsTheStartPicture) {
  // The background window rebuilds from its automatic background: a fold
  // drawn on a transparent copy would lose it.
  Owner owner;
  // A Background owner makes the history rebuild over the start picture it was given.
  owner.kind = ActionsOwner::Kind::Background;
  const Bitmap32 background = test::Solid(8, 2, 0xFF3366CCu);
  owner.picture = background;
  TActionsEditor history(owner);
  history.SetSrcBitmap(&background);
  for (int i = 0; i < 5; ++i) AddCounted(history, owner, i, 0xFF000010u + uint32_t(i), 200'000'000);
  history.CheckHistory();
  ASSERT_EQ(history.History().GetSize(), 4);
  // A single undo takes back stroke 4 and rebuilds from the folded record.
  history.Undo();
  // Pixel (7, 1) was never painted, so it shows what the fold started from.
  EXPECT_EQ(owner.picture.Pixel(7, 1), 0xFF3366CCu);
  EXPECT_EQ(owner.picture.Pixel(4, 0), 0xFF3366CCu) << "stroke 4 undone";
  EXPECT_EQ(owner.picture.Pixel(0, 0), 0xFF000010u);
}

TEST(StrokeHistory, PastAHundredStrokesUndoAndRedoStayExact) {
  Owner owner;
  const Bitmap32 start = test::Solid(64, 64, kBlack);
  owner.picture = start;
  TActionsEditor history(owner);
  history.SetSrcBitmap(&start);
  std::vector<Bitmap32> states{start};
  // A fixed seed makes the 120 strokes the same on every run.
  QRandomGenerator rng(7);
  for (int i = 0; i < 120; ++i) {
    // The tips are 4 to 13 pixels wide, land anywhere on the 64 × 64 picture and have an opaque
    // random colour.
    Stroke(owner, history, rng.bounded(64), rng.bounded(64), 4 + rng.bounded(10), 0xFF000000u | rng.generate());
    states.push_back(owner.picture);
  }
  // The history holds at most kHistorySize records, although 120 strokes were made.
  EXPECT_LE(history.History().GetSize(), TActionsEditor::kHistorySize);
  // Every step back shows the picture of that stroke; the oldest record
  // holds the folded strokes, so the last step goes back to the start.
  int undone = 0;
  while (history.History().UndoEnabled()) {
    history.Undo();
    ++undone;
    // states[k] is the picture after k strokes, so undo number n shows states[120 - n]. Only the
    // last undo, which takes back the folded record, returns to the start.
    const Bitmap32& expected = history.History().UndoEnabled() ? states[states.size() - 1 - size_t(undone)] : start;
    ASSERT_EQ(owner.picture, expected) << "after " << undone << " undos";
  }
  // Exactly kHistorySize undos are possible, one for each record the history holds.
  EXPECT_EQ(undone, TActionsEditor::kHistorySize);
  for (int i = 0; i < undone; ++i) history.Redo();
  EXPECT_EQ(owner.picture, states.back());
}

TEST(StrokePainter, WalksTheLineAtAQuarterOfTheSizeAndCarriesTheRest) {
  std::vector<QPoint> dabs;
  // The third argument is the step between dabs. Along 100 px with a step of 10 there are ten
  // dabs, at 10 through 100; none is placed at the starting point, and the last dab is returned.
  const QPoint last = StrokeLineDabs({0, 0}, {100, 0}, 10, [&](QPoint p) { dabs.push_back(p); });
  ASSERT_EQ(dabs.size(), 10u);
  for (size_t i = 0; i < dabs.size(); ++i) EXPECT_EQ(dabs[i], QPoint(10 * int(i + 1), 0));
  EXPECT_EQ(last, QPoint(100, 0));
  dabs.clear();
  // y is the major axis of (-7, -25), so the dabs fall at y -10 and -20. The last 5 px are left
  // over, and the returned point is the second dab rather than the line's end.
  const QPoint steep = StrokeLineDabs({0, 0}, {-7, -25}, 10, [&](QPoint p) { dabs.push_back(p); });
  ASSERT_EQ(dabs.size(), 2u);
  EXPECT_EQ(dabs[0], QPoint(-3, -10)) << "along the major axis, the minor one by the error term";
  EXPECT_EQ(steep, dabs[1]);
}

TEST(StrokePainter, TheSnapshotCopiesOnlyTheTilesAStrokeTouchesAndReadsTheStartPicture) {
  Owner owner;
  owner.picture = test::Picture(1000, 700, [](int x, int y) { return Argb(255, x % 256, y % 256, 9); });
  const Bitmap32 start = owner.picture;
  TActionsEditor history(owner);
  history.SetSrcBitmap(&start);
  StrokePainter painter(owner.picture, history);
  TPaintBrush brush;
  // A solid 40 × 40 mask makes the tip a plain square.
  brush.SetMask(test::Solid(40, 40, kBlack));
  brush.SetColor(0xFFFFFFFFu);
  painter.Begin(brush, {100, 100}, 40);
  painter.Move({300, 100});
  EXPECT_LE(painter.Snapshot().TilesCopied(), 6 * 2) << "a 40-px band along 200 px";
  // The snapshot reads the picture as the stroke found it, painted or not.
  std::vector<uint32_t> row(600);
  // The row from x 50 to 649 spans the whole painted band (x 80 to 319).
  painter.Snapshot().ReadRow(50, 100, 600, row.data());
  for (int x = 50; x < 650; ++x) ASSERT_EQ(row[size_t(x - 50)], start.Pixel(x, 100)) << x;
  EXPECT_NE(owner.picture.Pixel(200, 100), start.Pixel(200, 100));
  painter.End();
  ASSERT_EQ(history.History().GetSize(), 1);
  // The tip reaches 20 px around each point: 100 - 20 = 80 and 300 + 20 - 1 = 319, so the
  // rectangle runs from 80 to 319 across and from 80 to 119 down, corners included.
  EXPECT_EQ(history.DirtyRect(), QRect(QPoint(80, 80), QPoint(319, 119)));
  history.Undo();
  EXPECT_EQ(owner.picture, start);
}

TEST(StrokePainter, StrokesMatchTheWholeCopyOfTheStartPicture) {
  // The same stroke sampling a full copy taken at mouse-down, as a plain
  // Source does, gives the same pixels.
  const Bitmap32 start =
      test::Picture(300, 200, [](int x, int y) { return Argb(255, (x * 7) % 256, (y * 5) % 256, (x + y) % 256); });
  Owner owner;
  owner.picture = start;
  TActionsEditor history(owner);
  // SetSrcBitmap is never called here; the stroke's own snapshot is the only start picture it has.
  StrokePainter painter(owner.picture, history);
  TBlurBrush brush;
  const Bitmap32 tip = BuildBrushTip(30, 10, QString());
  brush.SetMask(tip);
  painter.Begin(brush, {10, 10}, 30);
  painter.Move({150, 120});
  painter.Move({290, 20});
  painter.End();

  Bitmap32 expected = start;
  TBlurBrush whole;
  whole.SetMask(tip);
  // The reference brush samples a full copy of the start picture.
  whole.SetSource(start);
  QPoint last{10, 10};
  // The first dab lands on the mouse-down point. After that, each segment starts from the last dab
  // of the one before, with a step of 30 / 4 = 7.5.
  whole.Paint(expected, 10, 10, 10, 10);
  for (QPoint to : {QPoint(150, 120), QPoint(290, 20)})
    last = StrokeLineDabs(last, to, 30 / 4.0, [&](QPoint p) { whole.Paint(expected, p.x(), p.y(), p.x(), p.y()); });
  EXPECT_EQ(owner.picture, expected);
}

}  // namespace
}  // namespace idsnap::retouch
