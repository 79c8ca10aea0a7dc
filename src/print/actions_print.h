// The print controller: the logic behind the print page of the main window.
// It holds the sheet of the current photo (document photos on a TPrintManager),
// lays it out automatically, by hand or by a print template, reads and writes
// the page's controls through PrintPageForm, and prints the sheet, saves it as
// a picture and fills order records. Headless: the window implements the form,
// the editor's working state comes through PrintPageHost, templates and the
// advertising block through PrintTemplatesHost.
#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/failure_texts.h"
#include "foundation/print_output.h"
#include "print/page_formats.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "print/template_records.h"

class QPrinter;

namespace idsnap {
class TFormatInfo;
class TFormatManager;
class TIdsnapProject;
class TOrderRecord;
}  // namespace idsnap

namespace idsnap::print {

class AdsRenderer;
class TIdsnapImage;
struct TemplateRenderer;

inline const QString kMsgAskDisableTemplate = QStringLiteral(
    "Данная опция доступна только при автоматической расстановке фотографий. Отключить выбранный шаблон и ручную "
    "расстановку слоев?");
inline const QString kMsgCannotDeleteOnlyPhoto = QStringLiteral("Нельзя удалить единственное фото из проекта");
// %1: the format's name.
inline const QString kMsgCannotSetFormat =
    QStringLiteral("Не удалось установить формат \"%1\", возможно в нем установлены неверные значения.");
inline const QString kMsgCannotCreatePreview = QStringLiteral(
    "К сожалению, не удалось создать превью страницы. Возможно нужно уменьшить разрешение печати или уменьшить размер "
    "страницы.");
inline const QString kMsgCannotCreatePreviewFile = QStringLiteral(
    "К сожалению, не удалось создать превью файл. Возможно у вас нет прав для записи данного файла или файл занят "
    "другой программой.");
inline const QString kMsgCannotPrint = QStringLiteral("Не удалось отправить лист на печать.");
inline const QString kPaperInfoGlossy = QStringLiteral("Требуемый тип бумаги: Глянцевая");
inline const QString kPaperInfoMatt = QStringLiteral("Требуемый тип бумаги: Матовая");

// A photo on the sheet is moved this far (view pixels) from the one it copies.
inline constexpr int kDuplicateOffset = 40;

// What the print page shows, in the units of its controls.
struct PrintPageState {
  QString PageFormatCaption;  // ButtonPageFormat
  QStringList PhotoCounts;    // ComboBoxPhotoCount: "1" … "N"
  int PhotoCountIndex = -1;   // its selected item, -1 for none
  QString PhotoCountText;     // the text it shows (may be no number)
  bool Rotate = false;        // CheckBoxPrintRotate
  int MarkerIndex = 0;        // ComboBoxMarker, the ordinal of TMarkerType
  bool Portrait = true;       // ButtonPortrait; ButtonLandscape shows the opposite
  // EditPageBorder1 … 5, in the page settings' units.
  double BorderTop = 0;
  double BorderLeft = 0;
  double BorderBottom = 0;
  double BorderRight = 0;
  double BorderBlocks = 0;
  int BorderDecimals = 0;     // 2 for inches, else 0
  bool Ads = false;           // CheckBoxAds
  bool ResetEnabled = false;  // ButtonPrintReset
  QString PaperInfo;          // LabelInfoPaper
};

// The print page as the controller sees it. Writing never calls back into the
// controller (the window's change handlers check UpdateComponents and never
// run for a written value).
class PrintPageForm {
 public:
  virtual ~PrintPageForm() = default;
  virtual PrintPageState ReadControls() const = 0;
  virtual void WriteControls(const PrintPageState& state) = 0;
  // The sheet view's size or layers changed: the widget follows and repaints.
  virtual void SheetChanged() = 0;
};

// The editor's working state the controller works on.
class PrintPageHost {
 public:
  virtual ~PrintPageHost() = default;
  // The photo project whose document photo fills the sheet.
  virtual TIdsnapProject* Project() = 0;
  // The current document format (null when none).
  virtual const TFormatInfo* CurrentFormat() = 0;
  // The format catalogue (null when none).
  virtual const TFormatManager* Catalogue() = 0;
  // The paper formats; the page settings' Tag indexes them (null when none).
  virtual TPageManager* PaperFormats() = 0;
};

// The print templates of the print page. Without one there are none.
class PrintTemplatesHost {
 public:
  virtual ~PrintTemplatesHost() = default;
  virtual int TemplateCount() const = 0;
  // Null outside the list.
  virtual const TTemplate* Template(int index) const = 0;
};

// The advertising block on a sheet: a bitmap layer that knows how its block
// is turned, so fresh pixels come in the same turn.
class AdsLayer : public BitmapLayer {
 public:
  int Turns = 0;  // quarter turns clockwise, 0 to 3
};

// Whether a sheet must turn a quarter to lie on the printer's page: one is
// taller than wide and the other wider than tall.
bool NeedsQuarterTurn(const QSize& printerPage, const QSize& sheet);
// The rectangle turned a quarter about its centre.
QRectF TurnedAboutCentre(const QRectF& r);

// The rendered sheet (pixels at dpi) on the printer as one print job, from the
// paper's corner, turned a quarter when the sheet and the page lie
// differently. False when the printer fails; nothing is shown. A printer
// writing to a file writes it whole or not at all: on a failure an older file
// of that name stays as it was and `failure` says why (its kind stays None
// when the failure was not a file's).
bool PrintSheetPicture(QPrinter& Printer, const QImage& sheet, int32_t dpi, SaveFailure* failure = nullptr);

// One print job on the printer or written whole to its file (the road every
// print takes, foundation/print_output.h).
using ::idsnap::PrintOnPrinter;

// A price in fixed notation with two decimals and the locale's decimal
// separator, without group separators.
QString PriceText(double price);

// The price of n photos from a format's price table (entry n − 1 is the price
// of a set of n); beyond the table the per-photo price of the largest set;
// 0 for an empty table.
double PriceOf(const std::vector<float>& prices, int n);

class TActionsPrint : public SlotPositionsHost {
 public:
  // No template, no rotation; the sheet's DPI is the program's output
  // resolution; the page editor moves pictures only. The host may be null
  // (no project: no pictures are made).
  explicit TActionsPrint(PrintPageHost* host = nullptr);
  // The page editor, then the sheet; the pictures' layers leave the view.
  ~TActionsPrint() override;
  TActionsPrint(const TActionsPrint&) = delete;
  TActionsPrint& operator=(const TActionsPrint&) = delete;

