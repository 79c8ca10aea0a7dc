#include "foundation/history_base.h"

#include <QString>
#include <algorithm>

#include "foundation/exception.h"

namespace idsnap {

THistoryBase::THistoryBase(THistoryType HType, int32_t Size)
    : FPosition(HType == htType1 ? 0 : -1), FHistorySize(Size), FHistoryType(HType) {}

void THistoryBase::AddRecord(std::unique_ptr<HistoryObject> Obj) {
  if (!Obj) return;
  // The redo tail goes from the snapshot right after the position to the end.
  const size_t keep = size_t(std::max(FPosition + 1, 0));
  if (List.size() > keep) List.erase(List.begin() + keep, List.end());
  List.push_back(std::move(Obj));
  FPosition = int32_t(List.size()) - 1;
  if (int32_t(List.size()) > FHistorySize) {
    List.erase(List.begin());
    --FPosition;
  }
}

HistoryObject* THistoryBase::Undo() {
  if (!UndoEnabled()) return nullptr;
  if (FHistoryType == htType1) return List[size_t(--FPosition)].get();
  return List[size_t(FPosition--)].get();
}

HistoryObject* THistoryBase::Redo() {
  if (!RedoEnabled()) return nullptr;
  return List[size_t(++FPosition)].get();
}

bool THistoryBase::UndoEnabled() const {
  // The position can stand past the list after DelRecord; guard the index.
  if (FPosition >= GetSize()) return false;
  return FHistoryType == htType1 ? FPosition > 0 : FPosition >= 0;
}

bool THistoryBase::RedoEnabled() const { return FPosition < GetSize() - 1; }

void THistoryBase::Clear() {
  List.clear();
  FPosition = StartPosition();
}

HistoryObject* THistoryBase::GetRecord(int32_t Index) const {
  if (Index < 0 || Index >= GetSize())
    throw Exception(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(Index));
  return List[size_t(Index)].get();
}

int32_t THistoryBase::GetRecordIndex(const HistoryObject* Obj) const {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].get() == Obj) return int32_t(i);
  return -1;
}

void THistoryBase::DelRecord(int32_t Index) {
  if (Index < 0 || Index >= GetSize()) return;
  List.erase(List.begin() + Index);
  if (FPosition >= Index) --FPosition;
}

}  // namespace idsnap
