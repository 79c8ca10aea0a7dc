/*
 * Exercises the retouch window through the same fake host. The tests cover brush dabs and their
 * spacing, the clone stamp's source point, the restore brush, and undo, redo and reset. They also
 * cover applying into the project, the closing questions, a photo replaced while the window is
 * open, settings kept in the store with clamping, and the zoom bar's mapping. The fixture gives a
 * 400×300 grey photo with one half-transparent corner pixel in blend mode and opens a shown window
 * at zoom 1 with its origin in view. Mouse events are aimed at pixel centres, and scripted prompts
 * answer message and colour dialogs in queue order.
 */
#include "retouch/ui/form_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "fake_editor_host.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/crop_frame_layer.h"
#include "retouch/source_hand_back.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

constexpr uint32_t kGrey = 0xFF606060u;

// The main window as the retouch window sees it.
class FakeHost : public FakeEditorHost {
 public:
  // The caption for the Retouch button appears in the journal message. The window's title is the
  // form's own text.
  FakeHost() : FakeEditorHost(EditorButton::Retouch, QStringLiteral("Ретушь фотографии")) {}
};

class FormEditorTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    host_.KeepJournalIn(TempPath("appdata") + "/Log/");
    Bitmap32 photo = test::Solid(400, 300, kGrey);
    // A half-transparent pixel in blend mode lets the apply test show that the stored photo
    // becomes opaque.
    photo.SetPixel(0, 0, 0x80102030u);  // a see-through pixel the window makes opaque on apply
    photo.DrawMode = dmBlend;
    host_.project.ReplaceSrcBitmap(photo);
  }

  // A shown window at zoom 1 with the picture's origin in view.
  std::unique_ptr<TFormEditor> Open() {
    // The false argument gives the view the Draft resampler; passing true gives Linear, as checked
    // at the end of the first test.
    auto form = std::make_unique<TFormEditor>(host_, false);
    form->setWindowState(Qt::WindowNoState);  // not maximized on the small offscreen screen
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    form->SetZoom(1, 0);
    form->Image32()->SetOffset(QPointF(0, 0));
    QApplication::processEvents();
    return form;
  }

  void Mouse(TFormEditor& form, QEvent::Type type, QPoint bitmapAt, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = form.Image32()->viewport();
    // Adding 0.5 aims at the pixel's centre, so mapping back lands on the intended pixel at any
    // zoom.
    const QPointF at = form.Image32()->BitmapToControl(QPointF(bitmapAt) + QPointF(0.5, 0.5));
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(viewport, &event);
  }
  void Drag(TFormEditor& form, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {},
            Qt::MouseButton button = Qt::LeftButton) {
    Mouse(form, QEvent::MouseButtonPress, from, button, button, modifiers);
    Mouse(form, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
    Mouse(form, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
  }

  // Counts the pixels that differ between the two bitmaps, reading b with a's size; the callers
  // always pass two bitmaps of the same size.
  int Changed(const Bitmap32& a, const Bitmap32& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  }

  FakeHost host_;
  test::ScopedPrompts prompts_;
};

TEST_F(FormEditorTest, OpensWithItsCaptionTheFirstToolAndTheOpaquePhoto) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), "Ретушь фотографий");
  EXPECT_EQ(form->PressedTool(), RetouchTool::Paint);
  EXPECT_EQ(form->WhatThis()->text(), "Для закраски деталей:");
  EXPECT_TRUE(form->ColorPanel()->isVisible());
  EXPECT_EQ(form->Image32()->Bitmap().DrawMode, dmOpaque);
  EXPECT_EQ(form->Image32()->Bitmap().Resampler, ResamplerKind::Draft);
  EXPECT_EQ(form->GaugeBrushSize()->Progress(), 60);
  EXPECT_EQ(form->GaugeHardness()->Progress(), 10);
  EXPECT_EQ(form->GaugeOpacity()->Progress(), 255);
  EXPECT_EQ(form->BrushTip().Width(), 60);
  EXPECT_FALSE(form->ButtonUndo()->isEnabled());
  // The crop-frame layer exists once the window has been shown.
  EXPECT_TRUE(form->IdsnapLayer()) << "the crop frame is placed on showing";
  // Every tool shows its texts; only the paint tool its colour.
  for (const RetouchToolInfo& info : RetouchTools()) {
    form->SelectTool(info.tool);
    form->UpdateSettings();
    EXPECT_EQ(form->PressedTool(), info.tool);
    // The window's labels break lines with \n and the tool table uses \r\n, so the label text is
    // converted before it is compared.
    EXPECT_EQ(form->WhatThis()->text().replace('\n', "\r\n"), info.whatThis);
    EXPECT_EQ(form->Plana()->text().replace('\n', "\r\n"), info.plana);
    EXPECT_EQ(form->ColorPanel()->isVisible(), info.tool == RetouchTool::Paint);
  }
  TFormEditor linear(host_, true);
  EXPECT_EQ(linear.Image32()->Bitmap().Resampler, ResamplerKind::Linear);
}

