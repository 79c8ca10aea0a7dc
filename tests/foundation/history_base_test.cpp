/*
 * Checks THistoryBase, an undo list that owns its snapshots and keeps a current position. Snap
 * counts live instances in gLive, so a test can see when the history frees the records it drops.
 * With htType1 the position points at the latest state and Undo returns the one before it. With
 * htType2 the position starts at -1, and Undo returns the record at the position and then steps
 * back. Tests also cover the size bound, deleting by index and value snapshots.
 */
#include "foundation/history_base.h"

#include <gtest/gtest.h>

#include <QString>

#include "foundation/exception.h"

namespace idsnap {
namespace {

// Counts live snapshots, so freeing by the history is visible.
int gLive = 0;
struct Snap : HistoryObject {
  explicit Snap(int id) : Id(id) { ++gLive; }
  ~Snap() override { --gLive; }
  int Id;
};

// Maps a null record to -100, an id no Snap in these tests uses.
int IdOf(HistoryObject* o) { return o ? static_cast<Snap*>(o)->Id : -100; }

std::vector<int> Ids(const THistoryBase& h) {
  std::vector<int> ids;
  for (int i = 0; i < h.GetSize(); ++i) ids.push_back(IdOf(h.GetRecord(i)));
  return ids;
}

TEST(HistoryBase, StatesAfterChangeStepBackFirstAndDropTheRedoTail) {
  gLive = 0;
  {
    THistoryBase h(htType1, 100);
    EXPECT_EQ(h.Position(), 0);
    // Undo on an empty history returns null.
    EXPECT_EQ(h.Undo(), nullptr);
    for (int id : {0, 1, 2}) h.AddRecord(std::make_unique<Snap>(id));
    EXPECT_EQ(IdOf(h.Undo()), 1);
    EXPECT_EQ(h.Position(), 1);
    EXPECT_EQ(IdOf(h.Undo()), 0);
    EXPECT_FALSE(h.UndoEnabled());
    EXPECT_EQ(IdOf(h.Redo()), 1);
    // Undo hands back the stored pointer itself, the same one GetRecord gives.
    EXPECT_EQ(h.Undo(), h.GetRecord(0));

    // The position is 0 here, so records 1 and 2 are dropped and freed, leaving ids 0 and 3 with
    // the position on 3.
    h.AddRecord(std::make_unique<Snap>(3));
    EXPECT_EQ(Ids(h), (std::vector<int>{0, 3}));
    EXPECT_EQ(h.Position(), 1);
    EXPECT_EQ(gLive, 2) << "the redo tail must be freed";
    EXPECT_EQ(h.Redo(), nullptr);
    // A null record is ignored.
    h.AddRecord(nullptr);
    EXPECT_EQ(h.GetSize(), 2);
    EXPECT_THROW(h.GetRecord(2), Exception);
  }
  EXPECT_EQ(gLive, 0);
}

TEST(HistoryBase, StatesBeforeChangeReturnThenStepBack) {
  THistoryBase h(htType2, 100);
  // With no records, this kind starts before the first index.
  EXPECT_EQ(h.Position(), -1);
  EXPECT_FALSE(h.UndoEnabled());
  h.AddRecord(std::make_unique<Snap>(0));
  EXPECT_TRUE(h.UndoEnabled());
  EXPECT_EQ(IdOf(h.Undo()), 0);
  EXPECT_EQ(h.Position(), -1);
  EXPECT_TRUE(h.RedoEnabled());
  EXPECT_EQ(IdOf(h.Redo()), 0);
  EXPECT_EQ(h.Position(), 0);
  h.Clear();
  EXPECT_EQ(h.Position(), -1);
  EXPECT_EQ(h.GetSize(), 0);
}

TEST(HistoryBase, BoundedListDropsTheOldest) {
  gLive = 0;
  THistoryBase h(htType1, 100);
  // 101 snapshots into a bound of 100: the oldest, id 0, is dropped and freed, and the position
  // ends on the newest at index 99.
  for (int id = 0; id <= 100; ++id) h.AddRecord(std::make_unique<Snap>(id));
  EXPECT_EQ(h.GetSize(), 100);
  EXPECT_EQ(gLive, 100);
  EXPECT_EQ(IdOf(h.GetRecord(0)), 1);
  EXPECT_EQ(h.Position(), 99);
  EXPECT_EQ(IdOf(h.GetRecord(h.Position())), 100);
}

TEST(HistoryBase, DeletingMovesThePositionAtOrAfterTheIndex) {
  struct Case {
    int position;
    int index;
    int positionAfter;
    std::vector<int> left;
  };
  // Deleting at or before the position moves it back one; deleting after it leaves it. Indexes
  // outside the list remove nothing, so 7 and -1 keep all three records.
  const Case cases[] = {
      {2, 1, 1, {0, 2}}, {0, 1, 0, {0, 2}}, {1, 1, 0, {0, 2}}, {2, 7, 2, {0, 1, 2}}, {2, -1, 2, {0, 1, 2}}};
  for (const Case& c : cases) {
    THistoryBase h(htType1, 100);
    for (int id : {0, 1, 2}) h.AddRecord(std::make_unique<Snap>(id));
    while (h.Position() > c.position) h.Undo();
    h.DelRecord(c.index);
    EXPECT_EQ(h.Position(), c.positionAfter) << c.position << " " << c.index;
    EXPECT_EQ(Ids(h), c.left);
  }
  THistoryBase single(htType1, 100);
  auto first = std::make_unique<Snap>(0);
  HistoryObject* raw = first.get();
  single.AddRecord(std::move(first));
  EXPECT_EQ(single.GetRecordIndex(raw), 0);
  single.DelRecord(0);
  // Deleting the only record leaves the position at -1, and the old pointer is no longer found.
  EXPECT_EQ(single.Position(), -1);
  EXPECT_EQ(single.GetRecordIndex(raw), -1);
}

TEST(HistoryBase, ValueSnapshotsCarryACopy) {
  THistoryBase h(htType1, 2);
  h.AddRecord(std::make_unique<HistoryValue<QString>>("start"));
  h.AddRecord(std::make_unique<HistoryValue<QString>>("changed"));
  // Undo from the second snapshot returns the first, whose Value kept its own string.
  EXPECT_EQ(static_cast<HistoryValue<QString>*>(h.Undo())->Value, "start");
}

}  // namespace
}  // namespace idsnap
