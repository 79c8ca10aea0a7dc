/*
 * Keeps an undo history of brush strokes on the owner's edited picture. AddHistoryBegin starts a
 * stroke's bounding rectangle, AddHistoryMoving grows it per dab, and AddHistoryEnd copies the
 * touched pixels into a new record. Adding folds the oldest records into one full picture when the
 * history is full, and CheckHistory does the same when the counted bytes exceed the cap. Undo,
 * Redo and Reset rebuild the picture from the start picture by drawing records up to the target in
 * order.
 */
#include "retouch/actions_editor.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/numerics.h"

namespace idsnap::retouch {

// Four bytes per pixel plus 5%: 100 × 100 counts 42,000; sizes past INT32_MAX saturate.
int32_t RecordMemorySize(int64_t width, int64_t height) {
  const double bytes = double(width) * double(height) * 4 * 1.05;
  return bytes >= double(INT32_MAX) ? INT32_MAX : Round(bytes);
}

void DrawRecord(const THistoryRecord& record, Bitmap32& picture) {
  const Bitmap32& from = record.DstBitmap;
  if (from.Empty() || picture.Empty()) return;
  // Clipped to both bitmaps: DstPoint (-3, 5) with a 10-wide record on a 100-wide picture gives x0
  // 0 and x1 7, read from record column 3.
  const int x0 = std::max(record.DstPoint.x(), 0), y0 = std::max(record.DstPoint.y(), 0);
  const int x1 = std::min(record.DstPoint.x() + from.Width(), picture.Width());
  const int y1 = std::min(record.DstPoint.y() + from.Height(), picture.Height());
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y)
    std::memcpy(picture.ScanLine(y) + x0, from.ScanLine(y - record.DstPoint.y()) + (x0 - record.DstPoint.x()),
                size_t(x1 - x0) * sizeof(uint32_t));
}

TActionsEditor::TActionsEditor(ActionsOwner& owner) : Owner(owner) {}

void TActionsEditor::AddHistoryBegin(int X, int Y, int Size) {
  FHistoryAdding = true;
  if (Owner.OwnerKind() == ActionsOwner::Kind::Other) return;
  const Bitmap32& picture = Owner.EditedPicture();
  // A dab covers Size pixels from X - Size div 2: with an odd size that is
  // one more than X + Size div 2 on the far side.
  const int s = Size / 2, far = Size - s;
  // Resets the rectangle for a new stroke. Size 5 at X 10 gives s 2 and far 3, so columns 8 … 12
  // with Max 13 exclusive.
  HistoryPointMin = QPoint(std::max(X - s, 0), std::max(Y - s, 0));
  HistoryPointMax = QPoint(std::min(picture.Width(), X + far), std::min(picture.Height(), Y + far));
}

void TActionsEditor::AddHistoryMoving(int X, int Y, int Size) {
  const Bitmap32& picture = Owner.EditedPicture();
  const int s = Size / 2, far = Size - s;
  // Only grows the union of the stroke's dabs, each clamped to the picture.
  HistoryPointMin =
      QPoint(std::min(HistoryPointMin.x(), std::max(X - s, 0)), std::min(HistoryPointMin.y(), std::max(Y - s, 0)));
  HistoryPointMax = QPoint(std::max(HistoryPointMax.x(), std::min(picture.Width(), X + far)),
                           std::max(HistoryPointMax.y(), std::min(picture.Height(), Y + far)));
}

void TActionsEditor::AddHistoryEnd(int X, int Y, int Size) {
  // An end without a begin adds nothing. The last dab is merged before the rectangle is copied.
  if (!FHistoryAdding) return;
  AddHistoryMoving(X, Y, Size);
  AddToHistory(DirtyRect());
  FHistoryAdding = false;
}

QRect TActionsEditor::DirtyRect() const {
  return QRect(HistoryPointMin,
               QSize(HistoryPointMax.x() - HistoryPointMin.x(), HistoryPointMax.y() - HistoryPointMin.y()));
}

void TActionsEditor::AddToHistory(const QRect& rect) {
  auto record = std::make_unique<THistoryRecord>();
  const Bitmap32& picture = Owner.EditedPicture();
  const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
  // An empty or out-of-picture rectangle still adds a record, but with no pixels and zero counted
  // size; DrawRecord skips such records.
  if (!picture.Empty() && left >= 0 && top >= 0 && right <= picture.Width() && bottom <= picture.Height() &&
      right > left && bottom > top) {
    record->DstBitmap = Bitmap32(picture.Image().copy(left, top, right - left, bottom - top));
    record->DstPoint = QPoint(left, top);
    record->MemorySize = RecordMemorySize(right - left, bottom - top);
  }
  // A full history would drop its oldest record and its pixels with it:
  // fold the two oldest into one picture first.
  if (FHistory.Position() + 1 >= FHistory.HistorySize() && FHistory.GetSize() >= 2) Fold(1);
  FHistory.AddRecord(std::move(record));
  // Runs after adding, so the new record's size counts toward the cap.
  CheckHistory();
  UpdateComponents();
}