TEST_F(FormEditorTest, ADragPaintsAndRecordsTheRightButtonIsInert) {
  auto form = Open();
  form->GaugeBrushSize()->SetProgress(40);
  // UpdateMask rebuilds the tip after the size gauge changes, before any stroke.
  form->UpdateMask();
  const Bitmap32 before = form->Image32()->Bitmap();
  // A right-button drag changes nothing and leaves the window unmodified.
  Drag(*form, {100, 100}, {200, 100}, {}, Qt::RightButton);
  EXPECT_EQ(form->Image32()->Bitmap(), before);
  EXPECT_FALSE(form->Modified());

  Drag(*form, {100, 100}, {200, 100});
  EXPECT_GT(Changed(form->Image32()->Bitmap(), before), 1000);
  EXPECT_TRUE(form->Modified());
  EXPECT_TRUE(form->ButtonUndo()->isEnabled());
  EXPECT_TRUE(form->ButtonReset()->isEnabled());
  const TActionsEditor& history = form->ActionsEditor();
  ASSERT_EQ(history.History().GetSize(), 1);
  // A 40-pixel tip spans centre-20 to centre+19. From (100,100) to (200,100) that gives x from 80
  // to 219 and y from 80 to 119.
  EXPECT_EQ(history.DirtyRect(), QRect(QPoint(80, 80), QPoint(219, 119)));

  // Ctrl+Z and Ctrl+R press the history buttons.
  const Bitmap32 painted = form->Image32()->Bitmap();
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Image32()->Bitmap(), before);
  QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(form->Image32()->Bitmap(), painted);

  // "Сбросить все" asks first.
  prompts_.messageAnswers = {MsgResult::No, MsgResult::Yes};
  form->ButtonReset()->click();
  EXPECT_EQ(form->Image32()->Bitmap(), painted);
  form->ButtonReset()->click();
  EXPECT_EQ(form->Image32()->Bitmap(), before);
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, "Отменить все последние действия?");
  EXPECT_TRUE(form->ButtonRedo()->isEnabled());
}

