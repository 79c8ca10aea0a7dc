// The shooting-parameter controls without widgets: lists, texts, the record
// into the controls and back, the log lines, and one write through the
// simulated camera.
#include "remote/remote_params_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "remote/sdk/eds_api.h"
#include "remote/shutterlink.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using K = RemoteParamKind;

// Every parameter of a camera that offers everything.
RemoteReleaseAvailParametersType EverythingSupported() {
  // Starts from a default record. Only the array slots set below and the two single flags are
  // changed.
  RemoteReleaseAvailParametersType s;
  // Marks every slot from 1 upward as offered. Slot 0 is left alone because it stands for "not
  // used" and is never offered as a value.
  auto all = [](auto& flags) {
    for (std::size_t i = 1; i < flags.size(); ++i) flags[i] = 1;
  };
  // The comma operator only chains the calls; each of these members is a flag array indexed by
  // ordinal.
  all(s.CompQuality), all(s.CompQualityPic2RAW), all(s.ImageSize), all(s.ImageSizePic2RAW), all(s.StrobeSetting);
  all(s.StrobeCompSetting), all(s.DriveMode), all(s.ImageMode), all(s.MLWeiMode), all(s.AFMode), all(s.AFDistance);
  all(s.AFFocusingPoint), all(s.AFAssistLight), all(s.WhiteBalanceSetting), all(s.Contrast), all(s.ColorGain);
  all(s.Sharpness), all(s.ColorSpace), all(s.ISO), all(s.Av), all(s.Tv), all(s.ExposureCompensation);
  all(s.PhotoEffect), all(s.Beep);
  // These two members are single flags rather than arrays, so they are set directly.
  s.WhiteBalanceShift = 1;
  s.PictureStyle = 1;
  return s;
}

TEST(RemoteParamTexts, EachTableCoversItsEnumeration) {
  // Pairs each kind with the size of its enumeration, which counts ordinal 0 too. A text table of
  // that size therefore holds "-" for 0 plus one text per value.
  const std::pair<K, int> counts[] = {
      {K::CompQuality, EnumCount<RemoteFormatQualityType>()},
      {K::CompQualityPic2RAW, EnumCount<RemoteFormatQualityType>()},
      {K::ImageSize, EnumCount<RemoteFormatSizeType>()},
      {K::ImageSizePic2RAW, EnumCount<RemoteFormatSizeType>()},
      {K::StrobeSetting, EnumCount<RemoteFormatFlashType>()},
      {K::StrobeCompSetting, EnumCount<RemoteFormatFlashCompType>()},
      {K::ImageMode, EnumCount<RemoteFormatShootingModeType>()},
      {K::DriveMode, EnumCount<RemoteFormatDriveModeType>()},
      {K::MLWeiMode, EnumCount<RemoteFormatMLWeiType>()},
      {K::AFMode, EnumCount<RemoteFormatAFModeType>()},
      {K::AFDistance, EnumCount<RemoteFormatAFDistType>()},
      {K::AFFocusingPoint, EnumCount<RemoteFormatAFFocusingPointType>()},
      {K::AFAssistLight, EnumCount<RemoteFormatAFLightType>()},
      {K::WhiteBalanceSetting, EnumCount<RemoteFormatWBType>()},
      {K::Contrast, EnumCount<RemoteFormatLevelType>()},
      {K::ColorGain, EnumCount<RemoteFormatLevelType>()},
      {K::Sharpness, EnumCount<RemoteFormatLevelType>()},
      {K::ColorSpace, EnumCount<RemoteFormatColorSpaceType>()},
      {K::ISO, EnumCount<RemoteFormatISOType>()},
      {K::ExposureComp, EnumCount<RemoteFormatExposureCompType>()},
      {K::AV, EnumCount<RemoteFormatAVType>()},
      {K::TV, EnumCount<RemoteFormatTVType>()},
      {K::PhotoEffect, EnumCount<RemoteFormatPhotoEffectType>()},
      {K::Beep, EnumCount<RemoteFormatBeepType>()},
  };
  // The table has to name every kind, so a kind added to the enumeration without a row here fails
  // before the loop runs.
  ASSERT_EQ(std::size(counts), std::size_t(kRemoteParamKinds));
  for (const auto& [kind, count] : counts) {
    EXPECT_EQ(RemoteParamTexts(kind).size(), count) << int(kind);
    EXPECT_EQ(RemoteParamText(kind, 0), QStringLiteral("-"));
    // One past the last ordinal is out of range and yields an empty string rather than a text.
    EXPECT_EQ(RemoteParamText(kind, count), QString()) << "beyond the enumeration";
  }
  // The counts below leave out the "-" entry: 25 ISO values, 31 exposure steps and 59 shutter
  // speeds.
  EXPECT_EQ(RemoteParamTexts(K::ISO).size() - 1, 25);
  EXPECT_EQ(RemoteParamTexts(K::ExposureComp).size() - 1, 31);
  EXPECT_EQ(RemoteParamTexts(K::TV).size() - 1, 59);
}

