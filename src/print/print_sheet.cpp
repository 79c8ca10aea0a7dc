/*
 * Lays out, shows and renders the pictures of a print sheet. TPrintManager owns the pictures and
 * the pages. GeneratePages rebuilds the pages by calling TPrintPage::GeneratePage repeatedly, and
 * each call advances a shared picture cursor. Pages keep non-owning pointers to pictures and set
 * each picture's page pointer. BuildView turns one page into image layers on a SheetView, scaled
 * down when previewing, and DrawPage renders that view's layers back at the sheet's resolution
 * through a SheetRenderer. DeleteImage clears a picture out of the view and out of the pages
 * before it is freed.
 */
#include "print/print_sheet.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numerics.h"
#include "foundation/utils.h"
#include "print/sheet_view.h"

namespace idsnap::print {

namespace {

// Layout sums run in 64 bits: a damaged settings file or a huge picture must
// not wrap around.

// The common values of a layout.
struct LayoutValues {
  int64_t G;                         // gap between neighbouring pictures' marker rooms
  int64_t M;                         // marker room around every picture
  int64_t left, top, right, bottom;  // the work area
};

// Both spacings are taken in sheet pixels and rounded. The marker room is zero when the
// application's PhotoBorder setting is on.
LayoutValues ValuesOf(const TPageSettings& s) {
  const Rect a = s.GetWorkArea();
  return {Round(s.GetValueInPx(s.BorderBlocks)),
          ApplicationSettings().PhotoBorder ? 0 : Round(s.GetValueInPx(s.BorderMarker)),
          a.Left,
          a.Top,
          a.Right,
          a.Bottom};
}

}  // namespace

// --- TPrintImage -------------------------------------------------------------

void TPrintImage::OnPreviewPaint(QPainter& Buffer, const Rect& DstRect) {
  // An empty or inverted rectangle paints nothing.
  if (DstRect.Width() <= 0 || DstRect.Height() <= 0) return;
  Buffer.fillRect(QRect(DstRect.Left, DstRect.Top, DstRect.Width(), DstRect.Height()),
                  QColor::fromRgba(kPlaceholderColor));
}

// The qualified call binds to the base preview painting, so an override of OnPreviewPaint does not
// change what this paints.
void TPrintImage::OnFinalPaint(QPainter& Bitmap, const Rect& DstRect) { TPrintImage::OnPreviewPaint(Bitmap, DstRect); }

// --- TPrintPage --------------------------------------------------------------

int TPrintPage::Add(TPrintImage* Image) {
  if (!Image) return -1;
  FPrintImages.push_back(Image);
  // The page pointer is set here and cleared again by Delete.
  Image->SetPage(this);
  return GetCount() - 1;
}

TPrintImage* TPrintPage::Get(int Index) const {
  return Index < 0 || Index >= GetCount() ? nullptr : FPrintImages[size_t(Index)];
}

int TPrintPage::GetIndex(const TPrintImage* Image) const {
  const auto it = std::find(FPrintImages.begin(), FPrintImages.end(), Image);
  return it == FPrintImages.end() ? -1 : int(it - FPrintImages.begin());
}

// Get filters out a bad index. The back-pointer is cleared before the entry is erased.
void TPrintPage::Delete(int Index) {
  TPrintImage* image = Get(Index);
  if (!image) return;
  image->SetPage(nullptr);
  FPrintImages.erase(FPrintImages.begin() + Index);
}

// A picture that is not on this page has index -1, which Delete(int) ignores.
void TPrintPage::Delete(TPrintImage* Image) { Delete(GetIndex(Image)); }

bool TPrintPage::GeneratePage(TPrintManager* PrintManager, int& FromImage, int TemplateNum) {
  // With no manager nothing is placed and FromImage stays put.
  if (!PrintManager) return true;
  bool result = true;
  const LayoutValues v = ValuesOf(PrintManager->PageSettings());
  const int64_t G = v.G, M = v.M;
  // x and y start inside the first marker room. H is the tallest picture of the current row and R
  // counts finished rows.
  int64_t x = v.left + M, y = v.top + M, H = 0, R = 0;
  const int count = PrintManager->GetImageCount();

  if (TemplateNum == -1) {
    while (FromImage < count) {
      TPrintImage* image = PrintManager->GetImage(FromImage);
      // Edge flags from an earlier layout are dropped before new ones are set.
      image->SetPagePosition({});
      const TPoint size = image->GetSize();
      const int64_t w = size.X, h = size.Y;
      // Example: with a work area from 0 to 1000, M = 10 and G = 5, 300-wide pictures sit at x =
      // 10, 335 and 660. The fourth would end at 1285, past 990, so it starts a row one H + G + 2M
      // lower.
      if (x + w > v.right - M) {  // a new row
        x = v.left + M;
        y = y + H + G + 2 * M;
        H = 0;
        ++R;
        // The new row's first picture gets the left edge and the page's previous picture gets the
        // right edge.
        image->SetPagePosition(image->PagePosition() | ipLeft);
        if (GetCount() > 0) {
          TPrintImage* last = FPrintImages.back();
          last->SetPagePosition(last->PagePosition() | ipRight);
        }
      }
      if (x + w > v.right - M || y + h > v.bottom - M) {  // the page is full
        // Reaching here ends the page. The result is false only when the picture exceeds the whole
        // work area less its marker room; GeneratePages then stops.
        result = v.right - v.left - 2 * M >= w && v.bottom - v.top - 2 * M >= h;
        break;
      }
      Add(image);
      // Clamp32 keeps the 64-bit sums within the 32-bit position.
      image->SetPosition({Clamp32(x), Clamp32(y)});
      if (R == 0) image->SetPagePosition(image->PagePosition() | ipTop);
      // The first row gets the top edge, and the page's first picture gets the left edge even when
      // no row break set it.
      if (GetCount() == 1) image->SetPagePosition(image->PagePosition() | ipLeft);
      x = x + w + G + 2 * M;
      H = std::max(H, h);
      ++FromImage;
    }
  } else {
    // Outside the flow every remaining picture goes onto this one page, and positions are assigned
    // below.
    for (; FromImage < count; ++FromImage) {
      TPrintImage* image = PrintManager->GetImage(FromImage);
      image->SetPagePosition({});
      Add(image);
    }
  }

  // The widest row: pictures placed other than by the flow carry no ipLeft
  // and count as one row.
  int64_t S = 0, W = 0;
  // S sums w + G + 2M over a row. A row start closes the previous row as S - G, dropping its
  // trailing gap. Example: three 300-wide pictures with G = 5 and M = 10 make 320 + 325 + 320 =
  // 965 for the last row.
  for (int i = 0; i < GetCount(); ++i) {
    const TPrintImage* image = FPrintImages[size_t(i)];
    const int64_t w = image->GetSize().X;
    if (i > 0 && (image->PagePosition() & ipLeft)) {
      W = std::max(W, S - G);
      S = 0;
    }
    if (i == GetCount() - 1) W = std::max(W, S + w + 2 * M);
    S += w + G + 2 * M;
  }
  // The offset that centres the widest row. Example: a 1000-wide area with W = 965 shifts by 17.
  const int64_t D = (v.right - v.left - W) / 2;  // truncates toward zero

  std::optional<SlotPositionsHost::TemplateSlots> stored;
  SlotPositionsHost* host = PrintManager->SlotHost();
  if (TemplateNum >= 0 && host) stored = host->TemplateSlotsOf(TemplateNum);
  // A template without stored slots, or one with a non-positive DPI, is read at
  // kDefaultTemplateDPI.
  const int32_t dpi = stored && stored->DPI > 0 ? stored->DPI : kDefaultTemplateDPI;
  // Slots are in sheet pixels of the template's resolution; this sheet has its own.
  const double ratio = double(PrintManager->PageSettings().DPI) / dpi;
  for (int i = 0; i < GetCount(); ++i) {
    TPrintImage* image = FPrintImages[size_t(i)];
    if (TemplateNum >= 0) {
      // A picture beyond the template's slots keeps its position.
      if (stored && size_t(i) < stored->Slots.size()) {
        const TPoint& slot = stored->Slots[size_t(i)];
        // Example: slots saved at 600 DPI on a 300 DPI sheet give a ratio of 0.5, so (1200, 800)
        // becomes (600, 400).
        image->SetPosition({Round(slot.X * ratio), Round(slot.Y * ratio)});
      }
    } else if (TemplateNum == -2) {
      // Without a host, or without a main-sheet position for this index, the picture keeps its
      // previous position.
      if (host)
        if (const std::optional<TPoint> p = host->MainSheetPosition(i)) image->SetPosition(*p);
    } else {
      // Flow pages move only horizontally. Any other negative TemplateNum also lands here, after
      // its pictures were added without the flow.
      image->SetPosition({Clamp32(image->Position().X + D), image->Position().Y});
    }
  }

  // Walks back from the last picture, marking the bottom edge through the last row up to its first
  // picture. A page with no ipLeft marks every picture.
  for (int i = GetCount() - 1; i >= 0; --i) {
    TPrintImage* image = FPrintImages[size_t(i)];
    image->SetPagePosition(image->PagePosition() | ipBottom);
    if (image->PagePosition() & ipLeft) break;
  }

  if (GetCount() > 0) {
    TPrintImage* last = FPrintImages.back();
    const int64_t w = last->GetSize().X;
    // The last picture takes the right edge when one more picture of its width, with gap and
    // marker room, would pass the work area's right side.
    if (last->Position().X + w + G + 2 * M + w + 2 * M > v.right) last->SetPagePosition(last->PagePosition() | ipRight);
  }
  return result;
}

// --- TPrintManager -----------------------------------------------------------

TPrintManager::TPrintManager() = default;

TPrintManager::~TPrintManager() {
  // Pages go first because they hold raw pointers into the pictures.
  ClearPages();
  FPrintImages.clear();
}

void TPrintManager::SetHandPositions(bool Value) {
  // Setting the same value again raises no event.
  if (Value == FHandPositions) return;
  FHandPositions = Value;
  if (OnHandPosition) OnHandPosition(this);
}

int TPrintManager::AddImage(std::unique_ptr<TPrintImage> Image) {
  if (!Image) return -1;
  // A picture held by the manager starts on no page until the next layout.
  Image->SetPage(nullptr);
  FPrintImages.push_back(std::move(Image));
  return GetImageCount() - 1;
}

void TPrintManager::InsertImage(int Index, std::unique_ptr<TPrintImage> Image) {
  if (!Image) return;
  // An index equal to the last one appends rather than inserting before it.
  if (Index >= 0 && Index < GetImageCount() - 1) {
    Image->SetPage(nullptr);
    FPrintImages.insert(FPrintImages.begin() + Index, std::move(Image));
  } else {
    AddImage(std::move(Image));
  }
}

TPrintImage* TPrintManager::GetImage(int Index) const {
  return Index < 0 || Index >= GetImageCount() ? nullptr : FPrintImages[size_t(Index)].get();
}

int TPrintManager::GetImageIndex(const TPrintImage* Image) const {
  for (int i = 0; i < GetImageCount(); ++i)
    if (FPrintImages[size_t(i)].get() == Image) return i;
  return -1;
}

void TPrintManager::DeleteImage(int Index, SheetView* View) {
  TPrintImage* image = GetImage(Index);
  if (!image) return;
  if (View) {
    LayerCollection& layers = View->Layers();
    // The walk runs backwards so that removing a layer does not shift the layers still to be
    // visited.
    for (int i = layers.Count() - 1; i >= 0; --i) {
      auto* layer = dynamic_cast<TImageLayer*>(layers.At(i));
      if (!layer || layer->PrintImage() != image) continue;
      // The view tells its editor first.
      if (FPageEditor && FPageEditor->Image32() != View) FPageEditor->ForgetLayer(layer);
      View->RemoveLayer(layer);
    }
  }
  // Whichever page holds it, so no page keeps a freed picture.
  for (auto& page : FPrintPages)
    if (page->GetIndex(image) >= 0) page->Delete(image);
  // Erasing the unique_ptr frees the picture, and this is the last step, after every reference to
  // it is gone.
  FPrintImages.erase(FPrintImages.begin() + Index);
}

void TPrintManager::DeleteImage(TPrintImage* Image, SheetView* View) { DeleteImage(GetImageIndex(Image), View); }

void TPrintManager::ClearImages() {
  // The page lists are emptied before the pictures they point to are freed.
  for (auto& page : FPrintPages) page->Clear();
  FPrintImages.clear();
}

int TPrintManager::AddPage() {
  // Each page points back to its manager.
  FPrintPages.push_back(std::make_unique<TPrintPage>(this));
  return GetPageCount() - 1;
}

TPrintPage* TPrintManager::GetPage(int Index) const {
  return Index < 0 || Index >= GetPageCount() ? nullptr : FPrintPages[size_t(Index)].get();
}

int TPrintManager::GetPageIndex(const TPrintPage* Page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (FPrintPages[size_t(i)].get() == Page) return i;
  return -1;
}

void TPrintManager::DeletePage(int Index) {
  if (Index < 0 || Index >= GetPageCount()) return;
  FPrintPages.erase(FPrintPages.begin() + Index);
}

void TPrintManager::DeletePage(TPrintPage* Page) { DeletePage(GetPageIndex(Page)); }

void TPrintManager::ClearPages() { FPrintPages.clear(); }

int TPrintManager::FindOnPages(const TPrintImage* Image) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (FPrintPages[size_t(i)]->GetIndex(Image) >= 0) return i;
  return -1;
}

