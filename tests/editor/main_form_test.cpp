/*
 * Tests the main window directly, without the shared window fixture. It covers the open-dialog
 * filter string, the toolbar's width-based hiding of buttons, and what the window stores when
 * destroyed and restores when built again. It also covers photo opening and its failure path, the
 * workflow tabs' need for a loaded photo, the format picker drop-down, start-up problems and
 * fitting a small screen. MainFormTest resets application settings around every test and holds
 * scoped desktop and prompt fakes. Because of these, file choosers and messages are answered from
 * prompts_ queues and recorded rather than shown. A window built inside a block is destroyed at
 * the block's end, which is when its settings reach the store.
 */
#include "editor/ui/main_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "editor/ui/file_browser.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "recording_host.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

class MainFormTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Reset on both sides so settings changed by one test never reach the next.
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  SettingsStore& Store() { return SettingsStore::Instance(); }

  test::ScopedDesktop desktop_;
  test::ScopedPrompts prompts_;
};

// The open dialog's filter: one entry per format in the program's order,
// each extension offered in both cases, and "all pictures" taking every
// format's extensions, the layer files and the videos among them.
TEST(OpenImageDialogTest, FilterOffersEveryFormatAndAllOfThemTogether) {
  // Entries are separated by ";;" and each has the form "Name (pattern pattern ...)".
  const QStringList entries = OpenImageDialogRequest().filter.split(";;");
  QStringList names;
  QList<QSet<QString>> patterns;
  for (const QString& entry : entries) {
    // Example: for "PNG (*.png *.PNG)" open is 3, the name is "PNG", and mid(5).chopped(1) drops
    // the closing parenthesis, leaving "*.png *.PNG".
    const qsizetype open = entry.lastIndexOf(" (");
    // Greater than zero also rejects an entry that has patterns but no name.
    ASSERT_GT(open, 0) << entry.toStdString();
    names << entry.left(open);
    const QStringList list = entry.mid(open + 2).chopped(1).split(' ');
    patterns << QSet<QString>(list.begin(), list.end());
  }
  EXPECT_EQ(names, QStringList({"Все изображения",
                                "TIFF",
                                "GIF",
                                "JPEG",
                                "PaintBrush",
                                "Windows Bitmap",
                                "Icon",
                                "Cursor",
                                "PNG",
                                "DICOM",
                                "Метафайлы Windows",
                                "Targa",
                                "Portable Pixmap",
                                "Wireless Bitmap",
                                "JPEG 2000",
                                "JPEG 2000 Code Stream",
                                "Multipage PCX",
                                "Camera RAW",
                                "Photoshop",
                                "Векторные объекты",
                                "Слои",
                                "Слои и объекты",
                                "Video for Windows",
                                "MPEG",
                                "Windows Media Video",
                                "Все файлы"}));
  ASSERT_EQ(patterns.size(), names.size());
  EXPECT_EQ(patterns.back(), QSet<QString>({"*"}));
  // Both "jpg" and "jpeg" must appear in the first entry, each in lower and upper case.
  for (const char* ext :
       {"tif",  "gif", "jpg", "pcx", "bmp", "ico", "cur", "png", "dcm", "wmf", "emf", "tga", "pxm",
        "wbmp", "jp2", "j2k", "dcx", "crw", "psd", "iev", "lyr", "all", "avi", "mpg", "wmv", "jpeg"}) {
    EXPECT_TRUE(patterns[0].contains(QStringLiteral("*.%1").arg(ext))) << ext;
    EXPECT_TRUE(patterns[0].contains(QStringLiteral("*.%1").arg(ext).toUpper())) << ext;
  }
  // Skips the first entry (all pictures) and the last (all files). Every format entry in between
  // must be a subset of the first and carry an upper-case twin of each pattern.
  for (qsizetype i = 1; i + 1 < patterns.size(); ++i) {
    EXPECT_TRUE(patterns[0].contains(patterns[i])) << names[i].toStdString();
    for (const QString& p : patterns[i]) EXPECT_TRUE(patterns[i].contains(p.toUpper())) << p.toStdString();
  }
}

