#include "photo/photo_params_manager.h"

#include "foundation/numerics.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

int32_t Level(int64_t v) { return int32_t(EnsureRange<int64_t>(v, TPhotoParams::kLevelMin, TPhotoParams::kLevelMax)); }

}  // namespace

TPhotoParamsManager::TPhotoParamsManager(TIdsnapProject* project, PhotoParamsForm* form)
    : AdjustmentEditor(QStringLiteral("BCS.data"), form), project_(project) {}

PhotoParamsFormState TPhotoParamsManager::ToFormState(const TPhotoParams& p) {
  PhotoParamsFormState s;
  s.Brightness = p.Brightness;
  s.Contrast = p.Contrast;
  s.Saturation = p.Saturation;
  s.IntensityR = p.IntensityR;
  s.IntensityG = p.IntensityG;
  s.IntensityB = p.IntensityB;
  s.SharpenIndex = p.SharpenMode;
  s.AutoModeIndex = p.AutoMode;
  return s;
}

void TPhotoParamsManager::FromFormState(const PhotoParamsFormState& s, TPhotoParams& p) {
  p.Brightness = Level(s.Brightness);
  p.Contrast = Level(s.Contrast);
  p.Saturation = Level(s.Saturation);
  p.IntensityR = Level(s.IntensityR);
  p.IntensityG = Level(s.IntensityG);
  p.IntensityB = Level(s.IntensityB);
  p.SharpenMode = EnsureRange(s.SharpenIndex, 0, TPhotoParams::kSharpenModeMax);
  p.AutoMode = EnsureRange(s.AutoModeIndex, 0, TPhotoParams::kAutoModeMax);
}

bool TPhotoParamsManager::LeavesPresets(ChangeSender sender) {
  return sender == ChangeSender::Gauge || sender == ChangeSender::ColorShape || sender == ChangeSender::SharpenCombo ||
         sender == ChangeSender::AutoModeCombo;
}

TPhotoParams* TPhotoParamsManager::ProjectParams() { return project_ ? &project_->Effects().PhotoParams : nullptr; }

const Bitmap32* TPhotoParamsManager::RenderedPhoto() { return project_ ? project_->FinalBitmap() : nullptr; }

void TPhotoParamsManager::ReadParams(const TProjectFile& file, const TElementDocXML* element,
                                     TPhotoParams& params) const {
  const int n = TPhotoParams::kNeutral;
  params.Clear();
  params.Name = file.ReadString(element, u"Name", QString());
  params.Brightness = Level(file.ReadInteger(element, u"Brightness", n));
  params.Contrast = Level(file.ReadInteger(element, u"Contrast", n));
  params.Saturation = Level(file.ReadInteger(element, u"Saturation", n));
  params.IntensityR = Level(file.ReadInteger(element, u"IntensityR", n));
  params.IntensityG = Level(file.ReadInteger(element, u"IntensityG", n));
  params.IntensityB = Level(file.ReadInteger(element, u"IntensityB", n));
  params.SharpenMode =
      int32_t(EnsureRange<int64_t>(file.ReadInteger(element, u"SharpenMode", 0), 0, TPhotoParams::kSharpenModeMax));
  params.AutoMode =
      int32_t(EnsureRange<int64_t>(file.ReadInteger(element, u"AutoMode", 0), 0, TPhotoParams::kAutoModeMax));
}

void TPhotoParamsManager::WriteParams(TProjectFile& file, TElementDocXML* element, const TPhotoParams& p) const {
  file.WriteString(element, QStringLiteral("Name"), p.Name);
  file.WriteInteger(element, QStringLiteral("Brightness"), p.Brightness);
  file.WriteInteger(element, QStringLiteral("Contrast"), p.Contrast);
  file.WriteInteger(element, QStringLiteral("Saturation"), p.Saturation);
  file.WriteInteger(element, QStringLiteral("IntensityR"), p.IntensityR);
  file.WriteInteger(element, QStringLiteral("IntensityG"), p.IntensityG);
  file.WriteInteger(element, QStringLiteral("IntensityB"), p.IntensityB);
  file.WriteInteger(element, QStringLiteral("SharpenMode"), p.SharpenMode);
  file.WriteInteger(element, QStringLiteral("AutoMode"), p.AutoMode);
}

}  // namespace idsnap