TEST(RemoteParamTexts, WrittenAsTheCameraShowsThem) {
  // Exposure compensation steps in thirds from +5.00 at ordinal 1 down to -5.00 at ordinal 31, so
  // ordinal 16 lies 15 thirds below +5 and reads "0". Shutter texts keep the camera's own quote
  // mark inside second values.
  const struct {
    K kind;
    int ordinal;
    const char* text;
  } cases[] = {
      {K::ExposureComp, 1, "+5.00"},
      {K::ExposureComp, 2, "+4.66"},
      {K::ExposureComp, 3, "+4.33"},
      {K::ExposureComp, 16, "0"},
      {K::ExposureComp, 17, "-0.33"},
      {K::ExposureComp, 31, "-5.00"},
      {K::StrobeCompSetting, 6, "+0.33"},
      {K::StrobeCompSetting, 7, "0"},
      {K::TV, 1, "Bulb"},
      {K::TV, 2, "30\""},
      {K::TV, 12, "3\"2"},
      {K::TV, 18, "0\"8"},
      {K::TV, 22, "0\"3"},
      {K::TV, 23, "1/4"},
      {K::TV, 59, "1/16000"},
      {K::AV, int(RemoteFormatAVType::RemoteFormatAV6_3), "6.3"},
      {K::AV, int(RemoteFormatAVType::RemoteFormatAV10_0), "10"},
      {K::ISO, 1, "Auto"},
      {K::ISO, int(RemoteFormatISOType::RemoteFormatISO400), "400"},
      {K::ISO, 25, "102400"},
      {K::ImageMode, 34, "Ditigal macro"},
      {K::WhiteBalanceSetting, int(RemoteFormatWBType::RemoteFormatWBKelvin), "Kelvin"},
      {K::CompQuality, int(RemoteFormatQualityType::RemoteFormatQualityRAW), "RAW"},
      {K::MLWeiMode, 6, "Center-weighted averaging"},
  };
  // The streamed kind and ordinal identify the failing row, since the loop gives no row number of
  // its own.
  for (const auto& c : cases)
    EXPECT_EQ(RemoteParamText(c.kind, c.ordinal), QString::fromUtf8(c.text)) << int(c.kind) << " " << c.ordinal;
  // Flash ordinals 4 and 6 share one text, so a text cannot be mapped back to a value; the flash
  // test further down checks that each keeps its own value.
  EXPECT_EQ(RemoteParamText(K::StrobeSetting, 4), RemoteParamText(K::StrobeSetting, 6));
}

TEST(ParameterLists, AllValuesOrOnlyTheCamerasSupportedOnes) {
  RemoteReleaseAvailParametersType supported;
  // Flags are indexed by ordinal, so the enumerator's integer value picks the slot.
  supported.ISO[int(RemoteFormatISOType::RemoteFormatISO100)] = 1;
  supported.ISO[int(RemoteFormatISOType::RemoteFormatISO200)] = 1;
  supported.ISO[0] = 1;  // "not used" is never offered

  // In connected-camera mode only flagged ordinals enter a list, in ordinal order. Slot 0 is
  // skipped even though it is flagged.
  const CameraRemoteParamType only = BuildParameterLists(AvailRemoteCamerasType::ConnectedCameraParameters, supported);
  EXPECT_EQ(ListTexts(only, K::ISO), (QStringList{QStringLiteral("100"), QStringLiteral("200")}));
  // No TV flag is set, so the TV list is empty rather than falling back to all values.
  EXPECT_TRUE(only[K::TV].empty());

  // In this mode the flags are ignored and every ordinal of every kind is listed.
  const CameraRemoteParamType all = BuildParameterLists(AvailRemoteCamerasType::AllParameters, supported);
  EXPECT_EQ(ListTexts(all, K::ISO).size(), 25);
  // Lists hold ordinals: the first ISO item is ordinal 1, the first real value after "-".
  EXPECT_EQ(all[K::ISO].front(), 1);
  // Each kind's list holds ordinals 1 through the last, so its length equals the last ordinal; for
  // ISO that is 25.
  for (int k = 0; k < kRemoteParamKinds; ++k) EXPECT_EQ(int(all[K(k)].size()), LastOrdinal(K(k)));
}