TEST_F(FormEditorTest, A100PixelDragAtSize40DabsEveryTenPixels) {
  auto form = Open();
  form->GaugeBrushSize()->SetProgress(40);
  // Hardness 0 gives a hard tip, so each dab's painted edge sits exactly at centre+19.
  form->GaugeHardness()->SetProgress(0);
  form->UpdateMask();
  // With a hard tip the painted run ends 19 pixels right of the last dab.
  QApplication::processEvents();  // nothing left to repaint
  Mouse(*form, QEvent::MouseButtonPress, {50, 150}, Qt::LeftButton, Qt::LeftButton);
  const Bitmap32 afterFirst = form->Image32()->Bitmap();
  // The first dab's square (30,130)-(69,169) in viewport coordinates, widened by 2 on each side.
  const QRectF dab = form->Image32()->BitmapToControl(QRectF(30, 130, 40, 40)).adjusted(-2, -2, 2, 2);
  const QRect pending = form->Image32()->PendingRepaint().boundingRect();
  EXPECT_FALSE(pending.isEmpty());
  EXPECT_TRUE(dab.contains(pending)) << "only the dab's square repaints";
  int lastRight = 50 + 19;
  for (int step = 1; step <= 10; ++step) {
    // Moves of 9 pixels past the last dab paint nothing; the 10th does.
    Mouse(*form, QEvent::MouseMove, {50 + 10 * step - 1, 150}, Qt::NoButton, Qt::LeftButton);
    // A move of 9 pixels past the last dab adds no dab, so the pixel just right of the previous
    // run is still grey.
    EXPECT_EQ(form->Image32()->Bitmap().Pixel(lastRight + 1, 150), kGrey) << "no dab before " << 50 + 10 * step;
    Mouse(*form, QEvent::MouseMove, {50 + 10 * step, 150}, Qt::NoButton, Qt::LeftButton);
    // At 10 pixels a dab is placed, and the run now ends at the new centre+19.
    lastRight = 50 + 10 * step + 19;
    EXPECT_NE(form->Image32()->Bitmap().Pixel(lastRight, 150), kGrey) << "dab at " << 50 + 10 * step;
    EXPECT_EQ(form->Image32()->Bitmap().Pixel(lastRight + 1, 150), kGrey);
  }
  Mouse(*form, QEvent::MouseButtonRelease, {150, 150}, Qt::LeftButton, Qt::NoButton);
  // The dirty rectangle spans from the first dab's left edge, 50-20 = 30, to the last dab's right
  // edge, 150+19 = 169.
  EXPECT_EQ(form->ActionsEditor().DirtyRect(), QRect(QPoint(30, 130), QPoint(169, 169)));
  EXPECT_NE(afterFirst, form->Image32()->Bitmap());
}

TEST_F(FormEditorTest, TheStampWantsASourcePointAndAnAltDragPaintsNothing) {
  auto form = Open();
  form->SelectTool(RetouchTool::CloneStamp);
  form->UpdateSettings();
  const Bitmap32 before = form->Image32()->Bitmap();
  // Without a source point the stamp shows an information message and records nothing.
  Drag(*form, {100, 100}, {150, 100});
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text,
            "Для начала необходимо выбрать область на фотографии.\r\nНажмите клавишу ALT и щелкните мышью в нужной "
            "точке.");
  EXPECT_EQ(prompts_.messages[0].flags.icon, MsgIcon::Information);
  EXPECT_EQ(form->ActionsEditor().History().GetSize(), 0);

  // With Alt, the press point (300,200) becomes the source and nothing is painted.
  Drag(*form, {300, 200}, {350, 250}, Qt::AltModifier);
  EXPECT_EQ(form->Image32()->Bitmap(), before) << "an Alt-drag only sets the source point";
  EXPECT_EQ(form->ActionsEditor().History().GetSize(), 0);
  EXPECT_TRUE(form->CloneStamp().IsReady());
  EXPECT_FALSE(form->Modified());

  // Alt shows the cross over the view while the stamp is the tool.
  QTest::keyPress(form.get(), Qt::Key_Alt);
  // Holding Alt shows the cross cursor over the view while the stamp is selected; releasing it
  // restores the arrow.
  EXPECT_EQ(form->Image32()->ViewCursor(), Qt::CrossCursor);
  QTest::keyRelease(form.get(), Qt::Key_Alt);
  EXPECT_EQ(form->Image32()->ViewCursor(), Qt::ArrowCursor);

  // Marks the source pixel red, so the clone at (100,100) can be recognised.
  form->Image32()->Bitmap().SetPixel(300, 200, 0xFFFF0000u);
  Drag(*form, {100, 100}, {100, 100});
  // The offsets are the source minus the stroke point: 300-100 = 200 and 200-100 = 100.
  EXPECT_EQ(form->CloneStamp().Dx(), 200);
  EXPECT_EQ(form->CloneStamp().Dy(), 100);
  EXPECT_GT(RedOf(form->Image32()->Bitmap().Pixel(100, 100)), 0xF0u) << "the red pixel cloned";
  EXPECT_EQ(form->ActionsEditor().History().GetSize(), 1);
}

