/*
 * Manages print blocks: scrambled picture files in a folder that are decoded, laid out on sheets
 * and printed, each block's order record billed once its sheet goes out. TBlocksManager owns a
 * TPrintManager and a TPageEditor that refer to each other. FBlockFiles is the sorted folder
 * listing, and each TBlockImage added to the print manager holds one file, keeping a preview-sized
 * bitmap for the editor and decoding the file again at full size in OnFinalPaint. Sheets come from
 * GeneratePages unless blocks were placed by hand (HandPositions). PrintPages renders each sheet
 * through RenderPage, stops at the first sheet that cannot be made or sent, then bills and deletes
 * the blocks of the sheets that went out.
 */
#include "print/blocks_manager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintDevice>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/app_data_manager.h"
#include "foundation/application_settings.h"
#include "foundation/clock.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/prompt_routines.h"
#include "foundation/screen_info.h"
#include "foundation/utils.h"
#include "foundation/xor_scrambler.h"
#include "imaging/exif_orientation.h"
#include "imaging/image_utils.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"
#include "print/printer_paper.h"
#include "print/rubberband_layer_ex.h"

namespace idsnap::print {

namespace {

// The preview is at most a third of the screen each way.
QSize PreviewBox() {
  const QSize screen = ScreenInfo::Current().ScreenSize();
  // At least 1 × 1, so the preview fit in ReloadBitmap never gets a zero box.
  return QSize(std::max(screen.width() / 3, 1), std::max(screen.height() / 3, 1));
}

// Restores a flag when the scope ends, also on an exception.
class FlagScope {
 public:
  // Sets the flag on entry and clears it on exit whatever its earlier value, so nested scopes on
  // one flag clear it at the inner exit.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// Each sheet of a printer writing to a file gets its own file.
QString NumberedOutput(const QString& fileName, int number) {
  const QFileInfo info(fileName);
  const QString suffix = info.suffix();
  // The number goes before the last suffix: "out/sheet.pdf" with 2 gives "out/sheet-2.pdf", and
  // "out" gives "out-2".
  const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
  return base + QLatin1Char('-') + QString::number(number) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// The horizontal dots per meter of a PNG's pHYs chunk; 0 when it has none.
int PngDotsPerMeter(const QByteArray& png) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  if (!png.startsWith(signature)) return 0;
  // Reads a big-endian 32-bit word; each caller checks that the four bytes lie inside the buffer.
  auto be32 = [&](qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  qsizetype at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of 12 +
  // length.
  while (at + 8 <= png.size()) {
    const uint32_t length = be32(at);
    const QByteArray type = png.mid(at + 4, 4);
    // The search ends at the first image-data or end chunk, and at a declared length larger than
    // the whole file.
    if (type == "IDAT" || type == "IEND" || length > uint32_t(png.size())) return 0;  // pHYs comes before the data
    // pHYs data is 9 bytes: X pixels per unit, Y pixels per unit, then the unit byte at offset 16.
    if (type == "pHYs" && length >= 9 && at + 8 + 9 <= png.size()) {
      const uint32_t x = be32(at + 8);
      const bool meters = png[at + 16] == 1;
      // Unit 1 means meters; only the X value is returned, and values above INT32_MAX give 0.
      return meters && x <= uint32_t(INT32_MAX) ? int(x) : 0;
    }
    at += 12 + qsizetype(length);
  }
  return 0;
}

}  // namespace

// --- Block files ------------------------------------------------------------------------

QString BlockFileName(int number) {
  // The number is padded by IntToStrZero to at least two digits, the form IsBlockFileName matches.
  return kBlockFilePrefix + QLatin1Char(' ') + IntToStrZero(number, 2) + QStringLiteral(".png");
}

bool IsBlockFileName(const QString& fileName) {
  // Only the file-name part is tested, case-insensitively: the prefix, a space, two or more digits
  // and ".png".
  static const QRegularExpression pattern(QStringLiteral("^Блок [0-9]{2,}\\.png$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(QFileInfo(fileName).fileName()).hasMatch();
}

QString NextBlockFile(const QString& folder) {
  // Returns the first unused number from 1, so gaps are refilled: with 01 and 03 present it
  // returns 02.
  for (int n = 1;; ++n) {
    const QString file = folder + BlockFileName(n);
    if (!QFileInfo::exists(file)) return file;
  }
}

namespace {

// A block's pixels as decoded (BGR) with the resolution its file stores.
struct DecodedBlock {
  cv::Mat bgr;
  int dotsPerMeter = 0;
};

DecodedBlock DecodeBlockFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  file.close();
  // The file is stored scrambled; it is unscrambled in memory before any header check or decoding.
  XorBytes(bytes, QLatin1String(kXorKeyPrintBlocks));
  {
    // The header alone: a declared size beyond what the program allocates
    // is refused unread.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize declared = QImageReader(&buffer).size();
    // QImageReader reads only the declared size; an invalid size, or width times height in 64 bits
    // above kMaxBitmapPixels, gives an empty result.
    if (!declared.isValid() || int64_t(declared.width()) * declared.height() > kMaxBitmapPixels) return {};
  }
  DecodedBlock block;
  try {
    // The Mat wraps the byte array without copying; EXIF orientation is ignored because each
    // block's turn is kept in its angle.
    block.bgr = cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, bytes.data()),
                             cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception&) {
    return {};
  }
  // Anything but 8-bit three-channel pixels is rejected.
  if (block.bgr.empty() || block.bgr.type() != CV_8UC3) return {};
  // The resolution is read from the unscrambled bytes; a non-PNG file or one without pHYs gives 0.
  block.dotsPerMeter = PngDotsPerMeter(bytes);
  return block;
}

// BGR bytes as opaque RGB32 words (BGRA bytes in memory).
QImage ToRgb32(const cv::Mat& bgr, int dotsPerMeter) {
  QImage picture(bgr.cols, bgr.rows, QImage::Format_RGB32);
  if (picture.isNull()) return {};
  // The Mat is a header over the QImage's own buffer with its line stride, so the conversion fills
  // the picture in place and sets alpha to 255.
  cv::Mat words(bgr.rows, bgr.cols, CV_8UC4, picture.bits(), size_t(picture.bytesPerLine()));
  try {
    cv::cvtColor(bgr, words, cv::COLOR_BGR2BGRA);
  } catch (const cv::Exception&) {
    return {};
  }
  // A known resolution goes onto both axes, from the X value alone.
  if (dotsPerMeter > 0) {
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
  }
  return picture;
}

// The painter's own RGB32 sheet, when it paints straight onto one.
QImage* PlainSheetOf(QPainter& painter) {
  QPaintDevice* device = painter.device();
  // A direct pixel write is only taken for a QImage device with no transform and no clip, and only
  // when it is RGB32.
  if (!device || device->devType() != QInternal::Image || !painter.worldTransform().isIdentity() ||
      painter.hasClipping())
    return nullptr;
  auto* sheet = static_cast<QImage*>(device);
  return sheet->format() == QImage::Format_RGB32 ? sheet : nullptr;
}

}  // namespace

QImage LoadBlockPicture(const QString& fileName) {
  const DecodedBlock block = DecodeBlockFile(fileName);
  return block.bgr.empty() ? QImage() : ToRgb32(block.bgr, block.dotsPerMeter);
}

void DeleteBlockFiles(const QString& fileName, bool ownOnly) {
  // With ownOnly set, files not named like a block are left alone; the record file beside the
  // block goes with it.
  if (ownOnly && !IsBlockFileName(fileName)) return;
  QFile::remove(fileName);
  QFile::remove(fileName + kBlockRecordSuffix);
}

// --- TBlockImage ------------------------------------------------------------------------

TBlockImage::TBlockImage(TBlocksManager* ABlocksManager) : FBlocksManager(ABlocksManager) {}

void TBlockImage::SetBlockFile(const QString& Value) {
  // The same name keeps the current bitmap; a new one drops the old bitmap first, so a failed
  // reload leaves none.
  if (Value == FBlockFile) return;
  ClearBitmap();
  FBlockFile = Value;
  ReloadBitmap(false);
}

void TBlockImage::ClearBitmap() {
  FBitmap.Reset();
  // copy_ is passed to DrawStretched with FBitmap, and is reset every time FBitmap changes.
  copy_.Reset();
}

void TBlockImage::Turn(Bitmap32& bitmap, int32_t angle) const {
  if (bitmap.Empty()) return;
  // EXIF orientation codes: 6 turns a quarter clockwise, 3 half a turn, 8 a quarter
  // counter-clockwise; any other angle leaves the bitmap as it is.
  int orientation = 0;
  if (angle == 90)
    orientation = 6;  // a quarter clockwise
  else if (angle == 180)
    orientation = 3;
  else if (angle == 270)
    orientation = 8;  // a quarter counter-clockwise
  if (!orientation) return;
  // Draw mode and resampler are carried across the reassignment.
  const DrawMode mode = bitmap.DrawMode;
  const ResamplerKind resampler = bitmap.Resampler;
  bitmap = ApplyExifOrientation(bitmap, orientation);
  bitmap.DrawMode = mode;
  bitmap.Resampler = resampler;
}

// AsOriginal gives the full-size picture and leaves FOriginalSize alone; otherwise the size on
// paper is computed and only a preview-sized copy is kept.
void TBlockImage::ReloadBitmap(bool AsOriginal) {
  if (!QFileInfo::exists(FBlockFile)) return;
  const DecodedBlock block = DecodeBlockFile(FBlockFile);
  if (block.bgr.empty()) return;
  Bitmap32 loaded;
  if (AsOriginal) {
    loaded.Image() = ToRgb32(block.bgr, block.dotsPerMeter);
  } else {
    const int w = block.bgr.cols, h = block.bgr.rows;
    // A block saved at another resolution keeps its size on paper.
    const int dpi = block.dotsPerMeter > 0 ? Round(block.dotsPerMeter * 0.0254) : 0;
    // The sheet dpi comes from the print manager's page settings, or from the global setting
    // without a manager.
    const int sheet =
        FBlocksManager ? FBlocksManager->PrintManager()->PageSettings().DPI : ApplicationSettings().GlobalDPI;
    // A 600-dpi block of 1200 × 600 pixels on a 300-dpi sheet counts as 600 × 300.
    if (dpi > 0 && sheet > 0 && dpi != sheet)
      FOriginalSize = {Round(double(w) * sheet / dpi), Round(double(h) * sheet / dpi)};
    else
      FOriginalSize = {w, h};
    // Fitted into the preview box before the colour conversion: only the
    // small picture is converted.
    const QSize box = PreviewBox();
    // One factor fits both sides into the box and can exceed 1 for small blocks: a 640 × 360 box
    // and a 3000 × 1000 block give k = min(0.213, 0.36), which is 640 × 213.
    const double k = std::min(double(box.width()) / w, double(box.height()) / h);
    const cv::Size fitted(std::max(Round(w * k), 1), std::max(Round(h * k), 1));
    cv::Mat small;
    try {
      cv::resize(block.bgr, small, fitted, 0, 0, cv::INTER_LINEAR);
    } catch (const cv::Exception&) {
      return;
    }
    loaded.Image() = ToRgb32(small, block.dotsPerMeter);
  }
  if (loaded.Empty()) return;
  loaded.DrawMode = dmOpaque;
  loaded.Resampler = ResamplerKind::Draft;
  // Decoded pixels are unturned, so the current angle is applied to them.
  Turn(loaded, FAngle);
  FBitmap = std::move(loaded);
  copy_.Reset();
}

void TBlockImage::SetAngle(int32_t Value) {
  const int32_t old = FAngle;
  TPrintImage::SetAngle(Value);
  // The angle is brought into 0–359: -90 becomes 270.
  FAngle = ((FAngle % 360) + 360) % 360;
  // The bitmap is turned by the difference: going from 270 to 0 gives -270, a quarter clockwise.
  const int32_t diff = FAngle - old;
  if (diff == 90 || diff == -270)
    Turn(FBitmap, 90);
  else if (diff == 270 || diff == -90)
    Turn(FBitmap, 270);
  else if (diff == 180 || diff == -180)
    Turn(FBitmap, 180);
  copy_.Reset();
}

TPoint TBlockImage::GetSize() const {
  // A quarter turn swaps width and height.
  if (FAngle == 90 || FAngle == 270) return {FOriginalSize.Y, FOriginalSize.X};
  return FOriginalSize;
}

void TBlockImage::Frame(QPainter& painter, const Rect& dst) const {
  // Drawn only when the manager shows markers; the lines lie inside dst, at Bottom - 1 and Right -
  // 1.
  if (!FBlocksManager || !FBlocksManager->Markers() || dst.Width() < 1 || dst.Height() < 1) return;
  const QColor grey = QColor::fromRgba(kBlockFrameColor);
  painter.fillRect(QRect(dst.Left, dst.Top, dst.Width(), 1), grey);
  painter.fillRect(QRect(dst.Left, dst.Bottom - 1, dst.Width(), 1), grey);
  painter.fillRect(QRect(dst.Left, dst.Top, 1, dst.Height()), grey);
  painter.fillRect(QRect(dst.Right - 1, dst.Top, 1, dst.Height()), grey);
}

void TBlockImage::OnPreviewPaint(QPainter& Buffer, const Rect& DstRect) {
  if (FBitmap.Empty()) return;
  DrawStretched(Buffer, DstRect, FBitmap, copy_);
  Frame(Buffer, DstRect);
}

void TBlockImage::OnFinalPaint(QPainter& Bitmap, const Rect& DstRect) {
  // The flag stays set unless the file decodes, so PrintPages sees every block that was not drawn.
  finalPaintFailed_ = true;
  const DecodedBlock block = QFileInfo::exists(FBlockFile) ? DecodeBlockFile(FBlockFile) : DecodedBlock{};
  if (block.bgr.empty()) return;
  finalPaintFailed_ = false;
  // The rectangle comes through the preview's coordinates: a pixel or two
  // of rounding is no reason to resample a whole block.
  const bool turned = FAngle == 90 || FAngle == 270;
  const int w = turned ? block.bgr.rows : block.bgr.cols, h = turned ? block.bgr.cols : block.bgr.rows;
  // A 2-pixel tolerance: a 1201 × 800 rectangle for a 1200 × 800 block draws pixels 1:1.
  const bool unscaled = std::abs(DstRect.Width() - w) <= 2 && std::abs(DstRect.Height() - h) <= 2;
  // The copy is clipped to the smaller size, so a rectangle up to 2 pixels short loses edge pixels
  // rather than being resampled.
  const int cw = std::min(DstRect.Width(), w), ch = std::min(DstRect.Height(), h);
  QImage* sheet = PlainSheetOf(Bitmap);
  // The direct copy needs an unscaled, unturned block on a plain RGB32 sheet with the whole copied
  // area inside it.
  if (unscaled && FAngle == 0 && sheet && DstRect.Left >= 0 && DstRect.Top >= 0 &&
      DstRect.Left + cw <= sheet->width() && DstRect.Top + ch <= sheet->height()) {
    // Unturned onto the plain sheet: the decoded bytes go straight into it.
    cv::Mat target(sheet->height(), sheet->width(), CV_8UC4, sheet->bits(), size_t(sheet->bytesPerLine()));
    cv::Mat place = target(cv::Rect(DstRect.Left, DstRect.Top, cw, ch));
    // The conversion writes straight into the sheet's pixels, bypassing the painter, with alpha
    // 255.
    cv::cvtColor(block.bgr(cv::Rect(0, 0, cw, ch)), place, cv::COLOR_BGR2BGRA);
  } else {
    idsnap::Bitmap32 full;
    // No resolution is set on this copy.
    full.Image() = ToRgb32(block.bgr, 0);
    if (full.Empty()) return;
    full.DrawMode = dmOpaque;
    Turn(full, FAngle);
    // The turned image is marked RGB32 again, so drawImage treats it as opaque.
    full.Image().reinterpretAsFormat(QImage::Format_RGB32);
    Bitmap.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Unscaled blocks draw their top-left cw × ch part; others are stretched to the whole
    // rectangle.
    if (unscaled)
      Bitmap.drawImage(QPoint(DstRect.Left, DstRect.Top), full.Image(), QRect(0, 0, cw, ch));
    else
      Bitmap.drawImage(QRect(DstRect.Left, DstRect.Top, DstRect.Width(), DstRect.Height()), full.Image());
  }
  Frame(Bitmap, DstRect);
}

// --- TBlocksManager ---------------------------------------------------------------------

TBlocksManager::TBlocksManager(const QString& blocksFolder)
    : folder_(blocksFolder),
      FPrintManager(std::make_unique<TPrintManager>()),
      pageEditor_(std::make_unique<TPageEditor>()) {
  // The sheet starts at the global dpi; the print manager and page editor are then linked both
  // ways.
  FPrintManager->PageSettings().DPI = ApplicationSettings().GlobalDPI;
  FPrintManager->SetPageEditor(pageEditor_.get());
  pageEditor_->SetPrintManager(FPrintManager.get());
}

TBlocksManager::~TBlocksManager() {
  // The editor lets go of its view before the sheets go.
  pageEditor_->SetImage32(nullptr);
  FPrintManager->SetPageEditor(nullptr);
}

TBlockImage* TBlocksManager::BlockAt(int index) const {
  // Null for an image that is not a block.
  return dynamic_cast<TBlockImage*>(FPrintManager->GetImage(index));
}

QString TBlocksManager::GetBlock(int Index) const {
  // Out of range gives an empty name.
  return Index >= 0 && Index < FBlockFiles.size() ? FBlockFiles[Index] : QString();
}

void TBlocksManager::UpdateListBlocks() {
  QStringList files;
  // An empty folder path or a failed listing gives an empty list.
  if (folder_.isEmpty() || !ListFolder(folder_, nullptr, &files, true)) files.clear();
  // By name, as the file systems the blocks were first kept on list them;
  // the order of the raw listing differs from one file system to another.
  std::sort(files.begin(), files.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  FBlockFiles.clear();
  for (const QString& name : files) FBlockFiles << folder_ + name;
}

void TBlocksManager::DropEmptyPages() {
  // Walks backwards so deleting a page does not shift pages still to be checked.
  for (int i = FPrintManager->GetPageCount() - 1; i >= 0; --i)
    if (FPrintManager->GetPage(i)->GetCount() == 0) FPrintManager->DeletePage(i);
}

void TBlocksManager::DeleteBlock(int Index) {
  if (Index < 0 || Index >= FBlockFiles.size()) return;
  // The files are deleted without the name check.
  DeleteBlockFiles(FBlockFiles[Index], false);
  FBlockFiles.removeAt(Index);
  for (int i = FPrintManager->GetImageCount() - 1; i >= 0; --i) {
    TBlockImage* block = BlockAt(i);
    // Every image whose file is gone is removed, walking backwards to keep unvisited indices
    // valid.
    if (block && !QFileInfo::exists(block->BlockFile())) FPrintManager->DeleteImage(i, pageEditor_->Image32());
  }
  UpdateListBlocks();
  // An automatic layout is generated afresh; a hand layout keeps its positions and only loses
  // empty sheets.
  if (!FPrintManager->HandPositions())
    GeneratePages();
  else
    DropEmptyPages();  // a sheet left without pictures goes too
}

void TBlocksManager::ClearBlocks() {
  UpdateListBlocks();
  // Only files named like blocks are deleted; images already on the print manager are not touched
  // here.
  for (const QString& file : FBlockFiles) DeleteBlockFiles(file, true);
  FBlockFiles.clear();
}

void TBlocksManager::AddAllBlocks() {
  unreadable_.clear();
  UpdateListBlocks();
  FPrintManager->ClearImages();
  FPrintManager->ClearPages();
  // FLastPageIndex follows the page each block lands on; an unreadable block sets it to -1.
  for (int i = 0; i < FBlockFiles.size(); ++i) FLastPageIndex = AddBlockToPage(i);
}

int TBlocksManager::AddBlockToPage(int Index) {
  if (Index < 0 || Index >= FBlockFiles.size() || !QFileInfo::exists(FBlockFiles[Index])) return -1;
  int insertAt = -1;
  // A new image goes right after the last image of the last page, so image order follows the
  // sheets; otherwise it is appended.
  if (const TPrintPage* last = FPrintManager->GetPage(FLastPageIndex); last && last->GetCount() > 0)
    insertAt = FPrintManager->GetImageIndex(last->Get(last->GetCount() - 1)) + 1;
  auto owned = std::make_unique<TBlockImage>(this);
  TBlockImage* block = owned.get();
  block->SetBlockFile(FBlockFiles[Index]);
  // SetBlockFile decodes the file; a non-positive size on paper is taken as unreadable, and the
  // unique_ptr frees the image on return.
  if (block->OriginalSize().X <= 0 || block->OriginalSize().Y <= 0) {
    // Unreadable: neither placed nor billed, and kept for another try.
    if (!unreadable_.contains(FBlockFiles[Index])) unreadable_ << FBlockFiles[Index];
    return -1;
  }
  if (insertAt < 0)
    FPrintManager->AddImage(std::move(owned));
  else
    FPrintManager->InsertImage(insertAt, std::move(owned));

  // By hand, the block goes on the last sheet, centred, with no regeneration: a 2480 × 3508 sheet
  // and a 1200 × 800 block give (640, 1354).
  if (FPrintManager->HandPositions()) {
    if (TPrintPage* page = FPrintManager->GetPage(FLastPageIndex)) {
      page->Add(block);
      const TPoint sheet = FPrintManager->PageSettings().GetSizeInPx();
      const TPoint size = block->GetSize();
      block->SetPosition({(sheet.X - size.X) / 2, (sheet.Y - size.Y) / 2});
      return FLastPageIndex;
    }
  }
  GeneratePages();
  int page = FPrintManager->FindOnPages(block);
  // Landing past the last sheet means it did not fit there upright.
  if (page > FLastPageIndex) {
    // Turned, it may still fit on the last sheet.
    block->SetAngle(-90);
    GeneratePages();
    page = FPrintManager->FindOnPages(block);
    // Turned it may fit nowhere (-1): unturned it had a sheet of its own.
    if (page < 0 || page > FLastPageIndex) {
      block->SetAngle(0);
      GeneratePages();
      page = FPrintManager->FindOnPages(block);
    }
  }
  // The sheet the block ended on, or -1 when FindOnPages finds none.
  return page;
}

void TBlocksManager::ReportUnreadable() {
  if (unreadable_.isEmpty()) return;
  QStringList names;
  for (const QString& file : unreadable_) names << QFileInfo(file).fileName();
  // The list is emptied before the message, so a second call shows nothing.
  unreadable_.clear();
  ShowMessageBox(kMsgUnreadableBlocks.arg(names.join(QLatin1Char('\n'))), {MsgButtons::OK, MsgIcon::Warning});
}

void TBlocksManager::DelBlockFromPage(TBlockImage* Block, SheetView* Image32) {
  if (!Block) return;
  // Only a block on one of the manager's sheets is deleted; a sheet it leaves empty goes too.
  if (TPrintPage* page = Block->GetPage(); page && FPrintManager->GetPageIndex(page) >= 0) {
    const bool only = page->GetCount() == 1;
    FPrintManager->DeleteImage(Block, Image32);
    if (only) FPrintManager->DeletePage(page);
  }
  if (!FPrintManager->HandPositions()) GeneratePages();
  // ShowPage clamps the index, so a removed last sheet shows the one before it.
  ShowPage(FLastPageIndex, Image32);
}

void TBlocksManager::RotateBlock(TImageLayer* ImageLayer, bool CCW) {
  TPrintImage* image = ImageLayer ? ImageLayer->PrintImage() : nullptr;
  if (!image) return;
  image->SetAngle(CCW ? image->Angle() - 90 : image->Angle() + 90);
  // Hand positions keep the next regeneration from undoing the turn.
  FPrintManager->SetHandPositions(true);
  const QRectF turned = TurnedAboutCentre(ImageLayer->Location().normalized());
  ImageLayer->SetLocation(turned);
  // The sheet position follows, so the next showing keeps the turn in place.
  const TPoint size = image->GetSize();
  if (turned.width() > 0 && size.X > 0) {
    // k converts layer units to sheet pixels: 800 pixels shown 200 wide give k = 4, so a left of
    // 50 becomes 200.
    const double k = size.X / turned.width();
    image->SetPosition({Round(turned.left() * k), Round(turned.top() * k)});
  }
  pageEditor_->SetSelection(nullptr);
  pageEditor_->SetSelection(ImageLayer);
}

bool TBlocksManager::IsBlockAdded(const QString& FileName) const {
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i)
    if (const TBlockImage* block = BlockAt(i); block && block->BlockFile().compare(FileName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TBlocksManager::UpdateImageEnMView(BlockThumbnails* ImageEnMView) {
  if (!ImageEnMView) return;
  // Thumbnails are made only when the view is empty; the first missing file ends the filling,
  // leaving later files out.
  if (ImageEnMView->Count() == 0) {
    for (const QString& file : FBlockFiles) {
      if (!QFileInfo::exists(file)) break;
      // An unturned block's preview makes the thumbnail without a second decoding.
      QImage source;
      // An unturned block's preview is reused when it is loaded; otherwise the file is decoded in
      // full.
      for (int i = 0; i < FPrintManager->GetImageCount() && source.isNull(); ++i)
        if (const TBlockImage* block = BlockAt(i);
            block && block->BlockFile() == file && block->Angle() == 0 && !block->Bitmap().Empty())
          source = block->Bitmap().Image();
      if (source.isNull()) source = LoadBlockPicture(file);
      // A picture that cannot be read keeps its place in the list, empty.
      const QImage thumbnail = source.isNull() ? QImage()
                                               : source.scaled(kBlockThumbSize, kBlockThumbSize, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
      ImageEnMView->Append(thumbnail, file);
    }
  }
  // Walks backwards so removing an item keeps unvisited indices valid.
  for (int i = ImageEnMView->Count() - 1; i >= 0; --i) {
    const QString file = ImageEnMView->FileName(i);
    if (!QFileInfo::exists(file)) {
      ImageEnMView->Remove(i);
      continue;
    }
    QString caption = QFileInfo(file).fileName();
    // Drops four characters, the ".png" of a block name.
    if (!QFileInfo(file).suffix().isEmpty()) caption.chop(4);
    // The flag marks files that are already on the print manager.
    ImageEnMView->SetCaption(i, caption, IsBlockAdded(file));
  }
}

void TBlocksManager::GeneratePages() {
  // After automatic generation the positions no longer count as placed by hand.
  FPrintManager->GeneratePages(-1);
  FPrintManager->SetHandPositions(false);
}

void TBlocksManager::ShowPage(int Index, SheetView* Image32) {
  const int count = FPrintManager->GetPageCount();
  if (Index < 0) Index = 0;
  // With no sheets the index ends at -1 and the view is cleared.
  if (Index > count - 1) Index = count - 1;
  pageEditor_->SetSelection(nullptr);
  if (TRubberbandLayerEx* band = pageEditor_->RubLayer(); band && Image32) {
    // The rubber band leaves the view before the editor switches to the new view.
    Image32->RemoveLayer(band);
    pageEditor_->SetRubLayer(nullptr);
  }
  pageEditor_->SetImage32(Image32);
  if (Image32 && Index < 0) Image32->Clear();  // no sheet: nothing to show
  const bool hand = FPrintManager->HandPositions();
  // The print manager's ShowPage may change the hand-positions flag; it is saved around the call
  // and put back.
  FPrintManager->ShowPage(Index, Image32, true);
  FPrintManager->SetHandPositions(hand);
  FLastPageIndex = Index;
}

int TBlocksManager::PlacedCount() const {
  int placed = 0;
  for (int i = 0; i < FPrintManager->GetPageCount(); ++i) placed += FPrintManager->GetPage(i)->GetCount();
  return placed;
}

// With 5 files, 3 placed gives true and 4 placed gives false.
bool TBlocksManager::NeedsFitHint() const { return PlacedCount() < FBlockFiles.size() - 1; }

void TBlocksManager::SetOrderInfo(TOrderRecord* Order) const {
  FillOrder(Order, [](const TBlockImage*) { return true; });
}

void TBlocksManager::SetOrderInfo(TOrderRecord* Order, int Sheets) const {
  FillOrder(Order, [&](const TBlockImage* block) {
    const int page = FPrintManager->FindOnPages(block);
    // Only blocks on the first Sheets sheets count.
    return page >= 0 && page < Sheets;
  });
}

template <typename Counted>
void TBlocksManager::FillOrder(TOrderRecord* Order, Counted counted) const {
  if (!Order) return;
  QStringList files, formats, counts, prices;
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i) {
    const TBlockImage* block = BlockAt(i);
    if (!block || !counted(block)) continue;
    const QString record = block->BlockFile() + kBlockRecordSuffix;
    if (!QFileInfo::exists(record)) continue;
    TOrderRecord read{QDateTime()};
    read.LoadFromFile(record);
    if (read.Files.trimmed().isEmpty() || read.Formats.trimmed().isEmpty()) continue;
    files << read.Files;
    formats << read.Formats;
    counts << read.PhotosCount;
    prices << read.PhotosPrice;
    // Totals are added onto whatever Order already holds.
    Order->TotalPrice += read.TotalPrice;
  }
  auto text = [](const QStringList& items) {
    QString out;
    // Each item ends with "\r\n", the last one too.
    for (const QString& item : items) out += item + QStringLiteral("\r\n");
    return out;
  };
  Order->DateTime = Clock::Current().Now();
  Order->PageFormat = FPrintManager->PageSettings().Name;
  Order->Files = text(files);
  Order->Formats = text(formats);
  Order->PhotosCount = text(counts);
  Order->PhotosPrice = text(prices);
}

// --- Printing -----------------------------------------------------------------------------

QImage TBlocksManager::RenderPage(int Index) {
  // No sheet at that index gives an empty picture.
  if (!FPrintManager->GetPage(Index)) return {};
  SheetView* shown = pageEditor_->Image32();
  QImage sheet;
  {
    // The sheet is drawn through a view of its own, so the window's view is not disturbed.
    SheetView view;
    const bool hand = FPrintManager->HandPositions();
    FPrintManager->ShowPage(Index, &view, true);
    FPrintManager->SetHandPositions(hand);
    try {
      // Shared, not taken: once the caller lets it go, the next sheet of the
      // same size is drawn into the same pixels, with no fresh 140 MB to map.
      if (FPrintManager->DrawPage(Index, &view, &renderer_, false)) sheet = renderer_.Image();
    } catch (...) {
      sheet = QImage();  // a sheet that cannot be made is empty
    }
    // A failed sheet also releases renderer_'s pixels.
    if (sheet.isNull()) renderer_.Reset();
  }
  // The window's view keeps its editor.
  pageEditor_->SetImage32(shown);
  return sheet;
}

void TBlocksManager::Bill(const BlocksBilling& Billing, int Sheets) const {
  if (!Billing.Orders) return;
  TOrderRecord order;
  // A negative count bills every block on the manager; otherwise only blocks on the first Sheets
  // sheets.
  if (Sheets < 0)
    SetOrderInfo(&order);
  else
    SetOrderInfo(&order, Sheets);
  order.IdAction = idaExPrint;
  order.CopyCount = Billing.CopyCount;
  Billing.Orders->AddRecord(&order);
}

BlocksPrintResult TBlocksManager::PrintPages(QPrinter& Printer, const BlocksBilling& Billing) {
  BlocksPrintResult result = BlocksPrintResult::Failed;
  const QString output = Printer.outputFileName();
  QStringList printed;  // the block files of the sheets that went out, in sheet order
  int sheetsPrinted = 0;
  QString failure;  // the message of the failure that stopped the run
  ShowProgress(kBlocksPrintCaption, kBlocksPrintText, [&](ProgressHost& host) {
    host.SetModalResult(MsgResult::None);
    const int count = FPrintManager->GetPageCount();
    for (int i = 0; i < count; ++i) {
      host.ProcessMessages();
      // Percent of sheets reached: sheet 1 of 4 shows 25.
      host.SetPosition(Round(double(i + 1) / count * 100));
      // A cancel is seen before the next sheet is rendered.
      if (host.ModalResult() != MsgResult::None) {
        result = BlocksPrintResult::Cancelled;
        return;
      }
      const QImage sheet = RenderPage(i);
      const TPrintPage* page = FPrintManager->GetPage(i);
      QStringList unreadable;
      // FinalPaintFailed holds what the last RenderPage drew, so it is read right after it.
      for (int j = 0; j < page->GetCount(); ++j)
        if (auto* block = dynamic_cast<const TBlockImage*>(page->Get(j)); block && block->FinalPaintFailed())
          unreadable << QFileInfo(block->BlockFile()).fileName();
      if (!unreadable.isEmpty()) {
        // A sheet with a hole is not printed: the run stops before it.
        failure = kMsgUnreadableBlocksPrint.arg(unreadable.join(QLatin1Char('\n')));
        host.SetModalResult(MsgResult::OK);
        return;
      }
      if (sheet.isNull()) {
        failure = kMsgCannotCreatePage;
        host.SetModalResult(MsgResult::OK);
        return;
      }
      // The paper was checked against the printer when it was chosen.
      SetPrinterToPaper(Printer, FPrintManager->PageSettings());
      // "sheets.pdf" becomes "sheets-1.pdf", "sheets-2.pdf" and so on; the name is put back after
      // the run.
      if (!output.isEmpty()) Printer.setOutputFileName(NumberedOutput(output, i + 1));
      SaveFailure written;
      if (!PrintSheetPicture(Printer, sheet, FPrintManager->PageSettings().DPI, &written)) {
        failure = kMsgCannotPrint;
        // A write failure's own text replaces the general message.
        if (written.kind != WriteFailure::None) failure = WriteFailedText(Printer.outputFileName(), written);
        host.SetModalResult(MsgResult::OK);
        return;
      }
      ++sheetsPrinted;
      // A block is listed once even when it appears on several sheets.
      for (int j = 0; j < page->GetCount(); ++j)
        if (auto* block = dynamic_cast<const TBlockImage*>(page->Get(j));
            block && !printed.contains(block->BlockFile()))
          printed << block->BlockFile();
    }
    // OK closes the progress window after the last sheet.
    host.SetModalResult(MsgResult::OK);
    result = BlocksPrintResult::Done;
  });
  if (!output.isEmpty()) Printer.setOutputFileName(output);
  renderer_.Reset();  // no sheet's pixels outlive the run
  auto names = [](const QStringList& files) {
    QStringList out;
    for (const QString& file : files) out << QFileInfo(file).fileName();
    return out.join(QLatin1Char('\n'));
  };
  // A cancelled run bills and deletes nothing.
  if (result == BlocksPrintResult::Cancelled) {
    // Kept and unbilled, printed or not: the operator knows which went out.
    if (!printed.isEmpty())
      ShowMessageBox(kMsgBlocksCancelled.arg(names(printed)), {MsgButtons::OK, MsgIcon::Information});
    return result;
  }
  // A failure before any sheet went out bills and deletes nothing.
  if (result == BlocksPrintResult::Failed && sheetsPrinted == 0) {
    if (!failure.isEmpty()) ShowMessageBox(kMsgBlocksStoppedAtOnce.arg(failure), {MsgButtons::OK, MsgIcon::Warning});
    return result;
  }
  // The sheets that went to the printer are paid for and not offered again;
  // blocks that found no sheet, or whose sheet did not go out, stay.
  Bill(Billing, result == BlocksPrintResult::Done ? -1 : sheetsPrinted);
  // Only printed files named like blocks are deleted, each with its record.
  for (const QString& file : printed) DeleteBlockFiles(file, true);
  UpdateListBlocks();
  if (result == BlocksPrintResult::Failed) {
    const QString kept = FBlockFiles.isEmpty() ? QStringLiteral("нет") : names(FBlockFiles);
    ShowMessageBox(kMsgBlocksStopped.arg(failure, names(printed), kept), {MsgButtons::OK, MsgIcon::Warning});
    return result;
  }
  // Logged only when the run finished and the folder is now empty, and only if a log is set.
  if (FBlockFiles.isEmpty() && log_) log_->AddRecord(LogKind::ClearBlocks, LogText::BlocksClearedAutomatically());
  return result;
}

// --- The window's side --------------------------------------------------------------------

void TBlocksManager::ShowEditorForm(BlocksForm& Form) {
  Form.ShowWait(true);
  // The first showing adds and lays out every block; later showings only reload the previews
  // HideEditorForm dropped.
  if (FPrintManager->GetImageCount() == 0) {
    AddAllBlocks();
    GeneratePages();
  } else {
    for (int i = 0; i < FPrintManager->GetImageCount(); ++i)
      if (TBlockImage* block = BlockAt(i)) block->ReloadBitmap(false);
  }
  ShowPage(FLastPageIndex, &Form.Sheet());
  Form.SheetChanged();
  WriteToForm(&Form);
  Form.ShowWait(false);
  Form.TryShowHint();
  // Unreadable blocks are reported after the form is filled.
  ReportUnreadable();
}

void TBlocksManager::HideEditorForm(BlocksForm& Form) {
  for (int i = 0; i < FPrintManager->GetImageCount(); ++i)
    if (TBlockImage* block = BlockAt(i)) block->ClearBitmap();
  pageEditor_->SetSelection(nullptr);
  if (TRubberbandLayerEx* band = pageEditor_->RubLayer()) {
    Form.Sheet().RemoveLayer(band);
    pageEditor_->SetRubLayer(nullptr);
  }
}

void TBlocksManager::ReadFromForm(BlocksForm* Form) {
  if (!Form) return;
  // With hand-placed blocks the operator is asked first; No puts the controls back to the current
  // settings.
  if (FPrintManager->HandPositions() && FPrintManager->GetImageCount() > 0 &&
      AskYesNo(kMsgAskDisableBlockLayout, ModalQuestion::DisableBlockLayout) == MsgResult::No) {
    WriteToForm(Form);
    return;
  }
  const BlocksFormState s = Form->ReadControls();
  TPageSettings& settings = FPrintManager->PageSettings();
  settings.Portrait = s.Portrait;
  settings.BorderTop = float(s.BorderTop);
  settings.BorderLeft = float(s.BorderLeft);
  settings.BorderBottom = float(s.BorderBottom);
  settings.BorderRight = float(s.BorderRight);
  settings.BorderBlocks = float(s.BorderBlocks);
  // The marker border is always reset to 0.
  settings.BorderMarker = 0;
  pageEditor_->SetSelection(nullptr);
  FMarkers = s.Frame;
  GeneratePages();
  // ShowPage clamps -1 to the first sheet.
  ShowPage(-1, &Form->Sheet());
  Form->SheetChanged();
  WriteToForm(Form);
}

void TBlocksManager::WriteToForm(BlocksForm* Form) {
  if (!Form) return;
  // FUpdateComponents stays set until WriteToForm returns, through UpdateImageEnMView as well.
  FlagScope updating(FUpdateComponents);
  const TPageSettings& settings = FPrintManager->PageSettings();
  const int count = FPrintManager->GetPageCount();
  BlocksFormState s;
  // Inches show two decimals; other units show none.
  s.BorderDecimals = settings.Units == unInch ? 2 : 0;
  s.PageFormatCaption = settings.Name;
  s.Portrait = settings.Portrait;
  s.BorderTop = settings.BorderTop;
  s.BorderLeft = settings.BorderLeft;
  s.BorderBottom = settings.BorderBottom;
  s.BorderRight = settings.BorderRight;
  s.BorderBlocks = settings.BorderBlocks;
  s.Frame = FMarkers;
  s.PrevEnabled = FLastPageIndex > 0;
  s.NextEnabled = FLastPageIndex < count - 1;
  // The shown number is one-based: index 1 of 3 sheets shows 2 of 3.
  s.PageCountText = QStringLiteral("Страница %1 из %2").arg(FLastPageIndex + 1).arg(count);
  Form->WriteControls(s);
  UpdateImageEnMView(&Form->Thumbnails());
}

}  // namespace idsnap::print
