// One print sheet: the pictures to print, spread over pages by the automatic
// flow, by hand or by a template, shown in a sheet view and rendered at the
// sheet's resolution. Positions and sizes are sheet pixels (pixels at the page
// settings' DPI, origin at the sheet's top-left corner).
//
// The sheet knows nothing of document photos: a picture is a TPrintImage
// whose descendants give the size and the painting. It reaches no window
// either: template slots and the main sheet's positions come through a
// SlotPositionsHost that the owner sets.
#pragma once

#include <QFlags>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/geometry.h"
#include "print/page_formats.h"

namespace idsnap::print {

class SheetRenderer;
class SheetView;
class TPageEditor;
class TPrintManager;
class TPrintPage;

// Shown by the callers when DrawPage gives an empty picture.
inline const QString kMsgCannotCreatePage = QStringLiteral(
    "К сожалению, не удалось создать страницу. Возможно нужно уменьшить разрешение печати или уменьшить размер "
    "страницы.");

// The preview of a page fits into a square of this side.
inline constexpr int kPreviewPageSize = 1200;
// The resolution read for a template saved without one.
inline constexpr int32_t kDefaultTemplateDPI = 600;

// The outer edges of the block of pictures on its page that a picture lies
// on; the classic cut marks are drawn on these edges only.
enum TImagePagePosItem : uint8_t { ipLeft = 1 << 0, ipTop = 1 << 1, ipRight = 1 << 2, ipBottom = 1 << 3 };
Q_DECLARE_FLAGS(TImagePagePos, TImagePagePosItem)
// In the namespace, so argument-dependent lookup finds them everywhere.
Q_DECLARE_OPERATORS_FOR_FLAGS(TImagePagePos)

// A picture on a sheet. The base has no size and paints opaque grey.
class TPrintImage {
 public:
  static constexpr uint32_t kPlaceholderColor = 0xFF7F7F7Fu;

  TPrintImage() = default;
  virtual ~TPrintImage() = default;
  TPrintImage(const TPrintImage&) = delete;
  TPrintImage& operator=(const TPrintImage&) = delete;

  const TPoint& Position() const { return FPos; }
  void SetPosition(const TPoint& position) { FPos = position; }
  int32_t Angle() const { return FAngle; }
  virtual void SetAngle(int32_t Value) { FAngle = Value; }
  virtual TPrintPage* GetPage() const { return FPage; }
  virtual void SetPage(TPrintPage* Value) { FPage = Value; }
  TImagePagePos PagePosition() const { return FPagePosition; }
  void SetPagePosition(TImagePagePos position) { FPagePosition = position; }
  float ScaleX() const { return FScaleX; }
  void SetScaleX(float scale) { FScaleX = scale; }
  float ScaleY() const { return FScaleY; }
  void SetScaleY(float scale) { FScaleY = scale; }

  // The size in sheet pixels (turned pictures report their turned size).
  virtual TPoint GetSize() const { return {}; }
  // Into a view's painter (viewport pixels) / the rendered sheet.
  virtual void OnPreviewPaint(QPainter& Buffer, const Rect& DstRect);
  virtual void OnFinalPaint(QPainter& Bitmap, const Rect& DstRect);

 protected:
  int32_t FAngle = 0;

 private:
  TPoint FPos;
  TPrintPage* FPage = nullptr;
  TImagePagePos FPagePosition;
  float FScaleX = 1;
  float FScaleY = 1;
};

// One generated page: its pictures in placement order, not owned.
class TPrintPage {
 public:
  explicit TPrintPage(TPrintManager* PrintManager) : FPrintManager(PrintManager) {}
  TPrintPage(const TPrintPage&) = delete;
  TPrintPage& operator=(const TPrintPage&) = delete;

  TPrintManager* PrintManager() const { return FPrintManager; }

  // Appends and sets the picture's page; its index, -1 for null.
  int Add(TPrintImage* Image);
  TPrintImage* Get(int Index) const;
  int GetIndex(const TPrintImage* Image) const;
  int GetCount() const { return int(FPrintImages.size()); }
  // Takes the picture off the page (its page becomes null); nothing for a bad
  // index or a picture not here.
  void Delete(int Index);
  void Delete(TPrintImage* Image);
  // Empties the list; the pictures keep their page.
  void Clear() { FPrintImages.clear(); }

  // Fills this (empty) page from picture FromImage on, which it advances.
  // False only when a picture cannot fit even on an empty page.
  bool GeneratePage(TPrintManager* PrintManager, int& FromImage, int TemplateNum);

