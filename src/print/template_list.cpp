/*
 * Keeps the list of print templates, reads and writes it as one data file, and makes each
 * template's two preview pictures. LoadTemplates fills Templates from the file, refusing templates
 * whose paper is too large, then rebuilds each template's format summary. AddTemplate renders the
 * previews through the caller's render function before it appends a template built from the print
 * sheet's pictures. DeleteTemplateByNum removes a template and its preview files. The off-screen
 * renderer exists only between InitTemplateCreator and FinalTemplateCreator, and InitCroper sets
 * it up on the sample photo.
 */
#include "print/template_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "foundation/app_data_manager.h"
#include "foundation/numerics.h"
#include "foundation/project_file.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "photo/crop_core.h"
#include "photo/idsnap_project.h"
#include "print/idsnap_image.h"

namespace idsnap::print {

namespace {

const QString kPhotoFormat = QStringLiteral("PhotoFormat");
const QString kFormat = QStringLiteral("Format");
const QString kTemplatePhotos = QStringLiteral("TemplatePhotos");
// Slot elements are named this prefix plus the slot's index, as in "TempPhoto_Num_0". SaveToXML
// writes them that way and LoadFormXML looks them up that way.
const QString kSlotPrefix = QStringLiteral("TempPhoto_Num_");
const QString kPageFormat = QStringLiteral("PageFormat");

// Each int32_t field in the file is read through this one helper. The default is used when the key
// is missing.
int32_t ReadClampedInt32(const TProjectFile& f, const TElementDocXML* e, QStringView key, int32_t def) {
  return Clamp32(f.ReadInteger(e, key, def));
}

}  // namespace

// The two eyes share the row 270, which is why AngleEye is 0. CenterX is their midpoint, (314 +
// 387) / 2 = 350.5, stored as 350.
TCropInfo TemplateSampleMarks() {
  TCropInfo m;
  m.LeftEye = {314, 270};
  m.RightEye = {387, 270};
  m.TopBorder = 131;
  m.BottomBorder = 400;
  m.CenterX = 350;
  m.AngleEye = 0;
  return m;
}

bool IsPreviewStem(const QString& stem) {
  // The stem must have exactly the drawn length, and every character must come from the alphabet.
  // A stem holding '/' or '.' therefore fails, so no file name outside the folder is ever built
  // from it.
  if (stem.size() != kPreviewStemLength) return false;
  return std::all_of(stem.begin(), stem.end(), [](QChar c) { return kPreviewAlphabet.contains(c); });
}

QString TemplateAppliedText(const QString& paperName, const TTemplate& Template) {
  // With Num -1 and Under set, these two calls give the number of summary lines and the total of
  // their counts. For lines counting 4 and 2 photos, the text reads "... - 2 формата и 6 фото". If
  // formats does not parse as a number, 0 picks the plural ending.
  const QString formats = Template.GetFormatName(-1, true);
  bool ok = false;
  const int n = formats.toInt(&ok);
  return QStringLiteral("Применен шаблон") + QLatin1Char(' ') + paperName + QLatin1Char(' ') + QStringLiteral("- ") +
         PluralForm(formats, ok ? n : 0, QStringLiteral(" формат и "), QStringLiteral(" формата и "),
                    QStringLiteral(" форматов и ")) +
         Template.GetFormatCount(-1, true) + QStringLiteral(" фото");
}

// --- Records ------------------------------------------------------------------------

// A failure goes to the save of the whole list, which then writes nothing.
void TTemplatePhotos::SeveFormat(TProjectFile& XML, TElementDocXML* Element) const {
  PhotoFormat.SaveToXML(XML, XML.AddElementXML(kPhotoFormat, Element));
}

// A failure goes to the load of the whole list, which reports the file as
// not read rather than keep a template with a format read in part.
void TTemplatePhotos::LoadFormat(const TProjectFile& XML, const TElementDocXML* Element) {
  // If either "PhotoFormat" or its "Format" child is missing, PhotoFormat keeps whatever it
  // already held.
  const TElementDocXML* holder = TProjectFile::FindTag(Element, kPhotoFormat);
  const TElementDocXML* format = holder ? TProjectFile::FindTag(holder, kFormat) : nullptr;
  if (format) PhotoFormat.LoadFromXML(XML, format);
}

void TTemplate::SaveToXML(TProjectFile& XML, TElementDocXML* Element) const {
  XML.WriteString(Element, QStringLiteral("TemplateName"), TemplateName);
  XML.WriteString(Element, QStringLiteral("Preview"), Preview);
  XML.WriteBoolean(Element, QStringLiteral("UseAds"), UseADS);
  XML.WriteDouble(Element, QStringLiteral("Top"), AdsRect.Top);
  XML.WriteDouble(Element, QStringLiteral("Left"), AdsRect.Left);
  XML.WriteDouble(Element, QStringLiteral("Right"), AdsRect.Right);
  XML.WriteDouble(Element, QStringLiteral("Bottom"), AdsRect.Bottom);
  XML.WriteBoolean(Element, QStringLiteral("PageRotate"), PageRotate);
  XML.WriteInteger(Element, QStringLiteral("DPI"), DPI);
  PageFormat.SaveToXML(&XML, XML.AddElementXML(kPageFormat, Element));
  TElementDocXML* photos = XML.AddElementXML(kTemplatePhotos, Element);
  for (size_t i = 0; i < TemplatePhotos.size(); ++i) {
    const TTemplatePhotos& slot = TemplatePhotos[i];
    // The element name carries the slot's index, which is the key LoadFormXML searches by. The
    // order of TemplatePhotos therefore survives a round trip.
    TElementDocXML* e = XML.AddElementXML(kSlotPrefix + QString::number(i), photos);
    XML.WriteInteger(e, QStringLiteral("ImageTop"), slot.ImageTop);
    XML.WriteInteger(e, QStringLiteral("ImageLeft"), slot.ImageLeft);
    XML.WriteInteger(e, QStringLiteral("Angle"), slot.Angle);
    slot.SeveFormat(XML, e);
  }
}

void TTemplate::LoadFormXML(const TProjectFile& XML, const TElementDocXML* Element) {
  // Every read takes the current field value as its default, so a key missing from the file leaves
  // that field unchanged.
  TemplateName = XML.ReadString(Element, u"TemplateName", TemplateName);
  Preview = XML.ReadString(Element, u"Preview", Preview);
  UseADS = XML.ReadBoolean(Element, u"UseAds", UseADS);
  AdsRect.Top = XML.ReadDouble(Element, u"Top", AdsRect.Top);
  AdsRect.Left = XML.ReadDouble(Element, u"Left", AdsRect.Left);
  AdsRect.Right = XML.ReadDouble(Element, u"Right", AdsRect.Right);
  AdsRect.Bottom = XML.ReadDouble(Element, u"Bottom", AdsRect.Bottom);
  PageRotate = XML.ReadBoolean(Element, u"PageRotate", PageRotate);
  DPI = ReadClampedInt32(XML, Element, u"DPI", kDefaultTemplateDPI);
  // A resolution of nothing or below would scale the slots by nothing or
  // turn them inside out.
  if (DPI <= 0) DPI = kDefaultTemplateDPI;
  if (const TElementDocXML* paper = TProjectFile::FindTag(Element, kPageFormat)) PageFormat.LoadFormXML(&XML, paper);
  // The slots are rebuilt from scratch, one for each child of "TemplatePhotos". A child whose name
  // has no matching TempPhoto_Num_i still adds a slot with zero position, zero angle and the
  // default format. This keeps the slot count equal to the child count.
  TemplatePhotos.clear();
  const TElementDocXML* photos = TProjectFile::FindTag(Element, kTemplatePhotos);
  if (!photos) return;
  for (qsizetype i = 0; i < photos->Count(); ++i) {
    TTemplatePhotos slot;
    const TElementDocXML* e = TProjectFile::FindTag(photos, QString(kSlotPrefix + QString::number(i)));
    if (e) {
      slot.ImageTop = ReadClampedInt32(XML, e, u"ImageTop", 0);
      slot.ImageLeft = ReadClampedInt32(XML, e, u"ImageLeft", 0);
      slot.Angle = ReadClampedInt32(XML, e, u"Angle", 0);
      slot.LoadFormat(XML, e);
    }
    TemplatePhotos.push_back(std::move(slot));
  }
}

void TTemplate::CopyTP(const TTemplate* From) {
  if (From) TemplatePhotos = From->TemplatePhotos;
}

void TTemplate::CopyFI(const TTemplate* From) {
  if (From) FormatInformation = From->FormatInformation;
}

// Without Under, Num picks a line and a negative Num gives empty text. With Under, the result is
// the number of lines after Num: with 3 lines, Num -1 gives "3" and Num 0 gives "2".
QString TTemplate::GetFormatName(int Num, bool Under) const {
  const int n = int(FormatInformation.size());
  if (Num >= n) return {};
  if (!Under) return Num >= 0 ? FormatInformation[size_t(Num)].FormatName : QString();
  return QString::number(n - 1 - Num);
}

QString TTemplate::GetFormatCount(int Num, bool Under) const {
  const int n = int(FormatInformation.size());
  if (Num >= n) return {};
  if (!Under) return Num >= 0 ? QString::number(FormatInformation[size_t(Num)].FormatCount) : QString();
  // The sum is 64-bit, so adding many int32_t counts cannot overflow before it is turned into
  // text.
  int64_t sum = 0;
  for (int i = Num + 1; i < n; ++i) sum += FormatInformation[size_t(i)].FormatCount;
  return QString::number(sum);
}

// --- The renderer ---------------------------------------------------------------------

TemplateRenderer::TemplateRenderer()
    : Project(std::make_unique<TIdsnapProject>()),
      Manager(std::make_unique<TPrintManager>()),
      Editor(std::make_unique<TPageEditor>()) {
  // The editor draws into View and reports to Manager, and Manager points back at the editor. The
  // destructor unlinks this pair before anything is freed.
  Editor->SetImage32(&View);
  Editor->SetPrintManager(Manager.get());
  Manager->SetPageEditor(Editor.get());
}

TemplateRenderer::~TemplateRenderer() {
  // The editor first, then the project, the view and the sheet.
  Manager->SetPageEditor(nullptr);
  Editor.reset();
  View.Clear();
  Manager->ClearPages();
  Manager->ClearImages();
  Project.reset();
}

// --- The list -----------------------------------------------------------------------------

TTemplateList::TTemplateList(QString folder, TAppDataManager* dataFolder)
    : folder_(std::move(folder)), dataFolder_(dataFolder) {
  // A trailing '/' is added so that plain concatenation gives file paths. For example,
  // "data/Templates" becomes "data/Templates/". An empty folder stays empty, which makes
  // TemplatesFileName and the preview names empty.
  if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

TTemplateList::~TTemplateList() = default;

QString TTemplateList::BigPreviewFile(const TTemplate& t) const {
  return IsPreviewStem(t.Preview) && !folder_.isEmpty() ? folder_ + t.Preview + kBigPreviewSuffix : QString();
}

QString TTemplateList::SmallPreviewFile(const TTemplate& t) const {
  return IsPreviewStem(t.Preview) && !folder_.isEmpty() ? folder_ + t.Preview + kSmallPreviewSuffix : QString();
}

const TTemplate* TTemplateList::Template(int index) const {
  return index >= 0 && index < TemplateCount() ? &Templates[size_t(index)] : nullptr;
}

TTemplate* TTemplateList::Template(int index) {
  return index >= 0 && index < TemplateCount() ? &Templates[size_t(index)] : nullptr;
}

bool TTemplateList::FindByName(const QString& Name) const {
  // The comparison is exact, including letter case.
  return std::any_of(Templates.begin(), Templates.end(), [&](const TTemplate& t) { return t.TemplateName == Name; });
}

FileOutcome TTemplateList::LoadTemplates(const QString& FileName, QStringList* refused) {
  // The list is cleared first, so a file that fails to read leaves only the templates read up to
  // that point.
  Clear();
  const FileOutcome outcome = ReadDataFile(FileName, [&](const TProjectFile& file, const TElementDocXML* root) {
    // Children are taken by position whatever their names, so the "Template_i" names written by
    // SaveTemplates are not checked.
    for (qsizetype i = 0; i < root->Count(); ++i) {
      TTemplate t;
      t.LoadFormXML(file, root->Element(i));
      // Applying it would add a paper whose sheet can never be made.
      if (!PaperWithinLargest(t.PageFormat)) {
        if (refused) *refused << kMsgTemplateRefused.arg(t.TemplateName, t.PageFormat.Name);
        continue;
      }
      Templates.push_back(std::move(t));
    }
  });
  // Summaries are built only after a complete read. A failed read leaves FormatInformation empty.
  if (outcome != FileOutcome::Done) return outcome;
  FillTemplateFormatInfo();
  return FileOutcome::Done;
}

FileOutcome TTemplateList::SaveTemplates(const QString& FileName) const {
  return WriteDataFile(FileName, kTemplatesRoot, [this](TProjectFile& file, TElementDocXML* root) {
    for (size_t i = 0; i < Templates.size(); ++i)
      Templates[i].SaveToXML(file, file.AddElementXML(QStringLiteral("Template_") + QString::number(i), root));
  });
}

bool SavePreviewPicture(const QImage& sheet, const QString& fileName, int w, int h) {
  if (sheet.isNull() || fileName.isEmpty()) return false;
  try {
    const Rect fit =
        FitAspectRect(Rect{0, 0, w, h}, sheet.width(), sheet.height(), HorizontalAlign::Left, VerticalAlign::Top);
    // Each side is kept at least 1 pixel, because a very thin sheet can fit to a zero width or
    // height.
    const int fw = std::max(fit.Width(), 1), fh = std::max(fit.Height(), 1);
    // Only 32-bit formats are used as they stand, since the cv::Mat wrappers below read and write
    // 4 bytes per pixel.
    QImage source = sheet.format() == QImage::Format_RGB32 || sheet.format() == QImage::Format_ARGB32
                        ? sheet
                        : sheet.convertToFormat(QImage::Format_RGB32);
    QImage scaled(fw, fh, QImage::Format_RGB32);
    if (scaled.isNull()) return false;
    // Both Mats wrap the QImage buffers in place, with each image's own row stride. Because dst
    // already has the target size and type, cv::resize writes straight into scaled. INTER_AREA
    // averages pixels when shrinking.
    const cv::Mat src(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                      size_t(source.bytesPerLine()));
    cv::Mat dst(fh, fw, CV_8UC4, scaled.bits(), size_t(scaled.bytesPerLine()));
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
    Bitmap32 bitmap;
    bitmap.Image() = scaled;
    return SaveBitmap32ToFile(bitmap, fileName, kPreviewDpi);
  } catch (const std::exception&) {
    return false;
  }
}

bool TTemplateList::AddTemplate(const QString& TemplateName, const TPageFormat& PageFormat, const TemplateSheet& Sheet,
                                const TemplatePreviewRender& Render) {
  // The folder is made at start; a user may have removed it since.
  if (!folder_.isEmpty()) QDir().mkpath(folder_);
  // The stem comes from kPreviewAlphabet at kPreviewStemLength, so IsPreviewStem accepts it later.
  const QString stem = RandomString(kPreviewAlphabet, kPreviewStemLength);
  const QString big = folder_ + stem + kBigPreviewSuffix, small = folder_ + stem + kSmallPreviewSuffix;
  // Each pass renders once and writes the big picture, then the small one. A failure on either
  // counts as a failed pass.
  auto makePreviews = [&](bool fallback) {
    if (!Render) return false;
    const QImage sheet = Render(fallback);
    return SavePreviewPicture(sheet, big, kBigPreviewSize, kBigPreviewSize) &&
           SavePreviewPicture(sheet, small, kSmallPreviewW, kSmallPreviewH);
  };
  // The fallback render is tried only when the normal pass fails. If both fail, either file may
  // already have been written, so both are removed before returning false.
  if (!makePreviews(false) && !makePreviews(true)) {
    QFile::remove(big);
    QFile::remove(small);
    return false;
  }
  try {
    TTemplate t;
    t.TemplateName =
        TemplateName.trimmed().isEmpty() ? RandomString(kPreviewAlphabet, kPreviewStemLength) : TemplateName;
    t.PageFormat = PageFormat;
    t.PageFormat.IsLandscape = Sheet.Landscape;
    t.DPI = Sheet.DPI;
    t.UseADS = Sheet.UseAds;
    t.AdsRect = Sheet.AdsRect;
    t.PageRotate = Sheet.PageRotate;
    t.Preview = stem;
    if (const TPrintManager* m = Sheet.PrintManager) {
      for (int i = 0; i < m->GetImageCount(); ++i) {
        const TPrintImage* image = m->GetImage(i);
        TTemplatePhotos slot;
        // Position().X goes into ImageTop and Y into ImageLeft, the swapped layout that stored
        // templates rely on.
        slot.ImageTop = image->Position().X;
        slot.ImageLeft = image->Position().Y;
        slot.Angle = image->Angle();
        const auto* picture = dynamic_cast<const TIdsnapImage*>(image);
        // A picture with its own named format keeps that format. Any other picture, including one
        // that is not a TIdsnapImage, gets the sheet's current format.
        if (picture && !picture->FormatInfo().Name.isEmpty())
          slot.PhotoFormat.Assing(&picture->FormatInfo());
        else
          slot.PhotoFormat.Assing(Sheet.CurrentFormat);
        t.TemplatePhotos.push_back(std::move(slot));
      }
    }
    Templates.push_back(std::move(t));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TTemplateList::DeleteTemplateByNum(int TemplateNum) {
  const TTemplate* t = Template(TemplateNum);
  if (!t) return;
  // Only names built from a valid stem, and only files that exist, are deleted. They go through
  // the data folder's manager when one was given.
  for (const QString& file : {BigPreviewFile(*t), SmallPreviewFile(*t)}) {
    if (file.isEmpty() || !QFileInfo::exists(file)) continue;
    if (dataFolder_)
      dataFolder_->DeleteAppFile(file);
    else
      QFile::remove(file);
  }
  // TemplateNum has already been range-checked by Template(), so erase gets a valid position.
  Templates.erase(Templates.begin() + TemplateNum);
}

void TTemplateList::FillTemplateFormatInfo() {
  for (int i = 0; i < TemplateCount(); ++i) FillTemplateFormatInfoByNum(i);
}

void TTemplateList::FillTemplateFormatInfoByNum(int Num) {
  TTemplate* t = Template(Num);
  if (!t) return;
  // Existing lines are kept, and each slot is counted onto the line with the same format Id. A new
  // Id adds a line with count 1.
  std::vector<TTemplateFormatInfos>& lines = t->FormatInformation;
  for (const TTemplatePhotos& slot : t->TemplatePhotos) {
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const TTemplateFormatInfos& l) { return l.FormatID == slot.PhotoFormat.Id; });
    if (line != lines.end())
      ++line->FormatCount;
    else
      lines.push_back({slot.PhotoFormat.Id, slot.PhotoFormat.Name, 1});
  }
  // Largest count first; equal counts keep their order.
  std::stable_sort(lines.begin(), lines.end(), [](const TTemplateFormatInfos& a, const TTemplateFormatInfos& b) {
    return a.FormatCount > b.FormatCount;
  });
}

// This covers the template AddTemplate has just appended. With an empty list, Template(-1) is null
// and nothing happens.
void TTemplateList::FillTemplateFormatInfoLast() { FillTemplateFormatInfoByNum(TemplateCount() - 1); }

void TTemplateList::InitTemplateCreator(const QString& programFolder) {
  renderer_ = std::make_unique<TemplateRenderer>();
  InitCroper(programFolder);
}

void TTemplateList::InitCroper(const QString& programFolder) {
  // This has no effect before InitTemplateCreator has created the renderer.
  if (!renderer_) return;
  TIdsnapProject& project = *renderer_->Project;
  // Calibration is switched off before the sample is loaded.
  project.SetEnableCalibration(false);
  // A missing sample leaves the renderer without a photo: no previews.
  project.SetSrcFile(programFolder + kTemplateSample);
  // The marks are in the sample's own pixels, the project takes them on its
  // screen preview: smaller than the sample on a small screen.
  TCropInfo marks;
  UnscaleCropInfo(TemplateSampleMarks(), marks, project.PreviewScaleX(), project.PreviewScaleY(), 0, 0);
  project.SetPreviewCropInfo(marks);
}

void TTemplateList::FinalTemplateCreator() { renderer_.reset(); }

}  // namespace idsnap::print
