// The manual background window, the plastic window and the outside editor
// window, driven through their widgets over a fake main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "fake_editor_host.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/process_launcher.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/ui/editor_view_wiring.h"
#include "retouch/ui/form_bg_editor.h"
#include "retouch/ui/form_ex_editor.h"
#include "retouch/ui/form_plastic_editor.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

// The main window as the editor windows see it.
class Host : public FakeEditorHost {
 public:
  // The same caption appears later as the plastic window's title and inside its journal message.
  Host() : FakeEditorHost(EditorButton::Plastic, QStringLiteral("Пластическая коррекция")) {}
};

class EditorWindowsTest : public test::TempDirTest {
 protected:
  // Each test gets its own log folder under the temporary folder. Settings are reset both before
  // and after, so a program path or remembered variant set by one test never reaches another.
  void SetUp() override {
    test::TempDirTest::SetUp();
    logFolder_ = TempPath("appdata") + "/Log/";
    QDir().mkpath(logFolder_);
    host_.log = std::make_unique<TLogManager>(logFolder_);
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    test::TempDirTest::TearDown();
  }

  // Reads the journal back from disk with a separate manager rather than the host's. It returns
  // each record's kind and message in list order, and an empty list when nothing was written.
  std::vector<std::pair<LogKind, QString>> Journal() {
    TLogManager reader(logFolder_);
    reader.LoadAllRecords();
    std::vector<std::pair<LogKind, QString>> out;
    for (const auto& r : reader.List()) out.emplace_back(r->IdAction, r->Msg);
    return out;
  }

  // The normal state and a fixed 1000 by 700 size give every test the same view size. Events are
  // processed once after showing, so the layout settles before the zoom of 1 and zero offset are
  // set, and once more so those take effect.
  template <typename Form>
  void Show(Form& form) {
    form.setWindowState(Qt::WindowNoState);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    form.SetZoom(1, 0);
    form_view(form)->SetOffset(QPointF(0, 0));
    QApplication::processEvents();
  }
  // A fitted photo stays fitted when the window gets another size; a zoom
  // the user chose stays as it is.
  template <typename Form>
  void ExpectStaysFitted(Form& form) {
    Show(form);
    form.FitToWindow();
    const double before = form.Zoom();
    form.resize(1400, 1000);
    QApplication::processEvents();
    // The fit zoom must differ after the resize. Otherwise the equality below would hold even if
    // the form did not follow the new size.
    ASSERT_TRUE(FitZoom(*form_view(form))) << "no photo shown";
    ASSERT_NE(*FitZoom(*form_view(form)), before) << "the view kept its size";
    EXPECT_DOUBLE_EQ(form.Zoom(), FitZoom(*form_view(form)).value_or(-1));
    // A zoom chosen by hand must survive the window shrinking back.
    form.SetZoom(1, 0);
    form.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(form.Zoom(), 1);
  }
  // Returns each form's main image view, so the templates above work on both windows.
  static LayeredImageView* form_view(TFormBgEditor& f) { return f.Image32(); }
  static LayeredImageView* form_view(TFormPlasticEditor& f) { return f.DstImg(); }