int64_t TActionsEditor::CountedBytes() const {
  int64_t sum = 0;
  for (int i = 0; i < FHistory.GetSize(); ++i) sum += static_cast<THistoryRecord*>(FHistory.GetRecord(i))->MemorySize;
  return sum;
}

void TActionsEditor::CheckHistory() {
  const int count = FHistory.GetSize();
  if (count < 5) return;
  int64_t sum = CountedBytes();
  int k = 0;
  // Drops the oldest records' sizes until under the cap, keeping at least four: with 6 records, k
  // stops at 2.
  while (sum > kMemoryCap && count - k > 4) {
    sum -= static_cast<THistoryRecord*>(FHistory.GetRecord(k))->MemorySize;
    ++k;
  }
  if (k > 0) Fold(k);
}

Bitmap32 TActionsEditor::RebuildBase() const {
  // Deep copy, so drawing records never alters the start picture.
  if (FSrcBitmap && !FSrcBitmap->Empty()) {
    Bitmap32 base;
    base.Image() = FSrcBitmap->Image().copy();
    return base;
  }
  const Bitmap32& picture = Owner.EditedPicture();
  // At least 1 × 1, so an empty edited picture still yields a drawable base.
  Bitmap32 base(std::max(picture.Width(), 1), std::max(picture.Height(), 1));
  base.Clear(kTransparentBlack);
  return base;
}

void TActionsEditor::Fold(int k) {
  // Clamped so records 1 … k exist.
  k = std::min(k, FHistory.GetSize() - 1);
  if (k < 1) return;
  auto* first = static_cast<THistoryRecord*>(FHistory.GetRecord(0));
  const Bitmap32& picture = Owner.EditedPicture();
  // A first record that already is a whole picture takes the next ones in
  // place: it was drawn over the rebuild's base, so nothing else changes.
  const bool whole = first->DstPoint == QPoint(0, 0) && !first->DstBitmap.Empty() &&
                     first->DstBitmap.Width() == picture.Width() && first->DstBitmap.Height() == picture.Height();
  if (whole) {
    for (int i = 1; i <= k; ++i) DrawRecord(*static_cast<THistoryRecord*>(FHistory.GetRecord(i)), first->DstBitmap);
  } else {
    // Folded onto the rebuild's base, so a rebuild from the folded record
    // shows what the rebuilds before it showed.
    Bitmap32 full = RebuildBase();
    for (int i = 0; i <= k; ++i) DrawRecord(*static_cast<THistoryRecord*>(FHistory.GetRecord(i)), full);
    first->DstPoint = QPoint(0, 0);
    first->MemorySize = RecordMemorySize(full.Width(), full.Height());
    first->DstBitmap = std::move(full);
  }
  // Each deletion shifts the next record down into index 1, so k deletions remove records 1 … k.
  for (int i = 0; i < k; ++i) FHistory.DelRecord(1);
}

void TActionsEditor::ApplyHistory(HistoryObject* ToRecord, bool Undo) {
  if (!ToRecord) return;
  Bitmap32& picture = Owner.EditedPicture();
  if (picture.Empty()) return;
  Bitmap32 rebuilt = RebuildBase();
  const int index = FHistory.GetRecordIndex(ToRecord);
  // Undo returns the record being undone, so it is left out. Undoing record 3 draws records 0 … 2,
  // while redoing it draws 0 … 3.
  const int last = Undo ? index - 1 : index;
  for (int i = 0; i <= last; ++i) DrawRecord(*static_cast<THistoryRecord*>(FHistory.GetRecord(i)), rebuilt);
  // Pixels first, then the owner is notified.
  picture.TakePixels(rebuilt);
  Owner.EditedPictureRebuilt();
}

void TActionsEditor::Undo() {
  ApplyHistory(FHistory.Undo(), true);
  UpdateComponents();
}

void TActionsEditor::Redo() {
  ApplyHistory(FHistory.Redo(), false);
  UpdateComponents();
}

void TActionsEditor::Reset() {
  if (FHistory.UndoEnabled()) {
    HistoryObject* last = nullptr;
    while (FHistory.UndoEnabled()) last = FHistory.Undo();
    ApplyHistory(last, true);
  }
  UpdateComponents();
}

void TActionsEditor::UpdateComponents() {
  // Reset is enabled exactly when undo is.
  Owner.SetHistoryButtons(FHistory.UndoEnabled(), FHistory.RedoEnabled(), FHistory.UndoEnabled());
}

}  // namespace idsnap::retouch