class ParamsViewTest : public ::testing::Test {
 protected:
  // The lists are kept in lists_ because every later call maps between item indexes and ordinals
  // through them. With takePic false every control ends up disabled, as a test below shows.
  void Fill(const RemoteReleaseAvailParametersType& supported, AvailRemoteCamerasType mode, bool takePic = true) {
    lists_ = BuildParameterLists(mode, supported);
    FillParameterLists(view_, lists_, supported, takePic);
  }
  // Sets the item index holding the ordinal, as a user's pick would, without running the change
  // handlers; tests call those themselves.
  void Select(K kind, int ordinal) { view_[kind].selected = ItemOfOrdinal(lists_, kind, ordinal); }

  // Built by Fill and must match the lists view_ was filled from, or item indexes map to the wrong
  // ordinals.
  CameraRemoteParamType lists_;
  // The widget-free state of every control, indexed by kind, plus the picture-style, shift and
  // Kelvin fields.
  RemoteParamsView view_;
};

TEST_F(ParamsViewTest, AParameterTheCameraLacksShowsAutoAndReadsAsZero) {
  RemoteReleaseAvailParametersType supported = EverythingSupported();
  // Empty flag arrays make the camera lack TV, a main-window list, and the flash setting, a
  // settings-dialog list.
  supported.Tv = {};
  supported.StrobeSetting = {};
  Fill(supported, AvailRemoteCamerasType::ConnectedCameraParameters);
  // With no offered value the control is disabled and has no items.
  EXPECT_FALSE(view_[K::TV].enabled);
  EXPECT_TRUE(view_[K::TV].items.isEmpty());
  // Filling picks no item; only ShowRemoteParams selects one.
  EXPECT_EQ(view_[K::ISO].selected, -1) << "a freshly filled list shows nothing";

  RemoteReleaseParametersType params;
  params.Tv = RemoteFormatTVType::RemoteFormatTV1_125;
  params.StrobeSetting = RemoteFormatFlashType::RemoteFormatFlashOn;
  params.ISO = RemoteFormatISOType::RemoteFormatISO400;
  // The record carries values for the two lacking kinds, which still cannot be shown.
  ShowRemoteParams(view_, lists_, params);
  // The main window's list: "Авто" alone, selected, disabled.
  EXPECT_EQ(view_[K::TV].items, QStringList{QStringLiteral("Авто")});
  EXPECT_EQ(view_[K::TV].selected, 0);
  EXPECT_FALSE(view_[K::TV].enabled);
  // The settings dialog's list stays empty and disabled.
  EXPECT_TRUE(view_[K::StrobeSetting].items.isEmpty());
  EXPECT_FALSE(view_[K::StrobeSetting].enabled);
  EXPECT_EQ(view_[K::StrobeSetting].selected, -1);

  // Disabled controls read as NotUsed whatever the shown record held, so the 1/125 and flash-on
  // values are not sent back. ISO, which the camera offers, reads as shown.
  const RemoteReleaseParametersType read = ReadRemoteParams(view_, lists_);
  EXPECT_EQ(read.Tv, RemoteFormatTVType::RemoteFormatTVNotUsed);
  EXPECT_EQ(read.StrobeSetting, RemoteFormatFlashType::RemoteFormatFlashNotUsed);
  EXPECT_EQ(read.ISO, RemoteFormatISOType::RemoteFormatISO400);

  // Showing again keeps "Авто": it is no value of the list.
  ShowRemoteParams(view_, lists_, params);
  EXPECT_EQ(view_[K::TV].items, QStringList{QStringLiteral("Авто")});
  // The placeholder maps to no ordinal, so it still reads as NotUsed.
  EXPECT_EQ(ReadRemoteParams(view_, lists_).Tv, RemoteFormatTVType::RemoteFormatTVNotUsed);
}

