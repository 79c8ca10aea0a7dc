#include "photo/adjustment_params.h"

#include <exception>

#include "imaging/levels_engine.h"

namespace idsnap {

namespace {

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
    if (InputMinValues[size_t(c)] != 0 || InputMaxValues[size_t(c)] != 255 || OutputMinValues[size_t(c)] != 0 ||
        OutputMaxValues[size_t(c)] != 255 || InputGammaValues[size_t(c)] != 1.0)
      return true;
  }
  return false;
}

void TGimpLevels::ApplyToBitmap(Bitmap32* bitmap) const {
  if (!bitmap || bitmap->Empty() || !IsActive()) return;
  try {
    // The tool's map without its copy of the photo: the same tables.
    TLevels levels;
    CopyInto(*this, levels);
    ApplyLevelsToBitmap(*bitmap, levels);
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- shadows and lights

bool TPhotoLightParams::IsNeutral() const {
  return LightenDarkAreas == kLightenDarkAreas && DimmingLightAreas == kDimmingLightAreas &&
         Detailing == kDetailing && Saturation == kSaturation && Realism == kRealism &&
         DepthOfProcessing == kDepthOfProcessing && ContrastEnhancement == kContrastEnhancement;
}

void TPhotoLightParams::ApplyToBitmap(Bitmap32*) const {}

// ---------------------------------------------------------------- background

TBackgroundParams::TBackgroundParams(bool createBitmap) {
  if (createBitmap) {
    FBackgroundBitmap.emplace();
    FBackgroundBitmap->DrawMode = dmBlend;
    FBackgroundBitmap->Resampler = ResamplerKind::Linear;
  }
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

void TBackgroundParams::ApplyToBitmap(Bitmap32*, bool) {
  FChangeParams = false;
  FChangeColor = false;
}

}  // namespace idsnap
