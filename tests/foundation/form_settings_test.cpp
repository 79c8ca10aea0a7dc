/*
 * Drives the settings window through its buttons and fields, then checks what reached the global
 * application settings, the settings store and a recording host. Each test builds a fresh
 * TFormSettings over the shared settings, which the fixture resets before and after. The fixture
 * also sets the default locale to Russian, so decimal fields use a comma. RecordingHost stands in
 * for the owning window: it answers the form's queries from plain fields and logs each requested
 * action in order. ScopedPrompts captures the messages and edit prompts the form raises, and
 * answers edits from a queued list.
 */
#include "foundation/ui/form_settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/pass_lock.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_exception.h"
#include "foundation/ui/form_pass.h"
#include "foundation/ui/form_sel_ex_editor.h"
#include "foundation/ui/help_windows.h"
#include "foundation/ui/small_dialogs.h"
#include "short_writes.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

class RecordingHost : public SettingsWindowHost {
 public:
  // Answers to the form's queries. A test sets them before building the form, and the panel check
  // boxes on the main page open with these values.
  bool panelVisible = true, largeIcons = true, layoutInfo = true;
  // Names of the host actions the form asked for, in call order. ToggleTopPanel also flips
  // panelVisible, so later queries see the new state.
  QStringList calls;
  // Texts passed to AddSettingsRecord, kept apart from calls so a test can check the last record
  // on its own.
  std::vector<QString> records;
  bool TopPanelVisible() const override { return panelVisible; }
  bool TopPanelLargeIcons() const override { return largeIcons; }
  void ToggleTopPanel() override {
    panelVisible = !panelVisible;
    calls << "ToggleTopPanel";
  }
  // The flag is formatted as a number, so a true argument is logged as SetLargePanelSize(1).
  void SetLargePanelSize(bool Large) override { calls << QString("SetLargePanelSize(%1)").arg(Large); }
  void RedrawFormatPreview() override { calls << "RedrawFormatPreview"; }
  void UpdateImageCorners() override { calls << "UpdateImageCorners"; }
  void UpdateEyeScale() override { calls << "UpdateEyeScale"; }
  bool LayoutInfoVisible() const override { return layoutInfo; }
  void UpdateFormat() override { calls << "UpdateFormat"; }
  void SettingsApplied() override { calls << "SettingsApplied"; }
  void AddSettingsRecord(const QString& text) override { records.push_back(text); }
  void ResetFormatDatabase() override { calls << "ResetFormatDatabase"; }
  void SetNeedResetPageFormats() override { calls << "SetNeedResetPageFormats"; }
};

class FormSettingsTest : public test::TempDirTest {
 protected:
  // The settings are reset after the temp dir is set up, so every test starts from the same
  // defaults.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // Under a Russian default locale the form shows and parses decimals with a comma, and the
    // price cases depend on that.
    QLocale::setDefault(QLocale(QLocale::Russian));
  }
  void TearDown() override {
    // Reset again on the way out, so settings changed by one test do not carry into the next.
    ResetApplicationSettings();
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  // Writes a gray 640×480 picture at the path the form itself looks up for each sample number,
  // inside the temporary program folder.
  void MakeSamples(std::initializer_list<int> numbers) {
    const QString folder = TempPath("program/Res/Samples");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (int n : numbers) ASSERT_TRUE(picture.save(TFormSettings::SamplePath(n)));
  }
  // Messages and edit prompts the form raises land here instead of on screen. Tests read messages
  // and queue editAnswers.
  test::ScopedPrompts prompts;
  RecordingHost host;
};

