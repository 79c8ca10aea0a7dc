/*
 * Tests the light-params manager two ways: against a fake form plus a real project whose cropped
 * photo gets rendered, and through the presets file it saves to and loads from a folder. Each test
 * sets the fake's controls and calls FormToPhotoParams with a sender, since ReadControls returns
 * those controls. The manager answers through WriteControls, SelectPreset, SetHistoryButtons and
 * ShowCroppedPhoto. A session runs BeginPhotoParams, then changes, Undo or Redo, and ends with
 * CancelPhotoParams or SavePhotoParams; History holds one entry after Begin and none once the
 * session ends.
 */
#include "photo/photo_light_params_manager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/project_file.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Keeps every write for the test to check; ReadControls hands the manager whatever the test last
// put in controls.
class FakeLightsForm : public PhotoLightParamsForm {
 public:
  PhotoLightParamsFormState controls;
  int32_t preset = -1;
  bool undoEnabled = false, redoEnabled = false;
  int shown = 0;
  Bitmap32 lastShown;

  PhotoLightParamsFormState ReadControls() const override { return controls; }
  void WriteControls(const PhotoLightParamsFormState& state) override { controls = state; }
  void SelectPreset(int32_t index) override { preset = index; }
  void SetHistoryButtons(bool undo, bool redo) override { undoEnabled = undo, redoEnabled = redo; }
  // Counts each show and keeps a copy of the photo, or an empty bitmap when given null.
  void ShowCroppedPhoto(const Bitmap32* photo) override {
    ++shown;
    lastShown = photo ? *photo : Bitmap32();
  }
};

// A named preset with the two light values set and every other field left at its default.
TPhotoLightParams Preset(const QString& name, int lighten, int dimming = 0) {
  TPhotoLightParams p;
  p.Name = name;
  p.LightenDarkAreas = lighten;
  p.DimmingLightAreas = dimming;
  return p;
}

class PhotoLightParamsManagerTest : public test::TempDirTest {
 protected:
  // The picture is saved to the temp folder and loaded as the project's source, with a 120x160 px
  // format, borders and eye marks, so FinalBitmap exists for renders; settings are reset before
  // and after so none leak between tests.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    QImage picture(test::TestPicture("astronaut.png"));
    ASSERT_TRUE(picture.save(TempPath("photo.png")));
    project_.SetSrcFile(TempPath("photo.png"));
    ASSERT_TRUE(project_.ErrorsLoad().isEmpty());
    format_.Units = unPixels;
    format_.W = 120, format_.H = 160, format_.BorderTop = 20, format_.BorderBottom = 40;
    project_.SetFormat(format_);
    TCropInfo marks;
    marks.LeftEye = {200, 100}, marks.RightEye = {250, 100};
    marks.TopBorder = 20, marks.BottomBorder = 120, marks.CenterX = 225;
    project_.SetPreviewCropInfo(marks);
    ASSERT_NE(project_.FinalBitmap(), nullptr);
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  // Acts as a user's change: sets what the form reports, then lets the manager read it for the
  // given sender.
  void Move(PhotoLightParamsFormState state, ChangeSender sender = ChangeSender::Gauge) {
    form_.controls = state;
    manager_.FormToPhotoParams(sender);
  }

  test::ScopedScreenInfo screen_;
  TIdsnapProject project_;
  TFormatInfo format_;
  FakeLightsForm form_;
  // Bound to both the project and the fake form, and declared after them so both exist first.
  TPhotoLightParamsManager manager_{&project_, &form_};
};

