/*
 * Paints brush dabs into a bitmap and builds the round tip that weights them. Most dabs go through
 * TGTBrush::PaintBuffered. There, the virtual PrepareBuffer fills a buffer the size of the tip
 * with effect pixels read around the source point: a plain copy, a blur, sharpening, a dodge or
 * burn table, contrast, saturation, a pattern or a cloned area. The buffer is then mixed into the
 * destination, each pixel weighted by how dark the tip is at that spot. The default blend has a
 * branch-free row path with an AVX2 variant, and any other blend goes through a generic dab loop.
 * SetMask must come first: without a mask, every Paint returns at once.
 */
#include "retouch/brush_engine.h"

#include <immintrin.h>

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "foundation/busy_cursor.h"
#include "foundation/numerics.h"
#include "imaging/filters.h"
#include "imaging/picture_files.h"
#include "imaging/separable_blur.h"

namespace idsnap::retouch {

namespace {

// Mixes F over B, keeping B's alpha. The weight is M's low byte times F's alpha, out of 256. Full
// weight and full alpha give a = (255·255)>>8 = 254, so red 255 over red 0 becomes (255·254)>>8 =
// 253, and B never quite reaches F.
__attribute__((always_inline)) inline void BlendInline(TColor32 F, TColor32& B, TColor32 M) {
  // Equal colours and a zero weight return before the arithmetic, which would leave B unchanged in
  // both cases anyway.
  if (F == B) return;
  const uint32_t a = ((M & 0xFF) * (F >> 24)) >> 8;
  if (a == 0) return;
  const uint32_t na = 256 - a;
  // Red and blue side by side: each product stays below 2^16, so the two
  // lanes never carry into each other and every channel is exact.
  const uint32_t rb = (((F & 0xFF00FFu) * a + (B & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
  const uint32_t g = (((F & 0xFF00u) * a + (B & 0xFF00u) * na) >> 8) & 0xFF00u;
  B = (B & 0xFF000000u) | rb | g;
}

}  // namespace

// PaintBuffered and TGradientBrush::Paint compare FBlendFunc against this function's address to
// pick their inlined paths.
void DefaultBrushBlend(TColor32 F, TColor32& B, TColor32 M) { BlendInline(F, B, M); }

namespace {

// The default blend inlined into the dab loops; any other through its pointer.
struct InlineDefaultBlend {
  void operator()(TColor32 F, TColor32& B, TColor32 M) const { BlendInline(F, B, M); }
};
struct PointerBlend {
  TPixelCombineEvent f;
  void operator()(TColor32 F, TColor32& B, TColor32 M) const { f(F, B, M); }
};

enum class CopyKind { Clipped, Mirrored, Wrapped };

// The coordinate c of a source of n pixels for each kind; -1: outside.
inline int MapCoordinate(int c, int n, CopyKind kind) {
  if (c >= 0 && c < n) return c;
  if (kind == CopyKind::Mirrored)
    c = c < 0 ? -c : 2 * n - c - 1;
  else if (kind == CopyKind::Wrapped)
    c = c < 0 ? c + n : c - n;
  else
    return -1;
  return c >= 0 && c < n ? c : -1;
}

// Fills Buffer with the source area whose top-left is (X0, Y0). Buffer pixels that have no source
// pixel under the kind's mapping are 0.
void CopyArea(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer, CopyKind kind) {
  if (Buffer.Empty()) return;
  const int sw = Src.Width(), sh = Src.Height();
  const int bw = Buffer.Width(), bh = Buffer.Height();
  // A buffer wholly inside the source is overwritten anyway.
  if (!(X0 >= 0 && Y0 >= 0 && int64_t(X0) + bw <= sw && int64_t(Y0) + bh <= sh)) Buffer.Clear(0);
  // An empty source leaves the cleared buffer all zero.
  if (sw <= 0 || sh <= 0) return;
  // Columns map the same way on every row.
  std::vector<int> cols(static_cast<size_t>(bw));
  // The columns lying over the source form one run, read per row with a single ReadRow; only the
  // columns left and right of it are mapped one pixel at a time. With X0 = -3, bw = 10 and sw = 5,
  // the run is buffer columns 3 to 7.
  int inside0 = bw, inside1 = -1;  // buffer columns whose source column is the plain one
  for (int j = 0; j < bw; ++j) {
    // The clamp keeps positions beyond the int range from overflowing before they are mapped; such
    // positions map to -1.
    cols[size_t(j)] = MapCoordinate(int(std::clamp<int64_t>(int64_t(X0) + j, INT32_MIN, INT32_MAX)), sw, kind);
    if (int64_t(X0) + j >= 0 && int64_t(X0) + j < sw) {
      inside0 = std::min(inside0, j);
      inside1 = std::max(inside1, j);
    }
  }
  for (int i = 0; i < bh; ++i) {
    const int sy = MapCoordinate(int(std::clamp<int64_t>(int64_t(Y0) + i, INT32_MIN, INT32_MAX)), sh, kind);
    // A row that falls outside the source under the kind stays as cleared.
    if (sy < 0) continue;
    uint32_t* out = Buffer.ScanLine(i);
    if (inside1 >= inside0) Src.ReadRow(X0 + inside0, sy, inside1 - inside0 + 1, out + inside0);
    // A run covering the whole buffer width needs no per-pixel pass.
    if (inside0 == 0 && inside1 == bw - 1) continue;
    for (int j = 0; j < bw; ++j) {
      if (j >= inside0 && j <= inside1) continue;
      if (cols[size_t(j)] >= 0) out[j] = Src.Pixel(cols[size_t(j)], sy);
    }
  }
}

}  // namespace

void CopyAreaClipped(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyArea(Src, X0, Y0, Buffer, CopyKind::Clipped);
}
void CopyAreaMirrored(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyArea(Src, X0, Y0, Buffer, CopyKind::Mirrored);
}
void CopyAreaWrapped(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyArea(Src, X0, Y0, Buffer, CopyKind::Wrapped);
}
void CopyAreaClipped(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyAreaClipped(BitmapSource(&Src), X0, Y0, Buffer);
}
void CopyAreaMirrored(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyAreaMirrored(BitmapSource(&Src), X0, Y0, Buffer);
}
void CopyAreaWrapped(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer) {
  CopyAreaWrapped(BitmapSource(&Src), X0, Y0, Buffer);
}

// Builds a 256-entry table mapping a channel value to its dodged or burned value, with x the
// exposure as a fraction; burning negates x. Example: exposure 50 in highlights scales by about
// 1.1667, so 255 is clamped to 255. In midtones it raises v to the power 1/1.5, so 128 (v ≈ 0.502)
// goes to about 0.632 of full scale.
void BuildDodgeBurnLUT(int Exposure, TDodgeBurnLUT& LUT, bool Burn, TDodgeBurnMode Mode) {
  constexpr double k = 0.333333;  // as the curves were tuned, not one third
  double x = Exposure / 100.0;
  if (Burn) x = -x;
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    double f = v;
    switch (Mode) {
      case dbmHighlights:
        f = (k * x + 1) * v;
        break;
      case dbmMidtones:
        f = x >= 0 ? std::pow(v, 1 / (x + 1)) : std::pow(v, 1 - k * x);
        break;
      case dbmShadows:
        // Shadows with x ≥ 0 lift the low end: v + c − v·c maps 0 to c and keeps 1 at 1. With x <
        // 0, every value below c becomes 0 and the rest is stretched back over 0 to 1.
        if (x >= 0) {
          const double c = k * x;
          f = v + c - v * c;
        } else {
          const double c = -k * x;
          f = v >= c ? (v - c) / (1 - c) : 0;
        }
        break;
    }
    const double e = f * 255 + 0.5;
    // Values past either end are clamped into 0 to 255.
    LUT[size_t(i)] = e < 0 ? 0 : e >= 255 ? 255 : uint8_t(Round(e));
  }
}

// ---- TGTBrush ----------------------------------------------------------------

TGTBrush::TGTBrush() = default;

// The brush keeps its own copy and reads it through ownSource_, which replaces any view set
// before.
void TGTBrush::SetSource(const Bitmap32& source) {
  FSource = source;
  source_ = &ownSource_;
}

// A view is only pointed to, not copied, so the caller keeps it alive while the brush paints, and
// the brush's own copy is dropped. Null returns to the own copy, which is empty if a view has been
// set since the last SetSource.
void TGTBrush::SetSourceView(const PictureSource* source) {
  if (source) {
    FSource.Reset();
    source_ = source;
  } else {
    source_ = &ownSource_;
  }
}

void TGTBrush::SetMask(const Bitmap32& mask) {
  FMask = mask;
  // The half sizes centre every dab on its point: a 31-pixel mask has a half width of 15, so its
  // first column lands 15 pixels left of the point.
  FHalfWidth = FMask.Empty() ? 0 : FMask.Width() / 2;
  FHalfHeight = FMask.Empty() ? 0 : FMask.Height() / 2;
  MaskChanged();
}

void TGTBrush::MaskChanged() {
  // The buffer takes the mask's size, so the buffer offsets bx0 and by0 computed in PaintBuffered
  // are 0 when this sizing holds.
  if (FMask.Empty())
    FBuffer.Reset();
  else
    FBuffer.SetSize(FMask.Width(), FMask.Height());
}

void TGTBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  // The base effect is the source itself around the source point, clipped, with pixels outside the
  // source set to 0.
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
}

void TGTBrush::Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  PaintBuffered(Dest, SrcX, SrcY, DstX, DstY);
}

namespace {

// The columns j of a mask row for which the buffer, source and destination
// positions all lie inside; empty when j0 >= j1.
struct Span {
  int j0, j1;
};
// Example: a 10-wide mask at dx0 = -3 over a destination 100 wide gives j0 = 3 and j1 = 10,
// provided the buffer and source cover all ten columns.
inline Span Columns(int maskW, int bx0, int bw, int sx0, int sw, int dx0, int dw) {
  const int j0 = std::max({0, -bx0, -sx0, -dx0});
  const int j1 = std::min({maskW, bw - bx0, sw - sx0, dw - dx0});
  return {j0, j1};
}

// The dab loop. Effect(i, j) gives the effect pixel for mask row i, column j
// or nothing to skip it.
template <typename Blend, typename Effect>
void DabLoop(Blend blend, bool firstBlend, const Bitmap32& mask, const PictureSource& source, Bitmap32& dest, int sx0,
             int sy0, int dx0, int dy0, int bx0, int by0, int bw, int bh, uint8_t opacity, Effect effect) {
  const int mw = mask.Width(), mh = mask.Height();
  const int sw = source.Width(), sh = source.Height();
  const int dw = dest.Width(), dh = dest.Height();
  const Span span = Columns(mw, bx0, bw, sx0, sw, dx0, dw);
  if (span.j0 >= span.j1) return;
  // src holds one row of source pixels under the span, read once per row for the first blend.
  std::vector<uint32_t> src(size_t(span.j1 - span.j0));
  for (int i = 0; i < mh; ++i) {
    const int by = by0 + i, sy = sy0 + i, dy = dy0 + i;
    // Mask rows lying outside the buffer, the source or the destination are skipped whole.
    if (by < 0 || by >= bh || sy < 0 || sy >= sh || dy < 0 || dy >= dh) continue;
    source.ReadRow(sx0 + span.j0, sy, span.j1 - span.j0, src.data());
    const uint32_t* m = mask.ScanLine(i);
    uint32_t* d = dest.ScanLine(dy);
    for (int j = span.j0; j < span.j1; ++j) {
      // The tip's weight is 255 minus its low byte, so black gives full weight and white none,
      // matching the black disc on white that BuildBrushTip draws.
      const uint32_t w = 255 - (m[j] & 0xFF);
      // A white tip pixel: the default blend would change nothing.
      if (std::is_same_v<Blend, InlineDefaultBlend> && w == 0) continue;
      std::optional<uint32_t> f = effect(i, j);
      if (!f) continue;
      uint32_t c = *f;
      // With firstBlend, the effect is first mixed over the source pixel by the opacity. Without
      // it, the effect pixel is used as it is, and the opacity plays no part.
      if (firstBlend) {
        c = src[size_t(j - span.j0)];
        blend(*f, c, opacity);
      }
      // The result is forced opaque, so only the tip weight, not the effect's alpha, sets how much
      // of it reaches the destination; the destination's alpha is kept.
      blend(c | 0xFF000000u, d[dx0 + j], w);
    }
  }
}

}  // namespace

namespace {

// The default blend without its two shortcuts: F equal to B, or a weight of
// 0, give B back through the formula too, so the row runs without branches.
inline uint32_t Mix(uint32_t F, uint32_t B, uint32_t a) {
  const uint32_t na = 256 - a;
  const uint32_t rb = (((F & 0xFF00FFu) * a + (B & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
  const uint32_t g = (((F & 0xFF00u) * a + (B & 0xFF00u) * na) >> 8) & 0xFF00u;
  return rb | g;
}

// One row of a dab with the default blend: the effect b over the source s by
// the opacity, then over the destination d by the tip m.
void DabRowScalar(const uint32_t* b, const uint32_t* s, const uint32_t* m, uint32_t* d, int n, uint32_t opacity) {
  for (int j = 0; j < n; ++j) {
    // The opacity times the effect's alpha, over 256, weights the first mix, and the source's
    // alpha is kept. Opacity 255 over an opaque effect gives a weight of 254.
    const uint32_t c = (s[j] & 0xFF000000u) | Mix(b[j], s[j], (opacity * (b[j] >> 24)) >> 8);
    const uint32_t w = 255 - (m[j] & 0xFF);
    // (w·255)>>8 is the weight BlendInline gets from an opaque colour, so this row gives what
    // DabLoop with the first blend gives for the default blend.
    d[j] = (d[j] & 0xFF000000u) | Mix(c | 0xFF000000u, d[j], (w * 255) >> 8);
  }
}

#define IDSNAP_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Mix on eight pixels at once, with a 32-bit multiply per pixel as in the scalar form.
IDSNAP_AVX2 __m256i Mix8(__m256i F, __m256i B, __m256i a) {
  const __m256i rbMask = _mm256_set1_epi32(0xFF00FF), gMask = _mm256_set1_epi32(0xFF00);
  const __m256i na = _mm256_sub_epi32(_mm256_set1_epi32(256), a);
  const __m256i rb =
      _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(F, rbMask), a),
                                                          _mm256_mullo_epi32(_mm256_and_si256(B, rbMask), na)),
                                         8),
                       rbMask);
  const __m256i g =
      _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(F, gMask), a),
                                                          _mm256_mullo_epi32(_mm256_and_si256(B, gMask), na)),
                                         8),
                       gMask);
  return _mm256_or_si256(rb, g);
}

