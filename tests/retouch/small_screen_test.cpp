// Every retouch window fits a 1366 × 768 screen with its buttons in reach.
#include "small_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <memory>
#include <string>

#include "fake_editor_host.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "retouch/ui/form_bg_editor.h"
#include "retouch/ui/form_casting.h"
#include "retouch/ui/form_editor.h"
#include "retouch/ui/form_ex_editor.h"
#include "retouch/ui/form_import_cast.h"
#include "retouch/ui/form_plastic_editor.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

// Each test gets a fake host whose source and crop result are both a 1200 × 1600 grey photo, plus
// a log folder under a temporary app-data path, scripted prompts and a 1366 × 768 screen at 96
// dpi.
class SmallScreenTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    // Settings are reset here and again in TearDown, so nothing a window stores during one test
    // carries into the next.
    ResetApplicationSettings();
    appData_ = TempPath("appdata");
    QDir().mkpath(appData_ + "/Log/");
    host_.log = std::make_unique<TLogManager>(appData_ + "/Log/");
    // A tall photo, as the document photos are.
    host_.project.ReplaceSrcBitmap(test::Solid(1200, 1600, 0xFF606060u));
    // The crop result holds the same photo as the source, so a window reading either one gets a
    // picture of the same size.
    host_.project.Croper().DstBitmap() = test::Solid(1200, 1600, 0xFF606060u);
  }
  void TearDown() override {
    ResetApplicationSettings();
    test::TempDirTest::TearDown();
  }

  FakeEditorHost host_{EditorButton::Clothes, QStringLiteral("Замена одежды")};
  QString appData_;
  test::ScopedPrompts prompts_;
  // Members are destroyed in reverse order, and each Scoped double puts back the seam it replaced
  // when it goes.
  test::ScopedScreenInfo screen_{QSize(1366, 768), 96};
};

TEST_F(SmallScreenTest, EveryWindowFitsWithItsButtonsInReach) {
  // Each case is a factory, so every check gets a new window. The costume import window takes only
  // the app-data path and the log, not the host.
  const test::WindowCase windows[] = {
      {"manual background", [&] { return std::make_unique<TFormBgEditor>(host_); }},
      {"clothes", [&] { return std::make_unique<TFormCasting>(host_, appData_, false); }},
      {"retouch", [&] { return std::make_unique<TFormEditor>(host_, false); }},
      {"plastic", [&] { return std::make_unique<TFormPlasticEditor>(host_); }},
      {"outside editor", [&] { return std::make_unique<TFormExEditor>(host_, appData_); }},
      {"costume import", [&] { return std::make_unique<TFormImportCast>(appData_, host_.log.get()); }},
  };
  for (const test::WindowCase& w : windows) {
    SCOPED_TRACE(w.name);
    const std::unique_ptr<QWidget> window = w.make();
    // An empty string means no fault was found. Otherwise the text lists the faults, and the trace
    // names the window.
    EXPECT_EQ(test::SmallScreenFaults(*window), "");
  }
}

// The retouch windows (retouch, manual background) and the plastic window keep their tool captions, labels and
// gauges whole on a laptop's screen, un-maximised, in every skin.
TEST_F(SmallScreenTest, RetouchAndPlasticControlsStayWhole) {
  const test::WindowCase windows[] = {
      {"retouch", [&] { return std::make_unique<TFormEditor>(host_, false); }},
      {"manual background", [&] { return std::make_unique<TFormBgEditor>(host_); }},
      {"plastic", [&] { return std::make_unique<TFormPlasticEditor>(host_); }},
  };
  for (const test::WindowCase& w : windows) {
    // Each window is checked at the small-screen room and at 1229 × 614, once resized after it was
    // built and once built at that size.
    for (const QSize size : {test::kSmallScreenRoom, QSize(1229, 614)}) {
      SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(size.width()));
      const std::unique_ptr<QWidget> window = w.make();
      EXPECT_EQ(test::CrushedAt(*window, size), "");
      EXPECT_EQ(test::CrushedWhenMadeAt(w, size), "");
    }
  }
}

}  // namespace
}  // namespace idsnap::retouch
