// The markup page of the main window, driven as a user drives it: clicks and
// drags on the photo, the handles, the buttons and the rotation field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <cmath>

#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "imaging/image_utils.h"
#include "photo/face_detect.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "recording_host.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Test data is copied from the build's program folder, whose path the build passes in through the
// macro.
const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

// The marks of sample 001 in its own pixels.
constexpr double kLeftEyeX = 314, kRightEyeX = 387, kEyeY = 270, kCrown = 131, kChin = 400, kCentre = 350;

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The event carries both the local point and its global position, and sendEvent delivers it at
// once, so the widget's handler has run before this returns.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// One move with the left button held between press and release: the widget sees a single jump from
// the start point to the end point.
void Drag(QWidget* widget, QPoint from, QPoint to) {
  Mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Unlike the main window fixture, this one opens the sample inside the program folder and leaves
// the locale as it is.
class MarkupPageTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    ApplicationSettings().FaceDetect = false;
    // The catalogue (for a format to cut with) and the samples with their
    // help pictures, as the program folder has them.
    const QString program = TempPath("program") + "/";
    ASSERT_TRUE(QDir().mkpath(program + "Data"));
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + "Data/Formats.data", program + "Data/Formats.data"));
    ASSERT_TRUE(QDir().mkpath(program + "Res/Samples"));
    for (const QString& name : QDir(kBuiltProgramDir + "Res/Samples").entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + "Res/Samples/" + name, program + "Res/Samples/" + name));
    // The sample is opened in place; its help pictures lie next to it in the same folder.
    sample = program + "Res/Samples/001.jpg";
    form = std::make_unique<TMainForm>();
    form->setWindowState(Qt::WindowNoState);  // not maximized on the small offscreen screen
    form->resize(1200, 800);
    form->show();
    Settle();
  }
  void TearDown() override {
    form.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  TIdsnapProject& Project() { return form->IdsnapProject(); }
  LayeredImageView* View() { return form->ImageProject(); }
  TCornerManager& Markup() { return form->CornerManager(); }
  // Null whenever no markup wizard is running, which several tests check.
  TCropLayer* Layer() { return Markup().CropLayer(); }
  // Opens the photo and goes to the markup page as "Далее" does.
  void OpenAndMark(const QString& photo) {
    ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
    form->ButtonOpenFile2()->click();
    Settle();
    ASSERT_EQ(form->PageControlMain()->currentIndex(), kPageLayout);
    ASSERT_TRUE(Layer());
  }
  // A point of the sample (its own pixels) where the view shows it now.
  QPoint At(double x, double y) {
    // Sample pixels become preview pixels by dividing by the preview scale, then view pixels by
    // adding the layer's offset, multiplying by the view scale, adding the view's shift and
    // rounding.
    const CropViewMapping m = Layer()->Mapping();
    const QPointF preview(x / Project().PreviewScaleX(), y / Project().PreviewScaleY());
    // With a 700 × 800 sample shown as a 490 × 560 preview, x 314 becomes 314 / (700 / 490) ≈
    // 219.8 preview pixels before the offset, zoom and shift are applied.
    return QPoint(int(std::lround((preview.x() + m.offset.X) * m.scale + m.shift.x())),
                  int(std::lround((preview.y() + m.offset.Y) * m.scale + m.shift.y())));
  }
  // A move comes before the press, so hover state such as the eye view follows the pointer just as
  // it does for a real click.
  void Click(QPoint at) {
    QWidget* viewport = View()->viewport();
    Mouse(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // Clicks follow the wizard's steps: left eye, right eye, chin, crown. A different right-eye
  // height tilts the eye line.
  void MarkSample(double rightEyeY = kEyeY) {
    Click(At(kLeftEyeX, kEyeY));
    Click(At(kRightEyeX, rightEyeY));
    Click(At(kCentre, kChin));
    Click(At(kCentre, kCrown));
  }
  bool HandlesShown() {
    // True only when every one of the kCornerCount handles is shown.
    for (int i = 0; i < kCornerCount; ++i)
      if (form->Corner(CornerId(i))->isHidden()) return false;
    return true;
  }

  // A screen with room for a 490 × 560 preview of the 700 × 800 sample.
  test::ScopedScreenInfo screen{QSize(1000, 600), 96};
  // Records the messages and help windows the window asks for and gives the answers a test has
  // queued.
  test::ScopedPrompts prompts;
  QString sample;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MarkupPageTest, FourClicksOnASampleFinishTheMarkupWithinOnePreviewPixel) {
  OpenAndMark(sample);
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 0);
  EXPECT_EQ(form->LabelCrop(0)->text(), "Определите центр зрачка\nлевого глаза");
  EXPECT_FALSE(form->ImageCrop(0)->pixmap().isNull()) << "Step1.jpg";
  EXPECT_FALSE(form->ButtonRestartCrop(4)->isEnabled()) << "nothing to mark again yet";
  // The eye view starts at three times the photo view's scale.
  EXPECT_DOUBLE_EQ(form->ImageEyeCrop()->Scale(), 3) << "300 % of the photo view's scale at the start";
  EXPECT_FALSE(HandlesShown());

  // The eye view follows the pointer: the photo point under it sits at its centre.
  const QPoint eye = At(kLeftEyeX, kEyeY);
  Mouse(View()->viewport(), QEvent::MouseMove, eye, Qt::NoButton, Qt::NoButton);
  const QSize eyeView = form->ImageEyeCrop()->viewport()->size();
  // The photo point at the eye view's centre must be within half a pixel of the one under the
  // pointer in the photo view.
  const QPointF centre = form->ImageEyeCrop()->ControlToBitmap(QPointF(eyeView.width(), eyeView.height()) / 2);
  EXPECT_NEAR(centre.x(), View()->ControlToBitmap(QPointF(eye)).x(), 0.5);
  EXPECT_NEAR(centre.y(), View()->ControlToBitmap(QPointF(eye)).y(), 0.5);

  Click(eye);
  EXPECT_EQ(form->LabelCrop(0)->text(), "Определите центр зрачка\nправого глаза");
  // Once one point is marked there is something to mark again, so restart becomes available.
  EXPECT_TRUE(form->ButtonRestartCrop(4)->isEnabled());
  Click(At(kRightEyeX, kEyeY));
  // Both eyes done: the wizard turns to its chin page.
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 1);
  EXPECT_FALSE(form->ImageCrop(1)->pixmap().isNull()) << "001_step3.jpg";
  EXPECT_TRUE(form->ImageCrop(0)->pixmap().isNull()) << "the page left drops its picture";
  Click(At(kCentre, kChin));
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 2);
  Click(At(kCentre, kCrown));

  EXPECT_EQ(Markup().CropStep(), csFinish);
  EXPECT_EQ(form->CropStep(), csFinish);
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 3);
  EXPECT_TRUE(HandlesShown());
  EXPECT_TRUE(form->Context().ModifiedProject);
  const TCropInfo marks = Project().PreviewCropInfo();
  const double sx = Project().PreviewScaleX(), sy = Project().PreviewScaleY();
  // Each mark must be within one preview pixel of the clicked point, the rounding that At allows.
  EXPECT_NEAR(marks.LeftEye.X, kLeftEyeX / sx, 1);
  EXPECT_NEAR(marks.LeftEye.Y, kEyeY / sy, 1);
  EXPECT_NEAR(marks.RightEye.X, kRightEyeX / sx, 1);
  EXPECT_NEAR(marks.RightEye.Y, kEyeY / sy, 1);
  // The centre line comes from the eyes, not from the chin and crown clicks: (314 + 387) / 2 =
  // 350.5 sample pixels.
  EXPECT_NEAR(marks.CenterX, (kLeftEyeX + kRightEyeX) / 2 / sx, 1);
  EXPECT_NEAR(marks.BottomBorder, kChin / sy, 1);
  EXPECT_NEAR(marks.TopBorder, kCrown / sy, 1);
  // The layer's frame and the project's final rectangle must agree once the markup is finished.
  EXPECT_EQ(Layer()->CropRect, Project().FinalRect());
  EXPECT_TRUE(form->ButtonNext2()->isEnabled());
  EXPECT_TRUE(form->PageControlMain()->isTabVisible(kPageEditor)) << "a finished markup opens processing";
  EXPECT_TRUE(form->PageControlMain()->isTabVisible(kPagePrint)) << "and print";
}

