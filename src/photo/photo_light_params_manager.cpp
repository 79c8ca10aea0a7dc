/*
 * Moves the shadows-and-lights values between three places: the page's controls (ToFormState,
 * FromFormState), the preset file (ReadParams, WriteParams) and the project's effects
 * (ProjectParams, RenderedPhoto). Values coming from the controls or from the file are clamped to
 * the page's ranges, so the project only receives values within them. Presets are matched by name
 * in List.
 */
#include "photo/photo_light_params_manager.h"

#include <algorithm>

#include "foundation/numerics.h"
#include "foundation/utils.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

// Clamps in 64 bits before narrowing, so a value beyond int32 is still clamped correctly. For
// example, 250 in kLightenRange gives 200, and 0 gives 2.
int32_t In(int64_t v, LightsRange r) { return int32_t(EnsureRange<int64_t>(v, r.min, r.max)); }

}  // namespace

TPhotoLightParamsManager::TPhotoLightParamsManager(TIdsnapProject* project, PhotoLightParamsForm* form)
    : AdjustmentEditor(QStringLiteral("Light.data"), form), project_(project) {}

PhotoLightParamsFormState TPhotoLightParamsManager::ToFormState(const TPhotoLightParams& p) {
  PhotoLightParamsFormState s;
  s.LightenDarkAreas = p.LightenDarkAreas;
  s.DimmingLightAreas = p.DimmingLightAreas;
  s.Detailing = p.Detailing;
  s.Saturation = p.Saturation;
  s.Realism = p.Realism;
  s.DepthOfProcessing = p.DepthOfProcessing;
  // Only exactly 1 checks the box; any other stored value shows it as off.
  s.ContrastEnhancement = p.ContrastEnhancement == 1;
  return s;
}

void TPhotoLightParamsManager::FromFormState(const PhotoLightParamsFormState& s, TPhotoLightParams& p) {
  p.LightenDarkAreas = In(s.LightenDarkAreas, kLightenRange);
  p.DimmingLightAreas = In(s.DimmingLightAreas, kDimmingRange);
  p.Detailing = In(s.Detailing, kDetailingRange);
  p.Saturation = In(s.Saturation, kLightSaturationRange);
  p.Realism = In(s.Realism, kRealismRange);
  p.DepthOfProcessing = In(s.DepthOfProcessing, kDepthRange);
  // The check box becomes 1 or 0, the only values ReadParams accepts.
  p.ContrastEnhancement = s.ContrastEnhancement ? 1 : 0;
}

bool TPhotoLightParamsManager::LeavesPresets(ChangeSender sender) {
  // Every other sender gives false.
  return sender == ChangeSender::Gauge || sender == ChangeSender::ColorShape || sender == ChangeSender::CheckBox;
}

TPhotoLightParams* TPhotoLightParamsManager::ProjectParams() {
  // Without a project there is nothing to edit, and the caller gets null.
  return project_ ? &project_->Effects().PhotoLightParams : nullptr;
}

// FinalBitmap re-applies the effects to the cached cut on every call, and gives null when the
// photo cannot be made.
const Bitmap32* TPhotoLightParamsManager::RenderedPhoto() { return project_ ? project_->FinalBitmap() : nullptr; }

bool TPhotoLightParamsManager::FindPreset(const QString& Name) const {
  return std::any_of(List.begin(), List.end(), [&](const auto& p) { return p->Name == Name; });
}

void TPhotoLightParamsManager::RenamePreset(const QString& NewName, const QString& LastName) {
  // Only the first preset of that name is found and renamed.
  auto it = std::find_if(List.begin(), List.end(), [&](const auto& p) { return p->Name == LastName; });
  if (it == List.end()) return;
  // Two presets of one name could no longer be told apart.
  if (FindPreset(NewName)) {
    ShowMessageBox(kMsgPresetNameTaken, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  (*it)->Name = NewName;
}

void TPhotoLightParamsManager::DeletePresetLow(const QString& Name) {
  // Removes every preset of that name, not only the first; an unknown name removes nothing.
  std::erase_if(List, [&](const auto& p) { return p->Name == Name; });
}

void TPhotoLightParamsManager::ReadParams(const TProjectFile& file, const TElementDocXML* element,
                                          TPhotoLightParams& p) const {
  // Clearing first makes each missing key fall back to the neutral value, which is also passed as
  // the read's default.
  p.Clear();
  p.Name = file.ReadString(element, u"Name", QString());
  p.LightenDarkAreas = In(file.ReadInteger(element, u"LightenDarkAreas", p.LightenDarkAreas), kLightenRange);
  p.DimmingLightAreas = In(file.ReadInteger(element, u"DimmingLightAreas", p.DimmingLightAreas), kDimmingRange);
  p.Detailing = In(file.ReadInteger(element, kLightsDetailingKey, p.Detailing), kDetailingRange);
  p.Saturation = In(file.ReadInteger(element, u"Saturation", p.Saturation), kLightSaturationRange);
  p.Realism = In(file.ReadInteger(element, u"Realism", p.Realism), kRealismRange);
  p.DepthOfProcessing = In(file.ReadInteger(element, u"DepthOfProcessing", p.DepthOfProcessing), kDepthRange);
  // A stored flag out of 0..1 is clamped, so 5 reads as 1.
  p.ContrastEnhancement = In(file.ReadInteger(element, u"ContrastEnhancement", p.ContrastEnhancement), {0, 1});
}

void TPhotoLightParamsManager::WriteParams(TProjectFile& file, TElementDocXML* element,
                                           const TPhotoLightParams& p) const {
  file.WriteString(element, QStringLiteral("Name"), p.Name);
  file.WriteInteger(element, QStringLiteral("LightenDarkAreas"), p.LightenDarkAreas);
  file.WriteInteger(element, QStringLiteral("DimmingLightAreas"), p.DimmingLightAreas);
  // Uses the same keys ReadParams reads, so a written preset reads back unchanged; nothing is
  // clamped on the way out.
  file.WriteInteger(element, kLightsDetailingKey, p.Detailing);
  file.WriteInteger(element, QStringLiteral("Saturation"), p.Saturation);
  file.WriteInteger(element, QStringLiteral("Realism"), p.Realism);
  file.WriteInteger(element, QStringLiteral("DepthOfProcessing"), p.DepthOfProcessing);
  file.WriteInteger(element, QStringLiteral("ContrastEnhancement"), p.ContrastEnhancement);
}

}  // namespace idsnap