// Each control of the main page carries its own setting: flipping the
// control and saving flips exactly that setting.
TEST_F(FormSettingsTest, EachControlSavesItsSetting) {
  using Field = bool TApplicationSettings::*;
  // Pairs a check box of the form, as a pointer to member, with the bool setting it must drive, so
  // one loop covers every pair.
  const struct {
    QCheckBox* TFormSettings::*box;
    Field field;
  } cases[] = {
      {&TFormSettings::CheckBoxDark, &TApplicationSettings::LayoutDarkMode},
      {&TFormSettings::CheckBoxLayoutInfo, &TApplicationSettings::LayoutShowInfo},
      {&TFormSettings::CheckBoxStartCrop, &TApplicationSettings::StartCropAfterOpen},
      {&TFormSettings::CheckBoxFace, &TApplicationSettings::FaceDetect},
      {&TFormSettings::sCheckAutoRotatePhoto, &TApplicationSettings::AutoRotatePhoto},
      {&TFormSettings::sCheckBoxFormatAutoUpdate, &TApplicationSettings::CheckAutoUpdate},
      {&TFormSettings::CheckBoxAutoAlign, &TApplicationSettings::AutoAlignPrint},
      {&TFormSettings::CheckBoxResampler, &TApplicationSettings::EditorLinearResampler},
      {&TFormSettings::CheckBoxSpaceMarkers, &TApplicationSettings::SpaceMarkers},
      {&TFormSettings::CheckBoxPhotoBorders, &TApplicationSettings::PhotoBorder},
      {&TFormSettings::CheckBoxUseColorProfile, &TApplicationSettings::UseImageProfile},
  };
  // A new form per case opens from the stored settings, so each case starts from whatever the
  // previous case saved.
  for (const auto& c : cases) {
    // Copy taken before the form exists. The form must open showing it, and the save must change
    // only the matching field.
    TApplicationSettings before = ApplicationSettings();
    TFormSettings form(host, SettingsPage::Main);
    QCheckBox* box = form.*c.box;
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_EQ(box->isChecked(), before.*c.field);
    box->click();
    form.ButtonSave->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ApplicationSettings().*c.field, !(before.*c.field));
    // Every other setting in the table must keep its value, which catches a control wired to the
    // wrong field.
    for (const auto& other : cases)
      if (other.field != c.field) {
        EXPECT_EQ(ApplicationSettings().*other.field, before.*other.field);
      }
  }
  TFormSettings form(host, SettingsPage::Main);
  form.TrackBarEyeScale->setValue(420);
  // The label follows the slider as it moves, showing the value with a percent sign.
  EXPECT_EQ(form.LabelEyeScale2->text(), "420%");
  form.EditRecentCount->setValue(12);
  // A comma is the decimal separator under the Russian locale, so "12,5" is saved as 12.5.
  form.EditPriceBurnCD->setText("12,5");
  form.EditPriceSavePhoto->setText("abc");
  form.EditPriceSavePage->setText("3");
  form.ButtonSave->click();
  EXPECT_EQ(ApplicationSettings().LayoutEyeScale, 420);
  EXPECT_EQ(ApplicationSettings().MaxRecentsCount, 12);
  EXPECT_FLOAT_EQ(ApplicationSettings().PriceBurnCD, 12.5f);
  EXPECT_FLOAT_EQ(ApplicationSettings().PriceSavePhoto, 0.0f);  // not a number
  EXPECT_FLOAT_EQ(ApplicationSettings().PriceSavePage, 3.0f);
  ASSERT_FALSE(host.records.empty());
  // Saving leaves a record with the host, and the last record is the save message.
  EXPECT_EQ(host.records.back(), "Сохранение изменений в окне настроек.");
}

