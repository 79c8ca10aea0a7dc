// The stroke history of the retouch editors: per stroke only the rectangle
// it touched, copied after the stroke; undo and redo rebuild the picture from
// the untouched start picture by drawing the kept rectangles in order. A
// memory cap folds the oldest rectangles into one full picture.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bitmap32.h"
#include "foundation/history_base.h"

namespace idsnap::retouch {

// What the history needs of the window that owns it.
class ActionsOwner {
 public:
  enum class Kind { Retouch, Background, Other };
  virtual ~ActionsOwner() = default;
  virtual Kind OwnerKind() const = 0;
  // The picture the strokes paint: the view's picture, or the background layer's.
  virtual Bitmap32& EditedPicture() = 0;
  // "Отменить", "Повторить", "Сбросить все".
  virtual void SetHistoryButtons(bool undo, bool redo, bool reset) = 0;
  // The edited picture was rebuilt.
  virtual void EditedPictureRebuilt() = 0;
};

// One kept rectangle: its pixels after the stroke, drawn back unchanged
// (alpha included) at DstPoint.
class THistoryRecord : public HistoryObject {
 public:
  int32_t MemorySize = 0;
  QPoint DstPoint;
  Bitmap32 DstBitmap;
};

// One costume of the catalogue: its thumbnail and the caption shown.
struct CastingThumb {
  QString path;
  QString caption;
};

// Counted bytes of a record of w × h pixels.
int32_t RecordMemorySize(int64_t width, int64_t height);

class TActionsEditor {
 public:
  static constexpr int32_t kHistorySize = 100;
  static constexpr int64_t kMemoryCap = 0x1E000000;  // 503,316,480 bytes

  explicit TActionsEditor(ActionsOwner& owner);

  // The start picture that rebuilds begin from (not owned); null: a
  // transparent picture of the edited picture's size.
  const Bitmap32* SrcBitmap() const { return FSrcBitmap; }
  void SetSrcBitmap(const Bitmap32* bitmap) { FSrcBitmap = bitmap; }

  void AddHistoryBegin(int X, int Y, int Size);
  void AddHistoryMoving(int X, int Y, int Size);
  void AddHistoryEnd(int X, int Y, int Size);
  bool HistoryAdding() const { return FHistoryAdding; }
  // The stroke's rectangle so far (right and bottom exclusive).
  QRect DirtyRect() const;

  void AddToHistory(const QRect& rect);
  void CheckHistory();
  void Undo();
  void Redo();
  void Reset();
  void UpdateComponents();

  // The costume categories of the program folder's and AppDataPath's clothes
  // folders: each root's sorted ignoring case, each name once, "Мужская
  // штатская" then "Женская штатская" first.
  static void GetCastingCategorys(const QString& AppDataPath, QStringList& Strings);
  // The category's costume thumbnails, the program folder's first, each
  // folder's in name order; part files never show.
  static std::vector<CastingThumb> SelectCastingCategory(const QString& AppDataPath, const QString& Name);
  // The caption of a thumbnail: its name without extension and without a
  // two-digit ordering prefix with its point ("01. Пиджак" → "Пиджак").
  static QString CastingCaption(const QString& path);

  THistoryBase& History() { return FHistory; }
  const THistoryBase& History() const { return FHistory; }
  // The bytes the records are counted for.
  int64_t CountedBytes() const;

 private:
  // Records 0..k drawn over the rebuild's base become record 0.
  void Fold(int k);
  // The picture rebuilds start from, of the edited picture's size.
  Bitmap32 RebuildBase() const;
  void ApplyHistory(HistoryObject* ToRecord, bool Undo);

  ActionsOwner& Owner;
  THistoryBase FHistory{htType2, kHistorySize};
  const Bitmap32* FSrcBitmap = nullptr;
  bool FHistoryAdding = false;
  QPoint HistoryPointMin, HistoryPointMax;
};

// Draws the record's pixels over `picture` at its point, clipped.
void DrawRecord(const THistoryRecord& record, Bitmap32& picture);

}  // namespace idsnap::retouch
