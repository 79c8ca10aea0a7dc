/*
 * Tests TApplicationSettings against SettingsStore files under the config root. It covers the
 * defaults and Clear, a full round trip under fixed value names and kinds, clamping of stored
 * numbers, and bad stored values that leave their fields alone. It also covers the global object,
 * which loads at InitApplicationSettings and saves at FinalizeApplicationSettings, and exit-time
 * saves onto disks that refuse the write, each of which must end in one message and a log line.
 * Product-key helpers and TPhotoParams close the file. TearDown resets the global object so no
 * test inherits another's loaded settings.
 */
#include "foundation/application_settings.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

#include "fakes.h"
#include "foundation/failure_texts.h"
#include "foundation/paths.h"
#include "foundation/settings_store.h"
#include "log_lines.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ApplicationSettingsTest : public test::TempDirTest {
 protected:
  // Reset comes before the base teardown, so the global object is gone before the temporary tree
  // it read from.
  void TearDown() override {
    ResetApplicationSettings();
    test::TempDirTest::TearDown();
  }
  // The product's settings file, which some tests write raw bytes into or compare byte for byte.
  QString ProductFile() const { return Paths::ConfigRoot() + "Idsnap.conf"; }
};

// Every field away from its default, so a field that is not saved or not
// loaded shows up.
TApplicationSettings Changed() {
  TApplicationSettings s;
  s.SpaceMarkers = true;
  s.MaxRecentsCount = 17;
  s.FaceDetect = true;
  s.StartCropAfterOpen = true;
  s.EditorLinearResampler = true;
  // A Cyrillic path with a newline and a NUL character inside checks that the store keeps every
  // character of a text value.
  s.ExternalPhotoEditor = QString::fromUtf8("/opt/Редактор/gimp\n") + QChar(0) + "x";
  s.ExternalPhotoEditorCmd = 3;
  s.AutoAlignPrint = true;
  s.LayoutDarkMode = false;
  s.LayoutShowInfo = false;
  s.LayoutEyeScale = 450;
  s.CheckAutoUpdate = false;
  s.AutoRotatePhoto = false;
  s.PhotoBorder = true;
  s.UseImageProfile = true;
  s.IndexPreviewPhoto = 4;
  s.GlobalDPI = 300;
  // 150.1 cannot be stored exactly in a float, so any change of width on the way to the file and
  // back would show.
  s.PriceBurnCD = 150.1f;
  s.PriceSavePage = 0.3f;
  s.PriceSavePhoto = 99.99f;
  s.CalibrationParams.Brightness = 10;
  s.CalibrationParams.Contrast = 20;
  s.CalibrationParams.Gamma = 30;
  s.CalibrationParams.IntensityR = 40;
  s.CalibrationParams.IntensityG = 60;
  s.CalibrationParams.IntensityB = 70;
  return s;
}

// Compares field by field so a failure names the field; CalibrationParams is compared through its
// own equality.
void ExpectSame(const TApplicationSettings& a, const TApplicationSettings& b) {
  EXPECT_EQ(a.SpaceMarkers, b.SpaceMarkers);
  EXPECT_EQ(a.MaxRecentsCount, b.MaxRecentsCount);
  EXPECT_EQ(a.FaceDetect, b.FaceDetect);
  EXPECT_EQ(a.StartCropAfterOpen, b.StartCropAfterOpen);
  EXPECT_EQ(a.EditorLinearResampler, b.EditorLinearResampler);
  EXPECT_EQ(a.ExternalPhotoEditor, b.ExternalPhotoEditor);
  EXPECT_EQ(a.ExternalPhotoEditorCmd, b.ExternalPhotoEditorCmd);
  EXPECT_EQ(a.AutoAlignPrint, b.AutoAlignPrint);
  EXPECT_EQ(a.LayoutDarkMode, b.LayoutDarkMode);
  EXPECT_EQ(a.LayoutShowInfo, b.LayoutShowInfo);
  EXPECT_EQ(a.LayoutEyeScale, b.LayoutEyeScale);
  EXPECT_EQ(a.CheckAutoUpdate, b.CheckAutoUpdate);
  EXPECT_EQ(a.AutoRotatePhoto, b.AutoRotatePhoto);
  EXPECT_EQ(a.PhotoBorder, b.PhotoBorder);
  EXPECT_EQ(a.UseImageProfile, b.UseImageProfile);
  EXPECT_EQ(a.IndexPreviewPhoto, b.IndexPreviewPhoto);
  EXPECT_EQ(a.GlobalDPI, b.GlobalDPI);
  EXPECT_EQ(a.PriceBurnCD, b.PriceBurnCD);
  EXPECT_EQ(a.PriceSavePage, b.PriceSavePage);
  EXPECT_EQ(a.PriceSavePhoto, b.PriceSavePhoto);
  EXPECT_EQ(a.CalibrationParams, b.CalibrationParams);
}

