// Block printing: sheets of the print page saved as blocks ("Блок NN.png",
// scrambled, with their order record "Блок NN.png.rec" beside them in the
// data folder's "Blocks/"), laid out on sheets of their own paper and printed
// together. TBlockImage is one block on those sheets, TBlocksManager owns the
// sheets and the folder. The window that arranges the blocks reaches the
// manager through BlocksForm; the manager never sees a widget.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "foundation/bitmap32.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"

class QPrinter;

namespace idsnap {
class TLogManager;
class TOrderRecord;
class TOrdersManager;
}  // namespace idsnap

namespace idsnap::print {

inline const QString kBlocksFolder = QStringLiteral("Blocks/");
inline const QString kBlockRecordSuffix = QStringLiteral(".rec");
inline const QString kBlockFilePrefix = QStringLiteral("Блок");

inline const QString kMsgBlockSaved = QStringLiteral("Блок успешно сохранен для последующей печати.");
inline const QString kMsgBlockNotSaved = QStringLiteral("Не удалось сохранить блок для печати.");
inline const QString kMsgNoBlocks = QStringLiteral(
    "Данная функция позволяет печатать фотографии разных клиентов на одном листе.\nДля начала выберите нужные "
    "фотографии нажав на пункт \"Сохранить для последующей печати\".");
inline const QString kBlocksPrintCaption = QStringLiteral("Печать");
inline const QString kBlocksPrintText = QStringLiteral("Подождите, идет отправка на печать...");
// %1: the names of the blocks, one a line.
inline const QString kMsgUnreadableBlocks =
    QStringLiteral("Не удалось прочитать блоки:\n%1\nОни не будут напечатаны и останутся в списке.");
inline const QString kMsgUnreadableBlocksPrint = QStringLiteral("Не удалось прочитать блоки:\n%1\nПечать остановлена.");
// A run a failure stopped after some sheets. %1: the failure; %2: the blocks
// that went to the printer (billed and deleted); %3: the blocks kept. The
// names one a line.
inline const QString kMsgBlocksStopped =
    QStringLiteral("%1\nНапечатаны, учтены и удалены из списка блоки:\n%2\nОстались в списке блоки:\n%3");
// A run a failure stopped before its first sheet. %1: the failure.
inline const QString kMsgBlocksStoppedAtOnce =
    QStringLiteral("%1\nНи один лист не напечатан, все блоки остались в списке.");
// A cancelled run keeps every block. %1: the blocks already printed, one a line.
inline const QString kMsgBlocksCancelled = QStringLiteral(
    "Печать отменена. Уже напечатаны блоки:\n%1\nВсе блоки, и напечатанные, остались в списке и не учтены.");
inline const QString kMsgAskDisableBlockLayout = QStringLiteral(
    "Данная опция доступна только при автоматической расстановке фотографий. Отключить выбранный шаблон и ручную "
    "расстановку слоев?");

// The grey of the frame around every block when Markers is on.
inline constexpr uint32_t kBlockFrameColor = 0xFF7F7F7Fu;
// The block list's thumbnails fit into this square.
inline constexpr int kBlockThumbSize = 90;

// "Блок 01.png" … "Блок 99.png", "Блок 100.png".
QString BlockFileName(int number);
// A name the program gave a block: "Блок " + two or more digits + ".png".
bool IsBlockFileName(const QString& fileName);
// The first free block name of the folder (with "/"), as a full path.
QString NextBlockFile(const QString& folder);
// The block's picture: unscrambled and decoded; empty when the file is gone
// or no picture. Its dots per meter are the file's.
QImage LoadBlockPicture(const QString& fileName);
// Deletes the picture and its record; only names the program gave blocks
// when ownOnly.
void DeleteBlockFiles(const QString& fileName, bool ownOnly);

class TBlocksManager;

// One block on the block sheets, held at preview size (a third of the screen)
// and turned by quarter turns; only the print loads it whole.
class TBlockImage : public TPrintImage {
 public:
  explicit TBlockImage(TBlocksManager* ABlocksManager);

  const QString& BlockFile() const { return FBlockFile; }
  // A new name empties the picture and loads it at preview size.
  void SetBlockFile(const QString& Value);
  void ClearBitmap();
  // AsOriginal: at full size, the size kept; else at preview size, the size
  // taken from the file. A missing or unreadable file leaves it empty.
  void ReloadBitmap(bool AsOriginal);

  void SetAngle(int32_t Value) override;
  // The block's size on the sheet, turned.
  TPoint GetSize() const override;
  void OnPreviewPaint(QPainter& Buffer, const Rect& DstRect) override;
  // Paints the block at full size; the preview is kept, never decoded again.
  void OnFinalPaint(QPainter& Bitmap, const Rect& DstRect) override;
  // The last final painting found no picture to paint.
  bool FinalPaintFailed() const { return finalPaintFailed_; }

  const Bitmap32& Bitmap() const { return FBitmap; }
  TPoint OriginalSize() const { return FOriginalSize; }

 private:
  void Turn(Bitmap32& bitmap, int32_t angle) const;
  // The grey frame when the manager's Markers is on.
  void Frame(QPainter& painter, const Rect& dst) const;

