// The advertising block: the studio's logo and a few lines of text on a
// canvas of a chosen proportion. AdsDesign is the saved design ("Data/Ads.data"
// of the data folder); RenderAds draws it with the date and time of a moment;
// AdsRenderer keeps the last block while nothing it depends on changed;
// PlaceAds finds the largest free place of a sheet for it.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/geometry.h"
#include "print/canvas_utils.h"
#include "print/page_formats.h"

namespace idsnap {
class Clock;
}

namespace idsnap::print {

inline const QString kAdsFile = QStringLiteral("Data/Ads.data");
inline const QString kAdsRoot = QStringLiteral("AdsProject");
// The default logo, in the program folder.
inline const QString kAdsDefaultLogo = QStringLiteral("Res/Images/Camera.png");
inline const QString kAdsDefaultText = QStringLiteral("Название фотосалона\r\nАдрес фотосалона\r\n%date%\r\n(%time%)");
inline const QString kAdsDatePlaceholder = QStringLiteral("%date%");
inline const QString kAdsTimePlaceholder = QStringLiteral("%time%");
inline const QString kMsgAdsNotSaved = QStringLiteral("Не удалось сохранить настройки рекламного блока.");
inline const QString kLogAdsSaved = QStringLiteral("Сохранение изменений в редакторе рекламного блока.");
// The block's canvas is this wide; its height follows the proportion.
inline constexpr int kAdsCanvasWidth = 1600;
// Text sizes in points, and the step of the size buttons.
inline constexpr int kAdsMinFontSize = 8, kAdsMaxFontSize = 200, kAdsFontStep = 4;
// Fonts are measured as on a 96-dpi screen, whatever the device.
inline constexpr double kAdsLogicalDpi = 96;

// Where the logo lies; the stored "Align" values.
enum class AdsLayout : int32_t { LogoLeft = 1, LogoRight = 2, LogoTop = 3, LogoBottom = 4 };

// "1:1", "4:3", "3:1", "5:1", "16:9": the proportion list's items.
const QStringList& AdsProportionTexts();
inline constexpr int kAdsDefaultProportion = 3;  // "5:1"
// The canvas for a proportion item (-1 or out of range: 1600 × 533).
QSize AdsCanvasSize(int proportion);

struct AdsDesign {
  AdsLayout Align = AdsLayout::LogoLeft;
  int32_t Props = kAdsDefaultProportion;
  FloatRect LogoRect;  // on the canvas; empty: laid out afresh
  QString LogoFileName;
  FloatRect TextRect;
  QString Text = kAdsDefaultText;  // with "%date%" and "%time%" unreplaced
  QString FontName;
  int32_t FontSize = 48;  // points
  bool FontBold = true;
  bool FontItalic = true;
  bool FontUnderline = false;
  bool FontStrikeOut = false;
  QColor FontColor = QColor(255, 128, 0);
  int32_t FontCharset = 1;  // kept for the file; Qt has no use for it
  TAlignment TextAlign = taCenter;

  // The default design: the default logo of the program folder (with its
  // trailing "/"), the default text and layout; FontName: the given family.
  static AdsDesign Defaults(const QString& programFolder, const QString& fontFamily);
  // The design file over the defaults; a missing or damaged file gives the
  // defaults (the logo only without a file).
  static AdsDesign Load(const QString& fileName, const QString& programFolder, const QString& fontFamily);
  // Missing: no folder; Failed: not written (the user has been told).
  FileOutcome Save(const QString& fileName) const;

  QFont Font() const;
  friend bool operator==(const AdsDesign&, const AdsDesign&) = default;
};

// The size buttons: a step up, at most 200 points; a step down, at least 8.
inline int AdsSizeUp(int points) { return std::min(points + kAdsFontStep, kAdsMaxFontSize); }
inline int AdsSizeDown(int points) { return std::max(points - kAdsFontStep, kAdsMinFontSize); }

// The colour as the file stores it (red in the low byte) and back.
int32_t ColorToStored(const QColor& c);
QColor ColorFromStored(int64_t v);

// The text with "%date%" and "%time%" replaced by the moment's date and
// time in the locale's short formats.
QString AdsTextAt(const QString& text, const QDateTime& now);

// The font's size in pixels for a canvas shown at `scale`.
int AdsFontPixels(int points, double scale);

// The two layers' rectangles laid out afresh by the layout on a w × h canvas,
// with the text height of the design's font.
void LayOutAds(AdsDesign& design, int w, int h);

// The logo, or an empty picture for a file that is missing, no picture or
// too large.
QImage LoadAdsLogo(const QString& fileName);

// Draws the logo fitted and centred into its rectangle (rounded).
void PaintAdsLogo(QPainter& p, const QImage& logo, const QRectF& where);
// Draws the text word-wrapped with the alignment; the font is scaled.
void PaintAdsText(QPainter& p, const QString& text, const QFont& font, TAlignment align, const QRectF& where);

// The block: a white canvas of the proportion, the logo and the text with
// the moment's date and time; opaque (RGB32). Layers without a rectangle
// are laid out afresh.
QImage RenderAds(const AdsDesign& design, const QImage& logo, const QDateTime& now);

// The block from the saved design, kept while the design file, the logo
// file and the minute stay the same.
class AdsRenderer {
 public:
  AdsRenderer(QString designFile, QString programFolder, Clock& clock);

  // ARGB32 with every alpha 255; empty when it cannot be made.
  const QImage& Block();
  // Forgets the kept block (after the design was saved in the same second).
  void Invalidate() { key_.reset(); }
  int Renders() const { return renders_; }

 private:
  struct Key {
    QDateTime designTime, logoTime, minute;
    QString logo;
    bool operator==(const Key&) const = default;
  };
  QString designFile_;
  QString programFolder_;
  Clock& clock_;
  std::optional<Key> key_;
  QImage block_;
  int renders_ = 0;
};

// Where the block goes on a sheet.
struct AdsPlace {
  Rect R;               // in sheet pixels
  bool Turned = false;  // a quarter clockwise
  int Candidate = 0;    // 0 right of the last photo, 1 below it, 2 right of all
};
// The largest free place for a w × h block in work area A with gap G and
// marker room M, given every picture's rectangle on the sheet and the last
// picture of page 0. Nothing when no candidate has room.
std::optional<AdsPlace> PlaceAds(int w, int h, const Rect& A, int G, int M, const std::vector<Rect>& pictures,
                                 const Rect& last);

}  // namespace idsnap::print