__attribute__((target("avx2"))) void DabRowAvx2(const uint32_t* b, const uint32_t* s, const uint32_t* m, uint32_t* d,
                                                int n, uint32_t opacity) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), k255 = _mm256_set1_epi32(255);
  const __m256i op = _mm256_set1_epi32(int(opacity));
  int j = 0;
  // Whole groups of eight go through AVX2 with unaligned loads; the remaining 0 to 7 pixels go
  // through the scalar row.
  for (; j + 8 <= n; j += 8) {
    const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j));
    const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + j));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
    const __m256i a1 = _mm256_srli_epi32(_mm256_mullo_epi32(op, _mm256_srli_epi32(bv, 24)), 8);
    const __m256i c = _mm256_or_si256(_mm256_and_si256(sv, alpha), Mix8(bv, sv, a1));
    const __m256i w = _mm256_sub_epi32(k255, _mm256_and_si256(mv, k255));
    const __m256i a2 = _mm256_srli_epi32(_mm256_mullo_epi32(w, k255), 8);
    const __m256i out = _mm256_or_si256(_mm256_and_si256(dv, alpha), Mix8(_mm256_or_si256(c, alpha), dv, a2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), out);
  }
  DabRowScalar(b + j, s + j, m + j, d + j, n - j, opacity);
}