TEST_F(ApplicationSettingsTest, DefaultsAndClearKeepsTheColourProfileFlag) {
  const TApplicationSettings fresh;
  EXPECT_FALSE(fresh.SpaceMarkers);
  EXPECT_EQ(fresh.MaxRecentsCount, 5);
  EXPECT_TRUE(fresh.LayoutDarkMode);
  EXPECT_TRUE(fresh.LayoutShowInfo);
  EXPECT_EQ(fresh.LayoutEyeScale, 300);
  EXPECT_TRUE(fresh.CheckAutoUpdate);
  EXPECT_TRUE(fresh.AutoRotatePhoto);
  EXPECT_FALSE(fresh.UseImageProfile);
  EXPECT_EQ(fresh.IndexPreviewPhoto, 1);
  EXPECT_EQ(fresh.GlobalDPI, 600);
  EXPECT_TRUE(fresh.CalibrationParams.IsNeutral());

  // Clear puts every field back to its default except UseImageProfile, which stays true as Changed
  // set it.
  TApplicationSettings s = Changed();
  s.Clear();
  TApplicationSettings expected;
  expected.UseImageProfile = true;
  ExpectSame(s, expected);
}

TEST_F(ApplicationSettingsTest, EveryFieldRoundTripsUnderItsValueName) {
  SettingsStore store(Paths::ConfigRoot());
  const TApplicationSettings saved = Changed();
  saved.SaveAppSettings(store);

  // The loaded values come through a second store object, not the one that saved them.
  SettingsStore reader(Paths::ConfigRoot());
  TApplicationSettings loaded;
  loaded.LoadAppSettings(reader);
  ExpectSame(loaded, saved);

  // The names and kinds other programs and older files rely on.
  const struct {
    const char* name;
    SettingsKind kind;
  } names[] = {
      {"ST_SpaceMarkers", SettingsKind::Int32},
      {"ST_MaxRecCount", SettingsKind::Int32},
      {"ST_Face", SettingsKind::Int32},
      {"ST_AutoCrop", SettingsKind::Int32},
      {"ST_Linear", SettingsKind::Int32},
      {"ST_Editor", SettingsKind::String},
      {"ST_EditorCmd", SettingsKind::Int32},
      {"ST_AutoAlignPrint", SettingsKind::Int32},
      {"ST_Dark", SettingsKind::Int32},
      {"ST_LayoutInfo", SettingsKind::Int32},
      {"ST_LayoutScale", SettingsKind::Int32},
      {"ST_AutoFormat", SettingsKind::Int32},
      {"ST_AutoRotate", SettingsKind::Int32},
      {"ST_PhotoBorder", SettingsKind::Int32},
      {"ST_UseImageColorProfile", SettingsKind::Int32},
      {"ST_PreviewIndex", SettingsKind::Int32},
      {"ST_DPI", SettingsKind::Int32},
      {"ST_Price1", SettingsKind::Double},
      {"ST_Price2", SettingsKind::Double},
      {"ST_Price3", SettingsKind::Double},
      {"ST_CalibBr", SettingsKind::Int32},
      {"ST_CalibC", SettingsKind::Int32},
      {"ST_CalibGm", SettingsKind::Int32},
      {"ST_CalibR", SettingsKind::Int32},
      {"ST_CalibG", SettingsKind::Int32},
      {"ST_CalibB", SettingsKind::Int32},
  };
  // Each expected name is taken out once, so a misspelt name fails here and any names left over
  // are extra values that were written.
  QStringList stored = reader.ValueNames(kProductKey);
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(reader.ValueKind(kProductKey, n.name), n.kind);
    EXPECT_TRUE(stored.removeOne(n.name)) << "spelled differently";
  }
  EXPECT_TRUE(stored.isEmpty()) << stored.join(", ").toStdString();
  // Booleans are stored as Int32 0 or 1.
  EXPECT_EQ(reader.ReadInteger(kProductKey, "ST_Dark"), 0);
  EXPECT_EQ(reader.ReadInteger(kProductKey, "ST_Face"), 1) << "True is written as 1";
  EXPECT_EQ(reader.ReadInteger(kProductKey, "ST_CalibGm"), 30);
  // Prices are floats stored as Doubles of the float's own value, so the check is against
  // double(150.1f) and not 150.1.
  EXPECT_EQ(reader.ReadDouble(kProductKey, "ST_Price1"), double(150.1f)) << "the Single's value, exactly";
}