// Uses the same cell arithmetic as the flow: the picture plus its gap and marker room on each
// axis.
int TPrintManager::GetMaxImageCount(const TPrintImage* Image) const {
  if (!Image) return 0;
  const LayoutValues v = ValuesOf(FPageSettings);
  const TPoint size = Image->GetSize();
  if (size.X <= 0 || size.Y <= 0) return 0;  // a picture of no size has no count
  const int64_t cw = size.X + v.G + 2 * v.M, ch = size.Y + v.G + 2 * v.M;
  // Cells can be non-positive when the settings give a negative gap.
  if (cw <= 0 || ch <= 0) return 0;
  // A work area smaller than nothing holds nothing (two negative counts must
  // not multiply into a positive one).
  const int64_t columns = std::max<int64_t>((v.right - v.left + v.G) / cw, 0);
  const int64_t rows = std::max<int64_t>((v.bottom - v.top + v.G) / ch, 0);
  return Clamp32(columns * rows);
}

bool TPrintManager::SelectPaper(const TPageFormat& Format, int Index, const QString& StoredSettings, int32_t dpi) {
  // This snapshot is what a refused sheet restores.
  const TPageSettings before = FPageSettings;
  FPageSettings.Tag = Index;
  SetPageFormat(&Format);
  // Stored settings override the format's values, Tag included.
  if (!StoredSettings.isEmpty() && QFileInfo::exists(StoredSettings)) FPageSettings.LoadFromFile(StoredSettings);
  // The DPI is set last so the stored file cannot change it.
  FPageSettings.DPI = dpi;
  if (FPageSettings.SheetCanBeMade()) return true;
  // Checked before anything is laid out or shown: nothing else has changed.
  const TPoint size = FPageSettings.GetSizeInPx();
  FPageSettings = before;
  ShowMessageBox(kMsgCannotMakeSheet.arg(Format.Name, QString::number(size.X), QString::number(size.Y)),
                 {MsgButtons::OK, MsgIcon::Information});
  return false;
}