TEST(PanelButtonsTest, ToolbarShowsAndOrdersButtonsByItsWidth) {
  // Concatenates the ids of visible buttons in their current order, so both hiding and reordering
  // show in one string.
  auto shown = [](const PanelButtons& b) {
    QString s;
    for (PanelButtonId id : b.order)
      if (b.visible[id]) s += QString::number(int(id));
    return s;
  };
  struct Case {
    int height, width;
    QString visibleInOrder;  // digits of PanelButtonId
  };
  // 56-pixel toolbar: skins above 580, help above 490, site above 440.
  // 76-pixel toolbar: skins 770, info 670, help 600, site 530, tube 460.
  const Case cases[] = {
      {56, 1000, "012345678"}, {56, 581, "012345678"},  {56, 580, "01234678"}, {56, 490, "0123478"},
      {56, 440, "012347"},     {76, 1000, "012345678"}, {76, 770, "01234678"}, {76, 670, "0123678"},
      {76, 600, "012378"},     {76, 530, "01237"},      {76, 460, "0123"},
  };
  for (const Case& c : cases) {
    // A fresh set per case, because HidePanelBtns changes the order as well as visibility.
    PanelButtons b = InitialPanelButtons();
    HidePanelBtns(b, c.height, c.width);
    EXPECT_EQ(shown(b), c.visibleInOrder) << c.height << " x " << c.width;
  }
  // Shown again, help comes back after the skin button and the tube after
  // the help button.
  PanelButtons b = InitialPanelButtons();
  // Hiding to 400 and showing again at 1000 on the same set must restore the full initial order.
  HidePanelBtns(b, 56, 400);
  HidePanelBtns(b, 56, 1000);
  EXPECT_EQ(shown(b), "012345678");
  HidePanelBtns(b, 76, 300);
  HidePanelBtns(b, 76, 1000);
  EXPECT_EQ(shown(b), "012345678");
}

TEST_F(MainFormTest, ToolbarSizesAndPanelsSurviveARestart) {
  QDir().mkpath(TempPath("photos"));
  {
    // This window lives only in the block; its destruction writes the values read back below.
    TMainForm form;
    EXPECT_EQ(form.PanelTopParent()->height(), 56) << "\"Large\" absent: 32-pixel icons";
    EXPECT_EQ(form.PanelButton(pbOpen)->width(), 48);
    EXPECT_EQ(form.PanelButton(pbSkins)->width(), 64);
    // Passing false grows the toolbar from 56 to 76 pixels and each button by 18 pixels, for
    // example open from 48 to 66.
    form.SetLargePanelSize(false);
    EXPECT_EQ(form.PanelTopParent()->height(), 76);
    EXPECT_EQ(form.PanelButton(pbOpen)->width(), 66);
    EXPECT_EQ(form.PanelButton(pbOpen)->iconSize(), QSize(48, 48));
    EXPECT_EQ(form.PanelButton(pbSkins)->width(), 82);
    form.resize(1200, 800);
    form.show();
    // The left splitter width of 300 is what is stored as MainFormShellW and given back to the
    // left panel when it is shown again.
    form.findChild<QSplitter*>("SplitterLeft")->setSizes({300, 500});
    // Toggles the left panel off, so MainFormPanelL is stored false.
    form.ItemPanel2Click();
    form.Browser()->SetFolder(TempPath("photos"));
  }
  EXPECT_EQ(Store().ReadInteger(kProductKey, "MainFormShellW"), 300);
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormLarge"), false);
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormPanelL"), false);
  EXPECT_EQ(Store().ReadBool(kProductKey, "MainFormPanelT"), true);

  TMainForm form;
  EXPECT_FALSE(form.LargePanel());
  EXPECT_EQ(form.PanelTopParent()->height(), 76);
  EXPECT_TRUE(form.PanelLeft()->isHidden());
  EXPECT_FALSE(form.PanelTop()->isHidden());
  EXPECT_EQ(QDir(form.Browser()->Folder()), QDir(TempPath("photos")));
  form.resize(1200, 800);
  form.show();
  // Showing the left panel again restores the stored 300-pixel width.
  form.ItemPanel2Click();
  EXPECT_EQ(form.PanelLeft()->width(), 300);
  // Hiding the top panel also hides its parent and unchecks the menu item.
  form.ItemPanel1Click();
  EXPECT_TRUE(form.PanelTop()->isHidden());
  EXPECT_TRUE(form.PanelTopParent()->isHidden());
  EXPECT_FALSE(form.findChild<QAction*>("ItemPanel1")->isChecked());
}