TEST_F(FormSettingsTest, ResolutionAndTheRestartMessage) {
  SettingsStore& store = SettingsStore::Instance();
  // Each case gives a stored resolution, whether the form opens on 300, what the user picks and
  // whether a restart message follows. A stored 450 opens with 600 checked, so picking 600 raises
  // nothing. The message comes only when the pick differs from the button the form opened with.
  const struct {
    int stored;
    bool opens300;
    bool pick300;
    bool restart;
  } cases[] = {
      {300, true, true, false}, {450, false, false, false}, {600, false, true, true}, {300, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ResetApplicationSettings();
    // The raw value is written to the store and then loaded, as a settings file would carry it, so
    // the form opens on a value it did not set itself.
    store.WriteInteger("Software\\Orvel Software\\Idsnap", "ST_DPI", c.stored);
    ApplicationSettings().LoadAppSettings(store);
    // Cleared per case, so the count below sees only this save's messages.
    prompts.messages.clear();
    TFormSettings form(host, SettingsPage::Main);
    EXPECT_EQ(form.Button300dpi->isChecked(), c.opens300);
    EXPECT_EQ(form.Button600dpi->isChecked(), !c.opens300);
    (c.pick300 ? form.Button300dpi : form.Button600dpi)->setChecked(true);
    form.ButtonSave->click();
    EXPECT_EQ(ApplicationSettings().GlobalDPI, c.pick300 ? 300 : 600);
    // At most one message, and only when the resolution changed.
    EXPECT_EQ(prompts.messages.size(), c.restart ? 1u : 0u);
    if (c.restart) {
      EXPECT_EQ(prompts.messages[0].text, kMsgSettingsRestart);
    }
  }
}

TEST_F(FormSettingsTest, TopPanelAndSampleReachTheHost) {
  // With samples 1 and 2 present, the preview opens on the first one: back is disabled and next is
  // enabled.
  MakeSamples({1, 2});
  host.panelVisible = true;
  host.largeIcons = true;
  TFormSettings form(host, SettingsPage::Main);
  EXPECT_TRUE(form.CheckBoxPanelShow->isChecked());
  EXPECT_TRUE(form.CheckBoxPanelSize->isChecked());
  EXPECT_FALSE(form.ButtonBackImage->isEnabled());
  ASSERT_TRUE(form.ButtonNextImage->isEnabled());
  // The 640×480 sample is shown at 320×240.
  ASSERT_TRUE(form.Image32->pixmap().size() == QSize(320, 240));
  form.ButtonNextImage->click();
  EXPECT_TRUE(form.ButtonBackImage->isEnabled());  // 001.jpg exists
  EXPECT_FALSE(form.ButtonNextImage->isEnabled());
  form.CheckBoxPanelShow->setChecked(false);
  form.CheckBoxPanelSize->setChecked(false);
  // The host's layoutInfo answer is made to disagree with the stored setting before saving.
  host.layoutInfo = !ApplicationSettings().LayoutShowInfo;
  form.ButtonSave->click();
  // After one step forward the chosen sample index is 2.
  EXPECT_EQ(ApplicationSettings().IndexPreviewPhoto, 2);
  // The exact order of host actions on save: applied first, then the preview, corners and format,
  // then the panel changes and the eye scale last.
  EXPECT_EQ(host.calls, (QStringList{"SettingsApplied", "RedrawFormatPreview", "UpdateImageCorners", "UpdateFormat",
                                     "ToggleTopPanel", "SetLargePanelSize(1)", "UpdateEyeScale"}));

  // A sample without its file leaves the view empty.
  ApplicationSettings().IndexPreviewPhoto = 7;
  // Index 7 has no sample file, so the form opens with no picture and cannot step forward.
  TFormSettings missing(host, SettingsPage::Main);
  EXPECT_TRUE(missing.Image32->pixmap().isNull());
  EXPECT_FALSE(missing.ButtonNextImage->isEnabled());
}

// A price field holds a price or nothing: one separator, no letters, never
// above the bound (a 39-digit price once became "inf", "1..5" became 0).
TEST_F(FormSettingsTest, PricesTakeOnlyNumbersWithOneSeparatorUpToTheBound) {
  // Each case types key by key, then inserts a string whole; shown is the field text afterwards
  // and saved is the stored price. Typing drops each refused key on its own, so "1a2.5x" keeps
  // "12,5". An inserted string that would be invalid is refused as a whole, so "1..5" and "1e39"
  // leave the field empty and save 0.
  const struct {
    const char* typed;
    const char* pasted;  // inserted whole, as a paste is
    const char* shown;
    float saved;
  } cases[] = {
      {"1a2.5x", "", "12,5", 12.5f},
      {"1..5", "", "1,5", 1.5f},
      {"1,2,", "", "1,2", 1.2f},
      {"111111111111111111111111111111111111111", "", "11111", 11111.0f},
      {"99999,99", "", "99999,99", 99999.99f},
      {"", "1..5", "", 0.0f},
      {"", "1e39", "", 0.0f},
      {"", "2.50", "2,50", 2.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + c.pasted);
    // The prices page has its own button, ButtonSetPrices, which closes the window with
    // kSettingsResultPrices rather than Accepted.
    TFormSettings form(host, SettingsPage::Prices);
    form.show();
    // Cleared first, so each case starts from an empty field.
    form.EditPriceBurnCD->clear();
    QTest::keyClicks(form.EditPriceBurnCD, c.typed);
    // Inserting an empty string leaves the typed text as it is.
    form.EditPriceBurnCD->insert(c.pasted);
    EXPECT_EQ(form.EditPriceBurnCD->text(), c.shown);
    form.ButtonSetPrices->click();
    EXPECT_EQ(form.result(), kSettingsResultPrices);
    EXPECT_EQ(ApplicationSettings().PriceBurnCD, c.saved);
  }
}

// Flags the disk does not take: the user is told which file and why, and
// the stored copy stays as it was.
TEST_F(FormSettingsTest, AFlagWriteTheDiskRefusesIsTold) {
  // Known flags go in first, so the test can tell an unchanged copy from a rewritten one.
  StorePassFunctions("0E00000E");
  SettingsStore& store = SettingsStore::Instance();
  // Fifty padded values grow the file holding the flags, so its rewrite on save runs into the size
  // limit set below.
  for (int i = 0; i < 50; ++i) store.WriteString(kPassFlagsKey1, QStringLiteral("Pad%1").arg(i), QString(100, u'p'));
  const QString file = store.FilePathForKey(kPassFlagsKey1);
  TFormSettings form(host, SettingsPage::Access);
  form.show();
  // Ticking the first box makes the flags differ from the stored ones, so Save has something to
  // write.
  form.CheckFunctions[0]->setChecked(true);
  {
    // The limit holds only while Save runs. It ends with the block, before the checks read back.
    test::FileSizeLimit limit(test::kShortWriteLimit);
    form.ButtonSave->click();
  }
  EXPECT_EQ(LoadPassFunctions(), "0E00000E");
  ASSERT_EQ(prompts.messages.size(), 1u);
  // The message names the file that failed and gives the disk-full cause.
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::DiskFull, file));
}