// DPI keeps only 300 or 600 and turns anything else, such as 450, 0 or -300, into 600. The recents
// count is clamped to 0..999, so the int32 minimum becomes 0. The eye scale has no rule.
TEST_F(ApplicationSettingsTest, StoredNumbersAreClampedOnReading) {
  const struct {
    const char* name;
    int32_t stored;
    int32_t TApplicationSettings::*field;
    int32_t expected;
  } cases[] = {
      {"ST_DPI", 450, &TApplicationSettings::GlobalDPI, 600},
      {"ST_DPI", 300, &TApplicationSettings::GlobalDPI, 300},
      {"ST_DPI", 600, &TApplicationSettings::GlobalDPI, 600},
      {"ST_DPI", 0, &TApplicationSettings::GlobalDPI, 600},
      {"ST_DPI", -300, &TApplicationSettings::GlobalDPI, 600},
      {"ST_MaxRecCount", -3, &TApplicationSettings::MaxRecentsCount, 0},
      {"ST_MaxRecCount", 5000, &TApplicationSettings::MaxRecentsCount, 999},
      {"ST_MaxRecCount", 999, &TApplicationSettings::MaxRecentsCount, 999},
      {"ST_MaxRecCount", 0, &TApplicationSettings::MaxRecentsCount, 0},
      {"ST_MaxRecCount", std::numeric_limits<int32_t>::min(), &TApplicationSettings::MaxRecentsCount, 0},
      {"ST_LayoutScale", -7, &TApplicationSettings::LayoutEyeScale, -7},  // no rule: taken as stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
    // Only the value under test is written before each load. Earlier cases' values stay in the
    // file, but they either carry another name or are overwritten.
    SettingsStore store(Paths::ConfigRoot());
    ASSERT_TRUE(store.WriteInteger(kProductKey, c.name, c.stored));
    TApplicationSettings s;
    s.LoadAppSettings(store);
    EXPECT_EQ(s.*c.field, c.expected);
  }

  const struct {
    const char* name;
    int32_t stored;
    int32_t TPhotoParams::*field;
    int32_t expected;
  } calibration[] = {
      {"ST_CalibBr", -5, &TPhotoParams::Brightness, 0},
      {"ST_CalibC", 101, &TPhotoParams::Contrast, 100},
      {"ST_CalibGm", 0, &TPhotoParams::Gamma, 0},
      {"ST_CalibR", 100, &TPhotoParams::IntensityR, 100},
      {"ST_CalibG", 1 << 30, &TPhotoParams::IntensityG, 100},
      {"ST_CalibB", 42, &TPhotoParams::IntensityB, 42},
  };
  for (const auto& c : calibration) {
    SCOPED_TRACE(c.name);
    SettingsStore store(Paths::ConfigRoot());
    ASSERT_TRUE(store.WriteInteger(kProductKey, c.name, c.stored));
    TApplicationSettings s;
    s.LoadAppSettings(store);
    EXPECT_EQ(s.CalibrationParams.*c.field, c.expected);
  }
}

