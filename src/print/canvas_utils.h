// Drawing helpers of the owner-drawn lists: text with a set of format flags,
// text and pictures aligned in a cell, and a rectangle filled with a linear
// gradient. Each draws with the painter's own font, pen and state; nothing is
// shared between calls.
#pragma once

#include <QColor>
#include <QFlags>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "foundation/geometry.h"

namespace idsnap::print {

// The text format set. Horizontal alignment: left unless tfCenter or tfRight;
// vertical alignment (tfVerticalCenter, tfBottom) applies to single lines
// only, other text starts at the top. tfEditControl and tfExternalLeading
// have no counterpart in Qt's text drawing and change nothing.
enum TTextFormatItem : uint32_t {
  tfBottom = 1u << 0,
  tfCalcRect = 1u << 1,  // measures only: the rectangle becomes the text's bounds
  tfCenter = 1u << 2,
  tfEditControl = 1u << 3,
  tfEndEllipsis = 1u << 4,   // a line too long ends in "…"
  tfPathEllipsis = 1u << 5,  // a line too long loses its middle
  tfExpandTabs = 1u << 6,
  tfExternalLeading = 1u << 7,
  tfLeft = 1u << 8,
  tfModifyString = 1u << 9,  // with an ellipsis: the text becomes what was drawn
  tfNoClip = 1u << 10,
  tfNoPrefix = 1u << 11,  // "&" is drawn; otherwise it underlines the next letter
  tfRight = 1u << 12,
  tfRtlReading = 1u << 13,
  tfSingleLine = 1u << 14,
  tfTop = 1u << 15,
  tfVerticalCenter = 1u << 16,
  tfWordBreak = 1u << 17,
};
Q_DECLARE_FLAGS(TTextFormat, TTextFormatItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTextFormat)

enum TAlignment : int32_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TVerticalAlignment : int32_t { taAlignTop = 0, taAlignBottom = 1, taVerticalCenter = 2 };
enum TGradientStyle : int32_t { gsLinearH, gsLinearV };

// The Qt flags of a format set (tfCalcRect, tfModifyString and the ellipses
// are handled by DrawTextFormatted itself).
int QtTextFlags(TTextFormat Format);

// Draws Text in R with the format; answers the height of the text. With
// tfCalcRect nothing is drawn and R becomes the text's bounds (its left and
// top kept). With tfModifyString and an ellipsis, Text becomes the
// shortened text.
int DrawTextFormatted(QPainter& Canvas, Rect& R, QString& Text, TTextFormat Format);

// Text on a clear background inside R inset by 2 pixels: word-wrapped
// (tfWordBreak, tfNoClip), or on one line ending in an ellipsis
// (tfSingleLine, tfEndEllipsis, tfNoClip).
void DrawTextInRect(QPainter& Canvas, const QString& Text, const Rect& R, TAlignment HorzAlign,
                    TVerticalAlignment VertAlign, bool WordWrap);

// The picture unscaled, aligned in R: 2 pixels from the left or right edge,
// or centred; at the top, the bottom or centred (no margin). A picture larger
// than the cell sticks out evenly. Nothing for null.
void DrawGraphicInRect(QPainter& Canvas, const Rect& R, const QImage* Graphic, TAlignment HorzAlign,
                       TVerticalAlignment VertAlign);

// R filled from ColorBegin (top or left) to ColorEnd (bottom or right).
void FillGradientRect(QPainter& Canvas, const Rect& R, const QColor& ColorBegin, const QColor& ColorEnd,
                      TGradientStyle Style);

}  // namespace idsnap::print
