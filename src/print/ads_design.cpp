/*
 * Loads, saves, lays out and draws the advertising block, and finds where it goes on a sheet.
 * AdsDesign::Load reads the design file over Defaults, and Save writes back the same keys.
 * RenderAds turns a design, a logo picture and a moment into a white canvas: it calls LayOutAds
 * when the text rectangle has no width, then PaintAdsLogo and PaintAdsText. AdsRenderer::Block
 * wraps RenderAds in a cache keyed on the design file's and logo file's modification times and the
 * current minute, so the date and time text changes at most once a minute. PlaceAds is plain
 * geometry that picks one of three free places right of or below the sheet's pictures.
 */
#include "print/ads_design.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "foundation/clock.h"
#include "foundation/numerics.h"
#include "foundation/project_file.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"

namespace idsnap::print {

namespace {

// A logo larger than this is no logo (its pixels would not fit the block anyway).
constexpr int64_t kMaxLogoPixels = 64LL * 1024 * 1024;

// Built from two corners, not from a size, so the FloatRect's edges pass over unchanged, even when
// Right is left of Left.
QRectF ToQRectF(const FloatRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }

// Non-positive sides give 0, so two negative sides never multiply into a positive area; the
// product is taken in 64 bits.
int64_t Area(const Rect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return 0;
  return int64_t(r.Width()) * r.Height();
}

}  // namespace

// The order matches AdsCanvasSize's heights, so an item's index is the stored Props value;
// kAdsDefaultProportion 3 selects "5:1".
const QStringList& AdsProportionTexts() {
  static const QStringList texts = {QStringLiteral("1:1"), QStringLiteral("4:3"), QStringLiteral("3:1"),
                                    QStringLiteral("5:1"), QStringLiteral("16:9")};
  return texts;
}

QSize AdsCanvasSize(int proportion) {
  // Each height is the 1600 width divided by the proportion: 1600/1, 1600·3/4 = 1200, 1600/3 ≈
  // 533, 1600/5 = 320, 1600·9/16 = 900.
  static constexpr int kHeights[] = {1600, 1200, 533, 320, 900};
  // Any index outside 0–4, including -1, gets the 3:1 height of 533, not the default proportion's
  // 320.
  if (proportion < 0 || proportion >= int(std::size(kHeights))) return QSize(kAdsCanvasWidth, 533);
  return QSize(kAdsCanvasWidth, kHeights[proportion]);
}

// Red fills bits 0–7, green 8–15, blue 16–23, and alpha is dropped; the default orange (255, 128,
// 0) is stored as 255 + 128·256 = 33023.
int32_t ColorToStored(const QColor& c) { return int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// Only the low three bytes are read, so higher bits and negative values still give an opaque
// colour.
QColor ColorFromStored(int64_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Only the font family and logo differ from the member defaults; programFolder is joined to the
// logo path with no separator added.
AdsDesign AdsDesign::Defaults(const QString& programFolder, const QString& fontFamily) {
  AdsDesign d;
  d.FontName = fontFamily;
  d.LogoFileName = programFolder + kAdsDefaultLogo;
  return d;
}

AdsDesign AdsDesign::Load(const QString& fileName, const QString& programFolder, const QString& fontFamily) {
  AdsDesign d = Defaults(programFolder, fontFamily);
  // With no file at all, the defaults keep the default logo.
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return d;
  AdsDesign read = d;
  // Unlike the no-file case, a file with no "LogoFile" key gives a design with no logo.
  read.LogoFileName.clear();
  read.TextAlign = taLeftJustify;
  const FileOutcome outcome = ReadDataFile(fileName, [&read](const TProjectFile& file, const TElementDocXML* root) {
    const int64_t align = file.ReadInteger(root, u"Align", 1);
    // A stored value outside 1–4 falls back to the logo on the left.
    read.Align = align >= 1 && align <= 4 ? AdsLayout(align) : AdsLayout::LogoLeft;
    read.Props = Clamp32(file.ReadInteger(root, u"Props", read.Props));
    // Missing coordinates read as 0, leaving an empty rectangle.
    read.LogoRect = {file.ReadDouble(root, u"LogoL", 0), file.ReadDouble(root, u"LogoT", 0),
                     file.ReadDouble(root, u"LogoR", 0), file.ReadDouble(root, u"LogoB", 0)};
    read.LogoFileName = file.ReadString(root, u"LogoFile", QString());
    read.TextRect = {file.ReadDouble(root, u"TextL", 0), file.ReadDouble(root, u"TextT", 0),
                     file.ReadDouble(root, u"TextR", 0), file.ReadDouble(root, u"TextB", 0)};
    // Style flags missing from the file count as off, not as the bold italic that Defaults sets.
    read.FontBold = read.FontItalic = read.FontUnderline = read.FontStrikeOut = false;
    read.Text = file.ReadString(root, u"Text", read.Text);
    read.FontName = file.ReadString(root, u"FontName", read.FontName);
    read.FontSize = Clamp32(file.ReadInteger(root, u"FontSize", read.FontSize));
    read.FontBold = file.ReadBoolean(root, u"FontBold", false);
    read.FontItalic = file.ReadBoolean(root, u"FontItalic", false);
    read.FontUnderline = file.ReadBoolean(root, u"FontUnderline", false);
    read.FontStrikeOut = file.ReadBoolean(root, u"FontStrikeOut", false);
    // The default goes through the stored form, so a missing key keeps the current colour.
    read.FontColor = ColorFromStored(file.ReadInteger(root, u"FontColor", ColorToStored(read.FontColor)));
    read.FontCharset = Clamp32(file.ReadInteger(root, u"FontCharset", read.FontCharset));
    const int64_t align2 = file.ReadInteger(root, u"TextAlign", 0);
    // Only the right and centre values are recognised; every other stored number, including the
    // missing-key 0, becomes left.
    read.TextAlign = align2 == taRightJustify ? taRightJustify : align2 == taCenter ? taCenter : taLeftJustify;
  });
  // Any outcome but Done discards whatever the lambda read and returns the full defaults, default
  // logo included.
  if (outcome != FileOutcome::Done) return d;
  // Sizes outside the buttons' range come back into it.
  read.FontSize = std::clamp(read.FontSize, kAdsMinFontSize, kAdsMaxFontSize);
  return read;
}

FileOutcome AdsDesign::Save(const QString& fileName) const {
  // Writes every field under kAdsRoot with the keys Load reads, and passes WriteDataFile's outcome
  // through.
  return WriteDataFile(fileName, kAdsRoot, [this](TProjectFile& file, TElementDocXML* root) {
    // The enum is stored as its number 1–4, the range Load accepts.
    file.WriteInteger(root, QStringLiteral("Align"), int32_t(Align));
    file.WriteInteger(root, QStringLiteral("Props"), Props);
    file.WriteDouble(root, QStringLiteral("LogoL"), LogoRect.Left);
    file.WriteDouble(root, QStringLiteral("LogoT"), LogoRect.Top);
    file.WriteDouble(root, QStringLiteral("LogoR"), LogoRect.Right);
    file.WriteDouble(root, QStringLiteral("LogoB"), LogoRect.Bottom);
    file.WriteString(root, QStringLiteral("LogoFile"), LogoFileName);
    file.WriteDouble(root, QStringLiteral("TextL"), TextRect.Left);
    file.WriteDouble(root, QStringLiteral("TextT"), TextRect.Top);
    file.WriteDouble(root, QStringLiteral("TextR"), TextRect.Right);
    file.WriteDouble(root, QStringLiteral("TextB"), TextRect.Bottom);
    file.WriteString(root, QStringLiteral("Text"), Text);
    file.WriteString(root, QStringLiteral("FontName"), FontName);
    file.WriteInteger(root, QStringLiteral("FontSize"), FontSize);
    file.WriteBoolean(root, QStringLiteral("FontBold"), FontBold);
    file.WriteBoolean(root, QStringLiteral("FontItalic"), FontItalic);
    file.WriteBoolean(root, QStringLiteral("FontUnderline"), FontUnderline);
    file.WriteBoolean(root, QStringLiteral("FontStrikeOut"), FontStrikeOut);
    file.WriteInteger(root, QStringLiteral("FontColor"), ColorToStored(FontColor));
    file.WriteInteger(root, QStringLiteral("FontCharset"), FontCharset);
    file.WriteInteger(root, QStringLiteral("TextAlign"), int32_t(TextAlign));
  });
}

// The point size is at least 1 for QFont; FontCharset is not used. LayOutAds and RenderAds replace
// the size with a pixel size afterwards.
QFont AdsDesign::Font() const {
  QFont f(FontName);
  f.setPointSize(std::max(FontSize, 1));
  f.setBold(FontBold);
  f.setItalic(FontItalic);
  f.setUnderline(FontUnderline);
  f.setStrikeOut(FontStrikeOut);
  return f;
}

QString AdsTextAt(const QString& text, const QDateTime& now) {
  // A default-constructed QLocale, so the formats follow the application's default locale at the
  // moment of the call.
  const QLocale locale;
  QString out = text;
  // Every occurrence of each placeholder is replaced.
  out.replace(kAdsDatePlaceholder, locale.toString(now.date(), QLocale::ShortFormat));
  out.replace(kAdsTimePlaceholder, locale.toString(now.time(), QLocale::ShortFormat));
  return out;
}

// Points become pixels at 96 dpi: 48 pt at scale 1 gives 48·96/72 = 64 px; the result is never
// below 1.
int AdsFontPixels(int points, double scale) { return std::max(1, Round(points * kAdsLogicalDpi / 72.0 * scale)); }

void LayOutAds(AdsDesign& design, int W, int H) {
  QFont font = design.Font();
  font.setPixelSize(AdsFontPixels(design.FontSize, 1));
  // The margin is a twentieth of the height: on the 5:1 canvas of 1600 × 320 it is 16.
  const int m = H / 20;
  // The text rectangle is 4.8 line heights tall, measured with the pixel-sized font.
  const int f = Round(4.8 * QFontMetrics(font).height());
  switch (design.Align) {
    case AdsLayout::LogoLeft:
      // W/3 is integer division: with W = 1600 the logo spans x 16–533.
      design.LogoRect = {double(m), double(m), double(W / 3), double(H - m)};
      // The text is centred vertically at height f; when f exceeds H its top goes negative.
      design.TextRect = {double(m + W / 3), double((H - f) / 2), double(W - m), double((H - f) / 2 + f)};
      break;
    case AdsLayout::LogoRight:
      design.LogoRect = {double(m + 2 * (W / 3)), double(m), double(W - m), double(H - m)};
      design.TextRect = {double(m), double((H - f) / 2), double(2 * (W / 3)), double((H - f) / 2 + f)};
      break;
    case AdsLayout::LogoTop:
    case AdsLayout::LogoBottom: {
      const bool top = design.Align == AdsLayout::LogoTop;
      // Top and bottom layouts split the canvas at H/2; the logo takes one half and the text area
      // is the other.
      design.LogoRect = top ? FloatRect{double(m), double(m), double(W - m), double(H / 2)}
                            : FloatRect{double(m), double(m + H / 2), double(W - m), double(H - m)};
      const FloatRect area = top ? FloatRect{double(m), double(m + H / 2), double(W - m), double(H - m)}
                                 : FloatRect{double(m), double(m), double(W - m), double(H / 2)};
      // The text rectangle is asked from FitAspectFloatRect with the aspect of the half's width to
      // f, centred both ways in that half.
      design.TextRect = FitAspectFloatRect(area, area.Width(), f, HorizontalAlign::Center, VerticalAlign::Center);
      break;
    }
  }
}

// An empty name, a failed or empty load, or a picture over kMaxLogoPixels all give a null image.
QImage LoadAdsLogo(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  const PictureLoadResult loaded = LoadPictureToBitmap32({fileName});
  if (!loaded.Ok() || loaded.bitmap.Empty()) return {};
  if (int64_t(loaded.bitmap.Width()) * loaded.bitmap.Height() > kMaxLogoPixels) return {};
  return loaded.bitmap.Image();
}

void PaintAdsLogo(QPainter& p, const QImage& logo, const QRectF& where) {
  if (logo.isNull()) return;
  // The float rectangle is rounded to integer corners before fitting.
  const Rect box{Round(where.left()), Round(where.top()), Round(where.right()), Round(where.bottom())};
  const Rect fit = FitAspectRect(box, logo.width(), logo.height(), HorizontalAlign::Center, VerticalAlign::Center);
  if (fit.Width() <= 0 || fit.Height() <= 0) return;
  p.save();
  // Nearest-neighbour scaling; save and restore keep the caller's hint.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(fit.Left, fit.Top, fit.Width(), fit.Height()), logo);
  p.restore();
}

void PaintAdsText(QPainter& p, const QString& text, const QFont& font, TAlignment align, const QRectF& where) {
  // Text that is only whitespace draws nothing.
  if (text.trimmed().isEmpty()) return;
  p.save();
  p.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  // Horizontal alignment follows the setting; vertically the text always starts at the rectangle's
  // top.
  option.setAlignment((align == taRightJustify ? Qt::AlignRight
                       : align == taCenter     ? Qt::AlignHCenter
                                               : Qt::AlignLeft) |
                      Qt::AlignTop);
  QString shown = text;
  // The stored text separates lines with "\r\n"; turning them into "\n" makes each break count
  // once.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  p.drawText(where, shown, option);
  p.restore();
}

QImage RenderAds(const AdsDesign& design, const QImage& logo, const QDateTime& now) {
  const QSize size = AdsCanvasSize(design.Props);
  // A null canvas, from a failed allocation, gives an empty result.
  QImage canvas(size, QImage::Format_RGB32);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::white);
  // The copy leaves the caller's design untouched; a text rectangle under 1 pixel wide re-lays out
  // both rectangles on it.
  AdsDesign d = design;
  if (d.TextRect.Width() < 1) LayOutAds(d, size.width(), size.height());
  QPainter p(&canvas);
  PaintAdsLogo(p, logo, ToQRectF(d.LogoRect));
  QFont font = d.Font();
  // The pixel size at scale 1 replaces the point size that Font set.
  font.setPixelSize(AdsFontPixels(d.FontSize, 1));
  p.setPen(d.FontColor);
  PaintAdsText(p, AdsTextAt(d.Text, now), font, d.TextAlign, ToQRectF(d.TextRect));
  return canvas;
}

// --- The kept block ---------------------------------------------------------------------

AdsRenderer::AdsRenderer(QString designFile, QString programFolder, Clock& clock)
    : designFile_(std::move(designFile)), programFolder_(std::move(programFolder)), clock_(clock) {}

// Rebuilds the block only when the cache key differs, and loads the design once per rebuild.
const QImage& AdsRenderer::Block() {
  const QDateTime now = clock_.Now();
  const QFileInfo design(designFile_);
  // The logo's name is in the design: read it only when the design changed.
  Key key;
  // A missing file gives a null time, so deleting the design also changes the key.
  key.designTime = design.exists() ? design.lastModified() : QDateTime();
  // Seconds are dropped: 10:15:42 becomes 10:15:00, so a new minute forces a render with fresh
  // time text.
  key.minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
  // Before the first call, and after Invalidate, key_ is empty and the design is read.
  const bool designSame = key_ && key_->designTime == key.designTime;
  AdsDesign loaded;
  if (designSame) {
    // An unchanged design keeps the logo name already in the key, sparing a file read on each
    // cache hit.
    key.logo = key_->logo;
  } else {
    loaded = AdsDesign::Load(designFile_, programFolder_, QFont().family());
    key.logo = loaded.LogoFileName;
  }
  const QFileInfo logo(key.logo);
  key.logoTime = logo.exists() ? logo.lastModified() : QDateTime();
  if (key_ && *key_ == key) return block_;
  // With the design unchanged, loaded is still default-constructed here; the minute or the logo
  // changed, so the design is read now.
  if (designSame) loaded = AdsDesign::Load(designFile_, programFolder_, QFont().family());
  try {
    // ARGB32, opaque: the sheet's layers share these pixels without a copy.
    block_ = RenderAds(loaded, LoadAdsLogo(loaded.LogoFileName), now).convertToFormat(QImage::Format_ARGB32);
  } catch (const std::exception&) {
    block_ = QImage();
  }
  ++renders_;
  // The key is stored even when rendering failed, so an empty block stays until something in the
  // key changes.
  key_ = key;
  return block_;
}

// --- Placement ------------------------------------------------------------------------------

std::optional<AdsPlace> PlaceAds(int w, int h, const Rect& A, int G, int M, const std::vector<Rect>& pictures,
                                 const Rect& last) {
  // X is the leftmost x clear of every picture plus gap and marker room; with no pictures it stays
  // 0.
  if (w <= 0 || h <= 0) return std::nullopt;
  int64_t X = 0;
  for (const Rect& p : pictures) X = std::max<int64_t>(X, int64_t(p.Right) + G + M);
  // Candidate 0 starts right of the last picture at its top; candidate 1 spans the full width
  // below it, its top kept at most A.Bottom - 1; candidate 2 is full height right of all pictures.
  const Rect C[3] = {
      {Clamp32(int64_t(last.Right) + G + M), last.Top, A.Right, A.Bottom},
      {A.Left, Clamp32(std::min<int64_t>(int64_t(last.Bottom) + G + M, A.Bottom - 1)), A.Right, A.Bottom},
      {Clamp32(X), A.Top, A.Right, A.Bottom},
  };
  int64_t bestArea = -1;
  int best = -1;
  bool turned = false;
  for (int i = 0; i < 3; ++i) {
    const Rect& c = C[i];
    // A place of no size has nothing to offer (two negative sides must not
    // multiply into an area).
    if (c.Width() <= 0 || c.Height() <= 0) continue;
    const Rect F = FitAspectRect(c, w, h, HorizontalAlign::Left, VerticalAlign::Top);
    // Below the last photo the block counts twice as wide and high.
    const int64_t fArea = i == 1 ? 4 * Area(F) : Area(F);
    // The first candidate with room is taken upright; a later upright fit must be strictly larger.
    if (best < 0 || (i > 0 && fArea > bestArea)) {
      bestArea = fArea;
      best = i;
      turned = false;
    }
    // The turned fit swaps the aspect and is not multiplied; the >= comparison lets a turned fit,
    // or a later candidate, win ties.
    const Rect T = FitAspectRect(c, h, w, HorizontalAlign::Left, VerticalAlign::Center);
    if (Area(T) >= bestArea) {
      bestArea = Area(T);
      best = i;
      turned = true;
    }
  }
  // No candidate with a positive area gives nothing.
  if (best < 0 || bestArea <= 0) return std::nullopt;
  const Rect& c = C[best];
  AdsPlace place;
  place.Candidate = best;
  place.Turned = turned;
  // The final rectangle repeats the fit that won: a turned fit is left-aligned and centred
  // vertically, an upright fit below the last photo is centred horizontally, and the others sit at
  // the top left.
  if (turned)
    place.R = FitAspectRect(c, h, w, HorizontalAlign::Left, VerticalAlign::Center);
  else if (best == 1)
    place.R = FitAspectRect(c, w, h, HorizontalAlign::Center, VerticalAlign::Top);
  else
    place.R = FitAspectRect(c, w, h, HorizontalAlign::Left, VerticalAlign::Top);
  return place;
}

}  // namespace idsnap::print