TEST_F(ParamsViewTest, WithoutShootingEveryControlIsDisabled) {
  // AllParameters would list every value, yet with takePic false nothing is enabled.
  Fill(EverythingSupported(), AvailRemoteCamerasType::AllParameters, /*takePic=*/false);
  for (int k = 0; k < kRemoteParamKinds; ++k) EXPECT_FALSE(view_[K(k)].enabled) << k;
  EXPECT_FALSE(view_.pictureStyleEnabled);
  EXPECT_FALSE(view_.whiteBalanceShiftEnabled);
  // UpdateSettings turns each main-window list into the single "Авто" item, while settings-dialog
  // lists keep their items.
  UpdateSettings(view_);
  for (K kind : MainWindowParams()) EXPECT_EQ(view_[kind].items, QStringList{QStringLiteral("Авто")});
  EXPECT_EQ(view_[K::ExposureComp].items.size(), 31) << "the settings dialog's lists keep their values";
  // Every kind reads as NotUsed, giving a default record. The non-monochrome picture style still
  // marks saturation and colour tone as used.
  EXPECT_EQ(ReadRemoteParams(view_, lists_), [] {
    RemoteReleaseParametersType zero;
    zero.PictureStyle.SaturationUsed = 1;
    zero.PictureStyle.ColorToneUsed = 1;
    return zero;
  }());
}

TEST_F(ParamsViewTest, AValueMissingFromItsListSelectsNothingAndReadsAsZero) {
  RemoteReleaseAvailParametersType supported = EverythingSupported();
  // Clearing the array first leaves only ISO 100 and 200 offered.
  supported.ISO = {};
  supported.ISO[int(RemoteFormatISOType::RemoteFormatISO100)] = 1;
  supported.ISO[int(RemoteFormatISOType::RemoteFormatISO200)] = 1;
  Fill(supported, AvailRemoteCamerasType::ConnectedCameraParameters);
  RemoteReleaseParametersType params;
  // ISO 800 has no item in the two-item list.
  params.ISO = RemoteFormatISOType::RemoteFormatISO800;
  ShowRemoteParams(view_, lists_, params);
  // The list stays enabled because the camera offers values. The unlisted value simply selects
  // nothing and reads back as NotUsed, not as a neighbouring value.
  EXPECT_TRUE(view_[K::ISO].enabled);
  EXPECT_EQ(view_[K::ISO].selected, -1);
  EXPECT_EQ(ReadRemoteParams(view_, lists_).ISO, RemoteFormatISOType::RemoteFormatISONotUsed);
}

TEST_F(ParamsViewTest, FlashOrdinalsSharingATextKeepTheirOwnValue) {
  // AllParameters lists every ordinal from 1, so ordinal n sits at item n - 1.
  Fill(EverythingSupported(), AvailRemoteCamerasType::AllParameters);
  for (auto flash :
       {RemoteFormatFlashType::RemoteFormatFlashAutoRedEye, RemoteFormatFlashType::RemoteFormatFlashRedEye}) {
    RemoteReleaseParametersType params;
    params.StrobeSetting = flash;
    ShowRemoteParams(view_, lists_, params);
    // Selection follows the ordinal, not the text, so two ordinals with the same text land on
    // different items.
    EXPECT_EQ(view_[K::StrobeSetting].selected, int(flash) - 1);
    // Reading maps the item index back through the list, giving the same enumerator that was
    // shown.
    EXPECT_EQ(ReadRemoteParams(view_, lists_).StrobeSetting, flash);
  }
}