TEST_F(FormEditorTest, TheRestoreBrushPaintsThePhotoAsTheWindowFoundIt) {
  auto form = Open();
  form->GaugeHardness()->SetProgress(0);
  form->UpdateMask();
  Drag(*form, {100, 100}, {100, 100});
  ASSERT_NE(form->Image32()->Bitmap().Pixel(100, 100), kGrey);
  form->SelectTool(RetouchTool::Restore);
  // Three restore dabs over the single paint dab bring the red channel back to within 2 of grey.
  // The history then holds 1 + 3 = 4 entries.
  for (int i = 0; i < 3; ++i) Drag(*form, {100, 100}, {100, 100});
  const uint32_t back = form->Image32()->Bitmap().Pixel(100, 100);
  EXPECT_NEAR(int(RedOf(back)), int(RedOf(kGrey)), 2);
  EXPECT_EQ(form->ActionsEditor().History().GetSize(), 4);
}

TEST_F(FormEditorTest, ApplyPutsTheOpaqueViewIntoTheProjectAndJournals) {
  auto form = Open();
  Drag(*form, {100, 100}, {120, 100});
  const Bitmap32 shown = form->Image32()->Bitmap();
  // Apply copies the view into the project with the corner's alpha forced to FF, keeps Draft
  // resampling and empties the view. Each host callback runs once, and one Edit record is written.
  form->ButtonSave()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  const Bitmap32& src = host_.project.SrcBitmap();
  EXPECT_EQ(src.Pixel(100, 100), shown.Pixel(100, 100));
  EXPECT_EQ(src.Pixel(0, 0), 0xFF102030u) << "made opaque";
  EXPECT_EQ(src.Resampler, ResamplerKind::Draft);
  EXPECT_TRUE(form->Image32()->Bitmap().Empty());
  EXPECT_EQ(host_.updateFormats, 1);
  EXPECT_EQ(host_.cornerUpdates, 1);
  EXPECT_EQ(host_.next2Presses, 1);
  EXPECT_TRUE(host_.modified);
  host_.log->LoadAllRecords();
  ASSERT_EQ(host_.log->List().size(), 1u);
  EXPECT_EQ(host_.log->List()[0]->IdAction, LogKind::Edit);
  EXPECT_EQ(host_.log->List()[0]->Msg, "Редактирование фото: Ретушь фотографии");
}

TEST_F(FormEditorTest, ApplyWithoutAStrokeLeavesTheProjectAndCancelAsksNothing) {
  const Bitmap32 original = host_.project.SrcBitmap();
  {
    auto form = Open();
    // Applying without a stroke accepts the window but leaves the project untouched and does not
    // press Next2.
    form->ButtonSave()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(host_.project.SrcBitmap(), original);
    EXPECT_EQ(host_.next2Presses, 0);
  }
  auto form = Open();
  Drag(*form, {100, 100}, {120, 100});
  // The cancel button rejects the window without asking anything, even after a stroke.
  form->ButtonCancelLevels()->click();
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(host_.project.SrcBitmap(), original);
}

TEST_F(FormEditorTest, ClosingAChangedPhotoAsksAndFollowsTheAnswer) {
  const Bitmap32 original = host_.project.SrcBitmap();
  const QString question = "Фотография была изменена. Сохранить изменения?";
  {  // Cancel keeps the window open.
    auto form = Open();
    Drag(*form, {100, 100}, {120, 100});
    prompts_.messageAnswers = {MsgResult::Cancel};
    // Cancel makes close() return false and keeps the window. The question offers Yes, No and
    // Cancel.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, question);
    EXPECT_EQ(prompts_.messages[0].flags.buttons, MsgButtons::YesNoCancel);
    prompts_.messageAnswers = {MsgResult::No};
    EXPECT_TRUE(form->close()) << "No closes without applying";
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(host_.project.SrcBitmap(), original);
  }
  auto form = Open();
  Drag(*form, {100, 100}, {120, 100});
  // Yes applies on close, accepts the window and presses Next2 once.
  prompts_.messageAnswers = {MsgResult::Yes};
  EXPECT_TRUE(form->close());
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_NE(host_.project.SrcBitmap(), original);
  EXPECT_EQ(host_.next2Presses, 1);
}