TEST_F(PhotoLightParamsManagerTest, BeginShowsTheProjectsSettingsAndAChangeRenders) {
  // The project's params match the second preset, so Begin selects index 1, copies 90 into the
  // form, records one History entry and leaves undo disabled.
  project_.Effects().PhotoLightParams.Assign(Preset(QStringLiteral("Светлее"), 90));
  manager_.List.push_back(std::make_unique<TPhotoLightParams>(Preset(QStringLiteral("Темнее"), 2, 80)));
  manager_.List.push_back(std::make_unique<TPhotoLightParams>(Preset(QStringLiteral("Светлее"), 90)));
  manager_.BeginPhotoParams();
  EXPECT_EQ(manager_.PreviousParams, project_.Effects().PhotoLightParams);
  EXPECT_EQ(form_.controls.LightenDarkAreas, 90);
  EXPECT_EQ(form_.preset, 1);
  EXPECT_EQ(manager_.History.GetSize(), 1);
  EXPECT_FALSE(form_.undoEnabled);

  const Bitmap32 before = *project_.FinalBitmap();
  PhotoLightParamsFormState s = form_.controls;
  // 500 is clamped to the dimming maximum 200, depth 0 is raised to its minimum 1, and true is
  // stored as 1; the change renders once and shows a different photo.
  s.DimmingLightAreas = 500;  // out of range: clamped
  s.DepthOfProcessing = 0;
  s.ContrastEnhancement = true;
  Move(s);
  const TPhotoLightParams& p = project_.Effects().PhotoLightParams;
  EXPECT_EQ(p.DimmingLightAreas, 200);
  EXPECT_EQ(p.DepthOfProcessing, 1);
  EXPECT_EQ(p.ContrastEnhancement, 1);
  EXPECT_EQ(form_.shown, 1);
  EXPECT_NE(form_.lastShown, before);
  EXPECT_TRUE(form_.undoEnabled);
}

TEST_F(PhotoLightParamsManagerTest, AGaugeOrTheBoxAfterAPresetShowsTheUserEntry) {
  manager_.List.push_back(std::make_unique<TPhotoLightParams>(Preset(QStringLiteral("Тени"), 120)));
  manager_.BeginPhotoParams();
  for (ChangeSender sender : {ChangeSender::Gauge, ChangeSender::CheckBox, ChangeSender::ColorShape}) {
    // Each round reselects preset 0 through a PresetCombo change, which keeps the preset; a
    // Realism change from any other sender then clears the name and selects index 1, the user
    // entry after the single preset.
    manager_.SelectParams(0);
    manager_.PhotoParamsToForm();
    manager_.FormToPhotoParams(ChangeSender::PresetCombo);
    EXPECT_EQ(form_.preset, 0);
    EXPECT_EQ(project_.Effects().PhotoLightParams.LightenDarkAreas, 120);
    PhotoLightParamsFormState s = form_.controls;
    s.Realism = 40;
    Move(s, sender);
    EXPECT_TRUE(manager_.ActiveParams.Name.isEmpty());
    EXPECT_EQ(form_.preset, 1);  // "Пользовательский"
  }
  // The reset button keeps the name it had.
  manager_.SelectParams(0);
  // A reset restores neutral values but keeps the preset's name.
  Move(PhotoLightParamsFormState{}, ChangeSender::ResetButton);
  EXPECT_EQ(manager_.ActiveParams.Name, QStringLiteral("Тени"));
  EXPECT_TRUE(manager_.ActiveParams.IsNeutral());
}

TEST_F(PhotoLightParamsManagerTest, UndoRedoAndCancel) {
  project_.Effects().PhotoLightParams.LightenDarkAreas = 30;
  manager_.BeginPhotoParams();
  // Three changes after Begin: Undo steps back to 90 and Redo forward to 120.
  for (int v : {60, 90, 120}) {
    PhotoLightParamsFormState s = form_.controls;
    s.LightenDarkAreas = v;
    Move(s);
  }
  manager_.Undo();
  EXPECT_EQ(project_.Effects().PhotoLightParams.LightenDarkAreas, 90);
  EXPECT_EQ(form_.controls.LightenDarkAreas, 90);
  EXPECT_TRUE(form_.redoEnabled);
  manager_.Redo();
  EXPECT_EQ(form_.controls.LightenDarkAreas, 120);
  // Cancel restores the 30 set before Begin and empties History; Save keeps the last change and
  // empties it too.
  manager_.CancelPhotoParams();
  EXPECT_EQ(project_.Effects().PhotoLightParams.LightenDarkAreas, 30);
  EXPECT_EQ(manager_.History.GetSize(), 0);

  manager_.BeginPhotoParams();
  Move(PhotoLightParamsFormState{.LightenDarkAreas = 70});
  manager_.SavePhotoParams();
  EXPECT_EQ(project_.Effects().PhotoLightParams.LightenDarkAreas, 70);
  EXPECT_EQ(manager_.History.GetSize(), 0);

  // With no project and no form, each call must still return without crashing.
  TPhotoLightParamsManager bare;
  bare.BeginPhotoParams();
  bare.FormToPhotoParams(ChangeSender::Gauge);
  bare.Undo();
  bare.CancelPhotoParams();
}

