// The exemplar-based fill of the retouching brush (Criminisi, Pérez and
// Toyama): the area under the tip is filled patch by patch from the ring of
// known pixels around it, the most structured front pixels first.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "retouch/brush_engine.h"

namespace idsnap::retouch {

// The buffer holds the tip plus a border of a third of its size on each side, which is the ring
// the fill copies from; a 30x30 tip gives borders of 10 and a 50x50 buffer. An empty tip drops the
// buffer, so PrepareBuffer then does nothing.
void TRetouchingBrush::MaskChanged() {
  if (FMask.Empty()) {
    FBorderX = FBorderY = 0;
    FBuffer.Reset();
    return;
  }
  FBorderX = uint8_t(FMask.Width() / 3);  // kept in a byte
  FBorderY = uint8_t(FMask.Height() / 3);
  FBuffer.SetSize(FMask.Width() + 2 * FBorderX, FMask.Height() + 2 * FBorderY);
}

namespace {

// Source pixels are known. Front pixels are unknown pixels that touch a known pixel or the
// buffer's edge. Target pixels are the rest of the unknown area.
enum Mark : int32_t { kSource = 0, kTarget = 1, kFront = 2 };

// The fill works on doubles copied from the buffer; each fill updates these arrays and the buffer
// together and marks the filled pixels known in the temp mask.
struct Inpainter {
  int w, h;
  Bitmap32& buffer;
  Bitmap32& known;  // FTempMask: white where known
  std::vector<double> r, g, b, gray, pri, confid;
  std::vector<int32_t> mark;
  std::vector<char> source;  // candidate patch centres
  // bottom < top means the box of unknown pixels is still empty while Setup scans.
  int top = 0, bottom = -1, left = 0, right = -1;
  static constexpr int R = TRetouchingBrush::kPatchRadius;

  Inpainter(Bitmap32& buf, Bitmap32& tempMask) : w(buf.Width()), h(buf.Height()), buffer(buf), known(tempMask) {
    const size_t n = size_t(w) * size_t(h);
    r.resize(n), g.resize(n), b.resize(n), gray.resize(n), pri.assign(n, 0), confid.resize(n), mark.resize(n);
    source.assign(n, 0);
  }
  size_t At(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
  bool Known(int x, int y) const { return (known.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }

  void MarkPixel(int x, int y) {
    const size_t k = At(x, y);
    if (Known(x, y)) {
      mark[k] = kSource;
      return;
    }
    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    const bool nextToSource = (x > 0 && Known(x - 1, y)) || (x < w - 1 && Known(x + 1, y)) ||
                              (y > 0 && Known(x, y - 1)) || (y < h - 1 && Known(x, y + 1));
    mark[k] = edge || nextToSource ? kFront : kTarget;
  }

  void Setup() {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        MarkPixel(x, y);
        const size_t k = At(x, y);
        confid[k] = mark[k] == kSource ? 1 : 0;
        if (mark[k] != kSource) {
          if (bottom < top) {
            top = bottom = y;
            left = right = x;
          } else {
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
          }
        }
        const uint32_t c = buffer.Pixel(x, y);
        r[k] = RedOf(c), g[k] = GreenOf(c), b[k] = BlueOf(c);
        // A weighted gray from the three channels, used only for the gradients in DataTerm.
        gray[k] = (3735.0 * r[k] + 19267.0 * g[k] + 9765.0 * b[k]) / 32767.0;
      }
    // A candidate centre needs its whole (2R+1)-square window known, so only centres at least R
    // from every edge qualify; later fills do not add candidates.
    for (int y = R; y < h - R; ++y)
      for (int x = R; x < w - R; ++x) {
        bool all = true;
        for (int dy = -R; dy <= R && all; ++dy)
          for (int dx = -R; dx <= R && all; ++dx) all = mark[At(x + dx, y + dy)] == kSource;
        source[At(x, y)] = all;
      }
  }

  bool HasCandidate() const { return std::find(source.begin(), source.end(), 1) != source.end(); }

  double ConfidenceTerm(int x, int y) const {
    double sum = 0;
    for (int dy = -R; dy <= R; ++dy)
      for (int dx = -R; dx <= R; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h) sum += confid[At(xx, yy)];
      }
    // The sum is always divided by 81, so a window clipped by the buffer edge scores lower.
    return sum / 81;
  }

  double DataTerm(int x, int y) const {
    // Takes the strongest central-difference gradient among known pixels whose four neighbours are
    // also known; when there is none, the gradient stays zero and so does the term.
    double gx = 0, gy = 0, best = -1;
    for (int dy = -R; dy <= R; ++dy)
      for (int dx = -R; dx <= R; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx <= 0 || yy <= 0 || xx >= w - 1 || yy >= h - 1) continue;
        if (mark[At(xx, yy)] != kSource || mark[At(xx - 1, yy)] != kSource || mark[At(xx + 1, yy)] != kSource ||
            mark[At(xx, yy - 1)] != kSource || mark[At(xx, yy + 1)] != kSource)
          continue;
        const double ggx = (gray[At(xx + 1, yy)] - gray[At(xx - 1, yy)]) / 2;
        const double ggy = (gray[At(xx, yy + 1)] - gray[At(xx, yy - 1)]) / 2;
        const double m = ggx * ggx + ggy * ggy;
        if (m > best) best = m, gx = ggx, gy = ggy;
      }
    // The front's normal from the first two front pixels among the diagonals.
    double n1 = 0.6, n2 = 0.8;
    int found = 0, fx[2] = {0, 0}, fy[2] = {0, 0};
    // The diagonals are visited in the order (-1,-1), (1,-1), (-1,1), (1,1); without two front
    // diagonals, the fixed unit vector (0.6, 0.8) is kept.
    for (int dy = -1; dy <= 1 && found < 2; dy += 2)
      for (int dx = -1; dx <= 1 && found < 2; dx += 2) {
        const int xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= w || yy >= h || mark[At(xx, yy)] != kFront) continue;
        fx[found] = xx, fy[found] = yy, ++found;
      }
    if (found == 2) {
      const double ddx = fx[1] - fx[0], ddy = fy[1] - fy[0];
      const double len = std::sqrt(ddx * ddx + ddy * ddy);
      n1 = ddy / len, n2 = ddx / len;
    }
    // Example: gradient (0, 10) with the default normal gives 0.6·10/255 ≈ 0.024.
    return std::abs(n1 * gy - n2 * gx) / 255;
  }