  void SetHost(PrintPageHost* host) { host_ = host; }
  // Null: nothing is read or written.
  void SetForm(PrintPageForm* form) { form_ = form; }
  PrintPageForm* Form() const { return form_; }
  void SetTemplates(PrintTemplatesHost* templates) { templates_ = templates; }
  // The advertising block's source; null: no block. Not owned.
  void SetAdsRenderer(AdsRenderer* ads) { ads_ = ads; }
  AdsRenderer* Ads() const { return ads_; }
  // The view the sheet is shown in (ImagePrintProject); null: a view of the
  // controller's own. Not owned.
  void SetView(SheetView* view);
  SheetView* View() const { return view_; }
  TPageEditor* PageEditor() const { return pageEditor_.get(); }

  // --- Fields -----------------------------------------------------------
  TMarkerType LastMarkerType = mtNone;
  bool LastLandskape = true;  // holds the portrait state, as the name does not say
  bool LastRotateState = false;
  bool ChangeAdsPos = false;
  bool IgnorePaperType = false;
  bool UpdateComponents() const { return FUpdateComponents; }
  bool Rotate() const { return FRotate; }
  TPrintManager* PrintManager() const { return FPrintManager.get(); }
  bool TemplateApplyed() const { return FTemplateApplyed; }
  void SetTemplateApplyed(bool on) { FTemplateApplyed = on; }
  int TemplateNum() const { return FTemplateNum; }
  void SetTemplateNum(int num) { FTemplateNum = num; }
  const QString& TemplateName() const { return FTemplateName; }
  void SetTemplateName(const QString& name) { FTemplateName = name; }
  // The resolution the sheet's photos are made at (the project's; the output
  // resolution without a project). The sheet is laid out at it whatever the
  // settings say since the start, so a photo prints at its format's size.
  int32_t SheetDPI() const;

  // --- The page's controls ------------------------------------------------
  // A change of the controls: under hand placement or a template asks
  // whether to go back to automatic placing; otherwise the settings take the
  // controls and the sheet is laid out again.
  void ReadFromForm();
  // A change of the marker list or of the advertising check box.
  void ReadFromFormTemplateMarker();
  void WriteToForm();
  // The orientation, rotation and marks as remembered before the change.
  void WriteToFormAfterTemplateBreak();

  // --- Layout ---------------------------------------------------------------
  void ShowPrintPage(bool UpdateLayers, bool ClearHandpositions, bool ResetTemplate, bool ResetFull);
  // Coming back to the print page: the photos follow the edits of the photo.
  void UpdateLayers();
  // No template, no rotation, no pictures and no pages.
  void Clear();
  void ClearAllBtn();
  void NoTemplatePlease(bool Full);
  void SetPaperFromTemplate(const TPageFormat& PageFormat);
  // Classic and cross marks switch off; other types change nothing.
  void SetMarkerTypeTemplates(TMarkerType MarkerType);
  // What applying a template changes before its paper is selected.
  struct TemplateStart {
    bool Applyed = false;
    bool ChangeAdsPos = false;
    TMarkerType SheetMarker = mtNone;
    TMarkerType ShownMarker = mtNone;
  };
  // Marks the template applied and switches classic and cross marks off
  // (ShownMarker: the one the page shows); answers what was before.
  TemplateStart StartTemplate(TMarkerType ShownMarker);
  // A refused paper: back to what StartTemplate found.
  void CancelTemplateStart(const TemplateStart& Before);
  void GenerateTemplateImages(const TTemplate& Template, bool FirstApply);
  // The renderer takes the sheet's page settings, the output resolution and
  // the current document format.
  void PrepareTemplateRenderer(TemplateRenderer& Renderer) const;
  // Lays the sheet out again on the renderer's sample photo, at the sheet's
  // positions, with the advertising block.
  void ShowTemplatePrintPage(TemplateRenderer& Renderer);
  // The renderer's sheet at full size; the fall-back way shows both sheets
  // at preview size first and back at full size after. Empty when it cannot
  // be made.
  QImage RenderTemplatePreview(TemplateRenderer& Renderer, bool Fallback);
  // The renderer's sheet fitted into NewW × NewH, at 300 dpi. False after
  // its message.
  bool SaveTemplatePreview(TemplateRenderer& Renderer, const QString& FileName, int NewW, int NewH, bool Clip);