TEST_F(MainFormTest, BrowserFallsBackToTheProgramsImagesFolder) {
  ASSERT_TRUE(Store().WriteString(kProductKey, "MainFormPath", TempPath("gone")));
  {
    // Here neither the stored folder nor program/Images exists.
    TMainForm form;  // neither folder exists: the browser keeps its own
    EXPECT_NE(QDir(form.Browser()->Folder()), QDir(TempPath("gone")));
  }
  QDir().mkpath(TempPath("program/Images"));
  // Written again because the first window, on destruction, can store its own browser folder.
  ASSERT_TRUE(Store().WriteString(kProductKey, "MainFormPath", TempPath("gone")));
  TMainForm form;
  EXPECT_EQ(QDir(form.Browser()->Folder()), QDir(TempPath("program/Images")));
}

TEST_F(MainFormTest, OpenButtonOpensThePhotoIntoTheWindow) {
  TMainForm form;
  form.resize(1200, 800);
  form.show();
  EXPECT_EQ(form.ButtonOpenFile2()->text(), "Открыть фото");
  const QString photo = test::TestPicture("astronaut.png");
  // One queued chooser answer, consumed by the open button's file dialog.
  prompts_.fileAnswers = {FileChoice{true, {photo}, {}}};
  form.PanelButton(pbOpen)->click();

  ASSERT_EQ(prompts_.choosers.size(), 1u);
  EXPECT_TRUE(prompts_.choosers[0].request.filter.startsWith("Все изображения ("));
  EXPECT_TRUE(prompts_.choosers[0].request.filter.endsWith("Все файлы (*)"));
  EXPECT_EQ(prompts_.choosers[0].request.defaultSuffix, "jpg");
  EXPECT_EQ(form.Context().IdsnapProject->SrcFile(), photo);
  // After a photo loads the same button moves on instead of opening, and its text changes
  // accordingly.
  EXPECT_EQ(form.ButtonOpenFile2()->text(), "Далее");
  EXPECT_EQ(form.StatusPanel(0)->text(), photo);
  QStringList report;
  // The error report carries the photo path and size, the current pages and the window size.
  form.ErrorReportLines(report);
  EXPECT_TRUE(report.contains("PhotoPath: " + photo));
  EXPECT_TRUE(report.contains("PhotoSize: 512x512"));
  EXPECT_TRUE(report.contains("Page: PageFormat, PageSrcImage"));
  EXPECT_TRUE(report.contains(QStringLiteral("Window: %1x%2").arg(form.width()).arg(form.height())));
  EXPECT_TRUE(form.Context().LogManager) << "the journal is there for the opening's record";
}

