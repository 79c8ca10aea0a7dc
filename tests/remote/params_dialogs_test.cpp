// The three parameter dialogs filled from the model's view and read back.
#include "remote/ui/params_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_whitebalance_shift.h"

namespace remote {
namespace {

using K = RemoteParamKind;

// Shown again with the same list, a box keeps its items and only moves its
// selection; a different list replaces them.
TEST(ParamsDialogs, AListIsRefilledOnlyWhenItChanges) {
  QComboBox box;
  ParamControlState state;
  state.items = {"a", "b", "c"};
  state.enabled = true;
  state.selected = 1;
  ShowParamControl(&box, state);
  int removed = 0;
  // Counts row-removal signals on the box's model, which is how a refill is detected.
  QObject::connect(box.model(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  state.selected = 2;
  // The same items again: no rows are removed, and only the current index moves to 2.
  ShowParamControl(&box, state);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(box.currentIndex(), 2);
  state.items = {"a", "d"};
  state.selected = 5;  // past the list: nothing shown
  ShowParamControl(&box, state);
  // A different list clears the old rows in a single removal signal before adding the new ones.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(1), QStringLiteral("d"));
  // A selection of 5 in a two-item list leaves no current item (index -1).
  EXPECT_EQ(box.currentIndex(), -1);
}

TEST(ParamsDialogs, SettingsDialogShowsTheListsAndGivesBackTheUsersChoice) {
  RemoteReleaseAvailParametersType supported;
  // The support tables are indexed by option value. Beep offers values 1 and 2, and AFAssistLight
  // offers only value 2.
  for (int o = 1; o <= 7; ++o) supported.StrobeSetting[o] = 1;
  supported.Beep = {0, 1, 1};
  supported.AFAssistLight = {0, 0, 1};  // Off only
  for (int o = 1; o <= 5; ++o) supported.CompQuality[o] = supported.CompQualityPic2RAW[o] = 1;
  for (int o = 1; o <= 6; ++o) supported.ImageSizePic2RAW[o] = 1;
  const CameraRemoteParamType lists = BuildParameterLists(AvailRemoteCamerasType::ConnectedCameraParameters, supported);
  RemoteParamsView view;
  // The lists are built for a connected camera, then the view is filled from them.
  // ShowRemoteParams sets the selections, and ComboBoxQualityChange applies the quality rule that
  // disables the second picture's lists when the format is not RAW.
  FillParameterLists(view, lists, supported, true);
  RemoteReleaseParametersType params;
  params.StrobeSetting = RemoteFormatFlashType::RemoteFormatFlashAutoRedEye;
  params.Beep = RemoteFormatBeepType::RemoteFormatBeepOn;
  params.CompQuality = RemoteFormatQualityType::RemoteFormatQualityFine;
  params.CompQualityPic2RAW = RemoteFormatQualityType::RemoteFormatQualityNormal;
  ShowRemoteParams(view, lists, params);
  ComboBoxQualityChange(view, lists);

  TFormSettings form;
  ShowInSettingsDialog(form, view);
  EXPECT_EQ(form.ComboBoxFlash->count(), 7);
  // Seven flash options are offered, and AutoRedEye sits at index 5.
  EXPECT_EQ(form.ComboBoxFlash->currentIndex(), 5);
  EXPECT_EQ(form.ComboBoxFlash->currentText(), QStringLiteral("auto+red eye"));
  EXPECT_TRUE(form.ComboBoxFlash->isEnabled());
  // Not offered: empty and disabled.
  EXPECT_EQ(form.ComboBoxExpComp->count(), 0);
  EXPECT_FALSE(form.ComboBoxExpComp->isEnabled());
  // Not RAW: the second picture's lists are disabled and show nothing.
  EXPECT_FALSE(form.ComboBoxQualityPic2->isEnabled());
  EXPECT_EQ(form.ComboBoxQualityPic2->currentIndex(), -1);
  EXPECT_TRUE(form.CheckBoxBeep->isChecked());
  EXPECT_TRUE(form.CheckBoxBeep->isEnabled());
  EXPECT_FALSE(form.CheckBoxAFLight->isEnabled());

  // The user picks the other "auto+red eye" and silences the camera.
  form.ComboBoxFlash->setCurrentIndex(3);
  form.CheckBoxBeep->setChecked(false);
  ReadSettingsDialog(form, view);
  const RemoteReleaseParametersType read = ReadRemoteParams(view, lists);
  EXPECT_EQ(read.StrobeSetting, RemoteFormatFlashType::RemoteFormatFlashRedEye);
  EXPECT_EQ(read.Beep, RemoteFormatBeepType::RemoteFormatBeepOff);
  // Disabled controls read back as NotUsed: the AF light (only one value offered) and the second
  // picture's quality (not RAW).
  EXPECT_EQ(read.AFAssistLight, RemoteFormatAFLightType::RemoteFormatAFLightNotUsed);
  EXPECT_EQ(read.CompQualityPic2RAW, RemoteFormatQualityType::RemoteFormatQualityNotUsed);
}

TEST(ParamsDialogs, StyleAndShiftDialogsRoundTrip) {
  RemoteParamsView view;
  // Monochrome with the monochrome flag set: the tone list is enabled and saturation is disabled.
  // Reading into an empty view proves each value comes from the dialog itself.
  view.pictureStyle = int(PictureStyleNumberType::PictureStyleMonochrome);
  view.styleContrast = -3;
  view.styleSharpness = 5;
  view.monochrome = true;
  view.monochromeFilter = 2;
  view.monochromeTone = 4;
  view.amberBlue = -6;
  view.greenMagenta = 9;

  TFormPictureStyle style;
  ShowInPictureStyleDialog(style, view);
  EXPECT_EQ(style.ComboBoxPictureStyle->currentText(), QStringLiteral("Monochrome"));
  EXPECT_TRUE(style.ComboBoxMonochromeTone->isEnabled()) << "the monochrome rule follows the tick";
  EXPECT_FALSE(style.SpinEditSaturation->isEnabled());
  RemoteParamsView back;
  ReadPictureStyleDialog(style, back);
  EXPECT_EQ(back.pictureStyle, view.pictureStyle);
  EXPECT_EQ(back.styleContrast, -3);
  EXPECT_EQ(back.styleSharpness, 5);
  EXPECT_TRUE(back.monochrome);
  EXPECT_EQ(back.monochromeFilter, 2);
  EXPECT_EQ(back.monochromeTone, 4);

  TFormWhitebalanceShift shift;
  ShowInWhitebalanceShiftDialog(shift, view);
  // Reading back still gives -6 and 9, so this press leaves both axes where they were.
  shift.Shape1MouseDown(4);  // already at 9
  ReadWhitebalanceShiftDialog(shift, back);
  EXPECT_EQ(back.amberBlue, -6);
  EXPECT_EQ(back.greenMagenta, 9);
}

}  // namespace
}  // namespace remote