TEST_F(FormEditorTest, APhotoArrivingWhileOpenLeavesTheRetouchToTheUser) {
  auto form = Open();
  Drag(*form, {100, 100}, {120, 100});
  Drag(*form, {200, 200}, {220, 200});
  const Bitmap32 arrived = test::Solid(400, 300, 0xFF00FF00u);
  host_.project.ReplaceSrcBitmap(arrived);  // a camera photo, say

  // Undo rebuilds from the photo the window opened on, not the new one.
  form->ButtonUndo()->click();
  EXPECT_EQ(form->Image32()->Bitmap().Pixel(350, 250), kGrey);
  EXPECT_EQ(form->Image32()->Bitmap().Pixel(210, 200), kGrey);
  const uint32_t painted = form->Image32()->Bitmap().Pixel(110, 100);
  ASSERT_NE(painted, kGrey);

  // No, by the button and by the title bar's close: the window stays with the retouch.
  prompts_.messageAnswers = {MsgResult::No, MsgResult::Yes, MsgResult::No};
  form->ButtonSave()->click();
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_NE(form->result(), QDialog::Accepted);
  ASSERT_EQ(prompts_.messages.size(), 3u);
  EXPECT_EQ(prompts_.messages[0].text, kAskReplaceChangedSource);
  EXPECT_EQ(prompts_.messages[2].text, kAskReplaceChangedSource);
  EXPECT_EQ(host_.project.SrcBitmap(), arrived);
  EXPECT_EQ(form->Image32()->Bitmap().Pixel(110, 100), painted);
  EXPECT_EQ(host_.next2Presses, 0);

  // Yes replaces the arrived photo with the retouched original, painted strokes and grey
  // background alike.
  prompts_.messageAnswers = {MsgResult::Yes};
  form->ButtonSave()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(110, 100), painted);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(350, 250), kGrey);
  EXPECT_EQ(host_.next2Presses, 1);
}

TEST_F(FormEditorTest, SettingsRoundTripClampedAndMapped) {
  {
    auto form = Open();
    form->GaugeBrushSize()->SetProgress(33);
    form->GaugeHardness()->SetProgress(4);
    form->GaugeOpacity()->SetProgress(77);
    form->ButtonPhotoLayer()->setChecked(false);
    prompts_.colorAnswers = {QColor(10, 20, 30)};
    // The colour dialog opens on white and takes the queued colour.
    form->Coloras()->click();
    ASSERT_EQ(prompts_.colorDialogs.size(), 1u);
    EXPECT_EQ(prompts_.colorDialogs[0], QColor(255, 255, 255)) << "white by default";
    // The colour is stored as 0x00BBGGRR: (10,20,30) becomes 0x1E140A.
    EXPECT_EQ(form->BrushColor(), 0x1E140Au) << "$00BBGGRR";
    // Ending the scope destroys the window, which writes the settings that the checks below read.
    form->SelectTool(RetouchTool::Contrast);
  }
  SettingsKey key(SettingsStore::Instance());
  ASSERT_TRUE(key.OpenKey(kProductKey, false));
  EXPECT_EQ(key.ReadInteger("FormEditorBRCL"), 0x1E140A);
  // The Contrast tool is stored as 8.
  EXPECT_EQ(key.ReadInteger("FormEditorINST"), 8);
  {
    auto form = Open();
    EXPECT_EQ(form->GaugeBrushSize()->Progress(), 33);
    EXPECT_EQ(form->GaugeHardness()->Progress(), 4);
    EXPECT_EQ(form->GaugeOpacity()->Progress(), 77);
    EXPECT_FALSE(form->ButtonPhotoLayer()->isChecked());
    EXPECT_FALSE(form->IdsnapLayer()->Visible());
    EXPECT_EQ(form->BrushColor(), 0x1E140Au);
    EXPECT_EQ(form->PressedTool(), RetouchTool::Contrast);
  }
  struct Case {
    int gbs, ghs, gos, inst;
    int size, hardness, opacity;
    RetouchTool tool;
  };
  for (const Case& c :
       {Case{0, 99, 0, 7, 5, 20, 1, RetouchTool::RedEye}, Case{100000, -3, 900, 42, 180, 0, 255, RetouchTool::Paint}}) {
    key.WriteInteger("FormEditorGBS", c.gbs);
    key.WriteInteger("FormEditorGHS", c.ghs);
    key.WriteInteger("FormEditorGOS", c.gos);
    key.WriteInteger("FormEditorINST", c.inst);
    TFormEditor form(host_, false);
    EXPECT_EQ(form.GaugeBrushSize()->Progress(), c.size);
    EXPECT_EQ(form.GaugeHardness()->Progress(), c.hardness);
    EXPECT_EQ(form.GaugeOpacity()->Progress(), c.opacity);
    EXPECT_EQ(form.PressedTool(), c.tool);
    EXPECT_EQ(ToolInfo(form.PressedTool()).caption, c.inst == 7 ? "Красный\r\nглаз" : "Кисть \r\nокраски");
  }
}

