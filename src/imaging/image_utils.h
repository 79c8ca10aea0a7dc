// Small bitmap operations every part of the editor uses: resizing, cropping,
// proportional fitting, rotation about a point, the eye-line angle, masks,
// shadows, frames and the tone curve of the costume layers.
#pragma once

#include <cmath>
#include <cstdint>
#include <opencv2/core/mat.hpp>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"

namespace idsnap {

// A zero-copy 8UC4 view of the pixels (B, G, R, A bytes in memory). Valid while
// the bitmap is neither resized nor copied-on-write.
cv::Mat MatView(Bitmap32& bitmap);
cv::Mat MatView(const Bitmap32& bitmap);

// Nearest-neighbour rotation by `angle` degrees about (cx, cy): an offset
// (x, y) from the centre goes to (x·cos a + y·sin a, −x·sin a + y·cos a), y
// downwards. Source() gives the pixel a destination pixel comes from. The crop
// samples through this same function, so a rotated bitmap and a crop that
// never builds it agree pixel for pixel.
struct Rotation {
  double Cx, Cy, Cos, Sin;
  Rotation(double cx, double cy, double angleDegrees)
      : Cx(cx), Cy(cy), Cos(std::cos(angleDegrees * M_PI / 180.0)), Sin(std::sin(angleDegrees * M_PI / 180.0)) {}
  inline void Source(int x, int y, int& sx, int& sy) const {
    const double dx = x - Cx, dy = y - Cy;
    sx = static_cast<int>(std::floor(Cx + dx * Cos - dy * Sin + 0.5));
    sy = static_cast<int>(std::floor(Cy + dx * Sin + dy * Cos + 0.5));
  }
  // Where a point of the unrotated bitmap lands (floating).
  inline void Forward(double x, double y, double& ox, double& oy) const {
    const double dx = x - Cx, dy = y - Cy;
    ox = Cx + dx * Cos + dy * Sin;
    oy = Cy - dx * Sin + dy * Cos;
  }
  // Where a point of the rotated bitmap came from (floating).
  inline void Backward(double x, double y, double& ox, double& oy) const {
    const double dx = x - Cx, dy = y - Cy;
    ox = Cx + dx * Cos - dy * Sin;
    oy = Cy + dx * Sin + dy * Cos;
  }
};

// Resizes in place with the linear resampler. With keepProportions the
// requested size becomes the rounded fitted size. True unless it fails.
bool ResizeBitmap32(Bitmap32& bitmap, int width, int height, bool keepProportions);
// Resized copy into dst (cleared to transparent black first), using the
// source's resampler kind.
bool ResizeBitmap32To(const Bitmap32& src, Bitmap32& dst, int width, int height, bool keepProportions);
// Cuts rect out in place; parts outside the picture become opaque white.
// Failures leave the bitmap unchanged.
void CropBitmap32(Bitmap32& bitmap, const Rect& rect);

void FitSizeProportional(float& outWidth, float& outHeight, float boxWidth, float boxHeight, float srcWidth,
                         float srcHeight);
// Alignment: 0 left/top, 1 right/bottom, anything else centred.
void FitRectProportional(const FloatRect& box, float srcWidth, float srcHeight, FloatRect& out, int hAlign, int vAlign);
Rect FloatRectToRect(const FloatRect& rect);

// In place, same size, nearest neighbour; the picture is laid over opaque
// white and uncovered corners are white. Nothing for an angle of 0.
void RotateBitmap32(Bitmap32& bitmap, double cx, double cy, double angleDegrees);
float GetEyesAngle(TPoint leftEye, TPoint rightEye);

// Lowers alpha to the mask's intensity (or 255 − intensity when invert).
void ApplyMaskAlpha(Bitmap32& bitmap, const Bitmap32& mask, bool invert);
// Shadow colour and frame colours are 0xAARRGGBB.
void AddSoftShadowToBitmap32(Bitmap32& bitmap, uint32_t shadowColor, int offset, int radius);
void AddBorder(Bitmap32& bitmap, uint32_t color, double widthPercent);
void AddPatternBorder(Bitmap32& bitmap, const Bitmap32& pattern, double widthPercent);
void AdjustToneCurve(Bitmap32& bitmap, int brightness, int contrast, int saturation);

// (R × 61 + G × 174 + B × 21) >> 8
inline uint32_t IntensityOf(uint32_t c) { return (RedOf(c) * 61 + GreenOf(c) * 174 + BlueOf(c) * 21) >> 8; }

}  // namespace idsnap