  QString FBlockFile;
  TPoint FOriginalSize;
  Bitmap32 FBitmap;
  TBlocksManager* FBlocksManager;
  bool finalPaintFailed_ = false;
  PaintCopy copy_;
};

// What the block window shows, in its controls' units.
struct BlocksFormState {
  QString PageFormatCaption;  // ButtonPageFormat
  bool Portrait = true;       // ButtonPortrait; ButtonLandscape the opposite
  // EditPageBorder1 … 5.
  double BorderTop = 0;
  double BorderLeft = 0;
  double BorderBottom = 0;
  double BorderRight = 0;
  double BorderBlocks = 0;
  int BorderDecimals = 0;  // 2 for inches
  bool Frame = true;       // CheckBoxFrame
  bool PrevEnabled = false;
  bool NextEnabled = false;
  QString PageCountText;  // LabelPageCount
};

// The block list's thumbnail viewer.
class BlockThumbnails {
 public:
  virtual ~BlockThumbnails() = default;
  virtual int Count() const = 0;
  virtual QString FileName(int index) const = 0;
  virtual void Append(const QImage& thumbnail, const QString& fileName) = 0;
  virtual void Remove(int index) = 0;
  // Placed blocks show bold with the check mark.
  virtual void SetCaption(int index, const QString& caption, bool placed) = 0;
};

// The block window as the manager sees it. Writing never calls back.
class BlocksForm {
 public:
  virtual ~BlocksForm() = default;
  virtual BlocksFormState ReadControls() const = 0;
  virtual void WriteControls(const BlocksFormState& state) = 0;
  // Image32's sheet; its size or layers changed afterwards: SheetChanged.
  virtual SheetView& Sheet() = 0;
  virtual void SheetChanged() = 0;
  virtual BlockThumbnails& Thumbnails() = 0;
  virtual void ShowWait(bool shown) = 0;
  virtual void TryShowHint() = 0;
};

// How a print run ended.
enum class BlocksPrintResult { Done, Cancelled, Failed };

// Where a run's order goes (null: nowhere) and the copies it was printed in.
struct BlocksBilling {
  TOrdersManager* Orders = nullptr;
  int32_t CopyCount = 1;
};

class TBlocksManager {
 public:
  // The folder with "/" (the data folder's "Blocks/"); empty: no blocks.
  explicit TBlocksManager(const QString& blocksFolder);
  // Deletes no file: the owner calls ClearBlocks at the end.
  ~TBlocksManager();
  TBlocksManager(const TBlocksManager&) = delete;
  TBlocksManager& operator=(const TBlocksManager&) = delete;

  const QString& Folder() const { return folder_; }
  const QStringList& BlockFiles() const { return FBlockFiles; }
  bool Markers() const { return FMarkers; }
  void SetMarkers(bool on) { FMarkers = on; }
  int LastPageIndex() const { return FLastPageIndex; }
  TPrintManager* PrintManager() const { return FPrintManager.get(); }
  TPageEditor* PageEditor() const { return pageEditor_.get(); }
  bool UpdateComponents() const { return FUpdateComponents; }
  // The journal of the run's deletions; null: none.
  void SetLog(TLogManager* log) { log_ = log; }

  QString GetBlock(int Index) const;
  void UpdateListBlocks();
  void DeleteBlock(int Index);
  // Deletes the blocks the program saved and their records; a user's own
  // files in the folder stay.
  void ClearBlocks();
  void AddAllBlocks();
  // The sheet that took the block; -1 when nothing was added. A block whose
  // picture cannot be read is not added: it is noted for ReportUnreadable.
  int AddBlockToPage(int Index);
  // The blocks that could not be read since the last report, by name, in one
  // message; nothing when there are none.
  void ReportUnreadable();
  void DelBlockFromPage(TBlockImage* Block, SheetView* Image32);
  void RotateBlock(TImageLayer* ImageLayer, bool CCW);
  bool IsBlockAdded(const QString& FileName) const;
  void UpdateImageEnMView(BlockThumbnails* ImageEnMView);
  void GeneratePages();
  void ShowPage(int Index, SheetView* Image32);
  // The pictures on all sheets.
  int PlacedCount() const;
  // Fewer blocks placed than listed, less one.
  bool NeedsFitHint() const;
  // The merged records of every picture of the sheets.
  void SetOrderInfo(TOrderRecord* Order) const;
  // The same over the pictures of the first Sheets sheets only.
  void SetOrderInfo(TOrderRecord* Order, int Sheets) const;

  // One print job per sheet on the printer, in the settings' orientation,
  // inside the progress window; Cancel is seen between sheets. A printer
  // writing to a file gets one numbered file per sheet. A block that cannot
  // be read stops the run before its sheet. What went to the printer is
  // billed in one order and its blocks deleted, whether the run finished or
  // a failure stopped it; the rest stays, and the message of a failure names
  // both. Cancel bills nothing and keeps every block, naming those printed.
  BlocksPrintResult PrintPages(QPrinter& Printer, const BlocksBilling& Billing = {});
  // The rendered sheet Index at full size; empty when it cannot be made. Its
  // pixels are kept for the next sheet until the run ends.
  QImage RenderPage(int Index);

  // The window's side.
  void ShowEditorForm(BlocksForm& Form);
  void HideEditorForm(BlocksForm& Form);
  void ReadFromForm(BlocksForm* Form);
  void WriteToForm(BlocksForm* Form);

  void MoveToPreviousPage(TBlockImage*) {}
  void MoveToNextPage(TBlockImage*) {}

 private:
  TBlockImage* BlockAt(int index) const;
  void DropEmptyPages();
  // The merged records of the pictures `counted` accepts, in manager order.
  template <typename Counted>
  void FillOrder(TOrderRecord* Order, Counted counted) const;
  // One order of block printing over the first Sheets sheets (below 0:
  // every picture); nothing without an orders manager.
  void Bill(const BlocksBilling& Billing, int Sheets) const;

  QString folder_;
  QStringList FBlockFiles;
  bool FMarkers = true;
  int FLastPageIndex = -1;
  std::unique_ptr<TPrintManager> FPrintManager;
  std::unique_ptr<TPageEditor> pageEditor_;
  bool FUpdateComponents = false;
  TLogManager* log_ = nullptr;
  QStringList unreadable_;
  SheetRenderer renderer_;
};

}  // namespace idsnap::print
