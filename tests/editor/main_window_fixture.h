// A main window over a fresh program folder with the sample photos, for the
// tests that drive it as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "journal/log_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "recording_host.h"
#include "test_support.h"

namespace idsnap::test {

// Five passes of the event loop, not one: processEvents handles only what is already queued, so
// later passes also run the events that the handlers of earlier ones post, such as layouts and
// deferred slots after show().
inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Each test gets a temporary program folder holding the built catalogue and the sample photos, a
// copy of sample 001 to open, and a shown 1200 × 800 main window; TearDown destroys the window
// before it resets the settings and runs the base tear-down.
class MainWindowTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // Detection is off so that opening a photo leaves the markup to the test; a test that wants
    // found marks turns it on itself.
    ApplicationSettings().FaceDetect = false;
    // The locale is saved before the Russian default is set, so that TearDown can put it back.
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Russian));
    // The build directory comes from a macro joined to the literal, so the folder being copied is
    // the one the build produced.
    const QString built = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");
    const QString program = TempPath("program") + "/";
    ASSERT_TRUE(QDir().mkpath(program + "Data"));
    ASSERT_TRUE(QFile::copy(built + "Data/Formats.data", program + "Data/Formats.data"));
    ASSERT_TRUE(QDir().mkpath(program + "Res/Samples"));
    for (const QString& name : QDir(built + "Res/Samples").entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(built + "Res/Samples/" + name, program + "Res/Samples/" + name));
    // The photo to open is a copy outside the program folder, so the samples the window reads stay
    // untouched.
    photo = TempPath("photo.jpg");
    ASSERT_TRUE(QFile::copy(program + "Res/Samples/001.jpg", photo));
    form = std::make_unique<TMainForm>();
    // A maximized window would take its size from the small offscreen screen instead of from
    // resize().
    form->setWindowState(Qt::WindowNoState);
    form->resize(1200, 800);
    form->show();
    Settle();
    SetFormat(TFormatInfo());  // 35 × 45 mm, two points, no limits
  }
  void TearDown() override {
    // The window goes first, while the settings and the temporary folder it may still use are in
    // place.
    form.reset();
    ResetApplicationSettings();
    QLocale::setDefault(savedLocale_);  // later tests in the same process see the start-up locale
    TempDirTest::TearDown();
  }

  EditorContext& Ctx() { return form->Context(); }
  TCornerManager& Markup() { return form->CornerManager(); }
  TIdsnapProject& Project() { return *Ctx().IdsnapProject; }
  int Page() { return form->PageControlMain()->currentIndex(); }
  template <typename W>
  W* Child(const char* name) {
    W* w = form->findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
  }

  void SetFormat(TFormatInfo format) {
    // A format without a name gets one, so code that shows or looks up the format name has
    // something to work with.
    if (format.Name.isEmpty()) format.Name = QStringLiteral("Проверочный");
    *Ctx().Format = format;
    // The window reads the new format only here; assigning to the context alone changes nothing on
    // screen.
    form->UpdateFormat();
  }
  // The sample photo opened and marked where its marks are, as found marks
  // finish the markup; the format page is shown, as after a detection.
  void OpenAndMark() {
    ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
    // The sample's marks are in its own pixels; dividing by the preview scales turns them into
    // preview pixels, which is what the markup works in.
    const TCropInfo& s = PreviewSample(1).marks;
    TCropInfo marks;
    ScaleCropInfo(s, marks, 1.0f / Project().PreviewScaleX(), 1.0f / Project().PreviewScaleY(), 0, 0);
    // Start, found marks, stop: the same order a detection uses, so the markup ends finished, as
    // the next assertion requires.
    Markup().StartCrop();
    Markup().SetFoundCrop(marks);
    Markup().StopCrop();
    ASSERT_EQ(Markup().CropStep(), csFinish);
    form->ItemPageClick(kPageFormat);
    Settle();
  }
  // Clicks the middle of the tab's rectangle, so the change of page goes through the tab bar as a
  // user's click would.
  void ClickTab(int index) {
    QTabBar* tabs = form->PageControlMain()->tabBar();
    LeftClick(tabs, tabs->tabRect(index).center());
    Settle();
  }
  std::vector<TLogRecord> Journal(LogKind kind) {
    // All records are loaded first, so the list also holds what was written since the journal was
    // last read; only records of the given kind are copied out.
    Ctx().LogManager->LoadAllRecords();
    std::vector<TLogRecord> out;
    for (const auto& r : Ctx().LogManager->List())
      if (r->IdAction == kind) out.push_back(*r);
    return out;
  }

  // A fixed 1000 × 600 screen at 96 dpi, so that window and preview sizes do not depend on the
  // machine running the tests.
  ScopedScreenInfo screen{QSize(1000, 600), 96};
  ScopedPrompts prompts;
  QString photo;
  std::unique_ptr<TMainForm> form;
  QLocale savedLocale_;
};

}  // namespace idsnap::test
