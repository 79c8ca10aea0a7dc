// Copies the shooting-parameter controls' states between the model's view
// and the widgets of the settings, picture-style and white-balance shift
// dialogs (the main window does the same for its own lists).
#pragma once

#include "remote/remote_params_model.h"

class QCheckBox;
class QComboBox;

namespace remote {

class TFormPictureStyle;
class TFormSettings;
class TFormWhitebalanceShift;

// One list or check box: items, enabled state and what it shows.
void ShowParamControl(QComboBox* box, const ParamControlState& state);
void ShowParamControl(QCheckBox* box, const ParamControlState& state);
// What the user changed: the selection or the tick.
void ReadParamControl(const QComboBox* box, ParamControlState& state);
void ReadParamControl(const QCheckBox* box, ParamControlState& state);

// The settings dialog's combo box or check box of a parameter; null for the
// parameters the dialog does not hold.
QComboBox* SettingsComboBox(const TFormSettings& form, RemoteParamKind kind);
QCheckBox* SettingsCheckBox(const TFormSettings& form, RemoteParamKind kind);

void ShowInSettingsDialog(TFormSettings& form, const RemoteParamsView& view);
void ReadSettingsDialog(const TFormSettings& form, RemoteParamsView& view);
void ShowInPictureStyleDialog(TFormPictureStyle& form, const RemoteParamsView& view);
void ReadPictureStyleDialog(const TFormPictureStyle& form, RemoteParamsView& view);
void ShowInWhitebalanceShiftDialog(TFormWhitebalanceShift& form, const RemoteParamsView& view);
void ReadWhitebalanceShiftDialog(const TFormWhitebalanceShift& form, RemoteParamsView& view);

}  // namespace remote