// Wrong kinds, unusable prices and a garbled file: the affected fields keep
// what they held, the rest loads, and loading leaves the file as it was.
TEST_F(ApplicationSettingsTest, BadStoredValuesLeaveTheirFieldsAlone) {
  QDir().mkpath(Paths::ConfigRoot());
  // Written raw in the store's text format, under the product key with one name=kind:value line
  // per value. The last line has no newline.
  const QByteArray file =
      "[Software\\Orvel Software\\Idsnap]\n"
      "\"ST_DPI\"=str:\"300\"\n"                     // text where a number belongs
      "\"ST_Editor\"=int:5\n"                        // number where a text belongs
      "\"ST_Face\"=double:1\n"                       // a float is no Boolean
      "\"ST_Price1\"=double:#7ff8000000000000\n"     // NaN
      "\"ST_Price2\"=double:1e300\n"                 // beyond a Single
      "\"ST_Price3\"=hex:00,00,00,00,00,00,04,40\n"  // 2.5 as 8 raw bytes: fine
      "\"ST_LayoutScale\"=int:12x\n"                 // garbled
      "\"ST_Dark\"=int:0\n"
      "\"ST_PreviewIndex\"=int:3";  // cut off
  QFile f(ProductFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();

  SettingsStore store(Paths::ConfigRoot());
  TApplicationSettings s;
  // Set to 7 beforehand to show that a rejected NaN leaves the field as it was rather than zeroing
  // it.
  s.PriceBurnCD = 7;
  s.LoadAppSettings(store);
  EXPECT_EQ(s.GlobalDPI, 600);
  EXPECT_TRUE(s.ExternalPhotoEditor.isEmpty());
  EXPECT_FALSE(s.FaceDetect);
  EXPECT_EQ(s.PriceBurnCD, 7.0f);
  // 1e300 does not fit a float, so PriceSavePage keeps its default of 0.
  EXPECT_EQ(s.PriceSavePage, 0.0f);
  EXPECT_EQ(s.PriceSavePhoto, 2.5f);
  EXPECT_EQ(s.LayoutEyeScale, 300);
  EXPECT_FALSE(s.LayoutDarkMode) << "the good lines around the bad ones still load";
  EXPECT_EQ(s.IndexPreviewPhoto, 1);
  // Loading must not rewrite or tidy the file.
  EXPECT_EQ(ReadBytes(ProductFile()), file);

  // Saving at exit keeps what parsed and replaces what did not.
  s.SaveAppSettings(store);
  // Saving first keeps the unparsable file beside the original with ".damaged" added, then writes
  // a fresh one that loads back the same as s.
  EXPECT_EQ(ReadBytes(ProductFile() + ".damaged"), file);
  TApplicationSettings again;
  again.LoadAppSettings(store);
  ExpectSame(again, s);
}

TEST_F(ApplicationSettingsTest, AbsentValuesAndAMissingKeyLeaveFieldsUnchanged) {
  TApplicationSettings s = Changed();
  SettingsStore store(Paths::ConfigRoot());
  s.LoadAppSettings(store);  // nothing stored at all
  ExpectSame(s, Changed());

  ASSERT_TRUE(store.WriteInteger(kProductKey, "ST_LayoutScale", 200));
  s.LoadAppSettings(store);
  EXPECT_EQ(s.LayoutEyeScale, 200);
  // Only the stored value changes. GlobalDPI keeps Changed's 300 rather than being reset to 600.
  EXPECT_EQ(s.GlobalDPI, 300) << "an absent value is not a default";
}

TEST_F(ApplicationSettingsTest, TheGlobalObjectLoadsAtStartAndSavesAtExit) {
  // The value must be in the store before Init, which loads it.
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kProductKey, "ST_DPI", 300));
  InitApplicationSettings();
  EXPECT_EQ(ApplicationSettings().GlobalDPI, 300);
  ApplicationSettings().FaceDetect = true;
  // Changes stay in memory until Finalize.
  EXPECT_FALSE(SettingsStore::Instance().ValueExists(kProductKey, "ST_Face")) << "nothing written before exit";

  FinalizeApplicationSettings();
  EXPECT_EQ(SettingsStore::Instance().ReadBool(kProductKey, "ST_Face"), true);
  EXPECT_TRUE(ApplicationSettings().FaceDetect) << "made and loaded again on next use";
}

using test::LogLines;

// The shut-down's settings writes on a disk that refuses them (a real short
// write): logged, and told in one message, not one per file or value.
TEST_F(ApplicationSettingsTest, AFailedWriteAtExitIsLoggedAndToldOnce) {
  // ScopedPrompts catches the messages shown to the user, so they can be counted.
  test::ScopedPrompts prompts;
  SettingsStore& store = SettingsStore::Instance();
  // Fifty padding values of 100 characters make the settings file large, so rewriting it runs into
  // the file size limit set below.
  for (int i = 0; i < 50; ++i) store.WriteString(kProductKey, QStringLiteral("Pad%1").arg(i), QString(100, u'p'));
  InitApplicationSettings();
  ApplicationSettings().FaceDetect = !ApplicationSettings().FaceDetect;
  const QByteArray before = ReadBytes(ProductFile());
  LogLines log;
  {
    test::FileSizeLimit limit(test::kShortWriteLimit);
    // The main window's own values go first, on the same disk.
    EXPECT_FALSE(store.WriteInteger(kProductKey, "MainWindowValue", 1));
    FinalizeApplicationSettings();
  }
  // A failed rewrite leaves the old file contents in place.
  EXPECT_EQ(ReadBytes(ProductFile()), before);
  ASSERT_EQ(prompts.messages.size(), 1u);
  // The message is the disk-full text, naming the product key's file.
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::DiskFull, store.FilePathForKey(kProductKey)));
  ASSERT_FALSE(log.lines.isEmpty()) << "nothing in the program's log";
  EXPECT_TRUE(log.lines.last().contains(store.FilePathForKey(kProductKey))) << log.lines.last().toStdString();

  // A shut-down the disk takes says nothing.
  InitApplicationSettings();
  FinalizeApplicationSettings();
  EXPECT_EQ(prompts.messages.size(), 1u);
}