TEST_F(MarkupPageTest, TheAngleIsShownSilentlyAndTheFieldTurnsThePhoto) {
  OpenAndMark(sample);
  Click(At(kLeftEyeX, kEyeY));
  // The right eye 12 pixels lower than the left gives an angle other than zero.
  Click(At(kRightEyeX, kEyeY + 12));
  const TCropInfo& wizard = Layer()->CropInfo;
  ASSERT_NE(wizard.AngleEye, 0);
  // The field shows the wizard's angle to within 0.05.
  EXPECT_NEAR(double(form->SEditRotate()->Value()), wizard.AngleEye, 0.05);
  // Setting the field silently did not run its change handler, so the project's angle is still
  // zero until the markup finishes.
  EXPECT_EQ(Project().PreviewCropInfo().AngleEye, 0) << "the change handler did not run";
  Click(At(kCentre, kChin));
  Click(At(kCentre, kCrown));
  EXPECT_EQ(Project().PreviewCropInfo().AngleEye, wizard.AngleEye);

  // Cleared so that the next assertion shows the field's change alone setting the flag.
  form->Context().ModifiedProject = false;
  form->SEditRotate()->SetValue(5);
  EXPECT_EQ(Project().PreviewCropInfo().AngleEye, 5);
  EXPECT_EQ(Layer()->CropInfo.AngleEye, 5);
  EXPECT_TRUE(form->Context().ModifiedProject) << "the user's turn is a change";
}