bool HasAvx2() {
  // The CPU is asked once, and the static keeps the answer for every later dab.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

void TGTBrush::PaintBuffered(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  // With no mask or no destination there is nothing to paint.
  if (FMask.Empty() || Dest.Empty()) return;
  // PrepareBuffer fills the buffer with this brush's effect around the source point; an empty
  // buffer ends the dab.
  PrepareBuffer(Dest, SrcX, SrcY, DstX, DstY);
  if (FBuffer.Empty()) return;
  // bx0 and by0 line up the buffer's centre with the mask's, and the other four origins put the
  // mask's centre on the source and destination points.
  const int bx0 = FBuffer.Width() / 2 - FHalfWidth, by0 = FBuffer.Height() / 2 - FHalfHeight;
  const int sx0 = SrcX - FHalfWidth, sy0 = SrcY - FHalfHeight, dx0 = DstX - FHalfWidth, dy0 = DstY - FHalfHeight;
  // Only the default blend's own address selects the row path. Null selects DabLoop without a
  // first blend, so the opacity then has no effect. Any other function goes through DabLoop with
  // the first blend.
  if (FBlendFunc == &DefaultBrushBlend) {
    const PictureSource& source = *source_;
    const Span span = Columns(FMask.Width(), bx0, FBuffer.Width(), sx0, source.Width(), dx0, Dest.Width());
    if (span.j0 >= span.j1) return;
    const int n = span.j1 - span.j0;
    std::vector<uint32_t> src(static_cast<size_t>(n));
    const bool avx2 = HasAvx2();
    for (int i = 0; i < FMask.Height(); ++i) {
      const int by = by0 + i, sy = sy0 + i, dy = dy0 + i;
      if (by < 0 || by >= FBuffer.Height() || sy < 0 || sy >= source.Height() || dy < 0 || dy >= Dest.Height())
        continue;
      source.ReadRow(sx0 + span.j0, sy, n, src.data());
      // The row pointers start at the span, so the row functions index them all from 0.
      const uint32_t* b = FBuffer.ScanLine(by) + bx0 + span.j0;
      const uint32_t* m = FMask.ScanLine(i) + span.j0;
      uint32_t* d = Dest.ScanLine(dy) + dx0 + span.j0;
      if (avx2)
        DabRowAvx2(b, src.data(), m, d, n, FOpacity);
      else
        DabRowScalar(b, src.data(), m, d, n, FOpacity);
    }
    return;
  }
  const Bitmap32& buffer = FBuffer;
  auto effect = [&](int i, int j) -> std::optional<uint32_t> { return buffer.ScanLine(by0 + i)[bx0 + j]; };
  if (FBlendFunc == nullptr)
    DabLoop(InlineDefaultBlend{}, false, FMask, *source_, Dest, sx0, sy0, dx0, dy0, bx0, by0, FBuffer.Width(),
            FBuffer.Height(), FOpacity, effect);
  else
    DabLoop(PointerBlend{FBlendFunc}, true, FMask, *source_, Dest, sx0, sy0, dx0, dy0, bx0, by0, FBuffer.Width(),
            FBuffer.Height(), FOpacity, effect);
}

// ---- Paint brushes -----------------------------------------------------------

void TPaintBrush::SetColor(TColor32 color) {
  FColor = color;
  // The buffer is the colour itself, so refilling it on every change keeps dabs in the new colour.
  // An empty buffer is filled once MaskChanged sizes it.
  if (!FBuffer.Empty()) FBuffer.Clear(FColor);
}

void TPaintBrush::MaskChanged() {
  TGTBrush::MaskChanged();
  // The buffer is refilled with the colour after the base resizes it to the new mask.
  if (!FBuffer.Empty()) FBuffer.Clear(FColor);
}

namespace {

// Graphics32's merge of F over B: alpha compositing counting both alphas.
inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }
// Div255 is a rounded division by 255: 255·255 = 65025 gives 255. Example merge: F and B both with
// alpha 128 give ra = 255 − Div255(127·127) = 192 and wa = 170, so red 255 over red 0 gives 170.
TColor32 MergeColors(TColor32 F, TColor32 B) {
  const uint32_t fa = F >> 24, ba = B >> 24;
  if (fa == 255) return F;
  if (fa == 0) return B;
  // An opaque F or a transparent B gives F; a transparent F gives B.
  if (ba == 0) return F;
  const uint32_t ra = 255 - Div255((255 - fa) * (255 - ba));
  const uint32_t wa = (fa * 255 + ra / 2) / ra;  // F's share of the result
  auto ch = [&](uint32_t f, uint32_t b) { return uint32_t(int(b) + (int(f) - int(b)) * int(wa) / 255); };
  return Argb(ra, ch(RedOf(F), RedOf(B)), ch(GreenOf(F), GreenOf(B)), ch(BlueOf(F), BlueOf(B)));
}

}  // namespace