// The shut-down's settings writes on a settings disk with no byte free or
// read-only, where even the lock file beside the settings cannot be
// written: logged and told once, with the cause, and the file stays.
TEST_F(ApplicationSettingsTest, AnExitOnADiskThatTakesNoLockFileIsToldWithTheCause) {
  // Each entry pairs a way of refusing with the failure kind its message must name.
  for (const auto& [how, kind] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    const QString root = TempPath(QString::fromStdString("disk-" + std::to_string(int(how))));
    // A tiny tmpfs stands in as the settings disk; the test skips where one cannot be mounted.
    test::SmallTmpfs disk(root, 256);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // Only the config root is moved onto the small disk; the other roots stay in the temporary
    // tree.
    PathsOverride paths(TempPath("program"), TempPath("appdata"), root + "/config", TempPath("tmp"));
    ASSERT_TRUE(QDir().mkpath(root + "/config"));
    test::ScopedPrompts prompts;
    SettingsStore& store = SettingsStore::Instance();
    // A clean first Init and Finalize writes the file with no message, and that gives the baseline
    // bytes.
    InitApplicationSettings();
    FinalizeApplicationSettings();
    ASSERT_TRUE(prompts.messages.empty());
    const QByteArray before = ReadBytes(ProductFile());
    ASSERT_FALSE(before.isEmpty());

    InitApplicationSettings();
    ApplicationSettings().FaceDetect = !ApplicationSettings().FaceDetect;
    LogLines log;
    {
      // The refusal lasts only for the exit save inside this scope.
      test::RefusingDisk refusing(disk, root, how);
      ASSERT_TRUE(refusing.ok());
      FinalizeApplicationSettings();
    }
    EXPECT_EQ(ReadBytes(ProductFile()), before);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, WriteFailureText(kind, store.FilePathForKey(kProductKey)));
    ASSERT_FALSE(log.lines.isEmpty()) << "nothing in the program's log";
    EXPECT_TRUE(log.lines.last().contains(store.FilePathForKey(kProductKey))) << log.lines.last().toStdString();
  }
}

TEST_F(ApplicationSettingsTest, ProductKeyHelpers) {
  EXPECT_EQ(ProductKeyPath(kCompanyName, kProductName), kProductKey);
  // ReadProductString gives "0" for a value never written, and also for one stored as an integer.
  EXPECT_EQ(ReadProductString("CRCFormats"), "0") << "never written";
  WriteProductString("12345678", "CRCFormats");
  EXPECT_EQ(ReadProductString("CRCFormats"), "12345678");
  EXPECT_EQ(SettingsStore::Instance().ReadString("Software\\Orvel Software\\Idsnap", "CRCFormats"), "12345678");
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kProductKey, "Number", 5));
  EXPECT_EQ(ReadProductString("Number"), "0") << "not a text";

  // A null key pointer makes both openers return false.
  EXPECT_FALSE(OpenProductKey(nullptr, kProductName, kCompanyName));
  EXPECT_FALSE(OpenProgramKey(nullptr));
  SettingsKey reg;
  // Opening another product's key under the same company makes that key.
  ASSERT_TRUE(OpenProductKey(&reg, "Tetherio", kCompanyName));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Orvel Software\\Tetherio");
  EXPECT_TRUE(SettingsStore::Instance().KeyExists("Software\\Orvel Software\\Tetherio")) << "created";
  // OpenProgramKey reopens this program's own key, where the value written above can be read.
  ASSERT_TRUE(OpenProgramKey(&reg));
  EXPECT_EQ(reg.ReadString("CRCFormats"), "12345678");
}

TEST(PhotoParams, ClearAndAssign) {
  TPhotoParams p;
  EXPECT_TRUE(p.IsNeutral());
  p.Brightness = 1;
  p.Contrast = 2;
  p.Saturation = 3;
  p.Gamma = 4;
  p.IntensityR = 5;
  p.IntensityG = 6;
  p.IntensityB = 7;
  p.SharpenMode = 2;
  p.AutoMode = 1;
  p.Name = "Тёплый";
  TPhotoParams copy;
  // Assign copies every field, Name included. The later Clear changes only p, so the copy keeps
  // its Name.
  copy.Assign(p);
  EXPECT_EQ(copy, p);
  p.Clear();
  EXPECT_TRUE(p.IsNeutral());
  EXPECT_TRUE(p.Name.isEmpty());
  EXPECT_EQ(p, TPhotoParams());
  EXPECT_EQ(copy.Name, "Тёплый");
}

}  // namespace
}  // namespace idsnap