TEST_F(MarkupPageTest, DraggingLinesAndHandlesMovesTheMarks) {
  OpenAndMark(sample);
  MarkSample();
  QWidget* viewport = View()->viewport();
  const TCropInfo before = Project().PreviewCropInfo();

  // The crown dragged far down stops 44 view pixels above the eye line.
  Layer()->UpdateAdjusteds();
  const int eyeY = Layer()->AdjustedCropInfo.LeftEye.Y;
  // The crown line is grabbed at x 10 and dragged past the eyes; it must come to rest 44 view
  // pixels above them.
  Drag(viewport, QPoint(10, Layer()->AdjustedCropInfo.TopBorder), QPoint(10, eyeY + 100));
  Layer()->UpdateAdjusteds();
  EXPECT_EQ(Layer()->AdjustedCropInfo.TopBorder, eyeY - 44);
  EXPECT_EQ(Project().PreviewCropInfo().TopBorder, Layer()->CropInfo.TopBorder);
  EXPECT_EQ(Layer()->CropRect, Project().FinalRect());

  // The centre line dragged 20 view pixels right.
  const int centre = Layer()->AdjustedCropInfo.CenterX;
  Drag(viewport, QPoint(centre, 5), QPoint(centre + 20, 5));
  // 20 view pixels are 20 / scale preview pixels; one pixel of rounding is allowed.
  EXPECT_NEAR(Project().PreviewCropInfo().CenterX, before.CenterX + 20 / View()->Scale(), 1);

  // The chin handle dragged 30 pixels down moves the chin line with it.
  CornerHandle* chin = form->Corner(CornerId::BottomRight);
  const int chinBefore = Project().PreviewCropInfo().BottomBorder;
  // The grip point is in the handle's own coordinates, so the drag moves the pointer 30 pixels
  // down on the handle.
  Drag(chin, QPoint(8, 22), QPoint(8, 52));
  EXPECT_NEAR(Project().PreviewCropInfo().BottomBorder, chinBefore + 30 / View()->Scale(), 1);
  // The left chin handle follows the right one onto the same line.
  EXPECT_EQ(form->Corner(CornerId::BottomLeft)->y(), chin->y());
  // Released: no handle may stay in its moving state.
  EXPECT_FALSE(Markup().CornerMoving);

  // The eye handles never pass the crown handles.
  CornerHandle* eyes = form->Corner(CornerId::CenterLeft);
  Drag(eyes, QPoint(8, 22), QPoint(8, -300));
  // Dragged far above the crown, the eye handles stop 44 pixels below the crown handles.
  EXPECT_EQ(eyes->y(), form->Corner(CornerId::TopLeft)->y() + 44);
}