TEST_F(MainFormTest, WorkflowPagesNeedAPhotoAndTheMiddlePageFollows) {
  TMainForm form;
  form.resize(1200, 800);
  form.show();
  QTabBar* tabs = form.PageControlMain()->tabBar();
  EXPECT_EQ(form.PageControlMain()->count(), 4);
  // The editing and print tabs stay hidden until their preconditions hold.
  EXPECT_FALSE(form.PageControlMain()->isTabVisible(kPageEditor)) << "processing needs a finished markup";
  EXPECT_FALSE(form.PageControlMain()->isTabVisible(kPagePrint));

  // Without a photo, clicking the layout tab shows one message and the format page stays current.
  test::LeftClick(tabs, tabs->tabRect(kPageLayout).center());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Для начала работы необходимо загрузить фотографию");
  EXPECT_EQ(form.PageControlMain()->currentIndex(), kPageFormat);

  ASSERT_EQ(form.OpenFile(test::TestPicture("astronaut.png")), OpenFileResult::Loaded);
  test::LeftClick(tabs, tabs->tabRect(kPageLayout).center());
  EXPECT_EQ(form.PageControlMain()->currentIndex(), kPageLayout);
  EXPECT_EQ(form.PageControlProject()->currentIndex(), 0);
  EXPECT_EQ(form.Context().LastPageControlIndex, kPageLayout);
  // With a photo loaded the click goes through, and no second message appears.
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(MainFormTest, AFailedLoadKeepsTheOpenPhotoOnItsPage) {
  TMainForm form;
  form.resize(1200, 800);
  form.show();
  const QString photo = test::TestPicture("astronaut.png");
  ASSERT_EQ(form.OpenFile(photo), OpenFileResult::Loaded);
  // With a photo loaded this button moves on to the layout page instead of opening a file.
  form.ButtonOpenFile2()->click();
  ASSERT_EQ(form.PageControlMain()->currentIndex(), kPageLayout);
  const QImage shown = form.ImageProject()->Bitmap().Image();
  QFile bad(TempPath("bad.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  // Cleared so that only the failure message is counted.
  prompts_.messages.clear();

  // A failed load returns Nothing and leaves the photo, the shown image, the page and the status
  // text unchanged.
  EXPECT_EQ(form.OpenFile(bad.fileName()), OpenFileResult::Nothing);
  EXPECT_EQ(form.Context().IdsnapProject->SrcFile(), photo);
  EXPECT_EQ(form.ImageProject()->Bitmap().Image(), shown);
  EXPECT_EQ(form.PageControlMain()->currentIndex(), kPageLayout);
  EXPECT_EQ(form.StatusPanel(0)->text(), photo);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.startsWith(kMsgOpenFailed));
}

TEST_F(MainFormTest, FormatButtonDropsThePickerDownAndTheProgramHasItsIcon) {
  TMainForm form;
  TFormSelectFormats picker(form.AsFormatPickerHost(), form.AsPrintPageFormatHost());
  form.SetFormatPicker(&picker);
  form.resize(1200, 800);
  form.show();
  form.ButtonFormat()->setEnabled(true);
  test::LeftClick(form.ButtonFormat(), QPoint(5, 5));
  EXPECT_TRUE(picker.isVisible());
  EXPECT_EQ(picker.SenderForm(), PickerSender::MainForm);
  // The picker's top-left corner sits one pixel above the button's top-left corner, in global
  // coordinates.
  EXPECT_EQ(picker.pos(), form.ButtonFormat()->mapToGlobal(QPoint(0, -1)));
  picker.hide();

  // The window icon built into the program draws.
  EXPECT_FALSE(QIcon(":/idsnap/idsnap.svg").pixmap(64, 64).isNull());
}

TEST_F(MainFormTest, StartProblemsAreShownOnceTheWindowIsUpAndClosingOnTheFormatPageNeverAsks) {
  const QString data = TempPath("appdata") + "/Orvel Software/Idsnap/Data/";
  QDir().mkpath(data);
  // A damaged formats file in the user's data folder makes a start-up problem.
  QFile damaged(data + "Formats.data");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("broken");
  damaged.close();

  TMainForm form;
  // The problem is held back while the window is built, and the message only comes once it is
  // shown.
  EXPECT_TRUE(prompts_.messages.empty());
  form.show();
  // Polls up to kHangMs for the deferred message.
  ASSERT_TRUE(test::WaitFor([&] { return !prompts_.messages.empty(); }, test::kHangMs));
  EXPECT_TRUE(prompts_.messages[0].text.contains("Formats.data"));
  EXPECT_TRUE(form.Context().IdsnapProject && form.Context().PhotoParamsManager);

  // The project is marked modified, yet closing on the format page adds no message.
  form.Context().ModifiedProject = true;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(MainFormTest, FitsASmallScreen) {
  // Simulates a 1366 by 768 screen at 96 dpi; an empty fault string means the window fits.
  test::ScopedScreenInfo screen(QSize(1366, 768), 96);
  TMainForm form;
  EXPECT_EQ(test::SmallScreenFaults(form), "");
}

}  // namespace
}  // namespace idsnap