TEST_F(FormEditorTest, ZoomBarFormulasAndButtons) {
  struct BarCase {
    int position;
    double percent;
  };
  // Bar positions and their percentages: 20 → 500, 5 → 200, 0 → 100, -10 → 50 and -20 → 1.
  for (BarCase c : {BarCase{20, 500}, {-10, 50}, {-20, 1}, {0, 100}, {5, 200}}) {
    EXPECT_DOUBLE_EQ(ZoomPercentFromBar(c.position), c.percent) << c.position;
  }
  EXPECT_EQ(BarFromZoomPercent(200), 5);
  EXPECT_EQ(BarFromZoomPercent(50), -10);
  EXPECT_EQ(ZoomLabel(85.4), "85%");

  auto form = Open();
  // Bar position 20 gives zoom 5, shown as "500%". The plus button cannot go above 5.
  form->ScaleTrackBar()->setValue(20);
  EXPECT_DOUBLE_EQ(form->Zoom(), 5);
  EXPECT_EQ(form->LabelScale()->text(), "500%");
  form->ScaleUpButton()->click();
  EXPECT_DOUBLE_EQ(form->Zoom(), 5) << "at most 5";
  form->SetZoom(2.0, 0);
  EXPECT_EQ(form->ScaleTrackBar()->value(), 5);
  // The minus button multiplies the zoom by 0.85: 2.0 → 1.7.
  form->ScaleDownButton()->click();
  EXPECT_DOUBLE_EQ(form->Zoom(), 1.7);
  EXPECT_EQ(form->BrushLayer()->Radius(), 51) << "round(60 / 2 × 1.7)";
  // Fit zooms to 0.95 of the smaller of the viewport-to-photo ratios for width and height, and it
  // leaves the Fit button checked.
  form->FitButton()->click();
  const QSize v = form->Image32()->viewport()->size();
  EXPECT_NEAR(form->Zoom(), 0.95 * std::min(v.width() / 400.0, v.height() / 300.0), 1e-9);
  EXPECT_TRUE(form->FitButton()->isChecked());
  EXPECT_EQ(form->Image32()->Tag(), 1);
  // The wheel presses minus (down) or plus (up) and releases "Уместить".
  const double fitted = form->Zoom();
  // A wheel delta of -120 (down) acts like the minus button, multiplying by 0.85, and unchecks
  // Fit.
  QWheelEvent wheel(QPointF(50, 50), form->Image32()->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form->Image32()->viewport(), &wheel);
  EXPECT_NEAR(form->Zoom(), fitted * 0.85, 1e-9);
  EXPECT_FALSE(form->FitButton()->isChecked());
  form->Scale100Button()->click();
  EXPECT_DOUBLE_EQ(form->Zoom(), 1);
}

TEST_F(FormEditorTest, TheVideoLessonOpensItsPageOnTheMakersSite) {
  // The fake desktop records the links the window asks it to open instead of opening them.
  test::ScopedDesktop desktop;
  auto form = Open();
  form->ButtonVideo()->click();
  // When the build has no site link, the button opens nothing; otherwise it opens exactly one page
  // ending in tube05.php.
  if (texts::SiteUrl().isEmpty()) {
    EXPECT_TRUE(desktop.opened.empty()) << "a build without a site opens nothing";
  } else {
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_TRUE(desktop.opened[0].toString().endsWith("tube05.php"));
  }
}

}  // namespace
}  // namespace idsnap::retouch