// Mixes the brush's colour into Dest without PrepareBuffer and without the opacity; the tip weight
// becomes the alpha that is merged.
void TPaintLayerBrush::Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  if (FMask.Empty() || Dest.Empty() || FBuffer.Empty()) return;
  const int bx0 = FBuffer.Width() / 2 - FHalfWidth, by0 = FBuffer.Height() / 2 - FHalfHeight;
  const int sx0 = SrcX - FHalfWidth, sy0 = SrcY - FHalfHeight, dx0 = DstX - FHalfWidth, dy0 = DstY - FHalfHeight;
  const Span span = Columns(FMask.Width(), bx0, FBuffer.Width(), sx0, source_->Width(), dx0, Dest.Width());
  // A colour with alpha 0, such as BgToolColor's erase colour, turns this brush into an eraser.
  const bool eraser = (FColor >> 24) == 0;
  for (int i = 0; i < FMask.Height() && span.j0 < span.j1; ++i) {
    const int by = by0 + i, sy = sy0 + i, dy = dy0 + i;
    if (by < 0 || by >= FBuffer.Height() || sy < 0 || sy >= source_->Height() || dy < 0 || dy >= Dest.Height())
      continue;
    const uint32_t* m = FMask.ScanLine(i);
    const uint32_t* b = FBuffer.ScanLine(by);
    uint32_t* d = Dest.ScanLine(dy);
    for (int j = span.j0; j < span.j1; ++j) {
      const uint32_t w = 255 - (m[j] & 0xFF);
      uint32_t& px = d[dx0 + j];
      if (eraser) {
        const uint32_t a = px >> 24;
        // The eraser subtracts the tip weight from the pixel's alpha, stopping at 0: alpha 200
        // under weight 100 leaves 100, and under weight 255 leaves 0. The colour bits stay.
        px = (px & 0x00FFFFFFu) | (uint32_t(a > w ? a - w : 0) << 24);
      } else {
        // Painting merges the buffer's colour over the pixel, with the tip weight as its alpha, so
        // a black tip pixel lays the colour down opaque.
        px = MergeColors((b[bx0 + j] & 0x00FFFFFFu) | (w << 24), px);
      }
    }
  }
}