TEST_F(ParamsViewTest, TheAFLampAndBeepBoxesNeedBothChoices) {
  RemoteReleaseAvailParametersType supported = EverythingSupported();
  // Only one of the two values is offered.
  supported.AFAssistLight = {0, 1, 0};  // On only
  Fill(supported, AvailRemoteCamerasType::ConnectedCameraParameters);
  // A check box needs both states, so with one value offered it is disabled. Beep, with both
  // offered, is enabled.
  EXPECT_FALSE(view_[K::AFAssistLight].enabled);
  EXPECT_TRUE(view_[K::Beep].enabled);

  RemoteReleaseParametersType params;
  params.AFAssistLight = RemoteFormatAFLightType::RemoteFormatAFLightOn;
  params.Beep = RemoteFormatBeepType::RemoteFormatBeepOn;
  ShowRemoteParams(view_, lists_, params);
  // A disabled box still shows the record's state.
  EXPECT_TRUE(view_[K::AFAssistLight].checked);
  EXPECT_TRUE(view_[K::Beep].checked);
  RemoteReleaseParametersType read = ReadRemoteParams(view_, lists_);
  EXPECT_EQ(read.AFAssistLight, RemoteFormatAFLightType::RemoteFormatAFLightNotUsed) << "disabled: not written";
  EXPECT_EQ(read.Beep, RemoteFormatBeepType::RemoteFormatBeepOn);
  // Unticking an enabled box reads as Off, not as NotUsed.
  view_[K::Beep].checked = false;
  EXPECT_EQ(ReadRemoteParams(view_, lists_).Beep, RemoteFormatBeepType::RemoteFormatBeepOff);
}

TEST_F(ParamsViewTest, RawQualityEnablesTheSecondPictureLists) {
  Fill(EverythingSupported(), AvailRemoteCamerasType::AllParameters);
  // A fresh fill selects nothing, so the quality is not RAW and the second-picture lists start
  // disabled.
  EXPECT_FALSE(view_[K::CompQualityPic2RAW].enabled) << "nothing shown is no RAW";
  Select(K::CompQuality, int(RemoteFormatQualityType::RemoteFormatQualityRAW));
  // Select alone leaves the second lists untouched. The quality handler has to run after each
  // quality change to enable or disable them.
  ComboBoxQualityChange(view_, lists_);
  EXPECT_TRUE(view_[K::CompQualityPic2RAW].enabled);
  EXPECT_TRUE(view_[K::ImageSizePic2RAW].enabled);
  Select(K::CompQualityPic2RAW, int(RemoteFormatQualityType::RemoteFormatQualityFine));
  Select(K::ImageSizePic2RAW, int(RemoteFormatSizeType::RemoteFormatSizeSmall));
  RemoteReleaseParametersType read = ReadRemoteParams(view_, lists_);
  EXPECT_EQ(read.CompQualityPic2RAW, RemoteFormatQualityType::RemoteFormatQualityFine);
  EXPECT_EQ(read.ImageSizePic2RAW, RemoteFormatSizeType::RemoteFormatSizeSmall);

  // Superfine is not RAW, so the handler disables both second lists and clears their selection.
  Select(K::CompQuality, int(RemoteFormatQualityType::RemoteFormatQualitySuperfine));
  ComboBoxQualityChange(view_, lists_);
  for (K kind : {K::CompQualityPic2RAW, K::ImageSizePic2RAW}) {
    EXPECT_FALSE(view_[kind].enabled);
    EXPECT_EQ(view_[kind].selected, -1) << "a disabled list shows nothing";
  }
  read = ReadRemoteParams(view_, lists_);
  // The cleared list reads as NotUsed although Fine was chosen before.
  EXPECT_EQ(read.CompQualityPic2RAW, RemoteFormatQualityType::RemoteFormatQualityNotUsed);
}

TEST_F(ParamsViewTest, KelvinOnlyForTheKelvinWhiteBalance) {
  Fill(EverythingSupported(), AvailRemoteCamerasType::AllParameters);
  RemoteReleaseParametersType params;
  params.WhiteBalanceSetting = RemoteFormatWBType::RemoteFormatWBKelvin;
  params.WhiteBalanceKelvin = 5200;
  ShowRemoteParams(view_, lists_, params);
  // Run after ShowRemoteParams so the Kelvin edit's enabled state follows the shown white balance.
  ComboBoxWhiteBalanceChange(view_, lists_);
  EXPECT_TRUE(view_.whiteBalanceKelvinEnabled);
  // The temperature is held as edit text and parsed on read.
  EXPECT_EQ(view_.whiteBalanceKelvin, QStringLiteral("5200"));
  EXPECT_EQ(ReadRemoteParams(view_, lists_).WhiteBalanceKelvin, 5200);
  view_.whiteBalanceKelvin.clear();
  EXPECT_EQ(ReadRemoteParams(view_, lists_).WhiteBalanceKelvin, 0) << "an empty edit reads as 0";

  // The edit is refilled so the 0 read below comes from the Daylight choice, not from an empty
  // edit.
  view_.whiteBalanceKelvin = QStringLiteral("5200");
  Select(K::WhiteBalanceSetting, int(RemoteFormatWBType::RemoteFormatWBDaylight));
  ComboBoxWhiteBalanceChange(view_, lists_);
  EXPECT_FALSE(view_.whiteBalanceKelvinEnabled);
  EXPECT_EQ(ReadRemoteParams(view_, lists_).WhiteBalanceKelvin, 0);
}

