#include "photo/photo_params_manager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QtEndian>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/project_file.h"
#include "imaging/photo_params_render.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The page as a window would hold it: controls, preset selection, buttons
// and the shown photo.
class FakeForm : public PhotoParamsForm {
 public:
  PhotoParamsFormState controls;
  int32_t preset = -1;
  bool undoEnabled = false, redoEnabled = false;
  int shown = 0;
  Bitmap32 lastShown;

  PhotoParamsFormState ReadControls() const override { return controls; }
  void WriteControls(const PhotoParamsFormState& state) override { controls = state; }
  void SelectPreset(int32_t index) override { preset = index; }
  void SetHistoryButtons(bool undo, bool redo) override { undoEnabled = undo, redoEnabled = redo; }
  void ShowCroppedPhoto(const Bitmap32* photo) override {
    ++shown;
    lastShown = photo ? *photo : Bitmap32();
  }
};

TPhotoParams Preset(const QString& name, int brightness, int sharpen = 0) {
  TPhotoParams p;
  p.Name = name;
  p.Brightness = brightness;
  p.Contrast = 60;
  p.SharpenMode = sharpen;
  return p;
}

// A project with a cut photo, so every change renders.
class PhotoParamsManagerTest : public test::TempDirTest {
 protected:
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
  void Move(PhotoParamsFormState state, ChangeSender sender = ChangeSender::Gauge) {
    form_.controls = state;
    manager_.FormToPhotoParams(sender);
  }

  test::ScopedScreenInfo screen_;
  TIdsnapProject project_;
  TFormatInfo format_;
  FakeForm form_;
  TPhotoParamsManager manager_{&project_, &form_};
};

TEST_F(PhotoParamsManagerTest, BeginShowsTheProjectsSettingsWithNothingToUndo) {
  project_.Effects().PhotoParams.Assign(Preset(QStringLiteral("Светлее"), 70, 1));
  manager_.List.push_back(std::make_unique<TPhotoParams>(Preset(QStringLiteral("Темнее"), 30)));
  manager_.List.push_back(std::make_unique<TPhotoParams>(Preset(QStringLiteral("Светлее"), 70, 1)));
  manager_.BeginPhotoParams();
  EXPECT_EQ(manager_.ActiveParams, project_.Effects().PhotoParams);
  EXPECT_EQ(manager_.PreviousParams, project_.Effects().PhotoParams);
  EXPECT_EQ(form_.controls.Brightness, 70);
  EXPECT_EQ(form_.controls.SharpenIndex, 1);
  EXPECT_EQ(form_.preset, 1);
  EXPECT_EQ(manager_.History.GetSize(), 1);
  EXPECT_FALSE(form_.undoEnabled);
  EXPECT_FALSE(form_.redoEnabled);
}

TEST_F(PhotoParamsManagerTest, AGaugeAfterAPresetShowsTheUserEntry) {
  manager_.List.push_back(std::make_unique<TPhotoParams>(Preset(QStringLiteral("Тёплый"), 60)));
  manager_.BeginPhotoParams();
  manager_.SelectParams(0);
  manager_.PhotoParamsToForm();
  manager_.FormToPhotoParams(ChangeSender::PresetCombo);
  EXPECT_EQ(manager_.ActiveParams.Name, QStringLiteral("Тёплый"));
  EXPECT_EQ(form_.preset, 0);
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 60);

  for (ChangeSender sender :
       {ChangeSender::Gauge, ChangeSender::ColorShape, ChangeSender::SharpenCombo, ChangeSender::AutoModeCombo}) {
    manager_.SelectParams(0);
    PhotoParamsFormState s = form_.controls;
    s.Saturation = 20;
    Move(s, sender);
    EXPECT_TRUE(manager_.ActiveParams.Name.isEmpty());
    EXPECT_EQ(form_.preset, 1);  // "Пользовательский"
    QStringList names;
    manager_.GetParamsNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Тёплый"), QStringLiteral("Пользовательский")}));
  }
}

TEST_F(PhotoParamsManagerTest, EveryChangeRendersTheProjectFromItsCachedCut) {
  manager_.BeginPhotoParams();
  const Bitmap32 neutral = *project_.FinalBitmap();
  PhotoParamsFormState s;
  s.Brightness = 80;
  s.IntensityB = 20;
  s.SharpenIndex = 7;  // out of range: clamped
  Move(s);
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 80);
  EXPECT_EQ(project_.Effects().PhotoParams.SharpenMode, 3);
  EXPECT_EQ(form_.shown, 1);
  Bitmap32 expected = neutral;
  ApplyToBitmap(project_.Effects().PhotoParams, &expected);
  EXPECT_EQ(form_.lastShown.Image(), expected.Image());
}

