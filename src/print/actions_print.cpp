/*
 * Drives the print page. TActionsPrint owns a TPrintManager and a TPageEditor, both tied to one
 * SheetView (its own, or one given through SetView). It copies page settings to and from the
 * page's form as whole PrintPageState snapshots: ReadFromForm and TakeControls read them in, and
 * WriteToForm writes them out. While it writes, FUpdateComponents is raised through Updating, so
 * that the form's change handlers do nothing. The layout is either automatic (ShowPrintPage counts
 * the pictures, generates pages and shows page 0 in the view) or comes from a template
 * (GenerateTemplateImages places pictures at the template's slots and turns hand placement on). An
 * advertising block lives as a bitmap layer in the view; AddAds places it and UpdateAds refits it.
 * Output draws page 0 into renderer_ for a printer, a PDF or a picture file, or lists the pictures
 * by format in an order record.
 */
#include "print/actions_print.h"

#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/prompt_routines.h"
#include "foundation/utils.h"
#include "imaging/exif_orientation.h"
#include "imaging/picture_files.h"
#include "journal/orders_manager.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "print/ads_design.h"
#include "print/idsnap_image.h"
#include "print/template_list.h"

namespace idsnap::print {

namespace {

// The extensions of the save dialog's four picture types.
bool SheetFileType(const QString& fileName) {
  // The suffix is lower-cased first, so "Sheet.JPG" matches; a name without a suffix never
  // matches.
  static const QStringList kTypes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp")};
  return kTypes.contains(QFileInfo(fileName).suffix().toLower());
}

// Form indices from mtNone to mtLine are cast directly; any other index, such as -1 for an empty
// selection, becomes mtNone.
TMarkerType MarkerOf(int index) { return index >= mtNone && index <= mtLine ? TMarkerType(index) : mtNone; }

// A quarter turn of a bitmap about nothing: counter-clockwise for -90.
void TurnQuarter(Bitmap32& bitmap, int32_t angle) {
  // An empty bitmap is left as it is.
  if (bitmap.Empty()) return;
  // EXIF orientation 6 turns clockwise, 8 counter-clockwise.
  const DrawMode mode = bitmap.DrawMode;
  const ResamplerKind resampler = bitmap.Resampler;
  bitmap = ApplyExifOrientation(bitmap, angle < 0 ? 8 : 6);
  // The assignment above replaced the whole bitmap, so the draw mode and resampler read before it
  // are put back.
  bitmap.DrawMode = mode;
  bitmap.Resampler = resampler;
}

// The block turned by quarter turns clockwise, as a bitmap of the sheet.
Bitmap32 BlockBitmap(const QImage& block, int turns) {
  Bitmap32 bitmap;
  // Opaque drawing with the draft resampler.
  bitmap.Image() = block;  // shared, not copied
  bitmap.DrawMode = dmOpaque;
  bitmap.Resampler = ResamplerKind::Draft;
  // Turns are reduced to 0..3 even when negative. For example, -1 gives ((-1 % 4) + 4) % 4 = 3,
  // that is, three clockwise quarter turns, the same as one counter-clockwise.
  for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) TurnQuarter(bitmap, 90);
  return bitmap;
}

int TurnsOf(const BitmapLayer* layer) {
  const auto* ad = dynamic_cast<const AdsLayer*>(layer);
  // Bitmap layers that are not AdsLayer count as unturned.
  return ad ? ad->Turns : 0;
}

}  // namespace

QRectF TurnedAboutCentre(const QRectF& r) {
  // Swaps width and height and keeps the centre. For example, 100x40 at (0,0) has its centre at
  // (50,20) and becomes 40x100 at (30,-30).
  const QPointF c = r.center();
  return QRectF(c.x() - r.height() / 2, c.y() - r.width() / 2, r.height(), r.width());
}

bool NeedsQuarterTurn(const QSize& printerPage, const QSize& sheet) {
  // Needs a turn only when one side is strictly tall and the other strictly wide; a square page or
  // sheet never needs one. For example, a 2480x3508 page with a 1800x1200 sheet needs one.
  const bool pageTall = printerPage.height() > printerPage.width();
  const bool pageWide = printerPage.width() > printerPage.height();
  const bool sheetTall = sheet.height() > sheet.width();
  const bool sheetWide = sheet.width() > sheet.height();
  return (pageTall && sheetWide) || (pageWide && sheetTall);
}