  // --- Commands on the selected picture -----------------------------------
  void RotateAllImages();
  // Angle -90 or 90.
  void RotateImage(int32_t Angle);
  void DeleteSelectionImage();
  void DuplicateSelectionImage();
  void ChangeImageFormat(const TFormatInfo* Format);

  // --- Advertising block ----------------------------------------------------
  // The block in the largest free place of page 0 (a template's own place
  // when it carries one); nothing when CheckBoxAds is clear, page 0 is empty
  // or there is no block.
  void AddAds();
  // Every block layer takes a fresh block, unturned, fitted into its place.
  void UpdateAds();
  // Every block layer takes a fresh block in the same place and turn (the
  // date and time of printing, not of the layout).
  void RefreshAdsPixels();
  // The view holds a bitmap layer.
  bool FoundAds() const;
  // The rectangle of the view's last bitmap layer (its bitmap rendered
  // afresh); all zero when there is none.
  FloatRect GetAdsLocation(SheetView& ImgVW);
  // The print view's block into the template renderer's view.
  void AddTemplateAds(TemplateRenderer& Renderer);

  // --- Output -----------------------------------------------------------------
  // The sheet's pixels are kept from one print or save to the next (a sheet
  // of the same size allocates nothing again) until Clear.
  //
  // Page 0 on the printer as the print dialog set it up, from the paper's
  // corner. False, after its message, when the sheet cannot be made, the
  // printer fails or the file it prints to cannot be written whole (the old
  // file of that name then stays).
  bool PrintPage(QPrinter& Printer);
  // Page 0 as a JPEG, PNG, TIFF or BMP picture at the output resolution, by
  // the file's extension; with Clip, only the used part. False after its
  // message.
  bool SavePageToFile(const QString& FileName, bool Clip);
  // One line per group of photos of one format; nothing for null.
  void SetOrderInfo(TOrderRecord* Order) const;
  bool SaveOrderInfo(const QString& FileName) const;

  // --- SlotPositionsHost ------------------------------------------------------
  std::optional<TemplateSlots> TemplateSlotsOf(int TemplateNum) const override;
  std::optional<TPoint> MainSheetPosition(int Index) const override;

 private:
  class Updating;

  TIdsnapProject* Project() const;
  const TFormatInfo* CurrentFormat() const;
  std::unique_ptr<TIdsnapImage> NewPicture() const;
  bool DocumentPhotoEmpty() const;
  const TTemplate* AppliedTemplate() const;
  // Every layout starts from the resolution of the photos.
  void KeepPhotoResolution();
  // Sheet pixels per stored pixel of a template (its photos and its block).
  double TemplateScale(const TTemplate& Template) const;
  TPageFormat* PaperAtTag() const;
  // Read-modify-write of the controls; nothing without a form.
  template <typename F>
  void EditForm(F&& change);
  void SheetChanged();
  void ShowPaperInfo();
  // The photo count list for the picture (a temporary one for null); its count N.
  int RefillCountList(const TPrintImage* picture);
  // The count the list selects: the format's set when none is selected;
  // the number of pictures when the text is no number.
  int CountFromForm();
  void AdjustCount(int n);
  // Steps 5 to 8 of reading the controls.
  void TakeControls(const PrintPageState& s, bool markerAsShown);
  void Reselect(PositionedLayer* layer);
  void SelectLayerOf(const TPrintImage* image);
  TImageLayer* LayerOf(const TPrintImage* image) const;
  double SheetPerViewPixel() const;

  PrintPageHost* host_;
  PrintPageForm* form_ = nullptr;
  PrintTemplatesHost* templates_ = nullptr;
  AdsRenderer* ads_ = nullptr;
  SheetView ownView_;
  SheetView* view_ = &ownView_;

  bool FUpdateComponents = false;
  bool FRotate = false;
  std::unique_ptr<TPrintManager> FPrintManager;
  bool FTemplateApplyed = false;
  int FTemplateNum = -1;
  QString FTemplateName;
  std::unique_ptr<TPageEditor> pageEditor_;
  SheetRenderer renderer_;
};

}  // namespace idsnap::print