// ---- Effect brushes ----------------------------------------------------------

void TBlurBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  // The blur works only inside the buffer, whose pixels beyond the source are 0. Strength 50 gives
  // a GBlur argument of 50·4/100 + 1 = 3.
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  // A dab's buffer is a few thousand pixels: waking threads costs more than
  // the blur.
  GBlur(FBuffer, FStrength * 4 / 100.0 + 1, RowSplit::Serial);
}

// Adds a 3×3 Laplacian to each inner pixel, per colour channel, reading from a copy so every
// output sees unsharpened values. The one-pixel border keeps its pixels, and inner pixels get
// alpha 255. A buffer smaller than 3×3 is left unchanged.
void SharpenBuffer(Bitmap32& buffer, double weight) {
  const int w = buffer.Width(), h = buffer.Height();
  if (w < 3 || h < 3) return;
  const Bitmap32 copy = buffer;
  for (int y = 1; y < h - 1; ++y) {
    const uint32_t* up = copy.ScanLine(y - 1);
    const uint32_t* mid = copy.ScanLine(y);
    const uint32_t* down = copy.ScanLine(y + 1);
    uint32_t* out = buffer.ScanLine(y);
    for (int x = 1; x < w - 1; ++x) {
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        auto c = [shift](uint32_t p) { return int((p >> shift) & 0xFF); };
        const int around = c(up[x - 1]) + c(up[x]) + c(up[x + 1]) + c(mid[x - 1]) + c(mid[x + 1]) + c(down[x - 1]) +
                           c(down[x]) + c(down[x + 1]);
        const int sum = 8 * c(mid[x]) - around;
        // Example: a channel of 100 among neighbours of 80 with weight 0.087 gives sum 160, and
        // 0.087·160 ≈ 14, so the result is 114.
        const int v = std::clamp(Round(weight * sum) + c(mid[x]), 0, 255);
        result |= uint32_t(v) << shift;
      }
      out[x] = result;
    }
  }
}

void TSharpenBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  // Strength 100 gives the weight 100/1150 ≈ 0.087.
  SharpenBuffer(FBuffer, FStrength / 1150.0);
}

TBurnBrush::TBurnBrush() {
  FBurnLUT.fill(0);
  // The table is zeroed and then built from the default exposure, mode and direction, so it is
  // valid before any setter runs.
  BuildDodgeBurnLUT(FExposure, FBurnLUT, FBurn, FDodgeBurnMode);
}

void TBurnBrush::SetExposure(int exposure) {
  // Exposure is capped at 100. Each setter returns early when nothing changes, and otherwise
  // rebuilds the table with the new value before storing it.
  exposure = std::min(exposure, 100);
  if (exposure == FExposure) return;
  BuildDodgeBurnLUT(exposure, FBurnLUT, FBurn, FDodgeBurnMode);
  FExposure = uint8_t(exposure);
}

void TBurnBrush::SetMode(TDodgeBurnMode mode) {
  if (mode == FDodgeBurnMode) return;
  BuildDodgeBurnLUT(FExposure, FBurnLUT, FBurn, mode);
  FDodgeBurnMode = mode;
}

void TBurnBrush::SetBurn(bool burn) {
  if (burn == FBurn) return;
  BuildDodgeBurnLUT(FExposure, FBurnLUT, burn, FDodgeBurnMode);
  FBurn = burn;
}

void TBurnBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  const int64_t n = FBuffer.PixelCount();
  uint32_t* p = FBuffer.Bits();
  // Each channel goes through the table, and alpha becomes 255.
  for (int64_t k = 0; k < n; ++k)
    p[k] = Argb(255, FBurnLUT[RedOf(p[k])], FBurnLUT[GreenOf(p[k])], FBurnLUT[BlueOf(p[k])]);
}

// Pushes v away from 127 by its distance times strength/255: strength 128 moves 100 to 87 and 200
// to 236, while 127 never moves.
int ContrastChannel(int v, int32_t strength) {
  const int d = std::abs(127 - v) * strength / 255;
  return std::clamp(v > 127 ? v + d : v - d, 0, 255);
}

void TContrastBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  // The table is rebuilt on every dab from the current strength, and each pixel keeps its alpha.
  std::array<uint8_t, 256> table;
  for (int v = 0; v < 256; ++v) table[size_t(v)] = uint8_t(ContrastChannel(v, FStrength));
  const int64_t n = FBuffer.PixelCount();
  uint32_t* p = FBuffer.Bits();
  for (int64_t k = 0; k < n; ++k)
    p[k] = (p[k] & 0xFF000000u) | (uint32_t(table[RedOf(p[k])]) << 16) | (uint32_t(table[GreenOf(p[k])]) << 8) |
           table[BlueOf(p[k])];
}

namespace {

// Graphics32's hue, saturation and lightness, each 0..1, as 32-bit floats.
void RgbToHsl(TColor32 c, float& H, float& S, float& L) {
  // Example: pure red gives H 0, S 1 and L 0.5; any grey gives H and S of 0.
  const float r = RedOf(c) / 255.0f, g = GreenOf(c) / 255.0f, b = BlueOf(c) / 255.0f;
  const float cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
  L = (cmax + cmin) * 0.5f;
  if (cmax == cmin) {
    H = 0;
    S = 0;
    return;
  }
  const float d = cmax - cmin;
  S = L < 0.5f ? d / (cmax + cmin) : d / (2 - cmax - cmin);
  if (r == cmax)
    H = (g - b) / d;
  else if (g == cmax)
    H = 2 + (b - r) / d;
  else
    H = 4 + (r - g) / d;
  H /= 6;
  // H is a fraction of a turn, from 0 to 1. A negative sector, from red-max colours, is wrapped
  // into range.
  if (H < 0) H += 1;
}

TColor32 HslToRgb(float H, float S, float L) {
  if (S == 0) {
    const uint32_t v = uint32_t(std::clamp(Round(255 * L), 0, 255));
    return Argb(255, v, v, v);
  }
  const float m2 = L <= 0.5f ? L * (1 + S) : L + S - L * S;
  const float m1 = 2 * L - m2;
  auto hue = [&](float h) {
    h -= std::floor(h);
    double v;
    if (6 * h < 1)
      v = m1 + (m2 - m1) * h * 6;
    else if (2 * h < 1)
      v = m2;
    else if (3 * h < 2)
      v = m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    else
      v = m1;
    return uint32_t(std::clamp(Round(255 * v), 0, 255));
  };
  // The three channels read the hue a third of a turn apart, and alpha is 255.
  return Argb(255, hue(H + 1.0f / 3), hue(H), hue(H - 1.0f / 3));
}

}  // namespace