 private:
  std::vector<TPrintImage*> FPrintImages;
  TPrintManager* FPrintManager;
};

// Where template layouts and the off-screen template renderer take their
// positions from; the owner of a sheet implements it.
class SlotPositionsHost {
 public:
  struct TemplateSlots {
    // (ImageTop, ImageLeft) of each slot in the sheet's picture order: the
    // stored x and y, under names that run against their contents.
    std::vector<TPoint> Slots;
    int32_t DPI = kDefaultTemplateDPI;  // at which the template was saved
  };
  virtual ~SlotPositionsHost() = default;
  // The photo slots of the template at TemplateNum; nothing when none.
  virtual std::optional<TemplateSlots> TemplateSlotsOf(int TemplateNum) const = 0;
  // Position of picture Index of the main window's print sheet; nothing when
  // it has no such picture.
  virtual std::optional<TPoint> MainSheetPosition(int Index) const = 0;
};

class TPrintManager {
 public:
  // Default page settings, no pictures, no pages, automatic layout.
  TPrintManager();
  // Pages first, then pictures, then the settings.
  virtual ~TPrintManager();
  TPrintManager(const TPrintManager&) = delete;
  TPrintManager& operator=(const TPrintManager&) = delete;

  bool HandPositions() const { return FHandPositions; }
  // Raises OnHandPosition when the value changes.
  virtual void SetHandPositions(bool Value);
  TPageEditor* PageEditor() const { return FPageEditor; }
  void SetPageEditor(TPageEditor* editor) { FPageEditor = editor; }
  std::function<void(TPrintManager* sender)> OnHandPosition;
  TPageSettings& PageSettings() { return FPageSettings; }
  const TPageSettings& PageSettings() const { return FPageSettings; }
  // Copies with Assing: the Tag stays.
  virtual void SetPageSettings(const TPageSettings& Value) { FPageSettings.Assing(&Value); }
  // Not owned; null: template and main-sheet layouts keep the positions.
  SlotPositionsHost* SlotHost() const { return slotHost_; }
  void SetSlotHost(SlotPositionsHost* host) { slotHost_ = host; }

  // --- Pictures (owned) ---------------------------------------------------
  // Appends (the picture's page becomes null); its index, -1 for null.
  int AddImage(std::unique_ptr<TPrintImage> Image);
  // Inserts before Index when Index is below the last index; appends otherwise.
  void InsertImage(int Index, std::unique_ptr<TPrintImage> Image);
  TPrintImage* GetImage(int Index) const;
  int GetImageIndex(const TPrintImage* Image) const;
  int GetImageCount() const { return int(FPrintImages.size()); }
  // Frees the picture: first the view's layers showing it, then it leaves
  // whichever page holds it. Nothing for a bad index.
  void DeleteImage(int Index, SheetView* View);
  void DeleteImage(TPrintImage* Image, SheetView* View);
  // Frees every picture; pages keep no reference to them.
  void ClearImages();

  // --- Pages (owned) ------------------------------------------------------
  int AddPage();
  TPrintPage* GetPage(int Index) const;
  int GetPageIndex(const TPrintPage* Page) const;
  int GetPageCount() const { return int(FPrintPages.size()); }
  void DeletePage(int Index);
  void DeletePage(TPrintPage* Page);
  void ClearPages();
  // The first page holding the picture, -1 when none.
  int FindOnPages(const TPrintImage* Image) const;

  // --- Layout -------------------------------------------------------------
  // How many pictures of Image's size the automatic flow puts on a page; 0
  // for null.
  int GetMaxImageCount(const TPrintImage* Image) const;
  // Takes a paper format's name, size, orientation and margins; the spacings
  // follow into its units. DPI, marks and Tag stay. Nothing for null.
  void SetPageFormat(const TPageFormat* Format);
  // Paper Index of the list becomes the sheet's: SetPageFormat, then the
  // stored settings of StoredSettings when that file exists (their Tag too), at
  // dpi. A sheet that cannot be made leaves the settings as they were, says
  // so and answers false.
  bool SelectPaper(const TPageFormat& Format, int Index, const QString& StoredSettings, int32_t dpi);
  // -1: the automatic flow over as many pages as needed; >= 0: the template
  // at that index; -2: the main sheet's positions. The others put every
  // picture on page 0.
  void GeneratePages(int TemplateNum);

  // --- View and rendering -------------------------------------------------
  // Shows page Index (an empty sheet when none) in View: at the sheet's full
  // pixel size, or fitted into the preview square.
  void UpdPage(int Index, SheetView* View, bool Preview, bool FromTemplate = false);
  // The same for an existing page only; leaves the layout automatic.
  void ShowPage(int Index, SheetView* View, bool Preview);
  // Renders what View shows at the sheet's resolution into Renderer; with
  // Clip, only the used area and its marker room. False, with an empty
  // result, when the sheet cannot be made (too large, no memory) or the clip
  // leaves nothing.
  bool DrawPage(int Index, SheetView* View, SheetRenderer* Renderer, bool ClipInFinal);

 private:
  // Steps 2 to 6 of showing a page.
  void BuildView(int Index, SheetView* View, bool Preview);
  void AttachEditor(SheetView* View);

  bool FHandPositions = false;
  TPageEditor* FPageEditor = nullptr;
  TPageSettings FPageSettings;
  std::vector<std::unique_ptr<TPrintImage>> FPrintImages;
  std::vector<std::unique_ptr<TPrintPage>> FPrintPages;
  SlotPositionsHost* slotHost_ = nullptr;
};

}  // namespace idsnap::print
