/*
 * Translates the program's text-format flags into Qt's text flags and draws text, pictures and
 * two-colour gradients into a Rect on a QPainter. DrawTextInRect builds a format from the two
 * alignments and hands it to DrawTextFormatted, which maps it through QtTextFlags.
 * DrawTextFormatted does any ellipsis shortening itself before drawing or measuring.
 */
#include "print/canvas_utils.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QStringList>

namespace idsnap::print {

namespace {

// QRect takes width and height, so Rect's right and bottom edges become Width() and Height() here.
QRect ToQRect(const Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

// Centre wins over right when both are set; with neither, the text aligns left.
int QtTextFlags(TTextFormat Format) {
  int flags = 0;
  if (Format & tfCenter)
    flags |= Qt::AlignHCenter;
  else if (Format & tfRight)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  // As the system's text drawing does: vertical alignment only on one line.
  if ((Format & tfSingleLine) && (Format & tfVerticalCenter))
    flags |= Qt::AlignVCenter;
  else if ((Format & tfSingleLine) && (Format & tfBottom))
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  // A single line wins over word breaking, so wrapping is never on for one-line text.
  if (Format & tfSingleLine)
    flags |= Qt::TextSingleLine;
  else if (Format & tfWordBreak)
    flags |= Qt::TextWordWrap;
  if (Format & tfExpandTabs) flags |= Qt::TextExpandTabs;
  if (Format & tfNoClip) flags |= Qt::TextDontClip;
  // Without tfNoPrefix an ampersand marks a mnemonic rather than showing as itself.
  if (!(Format & tfNoPrefix)) flags |= Qt::TextShowMnemonic;
  if (Format & tfRtlReading) flags |= Qt::TextForceRightToLeft;
  return flags;
}

int DrawTextFormatted(QPainter& Canvas, Rect& R, QString& Text, TTextFormat Format) {
  const int flags = QtTextFlags(Format);
  const QRect box = ToQRect(R);
  QString shown = Text;
  // Shortening only happens when not wrapping; if both ellipsis flags are set, the path form (cut
  // in the middle) wins.
  if ((Format & (tfEndEllipsis | tfPathEllipsis)) && !(flags & Qt::TextWordWrap)) {
    const Qt::TextElideMode mode = (Format & tfPathEllipsis) ? Qt::ElideMiddle : Qt::ElideRight;
    const QFontMetrics metrics = Canvas.fontMetrics();
    // Only the mnemonic and tab flags change the width the text takes; alignment flags are left
    // out.
    const int elideFlags = flags & (Qt::TextShowMnemonic | Qt::TextExpandTabs);
    if (flags & Qt::TextSingleLine) {
      shown = metrics.elidedText(Text, mode, box.width(), elideFlags);
    } else {
      // Each line of its own.
      QStringList lines = Text.split(QLatin1Char('\n'));
      for (QString& line : lines) line = metrics.elidedText(line, mode, box.width(), elideFlags);
      shown = lines.join(QLatin1Char('\n'));
    }
    // The caller's string takes the shortened text only on request.
    if (Format & tfModifyString) Text = shown;
  }
  // Measures without drawing: R keeps Left and Top and takes the bounding size. For example,
  // bounds of 120×16 at Left 10, Top 5 give Right 130 and Bottom 21.
  if (Format & tfCalcRect) {
    const QRect bounds = Canvas.boundingRect(box, flags, shown);
    R.Right = R.Left + bounds.width();
    R.Bottom = R.Top + bounds.height();
    return bounds.height();
  }
  QRect drawn;
  Canvas.drawText(box, flags, shown, &drawn);
  return drawn.height();
}

void DrawTextInRect(QPainter& Canvas, const QString& Text, const Rect& R, TAlignment HorzAlign,
                    TVerticalAlignment VertAlign, bool WordWrap) {
  TTextFormat format;
  switch (HorzAlign) {
    case taRightJustify:
      format |= tfRight;
      break;
    case taCenter:
      format |= tfCenter;
      break;
    case taLeftJustify:
      format |= tfLeft;
      break;
  }
  switch (VertAlign) {
    case taAlignBottom:
      format |= tfBottom;
      break;
    case taVerticalCenter:
      format |= tfVerticalCenter;
      break;
    case taAlignTop:
      format |= tfTop;
      break;
  }
  // Both forms turn clipping off; single-line text is cut with an end ellipsis instead.
  format |= WordWrap ? (tfWordBreak | tfNoClip) : (tfSingleLine | tfEndEllipsis | tfNoClip);
  // The background-mode change is undone by restore, so the caller's painter is left as it was.
  Canvas.save();
  Canvas.setBackgroundMode(Qt::TransparentMode);
  // The text sits 2 pixels inside each edge.
  Rect inner{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
  QString text = Text;
  DrawTextFormatted(Canvas, inner, text, format);
  Canvas.restore();
}

void DrawGraphicInRect(QPainter& Canvas, const Rect& R, const QImage* Graphic, TAlignment HorzAlign,
                       TVerticalAlignment VertAlign) {
  if (!Graphic) return;
  const int w = R.Width(), h = R.Height();
  const int gw = Graphic->width(), gh = Graphic->height();
  // For example, with w 100 and gw 40: centre gives dx 30, right gives 58. A picture wider than
  // the rect gets a negative offset.
  int dx = 2, dy = 0;  // integer division truncates toward zero
  if (HorzAlign == taRightJustify) dx = w - gw - 2;
  if (HorzAlign == taCenter) dx = (w - gw) / 2;
  if (VertAlign == taAlignBottom) dy = h - gh;
  if (VertAlign == taVerticalCenter) dy = (h - gh) / 2;
  Canvas.drawImage(QPoint(R.Left + dx, R.Top + dy), *Graphic);
}

void FillGradientRect(QPainter& Canvas, const Rect& R, const QColor& ColorBegin, const QColor& ColorEnd,
                      TGradientStyle Style) {
  // An empty or inverted rect draws nothing.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  const QRect box = ToQRect(R);
  // Any style other than gsLinearH runs from the top edge to the bottom.
  QLinearGradient gradient = Style == gsLinearH ? QLinearGradient(box.left(), 0, box.left() + box.width(), 0)
                                                : QLinearGradient(0, box.top(), 0, box.top() + box.height());
  gradient.setColorAt(0, ColorBegin);
  gradient.setColorAt(1, ColorEnd);
  Canvas.fillRect(box, gradient);
}

}  // namespace idsnap::print