TEST_F(ParamsViewTest, ARecordShownAndReadBackIsTheSame) {
  Fill(EverythingSupported(), AvailRemoteCamerasType::AllParameters);
  RemoteReleaseParametersType params;
  // Alternates last and one-before-last ordinals by kind: kind 0 takes its last value and kind 1
  // the one before. Both exist in the AllParameters lists.
  for (int k = 0; k < kRemoteParamKinds; ++k) SetRecordOrdinal(params, K(k), LastOrdinal(K(k)) - k % 2);
  params.CompQuality = RemoteFormatQualityType::RemoteFormatQualityRAW;  // keeps the second lists enabled
  // Kelvin keeps the temperature edit in use, so 4300 survives the round trip.
  params.WhiteBalanceSetting = RemoteFormatWBType::RemoteFormatWBKelvin;
  params.WhiteBalanceKelvin = 4300;
  // Off here and On for Beep cover both check-box states.
  params.AFAssistLight = RemoteFormatAFLightType::RemoteFormatAFLightOff;
  params.Beep = RemoteFormatBeepType::RemoteFormatBeepOn;
  // The second and third fields are the amber-blue and green-magenta amounts, as the log test
  // below shows for them.
  params.WhiteBalanceShift = {1, -7, 3};
  params.PictureStyle = {
      1, PictureStyleNumberType::PictureStylePC2, -2, 6, 3, 1, -4, 1, MonochromeFilterType::MonochromeFilterNone,
      0, MonochromeToneType::MonochromeToneNone,  0};
  ShowRemoteParams(view_, lists_, params);
  // Run after Show so the RAW quality enables the second-picture lists before reading. Left
  // disabled from the fill, they would read as NotUsed and the records would differ.
  ComboBoxQualityChange(view_, lists_);
  // Compares whole records, so any field lost between showing and reading fails here.
  EXPECT_EQ(ReadRemoteParams(view_, lists_), params);

  // A monochrome style: filter and tone in use, saturation and colour tone not.
  view_.monochrome = true;
  view_.monochromeFilter = int(MonochromeFilterType::MonochromeFilterRed);
  view_.monochromeTone = int(MonochromeToneType::MonochromeToneSepia);
  // Only the picture-style part is checked; the other controls are unchanged.
  const PictureStyleType style = ReadRemoteParams(view_, lists_).PictureStyle;
  EXPECT_EQ(style.SaturationUsed, 0);
  EXPECT_EQ(style.ColorToneUsed, 0);
  EXPECT_EQ(style.MonochromeFilterUsed, 1);
  EXPECT_EQ(style.MonochromeFilter, MonochromeFilterType::MonochromeFilterRed);
  EXPECT_EQ(style.MonochromeTone, MonochromeToneType::MonochromeToneSepia);

  // Showing a record clears the monochrome tick; unused values stay as they were.
  params.PictureStyle.SaturationUsed = 0;
  params.PictureStyle.Saturation = -1;
  ShowRemoteParams(view_, lists_, params);
  EXPECT_FALSE(view_.monochrome);
  // Saturation is unused in this record, so its control keeps the 3 shown before instead of taking
  // -1.
  EXPECT_EQ(view_.styleSaturation, 3);
}