// Correcting a mark never moves the photo: whatever padding the new frame
// needs, the zoom stays and each photo point stays where it is on screen.
TEST_F(MarkupPageTest, DraggingAHandleKeepsThePhotoUnderThePointer) {
  OpenAndMark(sample);
  MarkSample();
  const double scale = View()->Scale();
  // Where the photo's own points are on the screen.
  const auto onScreen = [this](double x, double y) { return View()->viewport()->mapToGlobal(At(x, y)); };
  const QPoint eyeBefore = onScreen(kLeftEyeX, kEyeY), cornerBefore = onScreen(0, 0);

  struct Case {
    CornerId handle;
    int dy;
  } cases[] = {
      {CornerId::TopLeft, -400},     // the crown to the top edge: the frame needs padding above
      {CornerId::BottomRight, -40},  // a smaller head: more padding
      {CornerId::BottomLeft, 70},
      {CornerId::TopRight, 30},
  };
  // The cases run one after another on the same markup, so each drag starts from where the
  // previous one left the marks.
  for (const Case& c : cases) {
    CornerHandle* handle = form->Corner(c.handle);
    const QPoint grip(8, 22);
    Drag(handle, grip, grip + QPoint(0, c.dy));
    Settle();
    SCOPED_TRACE(CornerName(c.handle));
    // The zoom may not change for any drag.
    EXPECT_EQ(View()->Scale(), scale);
    const QPoint eye = onScreen(kLeftEyeX, kEyeY), corner = onScreen(0, 0);
    // A point may move by at most one pixel in all, the rounding of At.
    EXPECT_LE((eye - eyeBefore).manhattanLength(), 1);
    EXPECT_LE((corner - cornerBefore).manhattanLength(), 1);
    if (c.handle == CornerId::TopLeft) {
      // Moving the crown to the top edge must pad the frame above the photo, and the checks above
      // show that the padding did not shift the picture.
      EXPECT_GT(Layer()->OffsetY, 0) << "the frame is padded above the photo";
    }
  }
  EXPECT_TRUE(form->Context().ModifiedProject);
}