  void Priority(int x, int y) {
    const size_t k = At(x, y);
    pri[k] = mark[k] == kFront ? ConfidenceTerm(x, y) * DataTerm(x, y) : 0;
  }

  // The box never shrinks, so the loop ends once every pixel inside it is known.
  bool BoxOpen() const {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        if (mark[At(x, y)] != kSource) return true;
    return false;
  }

  void Run(const TOnRetouchCalcEvent& onCalc, int maxRounds) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Priority(x, y);
    for (int round = 0; round < maxRounds && BoxOpen(); ++round) {
      // The callback is asked before each round; false stops the fill with what is done so far.
      if (onCalc && !onCalc()) return;
      // If no front pixel has a priority above zero, the fill centres on the box's top-left
      // corner.
      int px = left, py = top;
      double best = 0;
      for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
          const size_t k = At(x, y);
          if (mark[k] == kFront && pri[k] > best) best = pri[k], px = x, py = y;
        }
      // The closest candidate patch; the last among equals.
      double bestSsd = std::numeric_limits<double>::infinity();
      int cx = -1, cy = -1;
      for (int y = R; y < h - R; ++y)
        for (int x = R; x < w - R; ++x) {
          if (!source[At(x, y)]) continue;
          double ssd = 0;
          // Compares every in-bounds pixel of the window around the chosen front pixel; summing
          // stops row by row once the sum passes the best so far, and ties keep the later
          // candidate.
          for (int dy = -R; dy <= R && ssd <= bestSsd; ++dy)
            for (int dx = -R; dx <= R; ++dx) {
              const int xx = px + dx, yy = py + dy;
              if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
              const size_t a = At(xx, yy), c = At(x + dx, y + dy);
              const double dr = r[a] - r[c], dg = g[a] - g[c], db = b[a] - b[c];
              ssd += dr * dr + dg * dg + db * db;
            }
          if (ssd <= bestSsd) bestSsd = ssd, cx = x, cy = y;
        }
      if (cx < 0) return;
      // Taken before filling, so the filled pixels inherit the confidence of the window as it was.
      const double conf = ConfidenceTerm(px, py);
      for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
          const int xx = px + dx, yy = py + dy;
          // Known pixels are never overwritten; only the unknown part of the window takes the
          // candidate's colours.
          if (xx < 0 || yy < 0 || xx >= w || yy >= h || mark[At(xx, yy)] == kSource) continue;
          const size_t a = At(xx, yy), c = At(cx + dx, cy + dy);
          r[a] = r[c], g[a] = g[c], b[a] = b[c], gray[a] = gray[c];
          confid[a] = conf;
          buffer.SetPixel(xx, yy, buffer.Pixel(cx + dx, cy + dy));
          known.SetPixel(xx, yy, kOpaqueWhite);
        }
      // Marks change just outside the patch too, so they are recomputed two pixels beyond it and
      // priorities three pixels beyond, since each depends on the marks around it.
      for (int y = std::max(0, py - R - 2); y <= std::min(h - 1, py + R + 2); ++y)
        for (int x = std::max(0, px - R - 2); x <= std::min(w - 1, px + R + 2); ++x) MarkPixel(x, y);
      for (int y = std::max(0, py - R - 3); y <= std::min(h - 1, py + R + 3); ++y)
        for (int x = std::max(0, px - R - 3); x <= std::min(w - 1, px + R + 3); ++x)
          if (mark[At(x, y)] == kFront) Priority(x, y);
    }
  }
};

}  // namespace

void TRetouchingBrush::PrepareBuffer(Bitmap32&, int SrcX, int SrcY, int, int) {
  if (FBuffer.Empty()) return;
  // The copy starts half a tip and one border up and left of (SrcX, SrcY), so that point lands at
  // the tip's centre in the buffer.
  CopyAreaMirrored(*source_, SrcX - FHalfWidth - FBorderX, SrcY - FHalfHeight - FBorderY, FBuffer);
  FTempMask.SetSize(FBuffer.Width(), FBuffer.Height());
  // Everything is known except the tip's non-white pixels, which are what gets filled.
  FTempMask.Clear(kOpaqueWhite);
  for (int y = 0; y < FMask.Height(); ++y)
    for (int x = 0; x < FMask.Width(); ++x)
      FTempMask.SetPixel(FBorderX + x, FBorderY + y,
                         (FMask.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? kOpaqueWhite : kTransparentBlack);
  Inpainter fill(FBuffer, FTempMask);
  fill.Setup();
  // A brush too small for a whole known patch has nothing to copy from.
  if (!fill.HasCandidate()) return;
  // kMaxRounds caps the number of patches copied for each dab.
  fill.Run(OnCalc, kMaxRounds);
}

}  // namespace idsnap::retouch