// The window's values reach the disk when "Сохранить" is pressed, not only
// at exit; a disk that refuses them is told there, and the stored copy stays.
TEST_F(FormSettingsTest, SaveWritesTheSettingsAndTellsWhenTheDiskRefusesThem) {
  SettingsStore& store = SettingsStore::Instance();
  // The stored value is flipped once and then flipped back, so the second save has a real change
  // to write.
  const bool face = ApplicationSettings().FaceDetect;
  {
    TFormSettings form(host, SettingsPage::Main);
    form.show();
    form.CheckBoxFace->setChecked(!face);
    form.ButtonSave->click();
  }
  // Read through the store right after the form closes, showing that Save wrote the value without
  // waiting for exit.
  EXPECT_EQ(store.ReadBool(kProductKey, "ST_Face"), !face) << "written when saved";
  EXPECT_TRUE(prompts.messages.empty());

  // Padding grows the product settings file, so its rewrite under the limit below fails.
  for (int i = 0; i < 50; ++i) store.WriteString(kProductKey, QStringLiteral("Pad%1").arg(i), QString(100, u'p'));
  const QString file = store.FilePathForKey(kProductKey);
  TFormSettings form(host, SettingsPage::Main);
  form.show();
  form.CheckBoxFace->setChecked(face);
  {
    test::FileSizeLimit limit(test::kShortWriteLimit);
    form.ButtonSave->click();
  }
  // The refused save must leave the value written by the first save.
  EXPECT_EQ(store.ReadBool(kProductKey, "ST_Face"), !face) << "the stored copy stays as it was";
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::DiskFull, file));
}