class LightPresetsTest : public test::TempDirTest {
 protected:
  QString Folder() const { return TempRoot(); }
  QString File() const { return TempPath("Light.data"); }
  // Builds a presets file by hand under a DataBase root, so tests can feed the loader content the
  // manager would never write.
  void WriteFile(const std::function<void(TProjectFile&, TElementDocXML*)>& fill) {
    TProjectFile f;
    f.SetFileName(File());
    f.OpenFile(false);
    TElementDocXML* root = f.AddElementXML(QStringLiteral("DataBase"));
    fill(f, root);
    f.FlushXML();
    f.CloseFile();
  }
};

TEST_F(LightPresetsTest, RoundTripAndFileLayout) {
  TPhotoLightParamsManager m;
  m.ActiveParams = Preset(QStringLiteral("Мягкий"), 33, 44);
  m.ActiveParams.Detailing = 12;
  m.ActiveParams.Saturation = 150;
  m.ActiveParams.Realism = 0;
  m.ActiveParams.DepthOfProcessing = 99;
  m.ActiveParams.ContrastEnhancement = 1;
  // Each save appends a copy of ActiveParams under the given name; after Clear the second preset
  // is neutral.
  m.SaveActiveParams(QStringLiteral("Мягкий"));
  m.ActiveParams.Clear();
  m.SaveActiveParams(QStringLiteral("Нейтральный"));
  m.SaveToFolder(Folder());

  TPhotoLightParamsManager loaded;
  loaded.LoadFromFolder(Folder());
  ASSERT_EQ(loaded.List.size(), 2u);
  EXPECT_EQ(*loaded.List[0], *m.List[0]);
  EXPECT_EQ(*loaded.List[1], *m.List[1]);

  TProjectFile f;
  f.SetFileName(File());
  f.OpenFile(true);
  const TElementDocXML* root = f.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), QStringLiteral("DataBase"));
  ASSERT_EQ(root->Count(), 2);
  // Fields are written in a fixed order, detailing under kLightsDetailingKey fourth, so Element(3)
  // holds 12.
  const TElementDocXML* params = root->Element(0);
  EXPECT_EQ(params->Name(), QStringLiteral("Params"));
  QStringList keys;
  for (const auto& e : params->Elements()) keys << e->Name();
  EXPECT_EQ(keys, (QStringList{"Name", "LightenDarkAreas", "DimmingLightAreas", kLightsDetailingKey, "Saturation",
                               "Realism", "DepthOfProcessing", "ContrastEnhancement"}));
  EXPECT_EQ(kLightsDetailingKey, QStringLiteral("Spec") + QStringLiteral("ification"));
  EXPECT_EQ(params->Element(3)->Text(), QStringLiteral("12"));
}