// Told: what the user changed and the camera holds otherwise; not told: what
// the user left alone, what the camera took, and what it does not report.
TEST(RefusedParamNames, OnlyChangedSettingsTheCameraHoldsOtherwise) {
  using ISO = RemoteFormatISOType;
  using WB = RemoteFormatWBType;
  // The record last read from the controls. Both the request and the camera's state start as
  // copies of it.
  RemoteReleaseParametersType read;
  read.ISO = ISO::RemoteFormatISO100;
  read.Av = RemoteFormatAVType::RemoteFormatAV5_6;
  read.WhiteBalanceSetting = WB::RemoteFormatWBKelvin;
  read.WhiteBalanceKelvin = 5000;
  const struct {
    const char* what;
    // Each case edits the request, the camera's state or both, starting from read.
    std::function<void(RemoteReleaseParametersType& asked, RemoteReleaseParametersType& camera)> change;
    QStringList told;
  } cases[] = {
      {"nothing changed, the camera differs", [](auto&, auto& camera) { camera.ISO = ISO::RemoteFormatISO200; }, {}},
      {"changed and refused", [](auto& asked, auto&) { asked.ISO = ISO::RemoteFormatISO400; }, {"ISO"}},
      {"changed and taken", [](auto& asked, auto& camera) { asked.ISO = camera.ISO = ISO::RemoteFormatISO400; }, {}},
      {"changed, the camera does not report it",
       [](auto& asked, auto& camera) {
         asked.ISO = ISO::RemoteFormatISO400;
         camera.ISO = ISO::RemoteFormatISONotUsed;
       },
       {}},
      {"the control offers nothing", [](auto& asked, auto&) { asked.ISO = ISO::RemoteFormatISONotUsed; }, {}},
      {"two refused, in list order",
       [](auto& asked, auto&) {
         // Av is set before ISO here, yet the names come in list order with ISO first.
         asked.Av = RemoteFormatAVType::RemoteFormatAV8_0;
         asked.ISO = ISO::RemoteFormatISO400;
       },
       {"ISO", "Диафрагма"}},
      {"a temperature kept to the camera's step",
       [](auto& asked, auto& camera) {
         // Being 50 kelvin apart counts as taken. The refused case below is 1500 apart.
         asked.WhiteBalanceKelvin = 5250;
         camera.WhiteBalanceKelvin = 5200;
       },
       {}},
      {"a temperature refused", [](auto& asked, auto&) { asked.WhiteBalanceKelvin = 6500; }, {"Цвет. температура"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh copies per case keep one case's edits out of the next.
    RemoteReleaseParametersType asked = read, camera = read;
    c.change(asked, camera);
    // A name is told only when asked differs from read and the camera reports a different value. A
    // NotUsed report, as in the fourth case, tells nothing.
    EXPECT_EQ(RefusedParamNames(read, asked, camera), c.told);
  }
}

TEST(LogRemoteParams, OneLinePerFieldInTheLogOrder) {
  // Fields left at their default log as 0.
  RemoteReleaseParametersType params;
  params.CompQuality = RemoteFormatQualityType::RemoteFormatQualityFine;
  params.DriveMode = RemoteFormatDriveModeType::RemoteFormatDriveModeVideo;
  params.ImageMode = RemoteFormatShootingModeType::RemoteFormatShootingModeManual;
  params.WhiteBalanceShift = {1, -9, 4};
  params.PictureStyle.PictureStyle = PictureStyleNumberType::PictureStyleAuto;
  params.PictureStyle.Contrast = -3;
  params.Beep = RemoteFormatBeepType::RemoteFormatBeepOff;
  const QStringList lines = LogRemoteParams(params);
  // A heading line, then one line per field: 39 in all.
  ASSERT_EQ(lines.size(), 40);
  EXPECT_EQ(lines[0], QStringLiteral("Logs remote parameters"));
  // Names are padded to 21 characters so "=" lines up: "ExposureCompensation" is 20 letters plus
  // one space, "CompQuality" 11 plus ten. Values appear as enumerator numbers.
  EXPECT_EQ(lines[1], QStringLiteral("CompQuality          = 3"));
  EXPECT_EQ(lines[7], QStringLiteral("DriveMode            = 3"));
  EXPECT_EQ(lines[8], QStringLiteral("ImageMode            = 2"));
  EXPECT_EQ(lines[12], QStringLiteral("AFFocusingPOint      = 0"));
  EXPECT_EQ(lines[17], QStringLiteral("WBShiftAmberBlue     = -9"));
  EXPECT_EQ(lines[18], QStringLiteral("WBShiftGreenMagenta  = 4"));
  EXPECT_EQ(lines[20], QStringLiteral("Contrast             = -3"));
  EXPECT_EQ(lines[38], QStringLiteral("ExposureCompensation = 0"));
  EXPECT_EQ(lines[39], QStringLiteral("Beep                 = 2"));
  // Style members such as the contrast are logged on their own lines, but no line is headed with
  // the style itself.
  for (const QString& line : lines) EXPECT_FALSE(line.startsWith(QStringLiteral("PictureStyle ")));
  EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("= 12"))) << "the style number is not logged";
}