// "Сохранить" on a settings disk with no byte free or read-only, where even
// the lock file beside the settings cannot be written: told there, with the
// cause, and the stored copy stays.
TEST_F(FormSettingsTest, SaveOnADiskThatTakesNoLockFileTellsTheCause) {
  // Each way of refusing comes paired with the failure kind the message must name.
  for (const auto& [how, kind] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    // A separate root per mode, so one mode's disk does not affect the next.
    const QString root = TempPath(QString::fromStdString("disk-" + std::to_string(int(how))));
    test::SmallTmpfs disk(root, 256);
    // Where the small file system cannot be made, the test is skipped with the reason.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // Only the config folder moves onto the small disk; program, appdata and tmp stay in the temp
    // dir.
    PathsOverride paths(TempPath("program"), TempPath("appdata"), root + "/config", TempPath("tmp"));
    ASSERT_TRUE(QDir().mkpath(root + "/config"));
    // Fresh settings and an empty message list per mode.
    ResetApplicationSettings();
    prompts.messages.clear();
    SettingsStore& store = SettingsStore::Instance();
    const bool face = ApplicationSettings().FaceDetect;
    {
      TFormSettings form(host, SettingsPage::Main);
      form.show();
      form.CheckBoxFace->setChecked(!face);
      form.ButtonSave->click();
    }
    // The first save, made while the disk still takes writes, must succeed silently. This shows
    // the setup itself is sound.
    ASSERT_EQ(store.ReadBool(kProductKey, "ST_Face"), !face);
    ASSERT_TRUE(prompts.messages.empty());

    TFormSettings form(host, SettingsPage::Main);
    form.show();
    form.CheckBoxFace->setChecked(face);
    {
      // The disk refuses writes only inside this block, that is, during the second save.
      test::RefusingDisk refusing(disk, root, how);
      ASSERT_TRUE(refusing.ok());
      form.ButtonSave->click();
    }
    EXPECT_EQ(store.ReadBool(kProductKey, "ST_Face"), !face) << "the stored copy stays as it was";
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The message names the product settings file and the cause that matches this mode.
    EXPECT_EQ(prompts.messages[0].text, WriteFailureText(kind, store.FilePathForKey(kProductKey)));
  }
}