  void Mouse(LayeredImageView* view, QEvent::Type type, QPoint bitmapAt, Qt::MouseButton button,
             Qt::MouseButtons held) {
    QWidget* viewport = view->viewport();
    // Aiming at the pixel's centre, x + 0.5, keeps the event inside the intended bitmap pixel at
    // any zoom. The event goes straight to the viewport and is handled before sendEvent returns.
    const QPointF at = view->BitmapToControl(QPointF(bitmapAt) + QPointF(0.5, 0.5));
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  // A press with the button held, then a release with no buttons held, the way a real click
  // reports them.
  void Click(LayeredImageView* view, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(view, QEvent::MouseButtonPress, at, button, button);
    Mouse(view, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }

  QString logFolder_;
  Host host_;
  // Collects every message the windows show and answers them from messageAnswers, which each test
  // fills before the click that asks.
  test::ScopedPrompts prompts_;
};

// ---- Manual background window ----------------------------------------------------

class BgEditorTest : public EditorWindowsTest {
 protected:
  void SetUp() override {
    EditorWindowsTest::SetUp();
    // The cropped destination photo is 300 by 200, and the background layer takes its size.
    host_.project.Croper().DstBitmap() = test::Solid(300, 200, 0xFF606060u);
  }
  // Each pixel of the tip against the layer around a dab at `at`.
  template <typename Check>
  void ForTip(const TFormBgEditor& form, QPoint at, Check check) {
    const Bitmap32& tip = form.BrushTip();
    const Bitmap32& layer = form.BackgroundLayer()->Bitmap();
    // The tip is centred on the dab, so a 15-pixel tip at x 100 starts at 100 − 7 = 93. Blue 255
    // in a tip pixel leaves the layer untouched, and blue 0 applies full strength.
    const int x0 = at.x() - tip.Width() / 2, y0 = at.y() - tip.Height() / 2;
    for (int j = 0; j < tip.Height(); ++j)
      for (int i = 0; i < tip.Width(); ++i) check(BlueOf(tip.Pixel(i, j)), layer.Pixel(x0 + i, y0 + j));
  }
};

TEST_F(BgEditorTest, FirstStrokePaintsTheNewColourOnATransparentLayerAndUndoClearsIt) {
  TFormBgEditor form(host_);
  Show(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ручная коррекция фона"));
  const Bitmap32& layer = form.BackgroundLayer()->Bitmap();
  ASSERT_EQ(layer.Width(), 300);
  EXPECT_EQ(layer.Pixel(10, 10), 0u);
  Click(form.Image32(), {100, 100});
  // The new colour with the tip's weight as its alpha.
  ForTip(form, {100, 100}, [](uint32_t blue, uint32_t pixel) {
    // A tip pixel with blue 55 leaves the new colour at alpha 200, while blue 255 leaves the pixel
    // at 0.
    ASSERT_EQ(pixel,
              blue == 255 ? 0u : ((255 - blue) << 24 | (Color32FromTColor(TBackgroundParams::kNewColor) & 0xFFFFFF)));
  });
  // A pixel far from the dab stays fully transparent.
  EXPECT_EQ(layer.Pixel(10, 10), 0u);
  EXPECT_TRUE(form.Modified());
  // One undo after the only stroke returns every pixel to alpha 0.
  form.ButtonUndo()->click();
  const Bitmap32& undone = form.BackgroundLayer()->Bitmap();
  for (int y = 0; y < undone.Height(); ++y)
    for (int x = 0; x < undone.Width(); ++x) ASSERT_EQ(AlphaOf(undone.Pixel(x, y)), 0u);
  // The right button does not paint.
  Click(form.Image32(), {100, 100}, Qt::RightButton);
  EXPECT_EQ(AlphaOf(form.BackgroundLayer()->Bitmap().Pixel(100, 100)), 0u);
}

TEST_F(BgEditorTest, AFittedPhotoStaysFittedWhenTheWindowIsResized) {
  TFormBgEditor form(host_);
  ExpectStaysFitted(form);
}

TEST_F(BgEditorTest, ErasingLowersAlphaByTheTipWeightAndLeavesTransparentAlone) {
  // An automatic background: opaque green over the whole photo.
  Bitmap32& automatic = *host_.project.Effects().BackgroundParams.BackgroundBitmap();
  automatic = test::Solid(300, 200, 0xFF00FF00u);
  // Pixel (0, 0) and the bottom 50 rows carry green at alpha 0.
  automatic.SetPixel(0, 0, 0x0000FF00u);
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 300; ++x) automatic.SetPixel(x, y, 0x0000FF00u);  // a transparent strip
  TFormBgEditor form(host_);
  Show(form);
  form.SelectTool(BgTool::Erase);
  // The timer is stopped and the mask is rebuilt by hand, so the erase tip is in place before the
  // clicks without waiting on a timer tick.
  form.TmrUpdate()->stop();
  form.UpdateMask();
  Click(form.Image32(), {100, 60});
  ForTip(form, {100, 60}, [](uint32_t blue, uint32_t pixel) {
    // Starting from alpha 255, lowering it by the weight 255 − blue leaves exactly blue. For
    // example, a tip pixel with blue 100 ends at alpha 100.
    ASSERT_EQ(AlphaOf(pixel), blue);
    ASSERT_EQ(pixel & 0xFFFFFF, 0x00FF00u);  // colour channels untouched
  });
  // This dab lands inside the transparent strip. Alpha 0 neither drops lower nor wraps, so every
  // strip pixel stays exactly 0x0000FF00.
  Click(form.Image32(), {100, 175});
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(form.BackgroundLayer()->Bitmap().Pixel(x, y), 0x0000FF00u);
}

TEST_F(BgEditorTest, ApplySwitchesTheReplacementOnByHandWithoutAJournalRecord) {
  TBackgroundParams& params = host_.project.Effects().BackgroundParams;
  // The replacement starts switched off.
  ASSERT_FALSE(params.Enabled);
  {
    TFormBgEditor form(host_);
    Show(form);
    Click(form.Image32(), {50, 50});
    // A copy of the layer is taken before saving, to compare with what Apply stores.
    const Bitmap32 layer = form.BackgroundLayer()->Bitmap();
    form.ButtonSave()->click();
    // Apply turns the replacement on, marks it hand-made, stores the painted layer and presses the
    // host's background save once.
    EXPECT_TRUE(params.Enabled);
    EXPECT_TRUE(params.HandMade);
    EXPECT_TRUE(params.BackgroundBitmap()->Image() == layer.Image());
    EXPECT_EQ(host_.saveBgPresses, 1);
  }
  // After the window is gone, the host's cropped photo is empty exactly when the project has no
  // final photo or an empty one.
  const Bitmap32* final = host_.project.FinalBitmap();
  EXPECT_EQ(host_.cropped.Bitmap().Empty(), !final || final->Empty());
  // Apply in this window writes nothing to the journal.
  EXPECT_TRUE(Journal().empty());
  // Without a stroke, "Применить" changes nothing.
  params.Enabled = false;
  TFormBgEditor again(host_);
  // In a window with no stroke, Apply leaves the replacement off and presses nothing.
  again.ButtonSave()->click();
  EXPECT_FALSE(params.Enabled);
  EXPECT_EQ(host_.saveBgPresses, 1);
}

TEST_F(BgEditorTest, AHistoryFoldKeepsTheAutomaticBackground) {
  *host_.project.Effects().BackgroundParams.BackgroundBitmap() = test::Solid(300, 200, 0xFF0000FFu);
  TFormBgEditor form(host_);
  Show(form);
  // Dabs go 25 to a row, 11 pixels apart. Stroke i sits at x = 10 + (i mod 25) × 11, so x never
  // passes 274, and the first stroke lands at (10, 10).
  form.GaugeBrushSize()->SetProgress(5);
  form.UpdateMask();
  // More strokes than the history holds: the oldest are folded.
  for (int i = 0; i < TActionsEditor::kHistorySize + 1; ++i)
    Click(form.Image32(), {10 + (i % 25) * 11, 10 + (i / 25) * 11});
  // The undo removes only the newest stroke. The first stroke is older than the history holds, so
  // it has been folded into the layer and stays.
  form.ButtonUndo()->click();
  const Bitmap32& layer = form.BackgroundLayer()->Bitmap();
  EXPECT_EQ(layer.Pixel(290, 190), 0xFF0000FFu);  // untouched: still the automatic background
  EXPECT_NE(layer.Pixel(10, 10), 0xFF0000FFu);    // a kept stroke
}

// ---- Plastic window ----------------------------------------------------------------

class PlasticWindowTest : public EditorWindowsTest {
 protected:
  void SetUp() override {
    EditorWindowsTest::SetUp();
    // A white 300 by 200 photo with a black line in columns 100 to 103, so any warp shows as a
    // change in those pixels.
    host_.project.ReplaceSrcBitmap(
        test::Picture(300, 200, [](int x, int) { return x >= 100 && x < 104 ? 0xFF000000u : 0xFFFFFFFFu; }));
  }
};

TEST_F(PlasticWindowTest, AFittedPhotoStaysFittedWhenTheWindowIsResized) {
  TFormPlasticEditor form(host_);
  form.ApplyStartParams();
  ExpectStaysFitted(form);
}

TEST_F(PlasticWindowTest, MiddleButtonIsInertAndResetWaitsForTheNextRelease) {
  TFormPlasticEditor form(host_);
  form.ApplyStartParams();
  Show(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Пластическая коррекция"));
  EXPECT_TRUE(form.ToolButton(PlasticTool::Warp)->isChecked());
  const Bitmap32 start = form.DstImg()->Bitmap();
  LayeredImageView* view = form.DstImg();
  // With the middle button, a press, a move and a timer tick must leave the photo as it was and
  // keep Reset off.
  Mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
  Mouse(view, QEvent::MouseMove, {130, 100}, Qt::NoButton, Qt::MiddleButton);
  // Timer ticks are called directly instead of waiting on the timer.
  form.UpdateTimerTimer();
  Mouse(view, QEvent::MouseButtonRelease, {130, 100}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_TRUE(form.DstImg()->Bitmap() == start);
  EXPECT_FALSE(form.ButtonReset()->isEnabled());

  // A left drag from 100 to 130 in steps of 5. Reset stays off while the button is still down.
  Mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  for (int x = 105; x <= 130; x += 5) Mouse(view, QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(form.ButtonReset()->isEnabled());
  Mouse(view, QEvent::MouseButtonRelease, {130, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(form.DstImg()->Bitmap() == start);
  // Reset turns on only once the release ends the stroke.
  ASSERT_TRUE(form.ButtonReset()->isEnabled());
  // Yes is queued before the click that asks for confirmation.
  prompts_.messageAnswers = {MsgResult::Yes};
  form.ButtonReset()->click();
  EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Отменить все последние действия?"));
  // Once confirmed, Reset restores the opening photo, turns itself off and clears the modified
  // state.
  EXPECT_TRUE(form.DstImg()->Bitmap() == start);
  EXPECT_FALSE(form.ButtonReset()->isEnabled());
  EXPECT_FALSE(form.Modified());
}

TEST_F(PlasticWindowTest, ApplyWritesThePhotoAndJournalsKindFour) {
  {
    TFormPlasticEditor form(host_);
    form.ApplyStartParams();
    Show(form);
    // Selecting ZoomDown starts the update timer and shows the tool's hint.
    form.SelectTool(PlasticTool::ZoomDown);
    EXPECT_TRUE(form.UpdateTimer()->isActive());
    EXPECT_EQ(form.WhatThis()->text(), QStringLiteral("Увеличение фрагмента:"));
    LayeredImageView* view = form.DstImg();
    // The press lands at x 102, on the black line. Each of the five ticks applies the tool again
    // while the button is held.
    Mouse(view, QEvent::MouseButtonPress, {102, 100}, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 5; ++i) form.UpdateTimerTimer();
    Mouse(view, QEvent::MouseButtonRelease, {102, 100}, Qt::LeftButton, Qt::NoButton);
    // Apply writes to the project, and the checks below run after the window is destroyed.
    form.ButtonSave()->click();
  }
  const Bitmap32& src = host_.project.SrcBitmap();
  int black = 0;
  // Counts the row-100 pixels whose colour channels are black. The line started 4 pixels wide.
  for (int x = 0; x < src.Width(); ++x) black += (src.Pixel(x, 100) & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GT(black, 4);  // the line was enlarged
  // The written photo stays opaque.
  EXPECT_EQ(AlphaOf(src.Pixel(0, 0)), 255u);
  EXPECT_EQ(host_.next2Presses, 1);
  EXPECT_TRUE(host_.modified);
  const auto journal = Journal();
  // Exactly one journal record, of kind Edit, naming the window.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].first, LogKind::Edit);
  EXPECT_EQ(journal[0].second, QStringLiteral("Редактирование фото: Пластическая коррекция"));
}

TEST_F(PlasticWindowTest, APhotoArrivingWhileOpenLeavesTheCorrectionToTheUser) {
  TFormPlasticEditor form(host_);
  form.ApplyStartParams();
  Show(form);
  const Bitmap32 start = form.DstImg()->Bitmap();
  LayeredImageView* view = form.DstImg();
  Mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  for (int x = 105; x <= 130; x += 5) Mouse(view, QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, {130, 100}, Qt::LeftButton, Qt::NoButton);
  const Bitmap32 warped = form.DstImg()->Bitmap();
  ASSERT_FALSE(warped == start);
  // Another photo replaces the project's source while the window holds a warped copy.
  const Bitmap32 arrived = test::Solid(300, 200, 0xFF00FF00u);
  host_.project.ReplaceSrcBitmap(arrived);

  // Answering No to the question about the changed source leaves the window unaccepted. The new
  // photo stays in the project and the warp stays in the view.
  prompts_.messageAnswers = {MsgResult::No};
  form.ButtonSave()->click();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(prompts_.messages.back().text, kAskReplaceChangedSource);
  EXPECT_TRUE(host_.project.SrcBitmap() == arrived);
  EXPECT_TRUE(form.DstImg()->Bitmap() == warped);

  // Reset goes back to the photo the window opened on.
  prompts_.messageAnswers = {MsgResult::Yes};
  form.ButtonReset()->click();
  EXPECT_TRUE(form.DstImg()->Bitmap() == start);
}

// ---- Outside editor ----------------------------------------------------------------

// A known picture the outside program writes over the hand-out file.
QImage KnownPicture() {
  // A 20 by 10 opaque picture. The script copies it over the hand-out file, so a read-back can be
  // compared with this image exactly.
  QImage known(20, 10, QImage::Format_ARGB32);
  known.fill(0xFF123456u);
  return known;
}

class ExEditorTest : public EditorWindowsTest {
 protected:
  void SetUp() override {
    EditorWindowsTest::SetUp();
    dataFolder_ = TempPath("appdata") + "/";
    QDir().mkpath(TempPath("tools"));
    known_ = TempPath("tools/known.png");
    ASSERT_TRUE(KnownPicture().save(known_));
    // The script writes the record to a .tmp file and renames it last, after copying the known
    // picture over its first argument. Once the record exists it is therefore complete, and the
    // hand-out file has already been rewritten.
    record_ = TempPath("tools/args.txt");
    script_ = TempPath("tools/editor.sh");
    QFile f(script_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Records its arguments one a line, then rewrites the file it was given.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "printf '%s\\n' \"$#\" > '%1.tmp'\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1.tmp'; done\n"
                           "pwd >> '%1.tmp'\n"
                           "cp '%2' \"$1\"\n"
                           "mv '%1.tmp' '%1'\n")
                .arg(record_, known_)
                .toUtf8());
    f.close();
    // Owner read, write and execute permissions. Without execute the start fails, as the
    // failed-start test shows with known_.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This makes the script the outside editor for every window in the test.
    ApplicationSettings().ExternalPhotoEditor = script_;

    source_ = TempPath("a.png");
    // Channels stay in range: x up to 59 gives 236, and y up to 39 gives 234.
    photo_ = test::Picture(60, 40, [](int x, int y) { return Argb(255, x * 4, y * 6, 90); });
    ASSERT_TRUE(photo_.Image().save(source_));
    // The project gets both the file name and the matching bitmap, so byte copies come from a.png.
    host_.project.SetSrcFile(source_);
    host_.project.ReplaceSrcBitmap(photo_);
  }

  // The script's record: its argument count, arguments and working folder.
  QStringList WaitForRecord() {
    // Polls every 20 ms until the record exists or kHangMs passes. A missing record gives an empty
    // list, so the size checks fail instead of the test hanging.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record_) && t.elapsed() < idsnap::test::kHangMs) QTest::qWait(20);
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The final newline leaves an empty last piece, which is dropped here. One argument therefore
    // gives three lines: "1", the argument and the folder.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
  }

  // Hand-out files go under the data folder's Temp subfolder.
  QString TempFile(const QString& name) const { return dataFolder_ + "Temp/" + name; }

  QString dataFolder_, known_, record_, script_, source_;
  Bitmap32 photo_;
};

TEST_F(ExEditorTest, SourceFileVariantHandsOutAByteCopyAndWaits) {
  TFormExEditor form(host_, dataFolder_);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Внешний редактор"));
  // This fixture has no finished or cropped photo, so those buttons are off.
  EXPECT_FALSE(form.ButtonExport(ExportVariant::Finished)->isEnabled());
  EXPECT_FALSE(form.ButtonExport(ExportVariant::Cropped)->isEnabled());
  EXPECT_FALSE(form.ButtonExport(ExportVariant::SourceFile)->icon().isNull());
  // The source-file variant hands out a byte copy named after the source.
  form.ButtonExport(ExportVariant::SourceFile)->click();
  const QString handOut = TempFile("a.png");
  EXPECT_EQ(form.WaitFileName(), handOut);
  const QStringList record = WaitForRecord();
  ASSERT_EQ(record.size(), 3);
  EXPECT_EQ(record[0], "1");
  EXPECT_EQ(record[1], QFileInfo(handOut).absoluteFilePath());
  EXPECT_EQ(record[2], TempPath("tools"));  // the program's own folder
  // The window waits on its wait page, without being accepted. The warning, the hint and OK are
  // visible, and the "forever" box is hidden.
  EXPECT_EQ(form.Pages()->currentWidget(), form.PageWait());
  EXPECT_FALSE(form.LabelWarning()->isHidden());
  EXPECT_FALSE(form.PanelInfoHint()->isHidden());
  EXPECT_TRUE(form.CheckBoxForever()->isHidden());
  EXPECT_FALSE(form.ButtonOK()->isHidden());
  EXPECT_NE(form.result(), QDialog::Accepted);
  const auto journal = Journal();
  // One OutsideEditor record, naming the program's file name and the pressed button's caption.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].first, LogKind::OutsideEditor);
  EXPECT_EQ(journal[0].second,
            LogText::SentToOutsideEditor(QStringLiteral("editor.sh"), QStringLiteral("Отправить исходную фотографию")));
}

TEST_F(ExEditorTest, HandOutFilesAreJpegsOrAByteCopyNamedUniquely) {
  // The fake launcher records each start with its arguments and working folder.
  test::ScopedProcessLauncher launcher;  // nothing rewrites the files here
  host_.cropped.SetBitmap(test::Solid(30, 40, 0xFF808080u));
  host_.project.Croper().DstBitmap() = test::Solid(30, 40, 0xFF404040u);
  // "a.jpg" taken: the next are "a_0.jpg", "a_1.jpg", ...
  QDir().mkpath(dataFolder_ + "Temp");
  // An empty a.jpg is already there, so each JPEG hand-out takes a suffix. Files from earlier
  // iterations stay too, so the suffix keeps rising from one window to the next.
  QFile taken(TempFile("a.jpg"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  const std::pair<ExportVariant, const char*> cases[] = {{ExportVariant::Finished, "a_0.jpg"},
                                                         {ExportVariant::Cropped, "a_1.jpg"},
                                                         {ExportVariant::SourcePicture, "a_2.jpg"}};
  for (const auto& [variant, name] : cases) {
    TFormExEditor form(host_, dataFolder_);
    form.ButtonExport(variant)->click();
    ASSERT_FALSE(launcher.started.empty());
    EXPECT_EQ(launcher.started.back().arguments, QStringList{TempFile(name)});
    EXPECT_EQ(launcher.started.back().workingFolder, TempPath("tools"));
    QFile f(TempFile(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    // Each hand-out starts with the JPEG start-of-image bytes FF D8 FF.
    EXPECT_TRUE(f.read(3) == QByteArray("\xFF\xD8\xFF", 3)) << name;
    // 1 and 2 close with OK; 4 waits for the edited file.
    EXPECT_EQ(form.result() == QDialog::Accepted, variant != ExportVariant::SourcePicture) << name;
  }
  TFormExEditor form(host_, dataFolder_);
  form.ButtonExport(ExportVariant::SourceFile)->click();
  // The source-file variant uses a.png, which is free, and copies the source byte for byte.
  QFile copy(TempFile("a.png")), source(source_);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll() == source.readAll());
}

// The byte copy is handed out under the extension of the format its bytes
// hold, so the outside editor picks the right reader: a missing or
// misleading extension is replaced, one that names the format (in any
// spelling) or a camera RAW is kept, and so is any for bytes no reader knows.
TEST_F(ExEditorTest, AByteCopyIsNamedByItsBytes) {
  // Encodes the test photo in memory in the given format, giving bytes that can be written under
  // any name.
  const auto encoded = [&](const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(photo_.Image().save(&buffer, format)) << format;
    return bytes;
  };
  // The PNG bytes come from the source file itself.
  const QByteArray png = test::FileBytes(source_), jpeg = encoded("JPG"), tiff = encoded("TIFF");
  const struct {
    const char* source;
    QByteArray bytes;
    const char* copy;
  } cases[] = {
      {"photo", png, "photo.png"},
      {"photo", jpeg, "photo.jpg"},
      {"photo", "no picture at all", "photo"},
      {"scan.001", jpeg, "scan.jpg"},
      {"shot.png", jpeg, "shot.jpg"},
      {"shot.jpeg", jpeg, "shot.jpeg"},
      {"shot.JPG", jpeg, "shot.JPG"},
      {"scan.001", "no picture at all", "scan.001"},
      {"raw.cr2", tiff, "raw.cr2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const QString source = TempPath(c.source);
    QFile f(source);
    // Truncate matters because "photo" is written three times, and the short text must not leave
    // earlier bytes behind it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    // HandOutFileName is called directly, without a window.
    EXPECT_EQ(HandOutFileName(ExportVariant::SourceFile, dataFolder_, source), TempFile(c.copy));
    // The picture variant always uses the complete base name with .jpg. For example, "scan.001"
    // gives "scan.jpg", "raw.cr2" gives "raw.jpg" and "shot.JPG" gives "shot.jpg".
    const QString jpg = QFileInfo(c.source).completeBaseName() + ".jpg";
    EXPECT_EQ(HandOutFileName(ExportVariant::SourcePicture, dataFolder_, source), TempFile(jpg));
  }
}

TEST_F(ExEditorTest, RememberedVariantWithAFinishedPhotoNeedsNoWindow) {
  // A remembered variant makes the constructor act at once when it can.
  ApplicationSettings().ExternalPhotoEditorCmd = 1;
  {
    TFormExEditor form(host_, dataFolder_);  // no finished photo: shown, button off
    EXPECT_FALSE(form.ButtonExport(ExportVariant::Finished)->isEnabled());
    EXPECT_NE(form.result(), QDialog::Accepted);
  }
  // With no photo to send, nothing is journalled.
  EXPECT_TRUE(Journal().empty());
  host_.cropped.SetBitmap(test::Solid(30, 40, 0xFF808080u));
  TFormExEditor form(host_, dataFolder_);
  // Once a finished photo exists, the constructor sends it and accepts without ever showing the
  // window.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  const QStringList record = WaitForRecord();
  ASSERT_EQ(record.size(), 3);
  // The script receives an absolute path.
  EXPECT_TRUE(QFileInfo(record[1]).isAbsolute());
  EXPECT_EQ(Journal().size(), 1u);
}

TEST_F(ExEditorTest, UpdateReadsTheEditedFileBack) {
  TFormExEditor form(host_, dataFolder_);
  // Ticking "forever" before the click stores the variant as 4 and hides the warning.
  form.CheckBoxForever()->setChecked(true);
  form.ButtonExport(ExportVariant::SourcePicture)->click();
  EXPECT_EQ(ApplicationSettings().ExternalPhotoEditorCmd, 4);
  EXPECT_TRUE(form.LabelWarning()->isHidden());
  // Once the record is there, the script has already copied the known picture over the hand-out.
  ASSERT_EQ(WaitForRecord().size(), 3);
  // OK reads the edited file back into the project and raises the host's next2 and format counters
  // once each. It then marks the project modified and accepts.
  form.ButtonOK()->click();
  EXPECT_EQ(host_.project.SrcBitmap().Image(), KnownPicture());
  EXPECT_EQ(host_.next2Presses, 1);
  EXPECT_EQ(host_.updateFormats, 1);
  EXPECT_TRUE(host_.modified);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const auto journal = Journal();
  // Two records: one for sending the photo and one for its return.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].first, LogKind::OutsideEditor);
  EXPECT_EQ(journal[1].second, LogText::BackFromOutsideEditor());
}

TEST_F(ExEditorTest, APhotoArrivingWhileTheOutsideEditorWorksIsNotOverwrittenUnasked) {
  TFormExEditor form(host_, dataFolder_);
  form.ButtonExport(ExportVariant::SourcePicture)->click();
  ASSERT_EQ(WaitForRecord().size(), 3);
  const Bitmap32 arrived = test::Solid(60, 40, 0xFF00FF00u);
  // A new photo arrives after the hand-out but before OK.
  host_.project.ReplaceSrcBitmap(arrived);

  // No keeps the arrived photo, leaves the window open and keeps the edited file for another
  // press. Yes then replaces the photo with the edited one.
  prompts_.messageAnswers = {MsgResult::No};
  form.ButtonOK()->click();
  EXPECT_EQ(prompts_.messages.back().text, kAskReplaceChangedSource);
  EXPECT_TRUE(host_.project.SrcBitmap() == arrived);
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_TRUE(QFileInfo(form.WaitFileName()).isFile()) << "the edited file is kept for another press";

  prompts_.messageAnswers = {MsgResult::Yes};
  form.ButtonOK()->click();
  EXPECT_EQ(host_.project.SrcBitmap().Image(), KnownPicture());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ExEditorTest, BadHandOutFilesAndAnUnwritableFolderShowTheirMessages) {
  // The expected message is this text followed by the hand-out path.
  const QString open = QStringLiteral("Не удалось открыть указанный файл. Возможно он был перемещен или удален.\r\n");
  {
    TFormExEditor form(host_, dataFolder_);
    form.ButtonExport(ExportVariant::SourcePicture)->click();
    ASSERT_EQ(WaitForRecord().size(), 3);
    const QString handOut = form.WaitFileName();
    // Deleted, then garbage: the message, the project unchanged.
    ASSERT_TRUE(QFile::remove(handOut));
    form.ButtonOK()->click();
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back().text, open + handOut);
    // Garbage in the hand-out gives the same message as information, and the project keeps its
    // photo.
    QFile garbage(handOut);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    form.ButtonOK()->click();
    EXPECT_EQ(prompts_.messages.back().text, open + handOut);
    EXPECT_EQ(prompts_.messages.back().flags.icon, MsgIcon::Information);
    EXPECT_TRUE(host_.project.SrcBitmap() == photo_);
    EXPECT_NE(form.result(), QDialog::Accepted);
  }
  // "Temp" is a file: nothing can be written under it.
  const QString other = TempPath("other") + "/";
  QDir().mkpath(other);
  QFile blocker(other + "Temp");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Saving under that folder fails. The message starts with the save-failure text, and the window
  // stays on its variants page.
  TFormExEditor form(host_, other);
  form.ButtonExport(ExportVariant::SourceFile)->click();
  EXPECT_TRUE(
      prompts_.messages.back().text.startsWith(QStringLiteral("Не удалось сохранить файл в указанную папку.\r\n")));
  EXPECT_EQ(form.Pages()->currentWidget(), form.PageVariants());
}

TEST_F(ExEditorTest, ClosingDeletesOnlyTheFilesHandedOutForReturn) {
  QString kept, dropped;
  // A cropped photo, so the cropped variant has something to send.
  host_.project.Croper().DstBitmap() = test::Solid(30, 40, 0xFF404040u);
  {
    TFormExEditor form(host_, dataFolder_);
    form.ButtonExport(ExportVariant::Cropped)->click();
    // value(1) gives an empty string if the record never came.
    kept = WaitForRecord().value(1);
  }
  // The old record is removed so the next wait reads the second window's record.
  QFile::remove(record_);
  {
    TFormExEditor form(host_, dataFolder_);
    form.ButtonExport(ExportVariant::SourceFile)->click();
    dropped = WaitForRecord().value(1);
    EXPECT_TRUE(QFile::exists(dropped));
  }
  // The cropped hand-out, which needs no return, outlives its window. The source-file copy, handed
  // out for return, is deleted when its window is destroyed.
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_FALSE(QFile::exists(dropped));
}

TEST_F(ExEditorTest, AwkwardNamesArriveAsOneArgument) {
  // The name has a leading dash, double quotes, $HOME and single quotes.
  const QString awkward = TempPath("-my \"photo\" $HOME 'x'.png");
  ASSERT_TRUE(QFile::copy(source_, awkward));
  host_.project.SetSrcFile(awkward);
  TFormExEditor form(host_, dataFolder_);
  form.ButtonExport(ExportVariant::SourceFile)->click();
  const QStringList record = WaitForRecord();
  ASSERT_EQ(record.size(), 3);
  EXPECT_EQ(record[0], "1");
  // The name arrives whole and unexpanded, as a single argument.
  EXPECT_EQ(record[1], TempFile("-my \"photo\" $HOME 'x'.png"));
}

TEST_F(ExEditorTest, AFailedStartShowsTheProgramAndRecordsNothing) {
  for (const QString& program : {TempPath("missing.sh"), known_}) {  // missing; not executable
    ApplicationSettings().ExternalPhotoEditor = program;
    // Variant 2 is remembered and a cropped photo is present, so the constructor tries the start
    // at once.
    ApplicationSettings().ExternalPhotoEditorCmd = 2;
    host_.project.Croper().DstBitmap() = test::Solid(30, 40, 0xFF404040u);
    TFormExEditor form(host_, dataFolder_);
    // When the start fails, the window stays unaccepted and shows the failure message followed by
    // the program path.
    EXPECT_NE(form.result(), QDialog::Accepted);  // stays, to be shown
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Не удалось запустить внешний редактор.\r\n") + program);
    // A later press leaves no wait file name and stays on the variants page.
    form.ButtonExport(ExportVariant::SourceFile)->click();
    EXPECT_TRUE(form.WaitFileName().isEmpty());
    EXPECT_EQ(form.Pages()->currentWidget(), form.PageVariants());
  }
  // Neither failed start is journalled.
  EXPECT_TRUE(Journal().empty());
}

}  // namespace
}  // namespace idsnap::retouch