TEST_F(MarkupPageTest, RestartRemembersTheMarksAndStopBringsThemBack) {
  OpenAndMark(sample);
  MarkSample();
  const TCropInfo marks = Project().PreviewCropInfo();
  // A turned photo shows that restarting sets the angle back to zero.
  form->SEditRotate()->SetValue(3);

  form->ButtonRestartCrop(1)->click();
  EXPECT_EQ(Markup().CropStep(), csEyeLeft);
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 0);
  EXPECT_FALSE(HandlesShown());
  EXPECT_EQ(form->SEditRotate()->Value(), 0);
  // One new mark, so stopping must bring back the earlier marks rather than keep this partial one.
  Click(At(kLeftEyeX, kEyeY));

  form->ButtonStopCrop(1)->click();
  EXPECT_EQ(Markup().CropStep(), csFinish);
  EXPECT_EQ(form->PageControlCrop()->currentIndex(), 3);
  EXPECT_EQ(Project().PreviewCropInfo().LeftEye, marks.LeftEye);
  EXPECT_EQ(Project().PreviewCropInfo().TopBorder, marks.TopBorder);
  EXPECT_TRUE(HandlesShown());

  // A double click on the photo starts the wizard again.
  const QPoint at = At(kCentre, 600);
  // Press, release, double click, release: the order in which Qt delivers a double click.
  Mouse(View()->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(View()->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  Mouse(View()->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(View()->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Markup().CropStep(), csEyeLeft);
}

TEST_F(MarkupPageTest, StopWithoutEarlierMarksLeavesTheWizardForTheFormatPage) {
  OpenAndMark(sample);
  // With no earlier finished markup, stopping has nothing to restore.
  Click(At(kLeftEyeX, kEyeY));
  form->ButtonStopCrop(1)->click();
  EXPECT_FALSE(Layer());
  EXPECT_EQ(form->PageControlMain()->currentIndex(), kPageFormat);
  // With the wizard gone, the view's cursor is back to the arrow.
  EXPECT_EQ(View()->ViewCursor(), Qt::ArrowCursor);

  // Back on the markup page a new wizard starts; the format page stops it.
  form->ButtonOpenFile2()->click();
  // A fresh wizard starts at the left eye; leaving for the format page then removes its layer.
  EXPECT_EQ(Markup().CropStep(), csEyeLeft);
  form->PageControlMain()->setCurrentIndex(kPageFormat);
  EXPECT_FALSE(Layer());
}

TEST_F(MarkupPageTest, ACrownNearTheTopPadsThePhotoAndSaysSo) {
  OpenAndMark(sample);
  // The notice is hidden until a crown lands near the top.
  EXPECT_TRUE(form->PanelInfoCrop()->isHidden());
  Click(At(kLeftEyeX, kEyeY));
  Click(At(kRightEyeX, kEyeY));
  Click(At(kCentre, kChin));
  // A crown 4 sample pixels below the top edge needs room above the head, so the picture is
  // padded.
  Click(At(kCentre, 4));
  ASSERT_EQ(Markup().CropStep(), csFinish);
  EXPECT_GT(Layer()->OffsetY, 0);
  // The view's picture is the preview grown by exactly the padding above it.
  EXPECT_EQ(View()->Bitmap().Height(), Project().PreviewSrcBitmap().Height() + Layer()->OffsetY);
  EXPECT_TRUE(form->PanelInfoCrop()->isVisible());

  // Marks still land where they are shown on the padded picture.
  Layer()->UpdateAdjusteds();
  const int chinView = Layer()->AdjustedCropInfo.BottomBorder;
  // After the padding, a chin dragged 10 view pixels must end 10 / scale preview pixels lower, so
  // marks still line up with the padded picture.
  Drag(View()->viewport(), QPoint(10, chinView), QPoint(10, chinView + 10));
  EXPECT_NEAR(Project().PreviewCropInfo().BottomBorder, kChin / Project().PreviewScaleY() + 10 / View()->Scale(), 1);

  // "Подробнее..." and "Требования..." open their help windows.
  QLabel* more = nullptr;
  // The link label is found by its text; if more than one matches, the last one found is used.
  for (QLabel* label : form->PanelInfoCrop()->findChildren<QLabel*>())
    if (label->text().contains(QStringLiteral("Подробнее..."))) more = label;
  ASSERT_TRUE(more);
  // The signal is emitted with the link "more" directly instead of clicking the text.
  emit more->linkActivated(QStringLiteral("more"));
  QPushButton* requirements = nullptr;
  for (QPushButton* button : form->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Требования...")) requirements = button;
  ASSERT_TRUE(requirements);
  requirements->click();
  // Both help windows must have been asked for, and in this order.
  EXPECT_EQ(prompts.helpWindows, (std::vector<HelpWindow>{HelpWindow::InfoLayout, HelpWindow::Instruction}));
}

TEST_F(MarkupPageTest, OpeningAnotherPhotoDropsTheMarkup) {
  OpenAndMark(sample);
  MarkSample(kEyeY + 12);
  ASSERT_NE(form->SEditRotate()->Value(), 0);
  // The marked and turned photo counts as changed, so opening another asks to save; "No" answers
  // it.
  prompts.messageAnswers = {MsgResult::No};  // the prepared photo is not saved
  ASSERT_EQ(form->OpenFile(test::TestPicture("astronaut.png")), OpenFileResult::Loaded);
  EXPECT_FALSE(Layer());
  // The new photo starts with no layers, no handles, no angle, and on the format page.
  EXPECT_EQ(View()->Layers().Count(), 0);
  EXPECT_FALSE(HandlesShown());
  EXPECT_EQ(form->SEditRotate()->Value(), 0);
  EXPECT_EQ(form->PageControlMain()->currentIndex(), kPageFormat);
}

// The notice over the photo says why it has no marks: detection is off (a
// new installation) and where to switch it on, or no face was found; a found
// face hides it.
TEST_F(MarkupPageTest, TheNoticeSaysWhyThePhotoHasNoMarks) {
  // No cascade files and detection off: the notice must say that detection is off.
  ASSERT_EQ(form->OpenFile(test::TestPicture("rocket.jpg")), OpenFileResult::Loaded);
  EXPECT_TRUE(form->PanelNotFaceDetect()->isVisible());
  EXPECT_EQ(form->PanelNotFaceDetect()->text(), kFaceDetectionOff);

  // The cascade files go into the program folder before detection is turned on, so the next open
  // runs the detector.
  for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + name, TempPath("program") + "/" + name));
  ApplicationSettings().FaceDetect = true;
  ASSERT_EQ(form->OpenFile(test::TestPicture("rocket.jpg")), OpenFileResult::Loaded);
  EXPECT_TRUE(form->PanelNotFaceDetect()->isVisible());
  // The detector ran and found no face in the rocket picture.
  EXPECT_EQ(form->PanelNotFaceDetect()->text(), kFaceNotDetected);

  // The sample's face is found, so the notice is hidden.
  ASSERT_EQ(form->OpenFile(sample), OpenFileResult::Loaded);
  EXPECT_FALSE(form->PanelNotFaceDetect()->isVisible());
}

TEST_F(MarkupPageTest, DetectionEndsWithAFinishedMarkup) {
  for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + name, TempPath("program") + "/" + name));
  ApplicationSettings().FaceDetect = true;
  ASSERT_EQ(form->OpenFile(sample), OpenFileResult::Loaded);
  ASSERT_TRUE(Layer()) << "the sample's face is found";
  EXPECT_EQ(Markup().CropStep(), csFinish);
  EXPECT_EQ(form->PageControlMain()->currentIndex(), kPageFormat);
  // Found marks are not taken as marks from an earlier markup.
  EXPECT_FALSE(Markup().PreviousCropFound);
  EXPECT_FALSE(form->PanelNotFaceDetect()->isVisible());
  form->ButtonOpenFile2()->click();
  // The markup page opens on the found marks instead of starting a new wizard.
  EXPECT_EQ(Markup().CropStep(), csFinish) << "the markup page keeps the finished marks";
  EXPECT_TRUE(HandlesShown());
  // A detector is less exact than clicks, so ten preview pixels are allowed.
  EXPECT_NEAR(Project().PreviewCropInfo().LeftEye.Y, kEyeY / Project().PreviewScaleY(), 10);
}