TEST_F(FormSettingsTest, AccessPageFlagsAndCover) {
  // No password: the groups show the stored flags.
  StorePassFunctions("0E00000E");
  {
    TFormSettings form(host, SettingsPage::Access);
    // The access page is tab index 1.
    EXPECT_EQ(form.PageControl->currentIndex(), 1);
    EXPECT_TRUE(form.AccessOpen());
    EXPECT_EQ(form.ButtonChangePass->text(), "Создать пароль");
    EXPECT_FALSE(form.ButtonRemovePass->isEnabled());
    QString shown;
    // Reads each box as E for ticked and 0 for unticked, the letters the stored string uses, one
    // box per character.
    for (QCheckBox* box : form.CheckFunctions) shown += box->isChecked() ? 'E' : '0';
    EXPECT_EQ(shown, "0E00000E");
    EXPECT_EQ(form.CheckFunctions[0]->text(), "Cтатистика");
    form.CheckFunctions[0]->setChecked(true);
    form.ButtonSave->click();
    // The first box maps to the first character of the stored flags.
    EXPECT_EQ(LoadPassFunctions(), "EE00000E");
  }

  // A password and short stored flags: covered, and saving keeps the stored
  // copies byte for byte.
  ASSERT_TRUE(ChangePassword("", "secret"));
  // Only two characters are stored against eight boxes. With a password set, the page opens
  // covered and every box unticked.
  StorePassFunctions("E0");
  SettingsStore& store = SettingsStore::Instance();
  const auto copy1 = store.ReadString(kPassFlagsKey1, kPassFlagsName1);
  // A second copy of the flags is kept by a store rooted at the lock folder. Both copies are
  // compared after saving.
  SettingsStore lock(PassLockFolder());
  const auto copy2 = lock.ReadString(kPassFlagsKey2, kPassFlagsName2);
  ASSERT_TRUE(copy2.has_value());
  {
    TFormSettings form(host, SettingsPage::Access);
    form.show();
    EXPECT_FALSE(form.AccessOpen());
    EXPECT_TRUE(form.PanelPass->isVisible());
    EXPECT_FALSE(form.GroupFunctions->isVisible());
    for (QCheckBox* box : form.CheckFunctions) EXPECT_FALSE(box->isChecked());
    // Saving while covered must leave both stored copies untouched instead of writing the blank
    // boxes.
    form.ButtonSave->click();
    EXPECT_EQ(store.ReadString(kPassFlagsKey1, kPassFlagsName1), copy1);
    EXPECT_EQ(lock.ReadString(kPassFlagsKey2, kPassFlagsName2), copy2);
  }
  {
    TFormSettings form(host, SettingsPage::Access);
    form.show();
    form.EditPass->setText("wrong");
    // The field echoes bullets, one per typed character.
    EXPECT_EQ(form.EditPass->displayText(), QString(5, QChar(0x2022)));
    form.ButtonEnter->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Введенный пароль неверен.");
    EXPECT_TRUE(form.PanelPass->isVisible());
    form.EditPass->setText("secret");
    // Return submits the password just as ButtonEnter does.
    QTest::keyClick(form.EditPass, Qt::Key_Return);
    EXPECT_TRUE(form.AccessOpen());
    EXPECT_FALSE(form.PanelPass->isVisible());
    EXPECT_TRUE(form.GroupFunctions->isVisible());
    EXPECT_EQ(form.ButtonChangePass->text(), "Изменить пароль");
    ASSERT_TRUE(form.ButtonRemovePass->isEnabled());

    // "Убрать пароль": wrong keeps the prompt, right removes the password.
    prompts.editAnswers = {QString("nope"), QString("secret")};
    form.ButtonRemovePass->click();
    // Two messages in all: the earlier wrong password and the wrong answer given here.
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_FALSE(IsPasswordSet());
    EXPECT_EQ(form.ButtonChangePass->text(), "Создать пароль");
    EXPECT_FALSE(form.ButtonRemovePass->isEnabled());
  }
}

TEST_F(FormSettingsTest, ResetRestoresOnlyTheChosenGroups) {
  TApplicationSettings& s = ApplicationSettings();
  s.PriceBurnCD = 10;
  s.PriceSavePhoto = 20;
  s.PriceSavePage = 30;
  s.LayoutEyeScale = 450;
  s.StartCropAfterOpen = true;
  s.GlobalDPI = 300;
  StorePassFunctions("00000000");
  {
    TFormSettings form(host, SettingsPage::Main);
    // The five flags choose groups. Only the third, prices, is set, so only the prices go to zero,
    // while the other settings, the access flags and the format database stay.
    form.ApplyReset({false, false, true, false, false});
    EXPECT_FLOAT_EQ(s.PriceBurnCD, 0);
    EXPECT_FLOAT_EQ(s.PriceSavePhoto, 0);
    EXPECT_FLOAT_EQ(s.PriceSavePage, 0);
    EXPECT_EQ(s.LayoutEyeScale, 450);
    EXPECT_TRUE(s.StartCropAfterOpen);
    EXPECT_EQ(s.GlobalDPI, 300);
    EXPECT_EQ(LoadPassFunctions(), "00000000");
    EXPECT_FALSE(host.calls.contains("ResetFormatDatabase"));
    // Resetting without the resolution group shows the reset message and no restart message.
    ASSERT_EQ(prompts.messages.size(), 1u);  // no restart message
    EXPECT_EQ(prompts.messages[0].text, kMsgSettingsReset);
  }
  host.calls.clear();
  TFormSettings form(host, SettingsPage::Main);
  // All groups except prices: eye scale, crop, resolution, recents count and access flags return
  // to their defaults, and the host is asked to reset the formats.
  form.ApplyReset({true, true, false, true, true});
  EXPECT_EQ(s.LayoutEyeScale, 300);
  EXPECT_FALSE(s.StartCropAfterOpen);
  EXPECT_EQ(s.GlobalDPI, 600);
  EXPECT_EQ(s.MaxRecentsCount, 5);
  EXPECT_EQ(LoadPassFunctions(), "EEEEEEEE");
  EXPECT_TRUE(host.calls.contains("ResetFormatDatabase"));
  EXPECT_TRUE(host.calls.contains("SetNeedResetPageFormats"));
}

