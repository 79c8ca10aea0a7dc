/*
 * Implements the levels, shadows-and-lights and background parameter sets declared in the header.
 * Levels copy their four channels to and from the levels tool. When any channel is off neutral,
 * they map a bitmap through a fresh TLevels record. Shadows and lights blur a work copy (reduced
 * first for large photos), run the correction on the original and the work copy, and swap the
 * pixels in only at the end. Background replacement records in Assign whether the colour or the
 * shaping values changed, and ApplyToBitmap uses those two flags to choose between rebuilding and
 * recolouring its cached layer before drawing it.
 */
#include "photo/adjustment_params.h"

#include <cmath>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "imaging/draw_over.h"
#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "imaging/levels_engine.h"
#include "imaging/shadows_highlights.h"
#include "photo/background_layer.h"

namespace idsnap {

namespace {

// Bounds every loop over the levels arrays, which TGimpIntValues and TGimpFloatValues size to
// exactly four.
constexpr int kLevelChannels = 4;  // value, red, green, blue

// The levels' four channels into an engine record; alpha stays neutral.
void CopyInto(const TGimpLevels& from, TLevels& to) {
  for (int c = 0; c < kLevelChannels; ++c) {
    to.f_low_input[size_t(c)] = from.InputMinValues[size_t(c)];
    to.f_high_input[size_t(c)] = from.InputMaxValues[size_t(c)];
    to.f_low_output[size_t(c)] = from.OutputMinValues[size_t(c)];
    to.f_high_output[size_t(c)] = from.OutputMaxValues[size_t(c)];
    to.f_gamma[size_t(c)] = from.InputGammaValues[size_t(c)];
  }
}

}  // namespace

// ---------------------------------------------------------------- levels

void TGimpLevels::Clear() {
  ActiveChannel = 0;
  InputMinValues.fill(0);
  InputMaxValues.fill(255);
  OutputMinValues.fill(0);
  OutputMaxValues.fill(255);
  InputGammaValues.fill(1.0);
}

void TGimpLevels::Assign(const TGimpLevelsTool32& tool) {
  // ActiveChannel only records which channel the tool shows; neither IsActive nor ApplyToBitmap
  // reads it.
  ActiveChannel = tool.prty_Channel();
  const TLevels& levels = tool.Levels();
  for (int c = 0; c < kLevelChannels; ++c) {
    InputMinValues[size_t(c)] = levels.f_low_input[size_t(c)];
    InputMaxValues[size_t(c)] = levels.f_high_input[size_t(c)];
    OutputMinValues[size_t(c)] = levels.f_low_output[size_t(c)];
    OutputMaxValues[size_t(c)] = levels.f_high_output[size_t(c)];
    InputGammaValues[size_t(c)] = levels.f_gamma[size_t(c)];
  }
}

void TGimpLevels::PasteTo(TGimpLevelsTool32& tool) const {
  tool.Set_prty_Channel(ActiveChannel);
  CopyInto(*this, tool.Levels());
}

bool TGimpLevels::IsActive() const {
  for (int c = 0; c < kLevelChannels; ++c) {
    // Returns on the first channel off neutral; gamma is compared exactly, so any double other
    // than 1.0, however close, makes the levels active.
    if (InputMinValues[size_t(c)] != 0 || InputMaxValues[size_t(c)] != 255 || OutputMinValues[size_t(c)] != 0 ||
        OutputMaxValues[size_t(c)] != 255 || InputGammaValues[size_t(c)] != 1.0)
      return true;
  }
  return false;
}

void TGimpLevels::ApplyToBitmap(Bitmap32* bitmap) const {
  if (!bitmap || bitmap->Empty() || !IsActive()) return;
  // The tool's map without its copy of the photo: the same tables. A
  // failure goes to the caller, which reports it.
  TLevels levels;
  CopyInto(*this, levels);
  ApplyLevelsToBitmap(*bitmap, levels);
}

// ---------------------------------------------------------------- shadows and lights

bool TPhotoLightParams::IsNeutral() const {
  // Name is left out, so a renamed preset with default values still counts as neutral and skips
  // the whole correction.
  return LightenDarkAreas == kLightenDarkAreas && DimmingLightAreas == kDimmingLightAreas && Detailing == kDetailing &&
         Saturation == kSaturation && Realism == kRealism && DepthOfProcessing == kDepthOfProcessing &&
         ContrastEnhancement == kContrastEnhancement;
}

std::array<int32_t, 7> TPhotoLightParams::CorrectionBlock() const {
  // Defaults give {0, 20, 85, 50, 50, 50, 170}: dimming comes before lightening, saturation fills
  // two slots and depth is passed as 100 minus it.
  return {DimmingLightAreas, LightenDarkAreas, Detailing, Saturation, Saturation, 100 - DepthOfProcessing, Realism};
}

void TPhotoLightParams::ApplyToBitmap(Bitmap32* bitmap) const {
  if (!bitmap || bitmap->Empty() || IsNeutral()) return;
  // A failure leaves the photo as it was and goes to the caller, which
  // reports it: a photo without its adjustment must not pass for the result.
  const Bitmap32& original = *bitmap;
  Bitmap32 work;
  // The blur reads the untouched original; MakeLightsWorkCopy gives work the original's size,
  // which the correction below relies on for both buffers.
  MakeLightsWorkCopy(original, work, LightsBlurRadius(Realism));
  const std::array<int32_t, 7> block = CorrectionBlock();
  AdjustShadowsHighlights(original.Bits(), work.Bits(), original.Width(), original.Height(), block.data());
  // Only the value 1 switches auto contrast on; any other non-zero value still makes IsNeutral
  // false and runs the rest.
  if (ContrastEnhancement == 1) AutoContrastLuminance(work);
  // The photo's pixels change only here, after every step has returned.
  bitmap->TakePixels(work);
  bitmap->DrawMode = dmBlend;
}

// Realism 0 gives 0.01, so the radius is never zero.
double LightsBlurRadius(int32_t realism) { return realism / 100.0 * 10 + 0.01; }

QSize LightsBlurSize(int width, int height) {
  // Either side under the limit keeps full size, e.g. 2000 × 300 stays 2000 × 300.
  if (width < kLightsFullSizeBelow || height < kLightsFullSizeBelow) return {width, height};
  // The longer side becomes 250 and the shorter is scaled and rounded, at least 1: 1200 × 400
  // gives 250 × 83 (250 × 400 ÷ 1200 = 83.3). A square takes the second branch and becomes 250 ×
  // 250.
  auto side = [](int a, int b) { return std::max(1, int(std::nearbyint(double(kLightsReducedSide) * a / b))); };
  if (height > width) return {side(width, height), kLightsReducedSide};
  return {kLightsReducedSide, side(height, width)};
}

void MakeLightsWorkCopy(const Bitmap32& source, Bitmap32& dest, double radius) {
  const QSize size = LightsBlurSize(source.Width(), source.Height());
  // Small photos: a plain copy, blurred in place at full size.
  if (size == QSize(source.Width(), source.Height())) {
    dest.SetSize(source.Width(), source.Height());
    MatView(source).copyTo(MatView(dest));
    GBlur(dest, radius);
    return;
  }
  Bitmap32 reduced(size.width(), size.height());
  // small views reduced's pixels, and resize keeps that buffer when size and type already match,
  // so the blur on reduced is what the enlargement below reads.
  cv::Mat small = MatView(reduced);
  cv::resize(MatView(source), small, small.size(), 0, 0, cv::INTER_CUBIC);
  GBlur(reduced, radius);
  dest.SetSize(source.Width(), source.Height());
  cv::Mat full = MatView(dest);
  cv::resize(small, full, full.size(), 0, 0, cv::INTER_CUBIC);
}

// ---------------------------------------------------------------- background

TBackgroundParams::TBackgroundParams(bool createBitmap) {
  if (createBitmap) {
    FBackgroundBitmap.emplace();
    FBackgroundBitmap->DrawMode = dmBlend;
    FBackgroundBitmap->Resampler = ResamplerKind::Linear;
  }
  // Clear sets the defaults and both flags whether or not a layer was made.
  Clear();
}

void TBackgroundParams::Clear() {
  Enabled = false;
  HandMade = false;
  NewColor = kNewColor;
  ReplaceColor = kReplaceColor;
  Method = bmBorder;
  StepColor = kStepColor;
  StepTone = kStepTone;
  DepthBorder = kDepthBorder;
  Name.clear();
  if (FBackgroundBitmap) FBackgroundBitmap->Reset();
  FChangeColor = false;
  FChangeParams = false;
}

void TBackgroundParams::Assign(const TBackgroundParams& source) {
  // Both flags compare the values held before the copy with the source's, so they must be set
  // before the assignments below. Enabled counts as a shaping change; HandMade and Name never
  // count.
  FChangeColor = NewColor != source.NewColor;
  FChangeParams = ReplaceColor != source.ReplaceColor || Method != source.Method || StepColor != source.StepColor ||
                  StepTone != source.StepTone || DepthBorder != source.DepthBorder || Enabled != source.Enabled;
  Enabled = source.Enabled;
  HandMade = source.HandMade;
  Name = source.Name;
  NewColor = source.NewColor;
  ReplaceColor = source.ReplaceColor;
  Method = source.Method;
  StepColor = source.StepColor;
  StepTone = source.StepTone;
  DepthBorder = source.DepthBorder;
}

void TBackgroundParams::ApplyToBitmap(Bitmap32* bitmap, bool autoBgEnabled) {
  if (bitmap && !bitmap->Empty() && Enabled && FBackgroundBitmap) {
    Bitmap32& layer = *FBackgroundBitmap;
    // Re-evaluated after a rebuild, which may resize or empty the layer.
    auto fits = [&] { return layer.Width() == bitmap->Width() && layer.Height() == bitmap->Height(); };
    bool draw = true;
    // Without autoBgEnabled a changed or mis-sized layer is not rebuilt: a hand-made shape only
    // takes a new colour, and a mis-sized layer is then not drawn.
    if ((layer.Empty() || FChangeParams || !fits()) && autoBgEnabled)
      draw = RebuildBackgroundLayer(*bitmap, layer, *this);
    else if (FChangeColor)
      RecolourBackgroundLayer(NewColor, layer);
    // A failed rebuild returns false with the layer emptied, so nothing half-built is drawn.
    if (draw && fits()) DrawOver(*bitmap, layer, 0, 0);
  }
  // Cleared in every case, drawn or not, so each recorded change is acted on by at most one call.
  FChangeParams = false;
  FChangeColor = false;
}

}  // namespace idsnap