TEST(ZoomBar, TakesTheOpticalRangeAndATenthForTicks) {
  // Designated initializers leave the other capability fields at their defaults.
  const ZoomBarState bar = ZoomBarFromCapability({.CurrentZoomPos = 12, .MaxOpticalZoomPos = 45, .MaxZoomPos = 90});
  // The bar ends at the optical maximum, 45, not the overall 90.
  EXPECT_EQ(bar.maximum, 45);
  EXPECT_EQ(bar.position, 12);
  // A tenth of 45 is 4.5, truncated to 4.
  EXPECT_EQ(bar.tickInterval, 4);
  EXPECT_EQ(bar.label, QStringLiteral("12"));
}

// The values chosen in the controls reach the simulated camera.
class ParamsToCameraTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    // The temp directory is set up before the backend starts and torn down after it stops.
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
    // ISO 100, 200 and 400; one value each for the other listed properties.
    ASSERT_EQ(control_->Reset(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D", "subtype": 1, "properties": {
        "0x0B": {"type": "uint32", "value": 1},
        "0x100": {"type": "uint32", "value": "0x0013FF0F", "desc": ["0x0013FF0F"]},
        "0x400": {"type": "uint32", "value": 1, "desc": [1]},
        "0x402": {"type": "uint32", "value": 72, "desc": [72, 80, 88]},
        "0x403": {"type": "uint32", "value": 3, "desc": [3]},
        "0x405": {"type": "uint32", "value": 48, "desc": [48]},
        "0x406": {"type": "uint32", "value": 112, "desc": [112]},
        "0x407": {"type": "uint32", "value": 0, "desc": [0]}}}]})"),
              0u);
    control_->SetThreaded(false);
    // Reset before and after each link so no state from another test reaches this one.
    TShutterlink::ResetForTests();
    link_ = std::make_unique<TShutterlink>();
  }
  void TearDown() override {
    // Reverses SetUp: the link goes before the backend stops.
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    TempDirTest::TearDown();
  }

  std::unique_ptr<TShutterlink> link_;
};

TEST_F(ParamsToCameraTest, Iso400ChosenInTheControlsIsWrittenToTheCamera) {
  test::RecordingSleeper sleeper;
  link_->OpenCameraEnumeration();
  // Connects to index 0, the only camera described.
  link_->Connect(CamModType::CamModEOS, 0);
  // The start returns what the camera offers, and that drives the lists below.
  const RemoteFuncType func =
      link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture,
                         true, TempPath(QStringLiteral("cache")));
  const RemoteReleaseAvailParametersType& supported = func.RemoteParamSupported;
  const CameraRemoteParamType lists = BuildParameterLists(AvailRemoteCamerasType::ConnectedCameraParameters, supported);
  // Only the three described ISO values are listed.
  EXPECT_EQ(ListTexts(lists, K::ISO),
            (QStringList{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400")}));
  RemoteParamsView view;
  FillParameterLists(view, lists, supported, true);
  ShowRemoteParams(view, lists, link_->RemoteGetRemoteParams());
  // The camera's current ISO, 72, is the first listed value, so item 0 is selected.
  EXPECT_EQ(view[K::ISO].selected, 0);
  view[K::ISO].selected = ItemOfOrdinal(lists, K::ISO, int(RemoteFormatISOType::RemoteFormatISO400));
  // Log entries before this mark belong to setup, so only calls made by the write are searched.
  const qsizetype mark = control_->Log().size();
  link_->RemoteSetRemoteParams(ReadRemoteParams(view, lists));
  // 0x58 is 88, the last described ISO value.
  EXPECT_EQ(control_->GetProperty(0, eds::kPropISO), 0x58u);
  const QStringList calls = control_->Log().mid(mark);
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const QString& call) {
    // The logged call gives the property, size 4 and the value in hex.
    return call.startsWith(QStringLiteral("EdsSetPropertyData")) && call.contains(QStringLiteral(", 0x402, 4, 0x58)"));
  })) << calls.join('\n').toStdString();
}

}  // namespace
}  // namespace remote