TEST_F(LightPresetsTest, MissingValuesReadNeutralWildOnesClampDamageKeepsWhatWasRead) {
  // The preset has a name, two out-of-range values and ContrastEnhancement 7; every other key is
  // missing.
  WriteFile([](TProjectFile& f, TElementDocXML* root) {
    TElementDocXML* p = f.AddElementXML(QStringLiteral("Params"), root);
    f.WriteString(p, QStringLiteral("Name"), QStringLiteral("Старый"));
    f.WriteInteger(p, QStringLiteral("LightenDarkAreas"), 9000);
    f.WriteInteger(p, QStringLiteral("DepthOfProcessing"), -3);
    f.WriteInteger(p, QStringLiteral("ContrastEnhancement"), 7);
  });
  TPhotoLightParamsManager m;
  m.LoadFromFolder(Folder());
  ASSERT_EQ(m.List.size(), 1u);
  const TPhotoLightParams& p = *m.List[0];
  // Missing keys read the neutral values 85, 170 and 50; 9000 is clamped to 200, -3 is raised to 1
  // and 7 is stored as 1.
  EXPECT_EQ(p.Detailing, 85);  // no detailing key: the neutral value
  EXPECT_EQ(p.Realism, 170);
  EXPECT_EQ(p.Saturation, 50);
  EXPECT_EQ(p.LightenDarkAreas, 200);
  EXPECT_EQ(p.DepthOfProcessing, 1);
  EXPECT_EQ(p.ContrastEnhancement, 1);

  QFile damaged(File());
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  const QByteArray bytes = damaged.readAll();
  // Cuts the file to half its bytes; loading it must not crash and keeps at most the one preset.
  damaged.resize(bytes.size() / 2);
  damaged.close();
  m.LoadFromFolder(Folder());  // never crashes; keeps what it could read
  EXPECT_LE(m.List.size(), 1u);
  // Loading from a folder with no file leaves the list empty.
  m.LoadFromFolder(TempPath("nowhere"));
  EXPECT_TRUE(m.List.empty());
}

TEST_F(LightPresetsTest, RenameRefusesAnyNameInUseAndDeleteRemovesEveryNamesake) {
  test::ScopedPrompts prompts;
  TPhotoLightParamsManager m;
  // Saving does not refuse duplicates, so "А" appears twice.
  for (const char* name : {"А", "Б", "А", "В"}) {
    m.ActiveParams.Name = QString::fromUtf8(name);
    m.SaveActiveParams(QString::fromUtf8(name));
  }
  EXPECT_TRUE(m.FindPreset(QStringLiteral("Б")));
  EXPECT_TRUE(m.PresetCheckName(QStringLiteral("В")));
  EXPECT_FALSE(m.FindPreset(QStringLiteral("Г")));

  // Drops the last entry GetParamsNames appends after the presets, leaving only preset names.
  auto names = [&] {
    QStringList n;
    m.GetParamsNames(n);
    n.removeLast();
    return n;
  };
  // The first argument is the new name, the second the old one; renaming "А" to any name in use,
  // its own included, is refused with an information message, two in all.
  for (const char* taken : {"А", "Б"}) {
    m.RenamePreset(QString::fromUtf8(taken), QStringLiteral("А"));
    EXPECT_EQ(names(), (QStringList{"А", "Б", "А", "В"}));
  }
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0].text, kMsgPresetNameTaken);
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);

  // An unknown old name changes nothing and shows no message; a free new name renames only the
  // first namesake.
  m.RenamePreset(QStringLiteral("Г"), QStringLiteral("Нет такого"));
  EXPECT_EQ(names(), (QStringList{"А", "Б", "А", "В"}));
  m.RenamePreset(QStringLiteral("Г"), QStringLiteral("А"));  // the first of the namesakes
  EXPECT_EQ(names(), (QStringList{"Г", "Б", "А", "В"}));
  EXPECT_EQ(prompts.messages.size(), 2u);

  // Renaming "Г" to the taken name "Б" is refused; deleting "А" removes the one left, and an
  // unknown name is ignored.
  m.RenamePreset(QStringLiteral("Б"), QStringLiteral("Г"));
  m.DeletePresetLow(QStringLiteral("А"));
  m.DeletePresetLow(QStringLiteral("Нет такого"));
  EXPECT_EQ(names(), (QStringList{"Г", "Б", "В"}));
  // Saving a second "В" and deleting by that name removes both.
  m.SaveActiveParams(QStringLiteral("В"));
  m.DeletePresetLow(QStringLiteral("В"));  // both go
  EXPECT_EQ(names(), (QStringList{"Г", "Б"}));
}

}  // namespace
}  // namespace idsnap