QString PriceText(double price) {
  // Non-finite prices print as 0.00. The dot is then swapped for the locale's decimal point, so
  // 12.5 becomes "12,50" under a comma locale.
  QString text = QString::number(std::isfinite(price) ? price : 0.0, 'f', 2);
  return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

double PriceOf(const std::vector<float>& prices, int n) {
  // prices[k] is the price of k+1 copies. Past the end of the list, the last entry is spread per
  // copy: {100,150,200} with n=5 gives 200/3*5 ≈ 333.33. Zero or negative n, or an empty list,
  // gives 0.
  const int m = int(prices.size());
  if (m == 0 || n <= 0) return 0;
  if (n <= m) return prices[size_t(n - 1)];
  return double(prices.back()) / m * n;
}

// Writing the controls: the change handlers of the page do nothing meanwhile.
class TActionsPrint::Updating {
 public:
  // Raises the flag for its scope and restores the value it had before rather than false, so a
  // nested Updating leaves an outer one's flag raised.
  explicit Updating(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~Updating() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

// --- Creation ------------------------------------------------------------------

TActionsPrint::TActionsPrint(PrintPageHost* host) : host_(host) {
  FPrintManager = std::make_unique<TPrintManager>();
  // The sheet DPI starts at the global setting; KeepPhotoResolution later moves it to the photo's
  // DPI.
  FPrintManager->PageSettings().DPI = ApplicationSettings().GlobalDPI;
  FPrintManager->SetSlotHost(this);
  pageEditor_ = std::make_unique<TPageEditor>();
  pageEditor_->SetOnlyMove(true);
  pageEditor_->OnChangeSelection = [](TPageEditor*) {};
  // Any mouse work on the sheet under hand placement switches the marks
  // that only the automatic flow can draw off.
  pageEditor_->OnMouseOnSheet = [this] {
    if (FPrintManager->HandPositions()) SetMarkerTypeTemplates(FPrintManager->PageSettings().MarkerType);
  };
  // Marks that the user moved the block, which keeps ReadFromFormTemplateMarker from refitting it.
  pageEditor_->OnAdsMoved = [this] { ChangeAdsPos = true; };
  // The editor, the view and the manager are linked both ways, because the manager draws its
  // layers into the editor's view.
  pageEditor_->SetImage32(view_);
  pageEditor_->SetPrintManager(FPrintManager.get());
  FPrintManager->SetPageEditor(pageEditor_.get());
  // The reset control is enabled exactly while the manager places pictures by hand.
  FPrintManager->OnHandPosition = [this](TPrintManager* manager) {
    EditForm([&](PrintPageState& s) { s.ResetEnabled = manager->HandPositions(); });
  };
}

TActionsPrint::~TActionsPrint() {
  // The callback is cleared first, so that tearing down the manager cannot reach EditForm.
  FPrintManager->OnHandPosition = nullptr;
  // A view that still lives (its editor knows it) must not keep layers of
  // pictures about to be freed.
  if (pageEditor_->Image32() == view_) {
    pageEditor_->SetSelection(nullptr);
    // Walks backwards so that removing a layer does not shift the indices still to be visited.
    for (int i = view_->Layers().Count() - 1; i >= 0; --i)
      if (dynamic_cast<TImageLayer*>(view_->Layers().At(i))) view_->RemoveLayer(view_->Layers().At(i));
  }
  // Unlinks the editor before destroying it, and destroys the editor before the manager it points
  // into.
  FPrintManager->SetPageEditor(nullptr);
  pageEditor_.reset();
  FPrintManager.reset();
}

void TActionsPrint::SetView(SheetView* view) {
  // A null view falls back to the object's own view. The selection is cleared before the switch,
  // so the editor never holds a layer of the view it leaves.
  SheetView* next = view ? view : &ownView_;
  if (next == view_) return;
  pageEditor_->SetSelection(nullptr);
  view_ = next;
  pageEditor_->SetImage32(view_);
}

// --- Helpers -------------------------------------------------------------------

TIdsnapProject* TActionsPrint::Project() const { return host_ ? host_->Project() : nullptr; }

const TFormatInfo* TActionsPrint::CurrentFormat() const { return host_ ? host_->CurrentFormat() : nullptr; }

// A new picture bound to the current project, which may be null.
std::unique_ptr<TIdsnapImage> TActionsPrint::NewPicture() const {
  auto picture = std::make_unique<TIdsnapImage>();
  picture->SetIdsnap(Project());
  return picture;
}

bool TActionsPrint::DocumentPhotoEmpty() const {
  TIdsnapProject* project = Project();
  // No project counts as an empty photo.
  return !project || project->FinalBitmapLink()->Empty();
}

int32_t TActionsPrint::SheetDPI() const {
  const TIdsnapProject* project = Project();
  // The project's DPI when it is positive, otherwise the global DPI.
  return project && project->DPI() > 0 ? project->DPI() : ApplicationSettings().GlobalDPI;
}

// Called at the start of every layout, so the sheet follows the photo's resolution.
void TActionsPrint::KeepPhotoResolution() { FPrintManager->PageSettings().DPI = SheetDPI(); }

double TActionsPrint::TemplateScale(const TTemplate& Template) const {
  // Factor from template pixels to sheet pixels. For example, a sheet at 600 dpi and a template
  // stored at 300 give 2; a template DPI of 0 or less uses kDefaultTemplateDPI.
  const int32_t dpi = Template.DPI > 0 ? Template.DPI : kDefaultTemplateDPI;
  return double(FPrintManager->PageSettings().DPI) / dpi;
}

const TTemplate* TActionsPrint::AppliedTemplate() const {
  // Null when no template list is set or FTemplateNum is out of range, including -1 for no
  // template.
  if (!templates_ || FTemplateNum < 0 || FTemplateNum >= templates_->TemplateCount()) return nullptr;
  return templates_->Template(FTemplateNum);
}

TPageFormat* TActionsPrint::PaperAtTag() const {
  TPageManager* papers = host_ ? host_->PaperFormats() : nullptr;
  // The paper format looked up by the page settings' tag; null without a host or a paper list.
  return papers ? papers->GetFormat(FPrintManager->PageSettings().Tag) : nullptr;
}

// Reads the whole form, lets the change edit the snapshot and writes it back. Without a form, the
// change is not run at all.
template <typename F>
void TActionsPrint::EditForm(F&& change) {
  if (!form_) return;
  PrintPageState state = form_->ReadControls();
  change(state);
  form_->WriteControls(state);
}

void TActionsPrint::SheetChanged() {
  if (form_) form_->SheetChanged();
}

void TActionsPrint::ShowPaperInfo() {
  TIdsnapProject* project = Project();
  // The project's own format wins over the page's current one; a matt paper type selects the matt
  // text, and any other type selects the glossy text.
  const TFormatInfo* format = project && project->Format() ? project->Format() : CurrentFormat();
  if (!format) return;
  const QString text = format->PaperType == psMatt ? kPaperInfoMatt : kPaperInfoGlossy;
  EditForm([&](PrintPageState& s) { s.PaperInfo = text; });
}

int TActionsPrint::RefillCountList(const TPrintImage* picture) {
  std::unique_ptr<TIdsnapImage> temporary;
  // Without a picture, a temporary one bound to the project is measured and freed on return.
  if (!picture) {
    temporary = NewPicture();
    picture = temporary.get();
  }
  const int n = FPrintManager->GetMaxImageCount(picture);
  EditForm([&](PrintPageState& s) {
    // The list is rebuilt only when its size changes; n=4 gives "1".."4". A rebuild clears the
    // selection and the text, so the caller has to pick the entry again.
    if (s.PhotoCounts.size() == n) return;
    s.PhotoCounts.clear();
    for (int i = 1; i <= n; ++i) s.PhotoCounts << QString::number(i);
    s.PhotoCountIndex = -1;
    s.PhotoCountText.clear();
  });
  return n;
}

int TActionsPrint::CountFromForm() {
  const int current = FPrintManager->GetImageCount();
  if (!form_) return current;
  PrintPageState s = form_->ReadControls();
  // With nothing picked, the entry equal to the format's photo count is picked and written back,
  // when the list holds it.
  if (s.PhotoCountIndex < 0) {
    const TFormatInfo* format = CurrentFormat();
    s.PhotoCountIndex = format ? int(s.PhotoCounts.indexOf(QString::number(format->PhotoCount))) : -1;
    if (s.PhotoCountIndex >= 0) {
      s.PhotoCountText = s.PhotoCounts[s.PhotoCountIndex];
      form_->WriteControls(s);
    }
  }
  bool ok = false;
  // Surrounding spaces are ignored: " 6 " gives 6. Text that is not a number keeps the manager's
  // current count.
  const int n = s.PhotoCountText.trimmed().toInt(&ok);
  return ok ? n : current;
}

void TActionsPrint::AdjustCount(int n) {
  // A negative count is treated as 0. Pictures are removed from the end, together with their
  // layers in the view.
  n = std::max(n, 0);
  while (FPrintManager->GetImageCount() > n) FPrintManager->DeleteImage(FPrintManager->GetImageCount() - 1, view_);
  while (FPrintManager->GetImageCount() < n) FPrintManager->AddImage(NewPicture());
}

void TActionsPrint::Reselect(PositionedLayer* layer) {
  // Clearing first makes the editor drop the layer and take it again even when it already holds
  // it, after the layer's location changed.
  pageEditor_->SetSelection(nullptr);
  pageEditor_->SetSelection(layer);
}

TImageLayer* TActionsPrint::LayerOf(const TPrintImage* image) const {
  const LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (auto* layer = dynamic_cast<TImageLayer*>(layers.At(i)); layer && layer->PrintImage() == image) return layer;
  return nullptr;
}

void TActionsPrint::SelectLayerOf(const TPrintImage* image) {
  // Only pictures on page 0 are selected.
  const TPrintPage* page = FPrintManager->GetPage(0);
  if (!page || page->GetIndex(image) < 0) return;
  if (TImageLayer* layer = LayerOf(image)) pageEditor_->SetSelection(layer);
}

double TActionsPrint::SheetPerViewPixel() const {
  const int viewWidth = view_->Width();
  // Sheet pixels per view pixel: a sheet 3508 px wide in an 877 px view gives 4. A view of zero
  // width gives 1.
  return viewWidth > 0 ? double(FPrintManager->PageSettings().GetSizeInPx().X) / viewWidth : 1;
}

// --- The page's controls ---------------------------------------------------------

void TActionsPrint::TakeControls(const PrintPageState& s, bool markerAsShown) {
  // Copies the form's values into the page settings, clamps them, and stores the borders and
  // orientation on the paper at the settings' tag.
  TPageSettings& ps = FPrintManager->PageSettings();
  FRotate = s.Rotate;
  ps.Portrait = s.Portrait;
  ps.BorderTop = float(s.BorderTop);
  ps.BorderLeft = float(s.BorderLeft);
  ps.BorderBottom = float(s.BorderBottom);
  ps.BorderRight = float(s.BorderRight);
  ps.BorderBlocks = float(s.BorderBlocks);
  const TMarkerType marker = MarkerOf(s.MarkerIndex);
  // While a template is applied, the form's marker only replaces the template's marker if it is
  // none or line, or if markerAsShown is true.
  if (markerAsShown || !FTemplateApplyed || marker == mtNone || marker == mtLine) ps.MarkerType = marker;

  // Every length is clamped to [0, a third of the shorter page side], and NaN or infinite values
  // become 0. For example, a 210x297 page limits every border to 70.
  const float limit = std::min(ps.PageW, ps.PageH) / 3;
  for (float* length :
       {&ps.BorderMarker, &ps.BorderBlocks, &ps.BorderLeft, &ps.BorderTop, &ps.BorderRight, &ps.BorderBottom})
    *length = std::isfinite(*length) ? std::clamp(*length, 0.0f, std::max(limit, 0.0f)) : 0.0f;

  if (TPageFormat* paper = PaperAtTag()) {
    paper->BorderTop = ps.BorderTop;
    paper->BorderLeft = ps.BorderLeft;
    paper->BorderBottom = ps.BorderBottom;
    paper->BorderRight = ps.BorderRight;
    paper->IsLandscape = !s.Portrait;
  }
  pageEditor_->SetSelection(nullptr);
}

void TActionsPrint::ReadFromForm() {
  // Under a template, hand placement is turned on first, so any form change under a template goes
  // to the question below.
  if (FTemplateApplyed) FPrintManager->SetHandPositions(true);
  // The form is being written by this class; its change events are ignored.
  if (FUpdateComponents) return;
  if (FPrintManager->HandPositions() && FPrintManager->GetImageCount() > 0 && !IgnorePaperType) {
    // Yes restores the values saved before the template and drops the template. No writes the
    // current settings back, which undoes the user's edit on the form.
    if (AskYesNo(kMsgAskDisableTemplate, ModalQuestion::DisableTemplate) == MsgResult::Yes) {
      WriteToFormAfterTemplateBreak();
      NoTemplatePlease(false);
    } else {
      WriteToForm();
    }
    return;
  }
  // IgnorePaperType is used once: it skips the question a single time and drops any template
  // without asking.
  if (IgnorePaperType) {
    IgnorePaperType = false;
    NoTemplatePlease(false);
  }
  if (!form_) return;
  TakeControls(form_->ReadControls(), false);
  // Without a photo, only the settings are taken; no pictures are added.
  if (DocumentPhotoEmpty()) return;
  const int n = CountFromForm();
  if (FTemplateApplyed) {
    if (const TTemplate* t = AppliedTemplate()) {
      // An applied template is laid out again with the pictures kept where they are (FirstApply is
      // false).
      GenerateTemplateImages(*t, false);
      return;
    }
  }
  AdjustCount(n);
  ShowPrintPage(false, true, false, false);
}

void TActionsPrint::ReadFromFormTemplateMarker() {
  if (!form_) return;
  const TMarkerType shown = MarkerOf(form_->ReadControls().MarkerIndex);
  // Classic and cross marks go through the full read path; the other marks are applied directly
  // and only page 0 is redrawn, without a new layout.
  if (shown == mtClassic || shown == mtCross) {
    ReadFromForm();
    return;
  }
  FPrintManager->PageSettings().MarkerType = shown;
  FPrintManager->UpdPage(0, view_, false);
  SheetChanged();
  AddAds();
  // The template's block is refitted unless the user has moved it.
  if (FTemplateApplyed && !ChangeAdsPos) UpdateAds();
}

void TActionsPrint::WriteToForm() {
  Updating updating(FUpdateComponents);
  const TPageSettings& ps = FPrintManager->PageSettings();
  const bool ads = FoundAds();
  EditForm([&](PrintPageState& s) {
    // Inch units show borders with two decimals; any other unit shows them with none.
    s.BorderDecimals = ps.Units == unInch ? 2 : 0;
    s.PageFormatCaption = ps.Name;
    const TPrintPage* page = FPrintManager->GetPage(0);
    const int count = page ? page->GetCount() : FPrintManager->GetImageCount();
    // The count comes from page 0 when it exists, otherwise from all pictures. A count that is not
    // in the list clears both the index and the text.
    s.PhotoCountIndex = int(s.PhotoCounts.indexOf(QString::number(count)));
    s.PhotoCountText = s.PhotoCountIndex >= 0 ? s.PhotoCounts[s.PhotoCountIndex] : QString();
    s.Rotate = FRotate;
    s.BorderTop = ps.BorderTop;
    s.BorderLeft = ps.BorderLeft;
    s.BorderBottom = ps.BorderBottom;
    s.BorderRight = ps.BorderRight;
    s.BorderBlocks = ps.BorderBlocks;
    s.Portrait = ps.Portrait;
    // Marks that only a template draws are not shown on the form while the template is applied.
    if (!FTemplateApplyed || ps.MarkerType == mtNone || ps.MarkerType == mtLine) s.MarkerIndex = ps.MarkerType;
    s.Ads = ads;
  });
}

void TActionsPrint::WriteToFormAfterTemplateBreak() {
  Updating updating(FUpdateComponents);
  TPageSettings& ps = FPrintManager->PageSettings();
  // Puts LastLandskape, LastRotateState and LastMarkerType back into both the settings and the
  // form.
  ps.Portrait = LastLandskape;
  FRotate = LastRotateState;
  ps.MarkerType = LastMarkerType;
  EditForm([&](PrintPageState& s) {
    s.Portrait = LastLandskape;
    s.Rotate = LastRotateState;
    s.MarkerIndex = LastMarkerType;
  });
}

// --- Layout ------------------------------------------------------------------------

void TActionsPrint::ShowPrintPage(bool UpdateLayers, bool ClearHandpositions, bool ResetTemplate, bool ResetFull) {
  KeepPhotoResolution();
  // N is how many pictures fit, and n is capped by the format's photo count. For example, 8
  // fitting with a format of 6 gives 6; without a format, n is 0.
  const int N = RefillCountList(FPrintManager->GetImage(0));
  const TFormatInfo* format = CurrentFormat();
  const int n = std::min(N, format ? int(format->PhotoCount) : 0);
  // Only a full reset resizes the picture list to n.
  if (ResetTemplate && ResetFull) AdjustCount(n);
  ShowPaperInfo();

  bool viewHasPictures = false;
  for (int i = 0; i < view_->Layers().Count() && !viewHasPictures; ++i)
    viewHasPictures = dynamic_cast<TImageLayer*>(view_->Layers().At(i)) != nullptr;
  // The first fill happens when neither the view nor the manager holds pictures yet.
  if (!viewHasPictures && FPrintManager->GetImageCount() == 0) {
    for (int i = 0; i < n; ++i) FPrintManager->AddImage(NewPicture());
  } else if (ApplicationSettings().AutoAlignPrint && UpdateLayers && !ClearHandpositions) {
    // Edits of the photo reach the copies cut to formats of their own.
    for (int i = 0; i < FPrintManager->GetImageCount(); ++i) {
      auto* picture = dynamic_cast<TIdsnapImage*>(FPrintManager->GetImage(i));
      if (!picture || picture->FormatInfo().Name.isEmpty()) continue;
      const TFormatInfo own = picture->FormatInfo();
      const int32_t angle = picture->Angle();
      // Setting the picture's own format again, and its angle to 0 and back, rebuilds it from the
      // edited photo.
      picture->SetFormatInfo(&own);
      picture->SetAngle(0);
      picture->SetAngle(angle);
    }
  }
  if (ClearHandpositions) {
    for (int i = 0; i < FPrintManager->GetImageCount(); ++i) {
      TPrintImage* image = FPrintManager->GetImage(i);
      // Clearing hand positions drops each picture's own format and sets every angle to 0, or to
      // 90 when the page is rotated.
      if (auto* picture = dynamic_cast<TIdsnapImage*>(image)) picture->SetFormatInfo(nullptr);
      image->SetAngle(0);
      if (FRotate) image->SetAngle(90);
    }
  }
  FPrintManager->GeneratePages(-1);
  FPrintManager->UpdPage(0, view_, false);
  SheetChanged();
  AddAds();
  // The count list is measured again from the first picture after the layout.
  if (FPrintManager->GetImageCount() > 0) RefillCountList(FPrintManager->GetImage(0));
  WriteToForm();
}

void TActionsPrint::UpdateLayers() {
  if (!FPrintManager->HandPositions()) {
    // Without hand placement, an applied template is laid out again. If its index is no longer
    // valid, the template is dropped and the automatic layout runs with hand positions cleared.
    if (FTemplateApplyed) {
      if (const TTemplate* t = AppliedTemplate()) {
        GenerateTemplateImages(*t, false);
      } else {
        FTemplateNum = -1;
        FTemplateApplyed = false;
        ShowPrintPage(true, true, false, false);
      }
      return;
    }
    ShowPrintPage(true, false, false, false);
    return;
  }
  // Hand placement: every photo is made again from the photo in its place.
  LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    auto* layer = dynamic_cast<TImageLayer*>(layers.At(i));
    TPrintImage* image = layer ? layer->PrintImage() : nullptr;
    if (!image) continue;
    const int32_t angle = image->Angle();
    auto* picture = dynamic_cast<TIdsnapImage*>(image);
    if (picture && !picture->FormatInfo().Name.isEmpty()) {
      const TFormatInfo own = picture->FormatInfo();
      picture->SetFormatInfo(&own);
      picture->SetAngle(0);
      picture->SetAngle(angle);
    } else {
      image->SetAngle(angle);
    }
    const TPoint size = image->GetSize();
    // Each layer keeps its top-left corner and takes the picture's size times its scale.
    const QPointF topLeft = layer->Location().normalized().topLeft();
    layer->SetLocation(QRectF(topLeft, QSizeF(size.X * double(image->ScaleX()), size.Y * double(image->ScaleY()))));
  }
  SheetChanged();
  pageEditor_->SetSelection(nullptr);
}

void TActionsPrint::Clear() {
  FTemplateApplyed = false;
  FTemplateNum = -1;
  FTemplateName.clear();
  FRotate = false;
  pageEditor_->SetSelection(nullptr);
  // With their layers: the view must not show freed pictures.
  while (FPrintManager->GetImageCount() > 0) FPrintManager->DeleteImage(FPrintManager->GetImageCount() - 1, view_);
  FPrintManager->ClearPages();
  // The renderer's last drawing is discarded along with the pages.
  renderer_.Reset();
  SheetChanged();
}

void TActionsPrint::ClearAllBtn() {
  FTemplateNum = -1;
  FTemplateName.clear();
  FTemplateApplyed = false;
  // markerAsShown is true, so the form's marker is taken even if only a template could draw it.
  if (form_) TakeControls(form_->ReadControls(), true);
  // The count comes from the form before the full reset lays out again.
  if (!DocumentPhotoEmpty()) AdjustCount(CountFromForm());
  ShowPrintPage(false, true, true, true);
}

void TActionsPrint::NoTemplatePlease(bool Full) {
  FTemplateNum = -1;
  FTemplateName.clear();
  FTemplateApplyed = false;
  FPrintManager->SetHandPositions(false);
  // Full resets the count to the format's count through ShowPrintPage; otherwise the form's count
  // is kept.
  if (Full) {
    ShowPrintPage(true, true, true, true);
    return;
  }
  if (!DocumentPhotoEmpty()) AdjustCount(CountFromForm());
  ShowPrintPage(true, true, false, true);
}

void TActionsPrint::SetPaperFromTemplate(const TPageFormat& PageFormat) {
  // Runs inside Updating, so change handlers that fire meanwhile do nothing. The paper at the tag
  // takes the template's orientation.
  Updating updating(FUpdateComponents);
  TPageSettings& ps = FPrintManager->PageSettings();
  ps.BorderTop = PageFormat.BorderTop;
  ps.BorderLeft = PageFormat.BorderLeft;
  ps.BorderRight = PageFormat.BorderRight;
  ps.BorderBottom = PageFormat.BorderBottom;
  ps.Portrait = !PageFormat.IsLandscape;
  if (TPageFormat* paper = PaperAtTag()) paper->IsLandscape = PageFormat.IsLandscape;
}

void TActionsPrint::SetMarkerTypeTemplates(TMarkerType MarkerType) {
  // Only classic and cross marks are turned off, in both the settings and the form; any other mark
  // stays.
  if (MarkerType != mtClassic && MarkerType != mtCross) return;
  FPrintManager->PageSettings().MarkerType = mtNone;
  EditForm([](PrintPageState& s) { s.MarkerIndex = mtNone; });
}

TActionsPrint::TemplateStart TActionsPrint::StartTemplate(TMarkerType ShownMarker) {
  // The snapshot is taken before anything changes, so CancelTemplateStart can restore it exactly.
  const TemplateStart before{FTemplateApplyed, ChangeAdsPos, FPrintManager->PageSettings().MarkerType, ShownMarker};
  SetTemplateApplyed(true);
  SetMarkerTypeTemplates(ShownMarker);
  ChangeAdsPos = false;
  return before;
}

void TActionsPrint::CancelTemplateStart(const TemplateStart& Before) {
  FTemplateApplyed = Before.Applyed;
  ChangeAdsPos = Before.ChangeAdsPos;
  FPrintManager->PageSettings().MarkerType = Before.SheetMarker;
  // The form is written under Updating, so ReadFromForm does not react to the restored marker.
  Updating updating(FUpdateComponents);
  EditForm([&](PrintPageState& s) { s.MarkerIndex = Before.ShownMarker; });
}

void TActionsPrint::GenerateTemplateImages(const TTemplate& Template, bool FirstApply) {
  KeepPhotoResolution();
  const int n = Template.PhotoCount();
  TPrintManager& m = *FPrintManager;
  // On a first apply with more pictures than slots, the list is cut to one picture and then
  // refilled to n. For example, 6 pictures and a 4-slot template end with 1 kept and 3 new.
  if (FirstApply && m.GetImageCount() > n)
    while (m.GetImageCount() > 1) m.DeleteImage(m.GetImageCount() - 1, view_);
  ShowPaperInfo();
  if (FirstApply)
    while (m.GetImageCount() < n) m.AddImage(NewPicture());
  FRotate = Template.PageRotate;
  EditForm([&](PrintPageState& s) { s.Rotate = FRotate; });
  if (FirstApply) {
    const TFormatManager* catalogue = host_ ? host_->Catalogue() : nullptr;
    const double ratio = TemplateScale(Template);
    // The loop runs over the smaller of the slot count and the picture count.
    for (int i = 0; i < std::min(n, m.GetImageCount()); ++i) {
      const TTemplatePhotos& slot = Template.TemplatePhotos[size_t(i)];
      TPrintImage* image = m.GetImage(i);
      if (auto* picture = dynamic_cast<TIdsnapImage*>(image)) {
        const TFormatInfo* listed = catalogue ? catalogue->GetFormat(slot.PhotoFormat.Id) : nullptr;
        // The catalogue's format with the slot's Id is preferred over the copy stored in the
        // template.
        picture->SetFormatInfo(listed ? listed : &slot.PhotoFormat);
      }
      // A slot at angle 0 on a rotated page is set to 90.
      image->SetAngle(FRotate && slot.Angle == 0 ? 90 : slot.Angle);
      // Slot offsets are stored at the template's DPI and scaled by TemplateScale to sheet pixels.
      image->SetPosition({Round(slot.ImageTop * ratio), Round(slot.ImageLeft * ratio)});
    }
  }
  // Hand placement is set before GeneratePages, so the generated pages keep these positions.
  m.SetHandPositions(true);
  m.GeneratePages(FTemplateNum);
  m.ShowPage(0, view_, false);
  SheetChanged();
  AddAds();
  UpdateAds();
  // Showing the page left the layout automatic.
  m.SetHandPositions(true);
  if (FTemplateApplyed) EditForm([](PrintPageState& s) { s.ResetEnabled = true; });
  if (m.GetImageCount() > 0) {
    RefillCountList(m.GetImage(0));
    EditForm([&](PrintPageState& s) {
      // The count shown is the template's photo count, selected in the list that was just rebuilt.
      s.PhotoCountIndex = int(s.PhotoCounts.indexOf(QString::number(n)));
      s.PhotoCountText = s.PhotoCountIndex >= 0 ? s.PhotoCounts[s.PhotoCountIndex] : QString();
    });
  }
  WriteToForm();
}

void TActionsPrint::PrepareTemplateRenderer(TemplateRenderer& Renderer) const {
  // The renderer takes the main page settings, the sheet DPI and the current format.
  Renderer.Manager->PageSettings().Assing(&FPrintManager->PageSettings());
  Renderer.Project->SetDPI(FPrintManager->PageSettings().DPI);
  if (const TFormatInfo* format = CurrentFormat()) Renderer.Project->SetFormat(*format);
}

void TActionsPrint::ShowTemplatePrintPage(TemplateRenderer& Renderer) {
  TIdsnapProject& project = *Renderer.Project;
  const Bitmap32* photo = project.FinalBitmap();
  // Without a final photo, nothing is placed.
  if (!photo || photo->Empty()) return;
  TPrintManager& m = *Renderer.Manager;
  // This object answers the renderer manager's slot and position queries.
  m.SetSlotHost(this);
  const TFormatManager* catalogue = host_ ? host_->Catalogue() : nullptr;
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i) {
    const TPrintImage* source = FPrintManager->GetImage(i);
    auto picture = std::make_unique<TIdsnapImage>();
    picture->SetIdsnap(&project);
    const auto* own = dynamic_cast<const TIdsnapImage*>(source);
    const TFormatInfo* listed =
        own && catalogue && !own->FormatInfo().Name.isEmpty() ? catalogue->GetFormat(own->FormatInfo().Id) : nullptr;
    picture->SetTemplateFormatInfo(listed, &project);
    // On a rotated page every copy is set to 90 degrees; otherwise each copy keeps its source
    // picture's angle.
    picture->SetAngle(FRotate ? 90 : source->Angle());
    m.AddImage(std::move(picture));
  }
  m.GeneratePages(-2);
  m.ShowPage(0, &Renderer.View, false);
  AddTemplateAds(Renderer);
}

QImage TActionsPrint::RenderTemplatePreview(TemplateRenderer& Renderer, bool Fallback) {
  TPrintManager& m = *Renderer.Manager;
  SheetRenderer out;
  bool drawn = false;
  if (!Fallback) {
    drawn = m.DrawPage(0, &Renderer.View, &out, false);
  } else {
    // Both sheets at preview size, the renderer's drawn, both back at full size.
    FPrintManager->UpdPage(0, view_, true);
    m.UpdPage(0, &Renderer.View, true);
    AddTemplateAds(Renderer);
    drawn = m.DrawPage(0, &Renderer.View, &out, false);
    FPrintManager->UpdPage(0, view_, false);
    AddAds();
    m.UpdPage(0, &Renderer.View, false);
    AddTemplateAds(Renderer);
    SheetChanged();
  }
  // A failed drawing gives a null image.
  return drawn ? out.TakeImage() : QImage();
}

bool TActionsPrint::SaveTemplatePreview(TemplateRenderer& Renderer, const QString& FileName, int NewW, int NewH,
                                        bool Clip) {
  BusyCursor busy;
  SheetRenderer out;
  // Draws page 0 of the renderer. A failed drawing and a failed file write each show their own
  // message and return false.
  if (!Renderer.Manager->DrawPage(0, &Renderer.View, &out, Clip)) {
    ShowMessageBox(kMsgCannotCreatePreview, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  if (!SavePreviewPicture(out.Image(), FileName, NewW, NewH)) {
    ShowMessageBox(kMsgCannotCreatePreviewFile, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  return true;
}

// --- Commands on the selected picture --------------------------------------------------

void TActionsPrint::RotateAllImages() {
  pageEditor_->SetSelection(nullptr);
  // Counts the pictures at each right angle; angles outside 0..270, or not multiples of 90, are
  // not counted.
  std::array<int, 4> held{};  // pictures at 0, 90, 180 and 270 degrees
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i) {
    const int32_t angle = FPrintManager->GetImage(i)->Angle();
    if (angle % 90 == 0 && angle >= 0 && angle < 360) ++held[size_t(angle / 90)];
  }
  int leader = -1;
  for (int a = 0; a < 4; ++a) {
    bool leads = true;
    for (int b = 0; b < 4; ++b)
      if (b != a && held[size_t(b)] >= held[size_t(a)]) leads = false;
    if (leads) leader = a;
  }
  // Every picture turns to the leader's angle plus 90: 270 wraps to 0, and no leader gives 0.
  const int32_t angle = leader < 0 ? 0 : (leader * 90 + 90) % 360;
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i) FPrintManager->GetImage(i)->SetAngle(angle);
  ShowPrintPage(false, false, false, false);
}

void TActionsPrint::RotateImage(int32_t Angle) {
  PositionedLayer* selected = pageEditor_->Selection();
  if (auto* layer = dynamic_cast<TImageLayer*>(selected)) {
    TPrintImage* image = layer->PrintImage();
    if (!image) return;
    image->SetAngle(image->Angle() + Angle);
    FPrintManager->SetHandPositions(true);
    // The layer turns about its centre, and hand placement is turned on so that the layout keeps
    // it there.
    const QRectF turned = TurnedAboutCentre(layer->Location().normalized());
    layer->SetLocation(turned);
    Reselect(layer);
    const TPoint size = image->GetSize();
    if (turned.width() > 0 && size.X > 0 && size.Y > 0) {
      // k is sheet pixels per view pixel. For example, a picture 1200 px wide in a layer 300 wide
      // gives 4, so a layer left edge of 50 becomes sheet position 200. The scale is the layer
      // size over the picture size.
      const double k = size.X / turned.width();
      image->SetPosition({Round(turned.left() * k), Round(turned.top() * k)});
      image->SetScaleX(float(turned.width() / size.X));
      image->SetScaleY(float(turned.height() / size.Y));
    }
    // With auto-align the page is laid out again, and the picture is selected again in its new
    // layer.
    if (ApplicationSettings().AutoAlignPrint) {
      ShowPrintPage(false, false, false, false);
      SelectLayerOf(image);
    }
    SheetChanged();
  } else if (auto* ad = dynamic_cast<BitmapLayer*>(selected)) {
    TurnQuarter(ad->Bitmap(), Angle);
    // -90 adds three quarter turns and any other angle adds one, kept within 0..3, so the block's
    // turns match its bitmap.
    if (auto* own = dynamic_cast<AdsLayer*>(ad)) own->Turns = (own->Turns + (Angle < 0 ? 3 : 1)) % 4;
    ad->BitmapChanged();
    FPrintManager->SetHandPositions(true);
    ad->SetLocation(TurnedAboutCentre(ad->Location().normalized()));
    Reselect(ad);
    SheetChanged();
  }
}

void TActionsPrint::DeleteSelectionImage() {
  PositionedLayer* selected = pageEditor_->Selection();
  if (auto* layer = dynamic_cast<TImageLayer*>(selected)) {
    // The last remaining picture is never deleted.
    if (FPrintManager->GetImageCount() == 1) {
      ShowMessageBox(kMsgCannotDeleteOnlyPhoto, {MsgButtons::OK, MsgIcon::Information});
      return;
    }
    TPrintImage* image = layer->PrintImage();
    pageEditor_->SetSelection(nullptr);
    // A layer without a print image only loses its layer.
    if (image)
      FPrintManager->DeleteImage(image, view_);
    else
      view_->RemoveLayer(layer);
    // Only an automatic layout without a template closes the gap.
    if (!FPrintManager->HandPositions() && !FTemplateApplyed) ShowPrintPage(false, true, false, false);
    WriteToForm();
    SheetChanged();
  } else if (auto* ad = dynamic_cast<BitmapLayer*>(selected)) {
    pageEditor_->SetSelection(nullptr);
    view_->RemoveLayer(ad);
    Updating updating(FUpdateComponents);
    // The block is gone, so the Ads tick is cleared under Updating.
    EditForm([](PrintPageState& s) { s.Ads = false; });
    SheetChanged();
  }
}

void TActionsPrint::DuplicateSelectionImage() {
  auto* layer = dynamic_cast<TImageLayer*>(pageEditor_->Selection());
  auto* source = layer ? dynamic_cast<TIdsnapImage*>(layer->PrintImage()) : nullptr;
  if (!source) return;
  FPrintManager->SetHandPositions(true);
  auto copy = std::make_unique<TIdsnapImage>();
  // The manager takes the copy; raw still points at it for the page and the new layer.
  copy->Assign(source);
  TIdsnapImage* raw = copy.get();
  FPrintManager->AddImage(std::move(copy));
  // Page 0 is created when missing, so the copy always has a page.
  if (!FPrintManager->GetPage(0)) FPrintManager->AddPage();
  FPrintManager->GetPage(0)->Add(raw);
  // The copy sits kDuplicateOffset view pixels to the right of and below the source.
  const QRectF location = layer->Location().normalized().translated(kDuplicateOffset, kDuplicateOffset);
  TImageLayer* twin = view_->Layers().Add<TImageLayer>(raw);
  twin->SetLocation(location);
  // The sheet position follows the layer, as a drag makes it.
  const double k = SheetPerViewPixel();
  raw->SetPosition({Round(location.left() * k), Round(location.top() * k)});
  pageEditor_->SetSelection(twin);
  WriteToForm();
  SheetChanged();
}

void TActionsPrint::ChangeImageFormat(const TFormatInfo* Format) {
  auto* layer = dynamic_cast<TImageLayer*>(pageEditor_->Selection());
  auto* picture = layer ? dynamic_cast<TIdsnapImage*>(layer->PrintImage()) : nullptr;
  if (!picture || !Format) return;
  const TPoint before = picture->GetSize();
  // k is view pixels per picture pixel before the change, so the layer keeps its zoom. For
  // example, a layer 300 wide over 1200 px gives 0.25, and a new size of 1000x1300 becomes a layer
  // of 250x325.
  const double k = before.X > 0 ? layer->Location().normalized().width() / before.X : 1;
  picture->SetFormatInfo(Format);
  const Bitmap32* own = picture->Bitmap32();
  if (!own || own->Width() <= 0) {
    ShowMessageBox(kMsgCannotSetFormat.arg(Format->Name), {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  FPrintManager->SetHandPositions(true);
  const TPoint size = picture->GetSize();
  const QRectF location(layer->Location().normalized().topLeft(), QSizeF(size.X * k, size.Y * k));
  layer->SetLocation(location);
  Reselect(layer);
  if (size.X > 0 && size.Y > 0) {
    picture->SetScaleX(float(location.width() / size.X));
    picture->SetScaleY(float(location.height() / size.Y));
  }
  if (ApplicationSettings().AutoAlignPrint) {
    ShowPrintPage(false, false, false, false);
    SelectLayerOf(picture);
  }
  SheetChanged();
}

// --- Advertising block ------------------------------------------------------------------

void TActionsPrint::AddAds() {
  // Needs a block source, a form with Ads ticked and a page 0 with pictures.
  if (!ads_ || !form_ || !form_->ReadControls().Ads) return;
  const TPrintPage* page = FPrintManager->GetPage(0);
  if (!page || page->GetCount() == 0) return;
  try {
    const QImage& block = ads_->Block();
    if (block.isNull()) return;
    const TPageSettings& ps = FPrintManager->PageSettings();
    // The gap between blocks and the marker border, in sheet pixels.
    const int G = Round(ps.GetValueInPx(ps.BorderBlocks));
    const int M = Round(ps.GetValueInPx(ps.BorderMarker));
    auto rectOf = [](const TPrintImage* image) {
      const TPoint p = image->Position(), size = image->GetSize();
      return Rect{p.X, p.Y, p.X + size.X, p.Y + size.Y};
    };
    std::vector<Rect> pictures;
    // All pictures and the last one on page 0 go to PlaceAds; no place found means no block.
    for (int i = 0; i < FPrintManager->GetImageCount(); ++i) pictures.push_back(rectOf(FPrintManager->GetImage(i)));
    const Rect last = rectOf(page->Get(page->GetCount() - 1));
    const std::optional<AdsPlace> place =
        PlaceAds(block.width(), block.height(), ps.GetWorkArea(), G, M, pictures, last);
    if (!place) return;
    const TPoint sheet = ps.GetSizeInPx();
    // From sheet pixels to view pixels, per axis; an empty sheet gives 1.
    const double sx = sheet.X > 0 ? double(view_->Width()) / sheet.X : 1;
    const double sy = sheet.Y > 0 ? double(view_->Height()) / sheet.Y : 1;
    QRectF R;
    const TTemplate* t = FTemplateApplyed ? AppliedTemplate() : nullptr;
    if (t && t->UseADS) {
      // Stored in the sheet pixels of the template's resolution, as its photos.
      const FloatRect& a = t->AdsRect;
      // For example, a template Left of 100 at 300 dpi on a 600 dpi sheet gives 200 sheet px, and
      // with sx at 0.25 that becomes 50 in the view.
      const double k = TemplateScale(*t);
      R = QRectF(QPointF(Round(a.Left * k * sx), Round(a.Top * k * sy)),
                 QPointF(Round(a.Right * k * sx), Round(a.Bottom * k * sy)));
    } else {
      const Rect& r = place->R;
      R = QRectF(QPointF(Round(r.Left * sx), Round(r.Top * sy)), QPointF(Round(r.Right * sx), Round(r.Bottom * sy)));
    }
    // One block per sheet.
    for (int i = view_->Layers().Count() - 1; i >= 0; --i)
      if (dynamic_cast<BitmapLayer*>(view_->Layers().At(i))) view_->RemoveLayer(view_->Layers().At(i));
    auto* layer = view_->Layers().Add<AdsLayer>();
    // A place found turned gives the block one quarter turn.
    layer->Turns = place->Turned ? 1 : 0;
    layer->SetScaled(true);
    layer->SetMouseEvents(true);
    layer->SetBitmap(BlockBitmap(block, layer->Turns));
    layer->SetLocation(R);
    SheetChanged();
  } catch (const std::exception&) {
    // No memory for the block: the sheet goes without it.
  }
}

void TActionsPrint::UpdateAds() {
  if (!ads_) return;
  const QImage block = ads_->Block();
  if (block.isNull()) return;
  PositionedLayer* selected = pageEditor_->Selection();
  LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    auto* layer = dynamic_cast<BitmapLayer*>(layers.At(i));
    if (!layer) continue;
    // Every block goes back to unturned pixels and is fitted, centred, to the block's aspect
    // inside its current rectangle.
    if (auto* ad = dynamic_cast<AdsLayer*>(layer)) ad->Turns = 0;
    layer->SetBitmap(BlockBitmap(block, 0));
    const QRectF r = layer->Location().normalized();
    const FloatRect fit = FitAspectFloatRect(FloatRect{r.left(), r.top(), r.right(), r.bottom()}, block.width(),
                                             block.height(), HorizontalAlign::Center, VerticalAlign::Center);
    layer->SetLocation(QRectF(QPointF(fit.Left, fit.Top), QPointF(fit.Right, fit.Bottom)));
    // A selected block is selected again, so the editor takes its new rectangle.
    if (layer == selected) Reselect(layer);
  }
  SheetChanged();
}

void TActionsPrint::RefreshAdsPixels() {
  if (!ads_) return;
  const QImage block = ads_->Block();
  if (block.isNull()) return;
  LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (auto* layer = dynamic_cast<BitmapLayer*>(layers.At(i))) layer->SetBitmap(BlockBitmap(block, TurnsOf(layer)));
}

bool TActionsPrint::FoundAds() const {
  const LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (dynamic_cast<const BitmapLayer*>(layers.At(i))) return true;
  return false;
}

FloatRect TActionsPrint::GetAdsLocation(SheetView& ImgVW) {
  LayerCollection& layers = ImgVW.Layers();
  // The last bitmap layer, the topmost one, is used. Its pixels are reloaded first, and its view
  // rectangle is returned. Without a block, an empty FloatRect is returned.
  for (int i = layers.Count() - 1; i >= 0; --i) {
    auto* ad = dynamic_cast<BitmapLayer*>(layers.At(i));
    if (!ad) continue;
    if (ads_ && !ads_->Block().isNull()) ad->SetBitmap(BlockBitmap(ads_->Block(), TurnsOf(ad)));
    const QRectF r = ad->Location();
    return FloatRect{r.left(), r.top(), r.right(), r.bottom()};
  }
  return {};
}

void TActionsPrint::AddTemplateAds(TemplateRenderer& Renderer) {
  const TPoint sheet = Renderer.Manager->PageSettings().GetSizeInPx();
  // Renderer view pixels per sheet pixel of the renderer's page, per axis.
  const double kx = sheet.X > 0 ? double(Renderer.View.Width()) / sheet.X : 1;
  const double ky = sheet.Y > 0 ? double(Renderer.View.Height()) / sheet.Y : 1;
  RefreshAdsPixels();
  const LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    auto* ad = dynamic_cast<const BitmapLayer*>(layers.At(i));
    // Each block of the main view is copied into the renderer's view, with its rectangle divided
    // by kx and ky, its turns kept and the draft resampler.
    if (!ad || kx <= 0 || ky <= 0) continue;
    const QRectF r = ad->Location();
    auto* copy = Renderer.View.Layers().Add<AdsLayer>();
    copy->Turns = TurnsOf(ad);
    copy->SetScaled(true);
    copy->SetBitmap(ad->Bitmap());
    copy->Bitmap().Resampler = ResamplerKind::Draft;
    copy->SetLocation(QRectF(QPointF(Round(r.left() / kx), Round(r.top() / ky)),
                             QPointF(Round(r.right() / kx), Round(r.bottom() / ky))));
  }
}

// --- Output -------------------------------------------------------------------------------

bool TActionsPrint::PrintPage(QPrinter& Printer) {
  BusyCursor busy;
  // The blocks' pixels are reloaded before page 0 is drawn into renderer_, which keeps the drawing
  // for later output.
  RefreshAdsPixels();
  if (!FPrintManager->DrawPage(0, view_, &renderer_, false)) {
    ShowMessageBox(kMsgCannotCreatePage, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  SaveFailure failure;
  if (!PrintSheetPicture(Printer, renderer_.Image(), FPrintManager->PageSettings().DPI, &failure)) {
    // A write failure, such as one of a PDF file, names the file; any other failure shows the
    // general print message.
    if (failure.kind != WriteFailure::None)
      ShowWriteFailed(Printer.outputFileName(), failure);
    else
      ShowMessageBox(kMsgCannotPrint, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  return true;
}

namespace {

// The sheet on a printer's page or a PDF writer's, from the paper's corner.
bool DrawSheet(QPaintDevice& device, const QImage& sheet, int32_t dpi) {
  QImage picture = sheet;
  dpi = std::max(dpi, 1);
  // Device pixels per sheet pixel: a 1200 dpi device and a 300 dpi sheet give 4. A DPI of zero or
  // less is treated as 1.
  const double kx = double(device.logicalDpiX()) / dpi, ky = double(device.logicalDpiY()) / dpi;
  // The sheet turns counter-clockwise when its orientation and the page's differ.
  if (NeedsQuarterTurn(QSize(device.width(), device.height()), picture.size()))
    picture = picture.transformed(QTransform().rotate(-90));
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.drawImage(QRect(0, 0, Round(picture.width() * kx), Round(picture.height() * ky)), picture);
  return painter.end();
}

}  // namespace

bool PrintSheetPicture(QPrinter& Printer, const QImage& sheet, int32_t dpi, SaveFailure* failure) {
  // The sheet carries its own margins: it is laid from the paper's corner.
  Printer.setFullPage(true);
  // The PDF writer has no grey mode of its own: the picture goes grey instead.
  const bool grey = !Printer.outputFileName().isEmpty() && Printer.colorMode() == QPrinter::GrayScale;
  // Grey conversion applies only to file output, which is when an output file name is set.
  const QImage picture = grey ? sheet.convertToFormat(QImage::Format_Grayscale8) : sheet;
  return PrintOnPrinter(
      Printer, [&](QPaintDevice& device) { return DrawSheet(device, picture, dpi); }, failure);
}

bool TActionsPrint::SavePageToFile(const QString& FileName, bool Clip) {
  BusyCursor busy;
  RefreshAdsPixels();
  if (!FPrintManager->DrawPage(0, view_, &renderer_, Clip)) {
    ShowMessageBox(kMsgCannotCreatePage, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  bool saved = false;
  // Preset, so that a name with an unknown extension reports this failure.
  SaveFailure failure{WriteFailure::Other, QStringLiteral("EInvalidGraphic: Not a sheet file type")};
  if (SheetFileType(FileName)) {
    // The sheet's own pixels, never copied: the resolution is set while they
    // are not shared, so the writer's setting it again changes nothing. RGB32
    // words are opaque ARGB32 words, and the writers store them without alpha.
    // The file carries the resolution its pixels were laid out at.
    const int dpi = std::max(FPrintManager->PageSettings().DPI, 1);
    // Dots per meter from DPI: 300 dpi gives 300 / 0.0254 ≈ 11811.
    renderer_.SetDotsPerMeter(Round(dpi / 0.0254));
    Bitmap32 bitmap;
    bitmap.Image() = renderer_.Image();
    saved = SavePrintBitmap32ToFile(bitmap, FileName, dpi, &failure);
  }
  if (!saved) ShowWriteFailed(FileName, failure);
  return saved;
}

void TActionsPrint::SetOrderInfo(TOrderRecord* Order) const {
  if (!Order) return;
  std::vector<const TIdsnapImage*> photos;
  const LayerCollection& layers = view_->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    auto* layer = dynamic_cast<const TImageLayer*>(layers.At(i));
    auto* photo = layer ? dynamic_cast<const TIdsnapImage*>(layer->PrintImage()) : nullptr;
    // Distinct pictures are taken in layer order; a picture shown twice is counted once.
    if (photo && std::find(photos.begin(), photos.end(), photo) == photos.end()) photos.push_back(photo);
  }
  auto sameFormat = [](const TIdsnapImage* a, const TIdsnapImage* b) {
    const QString& x = a->FormatInfo().Name;
    const QString& y = b->FormatInfo().Name;
    return &a->FormatInfo() == &b->FormatInfo() || x == y;  // pictures without their own format: both empty
  };
  const TFormatManager* catalogue = host_ ? host_->Catalogue() : nullptr;
  std::vector<bool> counted(photos.size(), false);
  // One order line per group with the same format. For example, 4 pictures of format A and 2 of
  // format B give two lines, with n=4 and n=2, each priced by PriceOf.
  for (size_t i = 0; i < photos.size(); ++i) {
    if (counted[i]) continue;
    counted[i] = true;
    int n = 1;
    for (size_t j = i + 1; j < photos.size(); ++j)
      if (!counted[j] && sameFormat(photos[i], photos[j])) {
        counted[j] = true;
        ++n;
      }
    const TIdsnapImage* first = photos[i];
    const TFormatInfo* format = nullptr;
    // A named format is looked up in the catalogue by Id; otherwise, or when it is not found, the
    // current format is used.
    if (!first->FormatInfo().Name.isEmpty() && catalogue) format = catalogue->GetFormat(first->FormatInfo().Id);
    if (!format) format = CurrentFormat();
    const TIdsnapProject* project = first->Idsnap() ? first->Idsnap() : Project();
    const QString file = project ? project->SrcFile() : QString();
    const double price = format ? PriceOf(format->PriceArray, n) : 0;
    Order->AddPhoto(file, format ? format->Name : QString(), QString::number(n), PriceText(price));
  }
  // The page format and one copy are recorded only when some file was listed.
  if (!Order->Files.trimmed().isEmpty()) {
    Order->PageFormat = FPrintManager->PageSettings().Name;
    Order->CopyCount = 1;
  }
}

bool TActionsPrint::SaveOrderInfo(const QString& FileName) const {
  // Fills a fresh record and writes it; the result is the result of the write.
  TOrderRecord order;
  SetOrderInfo(&order);
  return order.SaveToFile(FileName);
}

// --- SlotPositionsHost ----------------------------------------------------------------------

std::optional<SlotPositionsHost::TemplateSlots> TActionsPrint::TemplateSlotsOf(int TemplateNum) const {
  // Gives the template's DPI and its slots as (top, left) pairs; null for an index out of range or
  // when no template list is set.
  const TTemplate* t = templates_ && TemplateNum >= 0 && TemplateNum < templates_->TemplateCount()
                           ? templates_->Template(TemplateNum)
                           : nullptr;
  if (!t) return std::nullopt;
  TemplateSlots stored;
  stored.DPI = t->DPI;
  for (const TTemplatePhotos& slot : t->TemplatePhotos) stored.Slots.push_back({slot.ImageTop, slot.ImageLeft});
  return stored;
}

std::optional<TPoint> TActionsPrint::MainSheetPosition(int Index) const {
  // The main manager's picture at Index; nullopt when there is none.
  const TPrintImage* image = FPrintManager->GetImage(Index);
  if (!image) return std::nullopt;
  return image->Position();
}

}  // namespace idsnap::print
