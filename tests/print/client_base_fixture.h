// The client base's test fixture: a fresh clients folder, a source photo, and
// a host double standing in for the main window.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLocale>
#include <memory>

#include "fakes.h"
#include "journal/log_manager.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_workflow.h"
#include "print/client_base.h"
#include "test_support.h"

namespace idsnap::print::test {

using idsnap::test::ScopedClock;
using idsnap::test::ScopedPrompts;

// Records each markup call by name in order, so tests can compare the whole sequence, and keeps
// the last marks handed to SetFoundCrop.
class FakeMarkup : public MarkupStarter {
 public:
  void StartCrop() override { calls << QStringLiteral("StartCrop"); }
  void StopCrop() override { calls << QStringLiteral("StopCrop"); }
  void SetFoundCrop(const TCropInfo& previewMarks) override {
    calls << QStringLiteral("SetFoundCrop");
    marks = previewMarks;
  }
  QStringList calls;
  TCropInfo marks;
};

// The main window as the base sees it. Its open road loads the file into
// the project unless `openAnswer` says the road did not open it.
class FakeBaseHost : public ClientBaseHost {
 public:
  // Calibration is switched off so that loading a file only sets the source picture.
  FakeBaseHost() { project.SetEnableCalibration(false); }
  TIdsnapProject& IdsnapProject() override { return project; }
  MarkupStarter* Markup() override { return &markup; }
  TFormatManager& FormatManager() override { return formats; }
  TFormatInfo& Format() override { return format; }
  // The base's changes to Format() reach the project only through this call, which copies the
  // host's format over.
  void UpdateFormat() override { project.SetFormat(format); }
  void SetModifiedProject(bool m) override { modified = m; }
  BaseLoadResult LoadProjImageFile(const QString& FileName) override {
    opened << FileName;
    // Any answer other than Done returns before the crop is stopped or the project touched, so a
    // test can check that nothing followed a refused open.
    if (openAnswer != BaseLoadResult::Done) return openAnswer;
    markup.StopCrop();
    project.SetSrcFile(FileName);
    // An empty bitmap after loading counts as a failed open.
    return project.SrcBitmap().Empty() ? BaseLoadResult::Failed : BaseLoadResult::Done;
  }
  void ShowPage(int index) override { page = index; }
  void PageControlMainChange() override { calls << QStringLiteral("PageChange%1").arg(page); }
  void ShowLoadedPhoto() override { calls << QStringLiteral("Show"); }
  void SetRotateSilently(double degrees) override { rotate = degrees; }
  // Locks and unlocks count up and down, so a balanced run ends at zero.
  void LockWindowUpdates() override { ++locks; }
  void UnlockWindowUpdates() override { --locks; }
  // A null photo clears the stored copy.
  void ShowCroppedPhoto(const Bitmap32* photo) override { cropped = photo ? *photo : Bitmap32(); }

  TIdsnapProject project;
  FakeMarkup markup;
  TFormatManager formats;
  TFormatInfo format;
  BaseLoadResult openAnswer = BaseLoadResult::Done;
  QStringList opened;
  bool modified = false;
  int page = 0;
  int locks = 0;
  double rotate = 0;
  Bitmap32 cropped;
  QStringList calls;
};

// Red grows with x, green with y and blue stays at 90, so a mirrored copy differs at its corners;
// x * 255 / w stays below 255, and for w = 300 the last column gives 254.
inline QImage Gradient(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
  return image;
}

class ClientBaseTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The Russian locale makes locale-formatted decimals use a comma, which the effects tests
    // expect; TearDown sets the C locale back.
    QLocale::setDefault(QLocale(QLocale::Russian));
    // The trailing slash lets stored file names be appended to folder directly.
    folder = TempPath(QStringLiteral("appdata/Data/Clients/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    source = TempPath(QStringLiteral("source.png"));
    ASSERT_TRUE(Gradient(300, 400).save(source));
    srcBitmap = Bitmap32(Gradient(300, 400));
    result = Bitmap32(Gradient(440, 330));
    format.Name = QStringLiteral("Паспорт РФ");
    format.Id = 7;
    // No index file exists yet at this point, and each test starts from a base with no clients.
    base.LoadUserDB(Index());
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  QString Index() const { return folder + kClientsFile; }
  NewClientPhoto Photo() {
    NewClientPhoto p;
    p.SrcPath = source;
    p.SrcPhoto = &srcBitmap;
    p.ResultPhoto = &result;
    p.FormatPhoto = &format;
    // AngleEye is what a restored photo later hands to SetRotateSilently.
    p.CropInfo.LeftEye = {100, 150};
    p.CropInfo.RightEye = {200, 152};
    p.CropInfo.TopBorder = 40;
    p.CropInfo.BottomBorder = 330;
    p.CropInfo.CenterX = 150;
    p.CropInfo.AngleEye = 1.25;
    p.Effects = &effects;
    p.FinalEffects = &finalEffects;
    return p;
  }
  // A client named `name` with `photos` photos, saved.
  void AddClient(TClientBase& b, const QString& name, int photos = 1) {
    b.AddNewUser(name);
    for (int i = 0; i < photos; ++i) b.AddNewUserPhotos(Photo(), -1);
    // A fatal assertion in this helper ends only the helper, not the test that called it.
    ASSERT_EQ(b.LastError, AddError::None);
    ASSERT_TRUE(b.SaveUserDB(Index()));
  }
  // Only files, sorted by name, so the index and the photo files are counted and subfolders are
  // not.
  QStringList Files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

  // A fixed clock makes stored dates and the suffix of damaged copies predictable; tests move it
  // with Set and Advance.
  ScopedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 30))};
  ScopedPrompts prompts;
  QString folder, source;
  Bitmap32 srcBitmap, result;
  TFormatInfo format;
  TIdsnapEffects effects;
  TIdsnapFinalEffects finalEffects;
  TClientBase base;
};

}  // namespace idsnap::print::test