// "Стандартные настройки" asks for the password first; the reset window's
// lock box follows the page's groups.
TEST_F(FormSettingsTest, ResetButtonNeedsThePassword) {
  ASSERT_TRUE(ChangePassword("", "secret"));
  TFormSettings form(host, SettingsPage::Main);
  // A cancelled password prompt: the button asks once and opens nothing.
  prompts.editAnswers = {std::nullopt};
  form.ButtonReset->click();
  EXPECT_EQ(prompts.edits.size(), 1u);

  bool accessTicked = true;
  // Runs from inside the modal loop of the reset window opened by the click below. It reads the
  // second box and cancels, so the click returns.
  QTimer::singleShot(0, [&] {
    auto* reset = qobject_cast<TFormSettingsReset*>(QApplication::activeModalWidget());
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->windowTitle(), "Стандартные настройки");
    accessTicked = reset->CheckBoxes[1]->isChecked();
    reset->ButtonCancel->click();
  });
  prompts.editAnswers = {QString("secret")};
  form.ButtonReset->click();
  // Opened from the main page, the reset window's second box starts unticked.
  EXPECT_FALSE(accessTicked);
}

// Every window of this library fits a 1366 × 768 screen with its buttons in reach.
TEST_F(FormSettingsTest, EveryWindowFitsASmallScreen) {
  // One sample, so the settings window opens with a picture in its preview.
  MakeSamples({1});
  // Fakes the screen size and a 96 dpi density for every window built below.
  test::ScopedScreenInfo screen(QSize(1366, 768), 96);
  // A picture larger than the screen, for the full-screen window.
  QImage picture(4000, 3000, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  const test::WindowCase windows[] = {
      {"settings", [&] { return std::make_unique<TFormSettings>(host, SettingsPage::Main); }},
      {"settings: access", [&] { return std::make_unique<TFormSettings>(host, SettingsPage::Access); }},
      {"settings: prices", [&] { return std::make_unique<TFormSettings>(host, SettingsPage::Prices); }},
      {"settings reset", [] { return std::make_unique<TFormSettingsReset>(true); }},
      {"password", [] { return std::make_unique<TFormPass>(); }},
      {"yes or no", [] { return std::make_unique<TFormYesNo>(); }},
      {"confirm", [] { return std::make_unique<TFormConfirm>(); }},
      {"final save", [] { return std::make_unique<TFormFinalSave>(); }},
      {"edit", [] { return std::make_unique<TEditForm>(); }},
      {"save preset", [] { return std::make_unique<TFormSavePreset>(); }},
      {"progress", [] { return std::make_unique<TFormProgress>(); }},
      {"about", [] { return std::make_unique<TFormAbout>(); }},
      {"full screen", [&] { return std::make_unique<TFormFullScreen>(picture); }},
      {"layout requirements", [] { return std::make_unique<TFormInfoLayout>(); }},
      {"instruction", [] { return std::make_unique<TFormInstruction>(); }},
      {"home instruction", [] { return std::make_unique<TFormHomeInstruction>(); }},
      {"outside editor choice", [] { return std::make_unique<TFormSelExEditor>(); }},
      {"error report", [] { return std::make_unique<TFormException>(); }},
  };
  for (const test::WindowCase& w : windows) {
    SCOPED_TRACE(w.name);
    const std::unique_ptr<QWidget> window = w.make();
    // An empty string means no fault was found for that window.
    EXPECT_EQ(test::SmallScreenFaults(*window), "");
  }
}

}  // namespace
}  // namespace idsnap