TEST_F(PhotoParamsManagerTest, UndoRedoWalkTheEditAndCancelRestores) {
  project_.Effects().PhotoParams.Brightness = 40;
  manager_.BeginPhotoParams();
  for (int b : {55, 60, 65}) {
    PhotoParamsFormState s = form_.controls;
    s.Brightness = b;
    Move(s);
  }
  EXPECT_TRUE(form_.undoEnabled);
  EXPECT_FALSE(form_.redoEnabled);

  manager_.Undo();  // before the third change
  EXPECT_EQ(manager_.ActiveParams.Brightness, 60);
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 60);
  EXPECT_EQ(form_.controls.Brightness, 60);
  EXPECT_TRUE(form_.redoEnabled);
  manager_.Undo();
  manager_.Undo();
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 40);
  EXPECT_FALSE(form_.undoEnabled);
  const int shown = form_.shown;
  manager_.Undo();  // nothing left
  EXPECT_EQ(form_.shown, shown);
  manager_.Redo();
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 55);

  // A change after undo drops the redo tail.
  PhotoParamsFormState s = form_.controls;
  s.Contrast = 10;
  Move(s);
  EXPECT_FALSE(form_.redoEnabled);

  manager_.CancelPhotoParams();
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 40);
  EXPECT_EQ(project_.Effects().PhotoParams.Contrast, 50);
  EXPECT_EQ(manager_.History.GetSize(), 0);
}

TEST_F(PhotoParamsManagerTest, SaveKeepsTheEditAndHistoryHoldsAHundredSteps) {
  manager_.BeginPhotoParams();
  for (int i = 0; i < 120; ++i) {
    PhotoParamsFormState s = form_.controls;
    s.Brightness = i % 101;
    form_.controls = s;
    manager_.FormToPhotoParams(ChangeSender::Gauge);
  }
  EXPECT_EQ(manager_.History.GetSize(), 100);
  int undos = 0;
  while (form_.undoEnabled) manager_.Undo(), ++undos;
  EXPECT_EQ(undos, 99);
  EXPECT_EQ(manager_.ActiveParams.Brightness, 20);  // the 21st change is the oldest kept

  manager_.Redo();
  manager_.SavePhotoParams();
  EXPECT_EQ(project_.Effects().PhotoParams.Brightness, 21);
  EXPECT_EQ(manager_.History.GetSize(), 0);
}

TEST_F(PhotoParamsManagerTest, HeadlessWithoutFormOrProject) {
  TPhotoParamsManager bare;
  bare.BeginPhotoParams();
  bare.FormToPhotoParams(ChangeSender::Gauge);
  bare.Undo();
  bare.CancelPhotoParams();
  EXPECT_EQ(bare.History.GetSize(), 0);
}

class PhotoParamsPresetsTest : public test::TempDirTest {
 protected:
  QString Folder() const { return TempRoot(); }
  QString File() const { return TempPath("BCS.data"); }
};

TEST_F(PhotoParamsPresetsTest, SaveAndLoadKeepOrderNamesAndValues) {
  TPhotoParamsManager m;
  m.ActiveParams.Assign(Preset(QStringLiteral("Первый"), 10, 3));
  m.ActiveParams.AutoMode = 2;
  m.ActiveParams.IntensityG = 77;
  m.ActiveParams.Gamma = 20;  // not kept in presets
  m.SaveActiveParams(QStringLiteral("Первый"));
  m.ActiveParams.Brightness = 90;
  m.SaveActiveParams(QStringLiteral("Первый"));  // duplicates are accepted
  m.ActiveParams.Clear();
  m.SaveActiveParams(QStringLiteral("Нейтральный"));
  m.SaveToFolder(Folder());

  TPhotoParamsManager loaded;
  loaded.List.push_back(std::make_unique<TPhotoParams>());  // freed by loading
  loaded.LoadFromFolder(Folder());
  ASSERT_EQ(loaded.List.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    TPhotoParams expected;
    expected.Assign(*m.List[i]);
    expected.Gamma = 50;
    EXPECT_EQ(*loaded.List[i], expected) << i;
  }
  QStringList names;
  loaded.GetParamsNames(names);
  EXPECT_EQ(names, (QStringList{"Первый", "Первый", "Нейтральный", "Пользовательский"}));

  loaded.ActiveParams.Name = QStringLiteral("Первый");
  EXPECT_EQ(loaded.GetActiveParamsIndex(), 0);
  loaded.SelectParams(1);
  EXPECT_EQ(loaded.ActiveParams.Brightness, 90);
  loaded.SelectParams(3);  // outside: only the name goes
  EXPECT_TRUE(loaded.ActiveParams.Name.isEmpty());
  EXPECT_EQ(loaded.ActiveParams.Brightness, 90);
  EXPECT_EQ(loaded.GetActiveParamsIndex(), 3);
}

