/*
 * Copies shooting-parameter states between the model's view and dialog widgets in both directions:
 * the Show functions fill widgets from the view, and the Read functions write the user's choices
 * back. The settings dialog is handled generically, by looking up each parameter kind's combo box
 * or check box and applying the shared per-control helpers. The picture-style and white-balance
 * shift dialogs are copied field by field.
 */
#include "remote/ui/params_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_whitebalance_shift.h"

namespace remote {

namespace {

using K = RemoteParamKind;

// An index the list holds, else none.
int ItemOrNone(const QComboBox* box, int index) { return index >= 0 && index < box->count() ? index : -1; }

// Compares the count and each item's text in order, so a reordered list counts as different and is
// refilled.
bool HoldsItems(const QComboBox* box, const QStringList& items) {
  if (box->count() != items.size()) return false;
  for (int i = 0; i < items.size(); ++i)
    if (box->itemText(i) != items[i]) return false;
  return true;
}

}  // namespace

void ShowParamControl(QComboBox* box, const ParamControlState& state) {
  // Keeps the clear, refill and selection below from emitting change signals, so the dialog's
  // handlers do not take these updates for user edits.
  const QSignalBlocker quiet(box);
  // The lists are shown again on every change of quality and every reading
  // of the camera: refilled only when they differ.
  if (!HoldsItems(box, state.items)) {
    box->clear();
    box->addItems(state.items);
  }
  // A filled list shows nothing until a value is chosen.
  box->setCurrentIndex(ItemOrNone(box, state.selected));
  box->setEnabled(state.enabled);
}

void ShowParamControl(QCheckBox* box, const ParamControlState& state) {
  const QSignalBlocker quiet(box);
  box->setChecked(state.checked);
  box->setEnabled(state.enabled);
}

// Gives -1 when nothing is selected, the same value ItemOrNone uses for none.
void ReadParamControl(const QComboBox* box, ParamControlState& state) { state.selected = box->currentIndex(); }

void ReadParamControl(const QCheckBox* box, ParamControlState& state) { state.checked = box->isChecked(); }

// Each parameter kind maps to at most one widget of each type; unlisted kinds give null, which
// ForEachSettingsControl skips.
QComboBox* SettingsComboBox(const TFormSettings& form, RemoteParamKind kind) {
  switch (kind) {
    case K::StrobeSetting:
      return form.ComboBoxFlash;
    case K::ExposureComp:
      return form.ComboBoxExpComp;
    case K::StrobeCompSetting:
      return form.ComboBoxFlashComp;
    case K::ImageMode:
      return form.ComboBoxImageMode;
    case K::AFDistance:
      return form.ComboBoxAFDistance;
    case K::AFFocusingPoint:
      return form.ComboBoxAFFocusingPoint;
    case K::PhotoEffect:
      return form.ComboBoxPhotoEffect;
    case K::Contrast:
      return form.ComboBoxContrast;
    case K::ImageSizePic2RAW:
      return form.ComboBoxSizePic2;
    case K::CompQualityPic2RAW:
      return form.ComboBoxQualityPic2;
    case K::ColorGain:
      return form.ComboBoxColorGain;
    case K::Sharpness:
      return form.ComboBoxSharpness;
    default:
      return nullptr;
  }
}

QCheckBox* SettingsCheckBox(const TFormSettings& form, RemoteParamKind kind) {
  switch (kind) {
    case K::AFAssistLight:
      return form.CheckBoxAFLight;
    case K::Beep:
      return form.CheckBoxBeep;
    default:
      return nullptr;
  }
}

namespace {

// Calls `f` with each parameter's control of the settings dialog.
template <typename F>
void ForEachSettingsControl(const TFormSettings& form, F&& f) {
  // Walks every kind from 0 to kRemoteParamKinds - 1 and tries both lookups, so the generic
  // lambdas below are instantiated for QComboBox and QCheckBox alike.
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<K>(k);
    if (QComboBox* box = SettingsComboBox(form, kind)) f(kind, box);
    if (QCheckBox* box = SettingsCheckBox(form, kind)) f(kind, box);
  }
}

}  // namespace

void ShowInSettingsDialog(TFormSettings& form, const RemoteParamsView& view) {
  ForEachSettingsControl(form, [&](K kind, auto* box) { ShowParamControl(box, view[kind]); });
}

void ReadSettingsDialog(const TFormSettings& form, RemoteParamsView& view) {
  ForEachSettingsControl(form, [&](K kind, const auto* box) { ReadParamControl(box, view[kind]); });
}

void ShowInPictureStyleDialog(TFormPictureStyle& form, const RemoteParamsView& view) {
  // Indices outside the lists clear the selection instead of picking an item; unlike
  // ShowParamControl, no signals are blocked here, so the widgets' change handlers may run.
  form.ComboBoxPictureStyle->setCurrentIndex(ItemOrNone(form.ComboBoxPictureStyle, view.pictureStyle));
  form.SpinEditContrast->setValue(view.styleContrast);
  form.SpinEditSharpness->setValue(view.styleSharpness);
  form.SpinEditSaturation->setValue(view.styleSaturation);
  form.SpinEditColorTone->setValue(view.styleColorTone);
  form.ComboBoxMonochromeFilter->setCurrentIndex(ItemOrNone(form.ComboBoxMonochromeFilter, view.monochromeFilter));
  form.ComboBoxMonochromeTone->setCurrentIndex(ItemOrNone(form.ComboBoxMonochromeTone, view.monochromeTone));
  form.CheckBoxMonochrome->setChecked(view.monochrome);
  // Called explicitly after the tick is set, since setChecked alone does not emit the clicked
  // signal.
  form.CheckBoxMonochromeClick();
}

void ReadPictureStyleDialog(const TFormPictureStyle& form, RemoteParamsView& view) {
  // currentIndex is -1 when a list shows nothing, and that value goes into the view as it is.
  view.pictureStyle = form.ComboBoxPictureStyle->currentIndex();
  view.styleContrast = form.SpinEditContrast->value();
  view.styleSharpness = form.SpinEditSharpness->value();
  view.styleSaturation = form.SpinEditSaturation->value();
  view.styleColorTone = form.SpinEditColorTone->value();
  view.monochrome = form.CheckBoxMonochrome->isChecked();
  view.monochromeFilter = form.ComboBoxMonochromeFilter->currentIndex();
  view.monochromeTone = form.ComboBoxMonochromeTone->currentIndex();
}

void ShowInWhitebalanceShiftDialog(TFormWhitebalanceShift& form, const RemoteParamsView& view) {
  // Qt clamps values outside a slider's range, so reading back can differ from what was shown.
  form.TrackBarWBShiftAB->setValue(view.amberBlue);
  form.TrackBarWBShiftGM->setValue(view.greenMagenta);
}

void ReadWhitebalanceShiftDialog(const TFormWhitebalanceShift& form, RemoteParamsView& view) {
  view.amberBlue = form.TrackBarWBShiftAB->value();
  view.greenMagenta = form.TrackBarWBShiftGM->value();
}

}  // namespace remote