void TPrintManager::SetPageFormat(const TPageFormat* Format) {
  if (!Format) return;
  TPageSettings& s = FPageSettings;
  s.Name = Format->Name;
  s.PageW = Format->Width;
  s.PageH = Format->Height;
  s.Portrait = !Format->IsLandscape;
  s.BorderLeft = Format->BorderLeft;
  s.BorderTop = Format->BorderTop;
  s.BorderRight = Format->BorderRight;
  s.BorderBottom = Format->BorderBottom;
  // Both conversions read the old s.Units, so Units must be assigned only after them.
  s.BorderMarker = float(ConvertUnits(s.Units, Format->Units, s.BorderMarker, s.DPI, s.DPI));
  s.BorderBlocks = float(ConvertUnits(s.Units, Format->Units, s.BorderBlocks, s.DPI, s.DPI));
  s.Units = Format->Units;
}

void TPrintManager::GeneratePages(int TemplateNum) {
  ClearPages();
  int fromImage = 0;
  while (fromImage < GetImageCount()) {
    const int before = fromImage;
    TPrintPage* page = GetPage(AddPage());
    // On false the remaining pictures stay off the pages, and the page made on this pass keeps
    // whatever it already placed.
    if (!page->GeneratePage(this, fromImage, TemplateNum)) break;
    if (fromImage == before) break;  // cannot happen by the rules; never loop on it
  }
}

}  // namespace idsnap::print