// Scales saturation by 1 + saturation/255: −255 gives grey, and 255 doubles the saturation, capped
// at 1. A NaN result also falls to 0.
TColor32 ScaleSaturation(TColor32 color, int32_t saturation) {
  float H, S, L;
  RgbToHsl(color, H, S, L);
  float s = S + S * saturation / 255.0f;
  if (s >= 1)
    s = 1;
  else if (!(s > 0))
    s = 0;
  return HslToRgb(H, s, L);
}

void TSaturationBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  CopyAreaClipped(*source_, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  const int64_t n = FBuffer.PixelCount();
  uint32_t* p = FBuffer.Bits();
  // HslToRgb sets the buffer's alpha to 255.
  for (int64_t k = 0; k < n; ++k) p[k] = ScaleSaturation(p[k], FSaturation);
}

// ---- Pattern brushes ---------------------------------------------------------

void TPatternBrush::SetPattern(const Bitmap32& pattern) {
  // SetPattern copies the picture, while SetPatternView only points to the caller's picture, which
  // must stay alive. Null returns to the own copy, which that call has just emptied.
  FPattern = pattern;
  pattern_ = &ownPattern_;
}

void TPatternBrush::SetPatternView(const PictureSource* pattern) {
  FPattern.Reset();
  pattern_ = pattern ? pattern : &ownPattern_;
}

void TPatternBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  const PictureSource& p = *pattern_;
  // A texture repeats: the source point is first reduced into one period, then CopyAreaWrapped
  // covers the tip's overhang. Width 64, SrcX 150 and half width 15 read from 22 − 15 = 7. A
  // non-texture pattern is read once at the source point, clipped.
  if (FIsTexture) {
    if (p.Empty()) return;
    CopyAreaWrapped(p, SrcX % p.Width() - FHalfWidth, SrcY % p.Height() - FHalfHeight, FBuffer);
  } else {
    CopyAreaClipped(p, SrcX - FHalfWidth, SrcY - FHalfHeight, FBuffer);
  }
}

void TCloneStampBrush::SetAltPoint(int X, int Y) {
  FAltPoint.x = X;
  FAltPoint.y = Y;
  // The new point takes effect at the next dab, which measures the offset from that dab's
  // destination.
  FAltChange = true;
  FDx = 0;
  FDy = 0;
}

void TCloneStampBrush::Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  if (!IsReady()) return;
  TPatternBrush::Paint(Dest, SrcX, SrcY, DstX, DstY);
}

void TCloneStampBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int DstX, int DstY) {
  if (!IsReady()) return;
  // Example: a point set at (100, 50) and a first dab at (300, 80) give the offset (−200, −30). A
  // later dab at (310, 80) then reads around (110, 50), so the clone follows the stroke.
  if (FAltChange) {
    FDx = FAltPoint.x - DstX;
    FDy = FAltPoint.y - DstY;
    FAltChange = false;
  }
  const PictureSource& p = *pattern_;
  if (FIsTexture) {
    if (p.Empty()) {
      FBuffer.Clear(0);  // nothing to clone: the dab leaves the picture
      return;
    }
    CopyAreaWrapped(p, SrcX % p.Width() + FDx - FHalfWidth, SrcY % p.Height() + FDy - FHalfHeight, FBuffer);
  } else {
    CopyAreaClipped(p, SrcX + FDx - FHalfWidth, SrcY + FDy - FHalfHeight, FBuffer);
  }
}

// Mixes pattern pixels straight into Dest. The effect is the pattern's pixel at mask column j, row
// i, so the pattern sits on the tip rather than on the source point; mask pixels beyond the
// pattern are skipped.
void TGradientBrush::Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) {
  if (FMask.Empty() || Dest.Empty()) return;
  const PictureSource& p = *pattern_;
  const int pw = p.Width(), ph = p.Height();
  const int sx0 = SrcX - FHalfWidth, sy0 = SrcY - FHalfHeight, dx0 = DstX - FHalfWidth, dy0 = DstY - FHalfHeight;
  auto effect = [&](int i, int j) -> std::optional<uint32_t> {
    if (i >= ph || j >= pw) return std::nullopt;
    return p.Pixel(j, i);
  };
  // The mask's own coordinates stand in for the buffer's.
  const int w = FMask.Width(), h = FMask.Height();
  // The default blend and null both use the inlined blend, but only the default blend's address
  // mixes the effect over the source by the opacity first.
  if (FBlendFunc == &DefaultBrushBlend || FBlendFunc == nullptr)
    DabLoop(InlineDefaultBlend{}, FBlendFunc != nullptr, FMask, *source_, Dest, sx0, sy0, dx0, dy0, 0, 0, w, h,
            FOpacity, effect);
  else
    DabLoop(PointerBlend{FBlendFunc}, true, FMask, *source_, Dest, sx0, sy0, dx0, dy0, 0, 0, w, h, FOpacity, effect);
}

