// The bounded undo and redo list of the adjustment controllers and the
// retouch editors. It owns the snapshots its users hand it and moves a
// position through them; what a snapshot holds is the user's business.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace idsnap {

// htType1: snapshots are states after a change, the first is the starting
// state; the position marks the current state, Undo steps back first.
// htType2: snapshots are saved before a change; the position marks the last
// one saved, Undo returns it and then steps back.
enum THistoryType { htType1 = 0, htType2 = 1 };

// Base of every snapshot; the history deletes them.
class HistoryObject {
 public:
  virtual ~HistoryObject() = default;
};

// A snapshot that is just a copy of a value (a parameter set).
template <typename T>
class HistoryValue : public HistoryObject {
 public:
  explicit HistoryValue(T value) : Value(std::move(value)) {}
  T Value;
};

class THistoryBase {
 public:
  THistoryBase(THistoryType HType, int32_t Size);
  virtual ~THistoryBase() = default;
  THistoryBase(const THistoryBase&) = delete;
  THistoryBase& operator=(const THistoryBase&) = delete;

  // Drops the redo tail, appends Obj and points at it; past HistorySize the
  // oldest snapshot goes. Null does nothing.
  void AddRecord(std::unique_ptr<HistoryObject> Obj);
  // Returned snapshots stay owned here: read them before the next AddRecord,
  // DelRecord or Clear. Null when not enabled.
  HistoryObject* Undo();
  HistoryObject* Redo();
  bool UndoEnabled() const;
  bool RedoEnabled() const;
  void Clear();
  int32_t GetSize() const { return int32_t(List.size()); }
  // Raises Exception("EListError") for an index outside the list.
  HistoryObject* GetRecord(int32_t Index) const;
  int32_t GetRecordIndex(const HistoryObject* Obj) const;
  // Nothing for an index outside the list; a position at or after Index
  // moves back by one.
  void DelRecord(int32_t Index);

  int32_t Position() const { return FPosition; }
  int32_t HistorySize() const { return FHistorySize; }
  THistoryType HistoryType() const { return FHistoryType; }

 private:
  int32_t StartPosition() const { return FHistoryType == htType1 ? 0 : -1; }

  int32_t FPosition;
  int32_t FHistorySize;
  THistoryType FHistoryType;
  std::vector<std::unique_ptr<HistoryObject>> List;
};

}  // namespace idsnap