TEST_F(PhotoParamsPresetsTest, FileLayout) {
  TPhotoParamsManager m;
  m.ActiveParams.Assign(Preset(QStringLiteral("A"), 61));
  m.SaveActiveParams(QStringLiteral("A"));
  m.SaveToFolder(Folder());
  TProjectFile f;
  f.SetFileName(File());
  f.OpenFile(true);
  const TElementDocXML* root = f.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), QStringLiteral("DataBase"));
  ASSERT_EQ(root->Count(), 1);
  const TElementDocXML* params = root->Element(0);
  EXPECT_EQ(params->Name(), QStringLiteral("Params"));
  QStringList keys;
  for (const auto& e : params->Elements()) keys << e->Name();
  EXPECT_EQ(keys, (QStringList{"Name", "Brightness", "Contrast", "Saturation", "IntensityR", "IntensityG", "IntensityB",
                               "SharpenMode", "AutoMode"}));
  EXPECT_EQ(params->Element(1)->Text(), QStringLiteral("61"));
}

TEST_F(PhotoParamsPresetsTest, MissingValuesReadNeutralAndWildValuesClamp) {
  {
    TProjectFile f;
    f.SetFileName(File());
    f.OpenFile(false);
    TElementDocXML* root = f.AddElementXML(QStringLiteral("DataBase"));
    TElementDocXML* p = f.AddElementXML(QStringLiteral("Params"), root);
    f.WriteString(p, QStringLiteral("Name"), QStringLiteral("Без резкости"));
    f.WriteInteger(p, QStringLiteral("Brightness"), 5000);
    f.WriteInteger(p, QStringLiteral("AutoMode"), -4);
    f.WriteString(p, QStringLiteral("Contrast"), QStringLiteral("много"));
    f.FlushXML();
    f.CloseFile();
  }
  TPhotoParamsManager m;
  m.LoadFromFolder(Folder());
  ASSERT_EQ(m.List.size(), 1u);
  const TPhotoParams& p = *m.List[0];
  EXPECT_EQ(p.Name, QStringLiteral("Без резкости"));
  EXPECT_EQ(p.SharpenMode, 0);
  EXPECT_EQ(p.Saturation, 50);
  EXPECT_EQ(p.Contrast, 50);
  EXPECT_EQ(p.Brightness, 100);
  EXPECT_EQ(p.AutoMode, 0);
}

// The index of a data file is a length-prefixed UTF-16 string followed by its
// offset; a cut index text still parses up to the cut.
void WriteRawContainer(const QString& path, const QString& index) {
  const QByteArray bytes = test::Int32LE(qint32(index.size())) + test::Utf16LE(index) + test::Int64LE(0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST_F(PhotoParamsPresetsTest, DamagedFileKeepsWhatWasReadAndNeverCrashes) {
  WriteRawContainer(File(), QStringLiteral("<?xml version=\"1.0\"?><DataBase><Params><Name>A</Name>"
                                           "<Brightness>70</Brightness></Params><Params><Name>B</Name><Contr"));
  TPhotoParamsManager m;
  m.LoadFromFolder(Folder());
  ASSERT_GE(m.List.size(), 1u);
  EXPECT_EQ(m.List[0]->Name, QStringLiteral("A"));
  EXPECT_EQ(m.List[0]->Brightness, 70);

  const QByteArray garbage[] = {QByteArray(), QByteArray("not a container"), QByteArray(5000, '\xFF'),
                                QByteArray::fromHex("ffffff7f0000000000000000")};
  for (const QByteArray& bytes : garbage) {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    m.List.push_back(std::make_unique<TPhotoParams>());
    m.LoadFromFolder(Folder());
    EXPECT_TRUE(m.List.empty());
  }
}

TEST_F(PhotoParamsPresetsTest, APresetsFileThatCannotBeWrittenIsToldByItsPath) {
  ASSERT_TRUE(QDir().mkpath(File()));  // a folder where the file goes
  test::ScopedPrompts prompts;
  TPhotoParamsManager m;
  m.SaveActiveParams(QStringLiteral("X"));
  m.SaveToFolder(Folder());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, FileNotWrittenText(File()));
}

TEST_F(PhotoParamsPresetsTest, MissingFolderOrFile) {
  TPhotoParamsManager m;
  m.SaveActiveParams(QStringLiteral("X"));
  m.SaveToFolder(TempPath("no-such-folder"));
  EXPECT_FALSE(QFile::exists(TempPath("no-such-folder/BCS.data")));
  m.LoadFromFolder(TempPath("no-such-folder"));
  EXPECT_TRUE(m.List.empty());
  QStringList names;
  m.GetParamsNames(names);
  EXPECT_EQ(names, QStringList{kUserPresetName});
}

}  // namespace
}  // namespace idsnap
