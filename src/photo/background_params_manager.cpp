/*
 * Edits the background-replacement settings through the background page and mirrors them into the
 * project's effects. ToFormState and FromFormState convert between the settings and the page's
 * control values, clamping the gauges. FormToBackgroundParams reads the controls into
 * ActiveParams, copies them into the project, shows the re-rendered photo, updates the preset
 * selection and records history. ReadParams and WriteParams store presets as named integer
 * attributes.
 */
#include "photo/background_params_manager.h"

#include "foundation/numerics.h"
#include "foundation/utils.h"
#include "photo/background_layer.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

// Clamps in 64 bits before narrowing, so a huge stored value cannot wrap: 150 for StepColor gives
// 100, and -5 for DepthBorder gives 0.
int32_t In(int64_t v, BackgroundRange r) { return int32_t(EnsureRange<int64_t>(v, r.min, r.max)); }

}  // namespace

TBackgroundParamsManager::TBackgroundParamsManager(TIdsnapProject* project, BackgroundParamsForm* form)
    : AdjustmentEditor(QStringLiteral("Backgrounds.data"), form), project_(project) {}

TBackgroundParams* TBackgroundParamsManager::ProjectParams() {
  // Points into the project's own effects, so writes through it change the project directly.
  return project_ ? &project_->Effects().BackgroundParams : nullptr;
}

const Bitmap32* TBackgroundParamsManager::RenderedPhoto() { return project_ ? project_->FinalBitmap() : nullptr; }

BackgroundParamsFormState TBackgroundParamsManager::ToFormState(const TBackgroundParams& p) {
  BackgroundParamsFormState s;
  s.NewColor = p.NewColor;
  s.ReplaceColor = p.ReplaceColor;
  // Only bmFull checks the box; any other method shows it unchecked.
  s.FullFill = p.Method == bmFull;
  s.StepColor = p.StepColor;
  s.StepTone = p.StepTone;
  s.DepthBorder = p.DepthBorder;
  return s;
}

void TBackgroundParamsManager::FromFormState(const BackgroundParamsFormState& s, TBackgroundParams& p) {
  p.NewColor = s.NewColor;
  p.ReplaceColor = s.ReplaceColor;
  p.Method = s.FullFill ? bmFull : bmBorder;
  p.StepColor = In(s.StepColor, kStepColorRange);
  p.StepTone = In(s.StepTone, kStepToneRange);
  p.DepthBorder = In(s.DepthBorder, kDepthBorderRange);
}

void TBackgroundParamsManager::SaveActiveParams(const QString& Name) {
  ActiveParams.Name = Name;
  // The name is set on the active settings first so the copy carries it; the active settings keep
  // their own Enabled.
  auto copy = Copy(ActiveParams);
  copy->Enabled = true;
  List.push_back(std::move(copy));
}

void TBackgroundParamsManager::SelectParams(int32_t Index) {
  AdjustmentManager<TBackgroundParams>::SelectParams(Index);
  // Only a valid index switches replacement on; an out-of-range index leaves Enabled as it was.
  if (Index >= 0 && Index < int32_t(List.size())) ActiveParams.Enabled = true;
}

void TBackgroundParamsManager::ActiveTakenFromProject() {
  // With replacement already on, the user's replace colour is kept untouched.
  if (!project_ || ActiveParams.Enabled) return;
  // The guess is taken from the cut before any adjustment.
  if (project_->Croper().DstBitmap().Empty()) project_->FinalBitmap();
  ActiveParams.ReplaceColor = DetectBackgroundColor(project_->Croper().DstBitmap());
}

void TBackgroundParamsManager::FormToBackgroundParams(ChangeSender Sender) {
  // 1. A hand-corrected layer is only recoloured without asking.
  if (ActiveParams.HandMade && Sender != ChangeSender::ColorShape && Sender != ChangeSender::ColorButton) {
    if (ShowMessageBox(kMsgResetHandMadeBackground, {MsgButtons::YesNo, MsgIcon::Question}) == MsgResult::No) {
      // On No the controls return to the stored settings; nothing is applied and no history is
      // added.
      PhotoParamsToForm();
      return;
    }
  }
  // 2, 3.
  if (form_) FromFormState(form_->ReadControls(), ActiveParams);
  // Clear passes None, so a reset leaves replacement off.
  ActiveParams.Enabled = Sender != ChangeSender::None && Sender != ChangeSender::ResetButton;
  // 4, 5. Changed shaping values rebuild the layer over the hand-made one.
  if (project_) {
    TBackgroundParams& project = project_->Effects().BackgroundParams;
    project.Assign(ActiveParams);
    // The hand-made mark is dropped only when ChangeParams reports true.
    if (project.ChangeParams()) ActiveParams.HandMade = false;
    if (form_) form_->ShowCroppedPhoto(RenderedPhoto());
  }
  // 6.
  if (LeavesPresets(Sender)) {
    // With the name cleared, the edited settings no longer count as the named preset.
    ActiveParams.Name.clear();
    if (form_) form_->SelectPreset(GetActiveParamsIndex());
  }
  // 7.
  AddToHistory();
}

void TBackgroundParamsManager::Clear() {
  ActiveParams.Clear();
  PhotoParamsToForm();
  // The order matters: reset, show the defaults on the page, then apply them with None so the
  // project follows.
  FormToBackgroundParams(ChangeSender::None);
}

void TBackgroundParamsManager::ReadParams(const TProjectFile& file, const TElementDocXML* element,
                                          TBackgroundParams& p) const {
  // Cleared first, so every missing attribute falls back to its default.
  p.Clear();
  p.Name = file.ReadString(element, u"Name", QString());
  p.NewColor = TColor(int32_t(file.ReadInteger(element, u"NewColor", int32_t(p.NewColor))));
  p.ReplaceColor = TColor(int32_t(file.ReadInteger(element, u"ReplaceColor", int32_t(p.ReplaceColor))));
  // Clamped to the enum's span, then anything but bmFull reads as bmBorder.
  p.Method = In(file.ReadInteger(element, u"Method", p.Method), {bmBorder, bmFull}) == bmFull ? bmFull : bmBorder;
  p.StepColor = In(file.ReadInteger(element, u"StepColor", p.StepColor), kStepColorRange);
  p.StepTone = In(file.ReadInteger(element, u"StepTone", p.StepTone), kStepToneRange);
  p.DepthBorder = In(file.ReadInteger(element, u"DepthBorder", p.DepthBorder), kDepthBorderRange);
}

void TBackgroundParamsManager::WriteParams(TProjectFile& file, TElementDocXML* element,
                                           const TBackgroundParams& p) const {
  file.WriteString(element, QStringLiteral("Name"), p.Name);
  file.WriteInteger(element, QStringLiteral("NewColor"), int32_t(p.NewColor));
  file.WriteInteger(element, QStringLiteral("ReplaceColor"), int32_t(p.ReplaceColor));
  file.WriteInteger(element, QStringLiteral("Method"), p.Method);
  file.WriteInteger(element, QStringLiteral("StepColor"), p.StepColor);
  file.WriteInteger(element, QStringLiteral("StepTone"), p.StepTone);
  file.WriteInteger(element, QStringLiteral("DepthBorder"), p.DepthBorder);
}

}  // namespace idsnap