namespace idsnap::print {

// --- View and rendering --------------------------------------------------------

void TPrintManager::BuildView(int Index, SheetView* View, bool Preview) {
  // The layers are about to go: the editor must not keep them.
  if (FPageEditor) {
    // The editor is cleared of its selection and rubber-band layer before View->Clear.
    FPageEditor->SetSelection(nullptr);
    FPageEditor->SetRubLayer(nullptr);
  }
  View->Clear();
  double sx = 1, sy = 1;
  const TPoint sheet = FPageSettings.GetSizeInPx();
  // A negative sheet size becomes an empty view.
  QSize size(std::max(sheet.X, 0), std::max(sheet.Y, 0));
  if (Preview && sheet.X > 0 && sheet.Y > 0) {
    const Rect fitted = FitAspectRect(Rect{0, 0, kPreviewPageSize, kPreviewPageSize}, sheet.X, sheet.Y,
                                      HorizontalAlign::Center, VerticalAlign::Center);
    // The scale is the fitted side over the sheet side, so a side of 2400 fitted to 600 scales by
    // 0.25.
    sx = double(fitted.Width()) / sheet.X;
    sy = double(fitted.Height()) / sheet.Y;
    size = QSize(fitted.Width(), fitted.Height());
  }
  View->SetSize(size);
  const TPrintPage* page = GetPage(Index);
  // For a missing page the view stays empty at the size set above.
  if (!page) return;
  for (int i = 0; i < page->GetCount(); ++i) {
    TPrintImage* image = page->Get(i);
    // Each picture keeps the view's scale for its own painting.
    image->SetScaleX(float(sx));
    image->SetScaleY(float(sy));
    const TPoint p = image->Position();
    const TPoint s = image->GetSize();
    TImageLayer* layer = View->Layers().Add<TImageLayer>(image);
    // The layer spans the picture's scaled position to its scaled far corner.
    layer->SetLocation(QRectF(QPointF(p.X * sx, p.Y * sy), QPointF(p.X * sx + s.X * sx, p.Y * sy + s.Y * sy)));
  }
}

void TPrintManager::AttachEditor(SheetView* View) {
  if (!FPageEditor) return;
  // The editor is pointed at the view before the manager, and only when an editor is set.
  FPageEditor->SetImage32(View);
  FPageEditor->SetPrintManager(this);
}

void TPrintManager::UpdPage(int Index, SheetView* View, bool Preview, bool FromTemplate) {
  if (!View) return;
  BuildView(Index, View, Preview);
  AttachEditor(View);
}

void TPrintManager::ShowPage(int Index, SheetView* View, bool Preview) {
  // Unlike UpdPage, a missing page leaves the view untouched.
  if (!View || !GetPage(Index)) return;
  BuildView(Index, View, Preview);
  // Raises OnHandPosition and leaves the layout automatic.
  SetHandPositions(true);
  SetHandPositions(false);
  AttachEditor(View);
}

bool TPrintManager::DrawPage(int Index, SheetView* View, SheetRenderer* Renderer, bool ClipInFinal) {
  if (!View || !Renderer) return false;
  if (FPageEditor) FPageEditor->SetSelection(nullptr);
  const TPoint sheet = FPageSettings.GetSizeInPx();
  const int sw = sheet.X, sh = sheet.Y;
  try {
    // A refused size allocates nothing.
    if (!Renderer->Begin(sw, sh)) return false;
    // These factors map view pixels back to sheet pixels, the inverse of the preview scale. A
    // zero-sized view maps 1:1.
    const double fx = View->Width() > 0 ? double(sw) / View->Width() : 1;
    const double fy = View->Height() > 0 ? double(sh) / View->Height() : 1;
    // The used area starts inverted so that the first painted layer sets it.
    int64_t left = sw, top = sh, right = 0, bottom = 0;  // the used area, empty so far
    {
      QPainter painter(&Renderer->Buffer());
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      PaintCopy bitmapCopy;
      const LayerCollection& layers = View->Layers();
      for (int i = 0; i < layers.Count(); ++i) {
        auto* positioned = dynamic_cast<PositionedLayer*>(layers.At(i));
        if (!positioned) continue;
        // Normalizing keeps left at or below right before scaling.
        const QRectF l = positioned->Location().normalized();
        const Rect r{Round(l.left() * fx), Round(l.top() * fy), Round(l.right() * fx), Round(l.bottom() * fy)};
        // Only layers that paint here widen the used area: a hidden rubber
        // band with a stale location does not.
        if (auto* picture = dynamic_cast<TImageLayer*>(positioned)) {
          if (!picture->PrintImage()) continue;
          picture->PrintImage()->OnFinalPaint(painter, r);
        } else if (auto* bitmap = dynamic_cast<BitmapLayer*>(positioned)) {
          // An empty or fully transparent bitmap is skipped and does not widen the used area.
          if (bitmap->Bitmap().Empty() || bitmap->MasterAlpha() == 0) continue;
          painter.save();
          // MasterAlpha 0..255 maps to opacity 0..1. The save/restore pair keeps it from reaching
          // later layers.
          painter.setOpacity(bitmap->MasterAlpha() / 255.0);
          DrawStretched(painter, r, bitmap->Bitmap(), bitmapCopy);
          painter.restore();
        } else {
          continue;
        }
        left = std::min<int64_t>(left, r.Left);
        top = std::min<int64_t>(top, r.Top);
        right = std::max<int64_t>(right, r.Right);
        bottom = std::max<int64_t>(bottom, r.Bottom);
      }
    }
    if (ClipInFinal) {
      // The margin is twice the marker room plus the gap, in sheet pixels, so the clip keeps the
      // cut-mark area around the pictures.
      const int64_t e = Round(2 * FPageSettings.GetValueInPx(FPageSettings.BorderMarker + FPageSettings.BorderBlocks));
      // Right and bottom reach the sheet's edge: the last column and row stay.
      const Rect used{Clamp32(std::max<int64_t>(left - e, 0)), Clamp32(std::max<int64_t>(top - e, 0)),
                      Clamp32(std::min<int64_t>(right + e, sw)), Clamp32(std::min<int64_t>(bottom + e, sh))};
      // With nothing painted, left stays at sw and right at 0, so the width is negative and the
      // result is emptied.
      if (used.Width() <= 0 || used.Height() <= 0) {
        Renderer->Reset();
        return false;
      }
      Renderer->Clip(used);
      if (Renderer->Empty()) return false;
    }
    return true;
  } catch (const std::exception&) {
    // std::bad_alloc, or a picture's bitmap that could not be made.
    Renderer->Reset();
    return false;
  }
}

}  // namespace idsnap::print