// Marks the detector found are the program's proposal, not the user's work:
// the next photo opens without the save question. A mark the user moves is.
TEST_F(MarkupPageTest, FoundMarksAloneLeaveThePhotoUnmodified) {
  for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + name, TempPath("program") + "/" + name));
  ApplicationSettings().FaceDetect = true;
  ASSERT_EQ(form->OpenFile(sample), OpenFileResult::Loaded);
  ASSERT_EQ(Markup().CropStep(), csFinish) << "the sample's face is found";
  // A finished markup made only of found marks leaves the photo unchanged.
  EXPECT_FALSE(form->Context().ModifiedProject);
  // Looking at the found marks on the markup page changes nothing either.
  form->ButtonOpenFile2()->click();
  Settle();
  EXPECT_FALSE(form->Context().ModifiedProject);

  ASSERT_EQ(form->OpenFile(sample), OpenFileResult::Loaded);
  // Reopening asked nothing, since nothing was changed.
  EXPECT_TRUE(prompts.messages.empty()) << "no save question for a photo nobody changed";

  form->ButtonOpenFile2()->click();
  Settle();
  CornerHandle* chin = form->Corner(CornerId::BottomLeft);
  // A 10-pixel drag of the chin handle is the user's own change.
  Drag(chin, QPoint(8, 22), QPoint(8, 32));
  EXPECT_TRUE(form->Context().ModifiedProject) << "a moved mark is the user's change";
  prompts.messageAnswers = {MsgResult::Cancel};
  // Cancel at the save question keeps the current photo; the open call returns Cancelled.
  EXPECT_EQ(form->OpenFile(sample), OpenFileResult::Cancelled);
  ASSERT_EQ(prompts.messages.size(), 1u);
  // Exactly one message was shown, and it is the save question.
  EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Сохранить подготовленную фотографию?"));
}

TEST_F(MarkupPageTest, ATinyPhotoMissingPicturesAndClicksOutsideDoNotBreakIt) {
  // Without the samples folder, the wizard has no help pictures to show.
  QDir(TempPath("program") + "/Res/Samples").removeRecursively();
  // A one-pixel photo, which is saved and opened like any other file.
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.fill(Qt::gray);
  ASSERT_TRUE(dot.save(TempPath("dot.png")));
  OpenAndMark(TempPath("dot.png"));
  EXPECT_TRUE(form->ImageCrop(0)->pixmap().isNull());
  const QSize v = View()->viewport()->size();
  // Four clicks at the corners and edges of the viewport, some outside the photo, still finish the
  // four steps.
  for (QPoint at : {QPoint(0, 0), QPoint(v.width() - 1, 0), QPoint(v.width() / 2, v.height() - 1), QPoint(1, 1)})
    Click(at);
  EXPECT_EQ(Markup().CropStep(), csFinish);
  // Drags of a handle and of the picture far past the photo, then restart and stop: afterwards the
  // markup is finished again.
  Drag(form->Corner(CornerId::TopLeft), QPoint(8, 22), QPoint(8, 500));
  Drag(View()->viewport(), QPoint(5, 5), QPoint(500, 500));
  form->ButtonRestartCrop(1)->click();
  form->ButtonStopCrop(1)->click();
  EXPECT_EQ(Markup().CropStep(), csFinish);
}

}  // namespace
}  // namespace idsnap