// ---- TGenericBrush -------------------------------------------------------------

float TGenericBrush::Weight(float X, float Y) const {
  // Example: pinch 0 gives k = 1 and a weight that falls linearly, 0.5 at r = 0.5. Pinch 0.5 gives
  // k = 2 and the dome √(1 − r²), 0.866 at r = 0.5. Pinch 1 is a flat 1 inside the circle, and −1
  // weights only the centre.
  const float r = std::hypot(X, Y);
  float pinch;
  if (r <= -1 || r >= 1)
    pinch = 0;
  else if (FPinch == 1)
    pinch = 1;
  else if (FPinch == -1)
    pinch = Round(double(r) * 65536) == 0 ? 1 : 0;
  else {
    const float k = FPinch > 0 ? 1 / (1 - FPinch) : FPinch + 1;
    pinch = std::pow(std::abs(1 - std::abs(std::pow(r, k))), 1 / k);
  }
  // Feather fades the outer part of the radius: feather 0.25 at r = 0.9 gives 0.4. The product is
  // scaled by the pressure; NaN gives 0, and anything above 1 is cut to 1.
  const float feather = FFeather > 0 ? std::clamp((1 - r) / FFeather, 0.0f, 1.0f) : 1.0f;
  const float result = pinch * feather * FPressure;
  if (!(result >= 0)) return 0;
  return std::min(result, 1.0f);
}

// ---- Brush tip -------------------------------------------------------------------

namespace {

// A tip picture larger than this is not worth decoding: the drawn tip serves.
constexpr int kMaxTipFileSide = 4096;

// Looks in the program folder's Res/Brush for a tip picture named after the softness. A missing,
// unreadable or oversized file gives nothing, and the drawn tip is used instead. The size is read
// from the header before decoding, so an oversized file is refused without being loaded.
std::optional<Bitmap32> LoadTipFile(int size, int softness, const QString& programFolder) {
  const QString path =
      programFolder + QStringLiteral("/Res/Brush/") + QString::number(softness) + QStringLiteral(".png");
  if (!QFileInfo(path).isFile()) return std::nullopt;
  const QSize declared = QImageReader(path).size();
  if (!declared.isValid() || declared.width() > kMaxTipFileSide || declared.height() > kMaxTipFileSide)
    return std::nullopt;
  PictureLoadResult loaded = LoadPictureToBitmap32({path});
  if (!loaded.Ok() || loaded.bitmap.Empty()) return std::nullopt;
  // The picture is stretched smoothly to size × size and made opaque like the drawn tip, since
  // only the low byte weighs.
  Bitmap32 tip(loaded.bitmap.Image().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  for (int y = 0; y < tip.Height(); ++y) {
    uint32_t* row = tip.ScanLine(y);
    for (int x = 0; x < tip.Width(); ++x) row[x] |= 0xFF000000u;
  }
  return tip;
}

}  // namespace

Bitmap32 BuildBrushTip(int size, int softness, const QString& programFolder) {
  // A size below 1 gives an empty tip, and as a mask that makes a brush paint nothing.
  if (size < 1) return {};
  if (std::optional<Bitmap32> file = LoadTipFile(size, softness, programFolder)) return std::move(*file);

  Bitmap32 tip(size, size);
  tip.Clear(kOpaqueWhite);
  const double soft = 5.0 * softness;
  // Softness shrinks the black disc before the blur spreads it. Softness 10 gives soft 50, so a
  // 60-pixel tip has diameter 60 − 0.5·30 = 45, followed by a blur of 50·60/270 ≈ 11.1.
  const double diameter = size - (soft / 100) * (size / 2.0);
  const double radius = diameter / 2, centre = size / 2.0;
  constexpr int kPoints = 512;
  constexpr double kStep = 6.28 / 511;  // 6.28, not 2π: the outline's last point falls short
  QPolygonF polygon;
  polygon.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i)
    polygon << QPointF(centre + radius * std::cos(i * kStep), centre + radius * std::sin(i * kStep));
  {
    QPainter painter(&tip.Image());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
  }
  if (soft > 0) {
    std::optional<BusyCursor> busy;
    // The busy cursor shows only for large blurs: soft above 80, which is softness 17 and up, on
    // tips wider than 100 pixels.
    if (soft > 80 && size > 100) busy.emplace();
    SelectiveGaussianBlurSeparable(tip, tip, float(soft * size / 270));
  }
  return tip;
}

}  // namespace idsnap::retouch
