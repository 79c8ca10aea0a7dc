/*
 * Tests the crop markup, in which the user marks two eyes, a chin and a crown on a photo. It has
 * three parts. The first covers free geometry functions: the preview-to-view mapping, clamping,
 * wizard clicks, hit tests, drags, handle placement and the eye zoom. The second paints a
 * TCropLayer into a QImage and records each repaint area the LayerCollection reports. The third
 * drives TCornerManager through FakeMarkupHost, which counts every host callback and stores its
 * arguments; each manager test first loads a project with the astronaut picture and a pixel
 * format, and only then attaches the manager.
 */
#include "photo/ui/crop_markup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <memory>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/utils.h"
#include "imaging/image_utils.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Runs pending Qt events, such as those a setGeometry call queues, before the test reads widget
// state.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Builds a mapping in which ViewX(x) is (x + offset.X) × scale + shift.x, rounded with halves to
// even; Preview* runs the same steps backwards.
CropViewMapping Mapping(double scale, QPointF shift = {}, TPoint offset = {}) {
  CropViewMapping m;
  m.scale = scale;
  m.shift = shift;
  m.offset = offset;
  return m;
}

// Marks in a 200 × 200 picture: eyes on y 100, crown 40, chin 160, centre 100.
TCropInfo Marks() {
  TCropInfo m;
  // The eyes are level and 80 apart, with the centre at their midpoint, and the eye line lies 60
  // below the crown and 60 above the chin. Both gaps exceed the 44-pixel minimum, so these marks
  // start every drag in a legal state.
  m.LeftEye = {60, 100}, m.RightEye = {140, 100};
  m.TopBorder = 40, m.BottomBorder = 160, m.CenterX = 100;
  return m;
}

// --- Plain geometry ---------------------------------------------------------------------

TEST(CropMarkupGeometry, MappingGoesThroughTheOffsetAndRoundsHalvesToEven) {
  // ViewY(0) is (0 + 20) × 0.5 + 4 = 14, and PreviewX(12) is (12 − 3) / 0.5 − 10 = 8.
  const CropViewMapping m = Mapping(0.5, {3, 4}, {10, 20});
  EXPECT_EQ(m.ViewX(7), 12) << "(7 + 10) × 0.5 + 3 = 11.5";
  EXPECT_EQ(m.ViewX(5), 10) << "(5 + 10) × 0.5 + 3 = 10.5";
  EXPECT_EQ(m.ViewY(0), 14);
  EXPECT_EQ(m.PreviewX(12), 8);
  EXPECT_EQ(m.PreviewY(14), 0);
  EXPECT_EQ(Mapping(2).PreviewX(5), 2) << "2.5 goes to the even 2";
  EXPECT_EQ(Mapping(2).PreviewX(7), 4) << "3.5 goes to the even 4";
  // The left eye (60, 100) maps to ((60 + 10) × 0.5 + 3, (100 + 20) × 0.5 + 4) = (38, 64), and the
  // crown 40 maps to 34.
  const TCropInfo v = m.ToView(Marks());
  EXPECT_EQ(v.LeftEye, (TPoint{38, 64}));
  EXPECT_EQ(v.TopBorder, 34);
  EXPECT_EQ(v.CenterX, 58);
  // Both corners of a rect go through the mapping: the right edge is 110 × 0.5 + 3 = 58, and the
  // bottom edge is 120 × 0.5 + 4 = 64.
  EXPECT_EQ(m.ToView(Rect{0, 0, 100, 100}), (Rect{8, 14, 58, 64}));
}

TEST(CropMarkupGeometry, HeldClampKeepsWhatStandsWhenTheBoundsCross) {
  // HeldClamp(value, low, high, held) clamps into [low, high]. Only when low exceeds high does it
  // ignore the value and return held.
  EXPECT_EQ(HeldClamp(5, 0, 10, 7), 5);
  EXPECT_EQ(HeldClamp(-5, 0, 10, 7), 0);
  EXPECT_EQ(HeldClamp(50, 0, 10, 7), 10);
  EXPECT_EQ(HeldClamp(50, 20, 10, 7), 7);
}

TEST(CropMarkupGeometry, WizardClicksSetTheMarksInOrder) {
  const CropViewMapping m = Mapping(1);
  TCropInfo marks;
  // Each click returns the next step. The last argument is the minimum gap in view pixels, and it
  // only matters for the chin and crown steps.
  EXPECT_EQ(ApplyWizardClick(csEyeLeft, marks, 100, 80, m, 44), csEyeRight);
  EXPECT_EQ(ApplyWizardClick(csEyeRight, marks, 201, 90, m, 44), csBottomBorder);
  // The centre is the right eye's x minus half the eye distance: 201 − 50.
  EXPECT_EQ(marks.CenterX, 151) << "201 - 101 div 2";
  EXPECT_EQ(marks.AngleEye, double(GetEyesAngle({100, 80}, {201, 90}))) << "held as a 32-bit float";
  EXPECT_EQ(double(float(marks.AngleEye)), marks.AngleEye);
  EXPECT_EQ(ApplyWizardClick(csBottomBorder, marks, 150, 300, m, 44), csTopBorder);
  EXPECT_EQ(marks.BottomBorder, 300);
  EXPECT_EQ(ApplyWizardClick(csTopBorder, marks, 150, 20, m, 44), csFinish);
  EXPECT_EQ(marks.TopBorder, 20);
  const TCropInfo finished = marks;
  // Clicks at the finish or before the start return their own step and leave the marks as they
  // were.
  EXPECT_EQ(ApplyWizardClick(csFinish, marks, 1, 1, m, 44), csFinish);
  EXPECT_EQ(ApplyWizardClick(csDoBegin, marks, 1, 1, m, 44), csDoBegin);
  EXPECT_EQ(marks, finished);

  // Right eye left of the left eye: the division truncates towards zero.
  TCropInfo mirrored;
  mirrored.LeftEye = {201, 80};
  // The right eye is clicked 101 pixels left of the left eye, so 100 − (−50) = 150.
  ApplyWizardClick(csEyeRight, mirrored, 100, 80, m, 44);
  EXPECT_EQ(mirrored.CenterX, 150) << "100 - (-101 div 2)";
  EXPECT_EQ(mirrored.AngleEye, 0);

  // -1 keeps the crown (restoring remembered marks).
  TCropInfo kept = Marks();
  // A click at (−1, −1) in the crown step leaves TopBorder unchanged.
  ApplyWizardClick(csTopBorder, kept, -1, -1, m, 44);
  EXPECT_EQ(kept.TopBorder, 40);
}

TEST(CropMarkupGeometry, ChinAndCrownClicksAreHeldAwayFromTheEyeLine) {
  // Scale 0.5: 44 view pixels are 88 preview pixels; the eye line (preview
  // 100) is at view 50.
  const CropViewMapping m = Mapping(0.5);
  TCropInfo marks = Marks();
  // Clicks come in preview coordinates; only the gap goes through the scale. A chin click at 60 is
  // held at 100 + 88 = 188.
  ApplyWizardClick(csBottomBorder, marks, 100, 60, m, 44);  // above the eye line
  EXPECT_EQ(marks.BottomBorder, 188);
  ApplyWizardClick(csBottomBorder, marks, 100, 250, m, 44);  // far enough
  EXPECT_EQ(marks.BottomBorder, 250);
  // A crown click at 150 is held at 100 − 88 = 12; a click already far enough away, such as 5, is
  // stored as given.
  ApplyWizardClick(csTopBorder, marks, 100, 150, m, 44);  // below the eye line
  EXPECT_EQ(marks.TopBorder, 12);
  ApplyWizardClick(csTopBorder, marks, 100, 5, m, 44);
  EXPECT_EQ(marks.TopBorder, 5);

  const TCropInfo a = m.ToView(Marks());
  // WizardLineY works on view marks, where the gap is 44 as given. With the eye line at view 50, a
  // chin pointer at 30 is drawn at 50 + 44 = 94 and a crown pointer at 70 at 6; other steps follow
  // the pointer.
  EXPECT_EQ(WizardLineY(csBottomBorder, a, 30, 44), 94) << "the chin line shown where a click would put it";
  EXPECT_EQ(WizardLineY(csTopBorder, a, 70, 44), 6);
  EXPECT_EQ(WizardLineY(csEyeLeft, a, 70, 44), 70);
}

TEST(CropMarkupGeometry, HitTestTakesCrownChinEyeCentreThenFrame) {
  TCropInfo a = Marks();
  const Rect frame{50, 20, 150, 180};
  struct Case {
    int x, y;
    TCropDragMode mode;
  } cases[] = {
      {10, 40, cdmTopBorder}, {10, 43, cdmTopBorder}, {10, 44, cdmNone},        {10, 157, cdmBottomBorder},
      {10, 100, cdmEyeLine},  {100, 100, cdmEyeLine}, {103, 10, cdmCenterLine}, {100, 40, cdmTopBorder},
      {70, 130, cdmMove},     {50, 20, cdmMove},      {150, 130, cdmNone},      {10, 130, cdmNone},
  };
  // A point within 3 pixels of a line hits it: rows 40 and 43 hit the crown and row 44 does not.
  // The crown, chin, eye line and centre line are tried in that order before the frame interior.
  // The frame's right edge 150 is exclusive, so (150, 130) hits nothing.
  for (const Case& c : cases) EXPECT_EQ(CropDragModeAt(a, frame, c.x, c.y), c.mode) << c.x << ", " << c.y;
  // Lines within the tolerance of each other: the crown comes first.
  a.BottomBorder = 42;
  // Row 41 lies within tolerance of both the crown at 40 and the chin at 42, and the crown is
  // tried first.
  EXPECT_EQ(CropDragModeAt(a, frame, 10, 41), cdmTopBorder);
}

TEST(CropMarkupGeometry, DragsKeep44PixelsFromTheEyeLine) {
  const CropViewMapping m = Mapping(1);
  const QRect area(0, 0, 200, 200);
  const TCropInfo start = Marks();
  // Builds a drag from the marks in start; for these marks lastX and lastY both come out as 0.
  auto drag = [&](TCropDragMode mode, int x, int y) {
    CropDrag d;
    d.mode = mode;
    d.start = start;
    d.lastX = start.CenterX - 100;  // pressed at (100, 40)
    d.lastY = start.TopBorder - 40;
    return DraggedCropInfo(d, start, m, area, 44, x, y);
  };
  // A crown drag is held between the area top 0 and 44 above the eye line, that is 56; a chin drag
  // is held between 144 and the area bottom 200.
  EXPECT_EQ(drag(cdmTopBorder, 10, 30).TopBorder, 30);
  EXPECT_EQ(drag(cdmTopBorder, 10, 90).TopBorder, 56) << "44 above the eye line";
  EXPECT_EQ(drag(cdmTopBorder, 10, -20).TopBorder, 0);
  EXPECT_EQ(drag(cdmBottomBorder, 10, 110).BottomBorder, 144);
  EXPECT_EQ(drag(cdmBottomBorder, 10, 260).BottomBorder, 200);
  // An eye-line drag is held between the crown + 44 = 84 and the chin − 44 = 116.
  const TCropInfo eyes = drag(cdmEyeLine, 10, 70);
  EXPECT_EQ(eyes.LeftEye.Y, 84) << "44 below the crown";
  EXPECT_EQ(drag(cdmEyeLine, 10, 150).LeftEye.Y, 116) << "44 above the chin";
  TCropInfo tilted = start;
  tilted.RightEye.Y = 106;
  CropDrag d{cdmEyeLine, tilted, 0, 0};
  // The left eye goes to the pointer, 90, and the right eye keeps its offset of 6 below it, giving
  // 96.
  EXPECT_EQ(DraggedCropInfo(d, tilted, m, area, 44, 10, 90).RightEye.Y, 96) << "the eyes keep their difference";
  EXPECT_EQ(drag(cdmCenterLine, 250, 10).CenterX, 200);
  // A move drag shifts the centre to the pointer's 120 and asks for the crown at 60, which the eye
  // gap holds at 56.
  const TCropInfo moved = drag(cdmMove, 120, 60);
  EXPECT_EQ(moved.CenterX, 120);
  EXPECT_EQ(moved.TopBorder, 56);
  EXPECT_EQ(moved.BottomBorder, 160) << "only the crown and the centre move";

  // Crown and chin closer than 88 pixels: no room for the eye line, it stays.
  TCropInfo tight = Marks();
  tight.TopBorder = 70, tight.BottomBorder = 140;
  CropDrag t{cdmEyeLine, tight, 0, 0};
  // The eye range runs from 70 + 44 = 114 to 140 − 44 = 96, so the bounds cross and HeldClamp
  // keeps the old 100.
  EXPECT_EQ(DraggedCropInfo(t, tight, m, area, 44, 10, 60).LeftEye.Y, 100);
  // An eye line within 44 pixels of the view's top leaves no room for the crown.
  TCropInfo high = Marks();
  high.LeftEye.Y = high.RightEye.Y = 30;
  high.TopBorder = 5;
  CropDrag h{cdmTopBorder, high, 0, 0};
  // The crown range runs from 0 to 30 − 44 = −14, so the bounds cross and the crown stays at 5.
  EXPECT_EQ(DraggedCropInfo(h, high, m, area, 44, 10, 20).TopBorder, 5);
}

TEST(CropMarkupGeometry, HandlesStandOnTheirLinesAndNeverPassANeighbour) {
  const QRect view(100, 50, 400, 500);
  TCropInfo a = Marks();
  // The view rect is in page coordinates and the marks are relative to the view. Each side handle
  // is 16 × 44, stands just outside the view's left or right edge and is centred on its line; the
  // centre handles are 44 × 16, just above and below the view.
  const auto places = CornerPlaces(view, a);
  EXPECT_EQ(places[size_t(CornerId::TopLeft)], QRect(84, 50 + 40 - 22, 16, 44));
  EXPECT_EQ(places[size_t(CornerId::TopRight)], QRect(500, 68, 16, 44));
  EXPECT_EQ(places[size_t(CornerId::CenterLeft)].center().y() + 1, 150) << "centred on the eye line";
  EXPECT_EQ(places[size_t(CornerId::BottomRight)].y(), 50 + 160 - 22);
  EXPECT_EQ(places[size_t(CornerId::CenterTop)], QRect(100 + 100 - 22, 34, 44, 16));
  EXPECT_EQ(places[size_t(CornerId::CenterBottom)], QRect(178, 550, 44, 16));

  // Each tag's range is in handle positions. A handle may stick out half its 44 pixels past the
  // view, and a line's handle must stay a full handle height (44) from its neighbour's handle.
  const CornerRange crown = CornerMoveRange(1, view, places);
  EXPECT_EQ(crown.min, 50 - 22);
  EXPECT_EQ(crown.max, places[size_t(CornerId::CenterLeft)].y() - 44) << "stops a handle height above the eye";
  const CornerRange eye = CornerMoveRange(2, view, places);
  EXPECT_EQ(eye.min, places[size_t(CornerId::TopLeft)].y() + 44);
  EXPECT_EQ(eye.max, places[size_t(CornerId::BottomLeft)].y() - 44);
  const CornerRange chin = CornerMoveRange(3, view, places);
  EXPECT_EQ(chin.min, places[size_t(CornerId::CenterLeft)].y() + 44);
  EXPECT_EQ(chin.max, 550 - 22);
  // Tag 4 moves horizontally, from the view's left 100 to its right 500, each less half a handle.
  const CornerRange centre = CornerMoveRange(4, view, places);
  EXPECT_EQ(centre.min, 100 - 22);
  EXPECT_EQ(centre.max, 500 - 22);
  // The chin handles carry tag 3, the same tag their range uses.
  EXPECT_EQ(CornerTag(CornerId::BottomLeft), 3);
  EXPECT_EQ(CornerSize(CornerId::CenterBottom), QSize(44, 16));
}

TEST(CropMarkupGeometry, EyeViewZoomsOnThePhotoScaleAndCentresThePointer) {
  // The setting is a percentage of the photo scale: 300 % × 0.5 gives 1.5. The result is held at
  // no less than the photo scale and no more than 500 % of it, so 900 % of 1 gives 5.
  EXPECT_DOUBLE_EQ(EyeViewScale(300, 0.5), 1.5);
  EXPECT_DOUBLE_EQ(EyeViewScale(50, 0.5), 0.5) << "held at 100 %";
  EXPECT_DOUBLE_EQ(EyeViewScale(900, 1), 5);
  // Pointer at view (110, 60) over a photo at scale 0.5 shifted by (10, 0):
  // photo point (200, 120) at 3× lands at the centre of a 200 × 150 view.
  EXPECT_EQ(EyeViewOffset({110, 60}, {10, 0}, 0.5, 3, QSize(200, 150)), QPoint(-500, -285));
  EXPECT_EQ(EyeViewOffset({1, 1}, {0, 0}, 0, 3, QSize(200, 150)), QPoint()) << "no photo scale: no move";

  // For a 20 × 10 size the cross runs through column 10 and rows 5 and 6, and it is dashed, so
  // pixel (10, 4) stays clear.
  const Bitmap32 cross = EyeCrossBitmap(QSize(20, 10));
  EXPECT_EQ(cross.Pixel(10, 0), kMarkupYellow);
  EXPECT_EQ(cross.Pixel(11, 3), kMarkupYellow);
  EXPECT_EQ(cross.Pixel(10, 4), 0u) << "dashed";
  EXPECT_EQ(cross.Pixel(0, 5), kMarkupYellow);
  EXPECT_EQ(cross.Pixel(0, 6), kMarkupYellow);
  EXPECT_EQ(cross.Pixel(0, 4), 0u);
  EXPECT_EQ(cross.Pixel(9, 0), 0u);
  EXPECT_TRUE(EyeCrossBitmap(QSize(0, 0)).Empty());
}

// --- The layer --------------------------------------------------------------------------

class CropLayerTest : public ::testing::Test {
 protected:
  // At scale 1 with no shift, view and preview coordinates coincide. The listener records nullopt
  // for a whole-view repaint and a rect otherwise.
  CropLayerTest() {
    layers.SetMapping(1, QPointF());
    layers.SetChangeListener([this](const std::optional<QRect>& area) { changes.push_back(area); });
    layer = layers.Add<TCropLayer>();
    layer->SetLocation(QRectF(0, 0, 200, 200));
    layer->MinSize = 44;
    layer->CropStep = csFinish;
    layer->CropInfo = Marks();
    layer->CropRect = Rect{50, 20, 150, 180};
  }
  // Paints on opaque white, so every drawn colour can be read back directly.
  QImage Painted() {
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layer->Paint(painter, layers.Scale(), layers.Offset());
    return image;
  }
  // Black at 50 % over white leaves equal channels, so red alone gives the grey level.
  static int Grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

  LayerCollection layers;
  TCropLayer* layer = nullptr;
  std::vector<std::optional<QRect>> changes;
};

TEST_F(CropLayerTest, FinishedMarkupDarkensOutsideTheFrameAndDrawsItsLines) {
  const QImage image = Painted();
  // Sets alpha to full so the colour compares ignore it.
  auto at = [&](int x, int y) { return image.pixel(x, y) | 0xFF000000u; };
  EXPECT_NEAR(Grey(image, 10, 10), 128, 1) << "white under 50 % black";
  EXPECT_EQ(at(70, 130), 0xFFFFFFFFu) << "inside the frame";
  EXPECT_EQ(at(70, 20), kMarkupRed) << "frame, top row";
  EXPECT_EQ(at(50, 120), kMarkupRed) << "frame, left column";
  EXPECT_EQ(at(149, 120), kMarkupRed) << "frame, right column (the right edge is one past)";
  EXPECT_NEAR(Grey(image, 150, 120), 128, 1);
  EXPECT_EQ(at(64, 100), kMarkupYellow) << "eye line, dashed";
  EXPECT_EQ(at(60, 100), 0xFFFFFFFFu) << "eye line gap";
  EXPECT_EQ(at(0, 100), kMarkupYellow) << "lines cross the whole view";
  EXPECT_EQ(at(72, 40), kMarkupRed) << "crown";
  EXPECT_EQ(at(72, 160), kMarkupRed) << "chin";
  EXPECT_EQ(at(100, 10), kMarkupDot) << "centre line, dotted over the darkening";
  EXPECT_NEAR(Grey(image, 100, 11), 128, 1);

  // With this flag off, nothing outside the frame is darkened.
  layer->DrawBlackBorder = false;
  EXPECT_EQ(Painted().pixel(10, 10), 0xFFFFFFFFu);
}

TEST_F(CropLayerTest, WizardDrawsTheCrossesAndTheLineToBeMarked) {
  // Wizard steps draw a cross at the pointer (LastX, LastY); its arm reaches 24 pixels, to x 174
  // but not 175.
  layer->CropStep = csEyeRight;
  layer->LastX = 150, layer->LastY = 150;
  QImage image = Painted();
  EXPECT_EQ(image.pixel(150, 150), kMarkupYellow);
  EXPECT_EQ(image.pixel(174, 150), kMarkupYellow);
  EXPECT_EQ(image.pixel(175, 150), 0xFFFFFFFFu);
  // The left eye, already marked at (60, 100), also gets a cross; its arm reaches down to row 124.
  EXPECT_EQ(image.pixel(60, 124), kMarkupYellow) << "cross at the left eye";
  EXPECT_EQ(image.pixel(10, 10), 0xFFFFFFFFu) << "no darkening in the wizard";

  layer->CropStep = csBottomBorder;
  layer->LastY = 120;  // less than 44 below the eyes: the chin would be held at 144
  image = Painted();
  // In the chin step the line is drawn where a click would put it, 144, while the eye line stays
  // drawn at 100.
  EXPECT_EQ(image.pixel(0, 144), kMarkupRed);
  EXPECT_EQ(image.pixel(0, 120), 0xFFFFFFFFu);
  EXPECT_EQ(image.pixel(0, 100), kMarkupYellow);
}

TEST_F(CropLayerTest, MovingALineRepaintsOnlyWhatChanged) {
  changes.clear();
  // The first Refresh after construction reports a whole-view repaint.
  layer->Refresh();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0]) << "the first paint covers the view";
  changes.clear();

  // Moves the crown from 40 to 50 and the frame top from 20 to 30. The reported rects must cover
  // both crown rows and the darkened strip the frame top uncovered, but not the frame interior or
  // the unchanged eye line.
  layer->CropInfo.TopBorder = 50;
  layer->CropRect.Top = 30;
  layer->Refresh();
  QRegion touched;
  for (const auto& area : changes) {
    ASSERT_TRUE(area) << "no whole-view repaint";
    touched += *area;
  }
  EXPECT_TRUE(touched.contains(QPoint(10, 40)) && touched.contains(QPoint(10, 50))) << "old and new crown";
  EXPECT_TRUE(touched.contains(QPoint(70, 25))) << "the darkening the frame left";
  EXPECT_FALSE(touched.contains(QPoint(70, 130)));
  EXPECT_FALSE(touched.contains(QPoint(10, 100))) << "the eye line did not move";

  changes.clear();
  // A change of step reports a whole-view repaint again.
  layer->CropStep = csEyeLeft;
  layer->Refresh();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0]) << "another step: the whole view";
}

TEST_F(CropLayerTest, DraggingTheCrownStopsAboveTheEyesAndRaisesTheChange) {
  int raised = 0;
  layer->OnChangeCropInfo = [&](TCropLayer& sender) {
    EXPECT_EQ(&sender, layer);
    ++raised;
  };
  std::vector<bool> ends;
  layer->OnDragEnd = [&](bool moved) { ends.push_back(moved); };
  // Control and bitmap positions are equal because the collection's scale is 1.
  auto event = [](QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    LayerMouseEvent e;
    e.control = e.bitmap = at;
    e.button = button;
    e.buttons = held;
    return e;
  };
  // Row 41 is within tolerance of the crown, so hovering there shows a vertical resize cursor; the
  // centre line shows a horizontal one.
  layers.MouseMove(event({10, 41}, Qt::NoButton, Qt::NoButton));
  EXPECT_EQ(layer->Cursor(), Qt::SizeVerCursor);
  layers.MouseMove(event({100, 10}, Qt::NoButton, Qt::NoButton));
  EXPECT_EQ(layer->Cursor(), Qt::SizeHorCursor);
  layers.MouseDown(event({10, 41}, Qt::LeftButton, Qt::LeftButton));
  EXPECT_TRUE(layer->IsDragging);
  EXPECT_EQ(layer->DragMode, cdmTopBorder);
  // The drag asks for row 90 and is held at 100 − 44 = 56; each move that changes the marks raises
  // OnChangeCropInfo.
  layers.MouseMove(event({10, 90}, Qt::NoButton, Qt::LeftButton));
  EXPECT_EQ(layer->CropInfo.TopBorder, 56);
  EXPECT_EQ(raised, 1);
  layers.MouseUp(event({10, 90}, Qt::LeftButton, Qt::NoButton));
  EXPECT_FALSE(layer->IsDragging);
  EXPECT_EQ(ends, std::vector<bool>{true}) << "the release at the finish refreshes the format";
  // A press and release on the line without a move moves nothing.
  layers.MouseDown(event({10, 56}, Qt::LeftButton, Qt::LeftButton));
  layers.MouseUp(event({10, 56}, Qt::LeftButton, Qt::NoButton));
  EXPECT_EQ(ends, (std::vector<bool>{true, false}));

  // In the wizard the pointer is followed and nothing is dragged.
  layer->CropStep = csEyeLeft;
  layers.MouseDown(event({30, 41}, Qt::LeftButton, Qt::LeftButton));
  EXPECT_FALSE(layer->IsDragging);
  layers.MouseMove(event({33, 44}, Qt::NoButton, Qt::LeftButton));
  EXPECT_EQ(layer->LastX, 33);
  EXPECT_EQ(layer->LastY, 44);
}

// --- The manager ------------------------------------------------------------------------

// A pixel format on the astronaut: a head of 100 pixels between the margins.
TFormatInfo PixelFormat() {
  // The format leaves 160 − 20 − 40 = 100 pixels for the head between its top and bottom borders.
  TFormatInfo f;
  f.Id = 1;
  f.Units = unPixels;
  f.W = 120, f.H = 160, f.BorderTop = 20, f.BorderBottom = 40, f.FrontSize = 30;
  return f;
}

// The main window as the markup sees it: a page with the photo view fitted
// at twice the photo's size, the eye view and the eight handles.
class FakeMarkupHost : public MarkupHost {
 public:
  // UpdatePreview keeps a 24-pixel margin on each side, which leaves a 1024-pixel square: exactly
  // the 512-pixel astronaut at scale 2.
  static constexpr int kPage = 2 * 512 + 48;

  // The page is shown so that geometry and isHidden give real values for the views and the
  // handles.
  FakeMarkupHost() {
    page.resize(kPage, kPage);
    photo = new LayeredImageView(&page);
    photo->SetScaleMode(LayeredImageView::ScaleMode::Fit);
    eye = new LayeredImageView(&page);
    eye->setGeometry(0, 0, 100, 80);
    for (int i = 0; i < kCornerCount; ++i) corners[size_t(i)] = new CornerHandle(CornerId(i), &page);
    page.show();
  }
  TIdsnapProject& IdsnapProject() override { return project; }
  LayeredImageView* ImageProject() override { return photo; }
  LayeredImageView* ImageEyeCrop() override { return eye; }
  CornerHandle* Corner(CornerId id) override { return corners[size_t(id)]; }
  void UpdateFormat() override { ++formats; }
  void MarksAdjusted() override { ++adjusted; }
  // Fits the photo's bitmap, centred, into the page less its margins. The size is held at 1 × 1 or
  // more, so a page smaller than the margins still gets a valid view.
  void UpdatePreview() override {
    const Rect room{24, 24, page.width() - 24, page.height() - 24};
    const Rect r = FitAspectRect(room, photo->Bitmap().Width(), photo->Bitmap().Height(), HorizontalAlign::Center,
                                 VerticalAlign::Center);
    photo->setGeometry(r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()));
    Settle();
  }
  void PageCrop1Show() override { ++titles; }
  void SetModifiedProject(bool on) override { modified = on; }
  void SetRotateSilently(double degrees) override { rotate = degrees; }
  void ShowFaceNotDetected(bool show) override { notice = show; }
  void ShowPage(int index) override { mainPage = index; }
  void ShowCropPage(int index) override { cropPage = index; }
  void ClearCroppedView() override { ++cleared; }
  void FocusMainForm() override {}

  QWidget page;
  LayeredImageView* photo;
  LayeredImageView* eye;
  std::array<CornerHandle*, kCornerCount> corners{};
  TIdsnapProject project;
  // The page indices, notice and rotate start at values the manager must overwrite, so the asserts
  // can see that it made each call.
  int formats = 0, adjusted = 0, titles = 0, cleared = 0, mainPage = -1, cropPage = -1;
  bool modified = false, notice = true;
  double rotate = 99;
};

class CornerManagerTest : public test::TempDirTest {
 protected:
  // The project gets its source picture and format before the manager is attached to the host.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    host = std::make_unique<FakeMarkupHost>();
    host->project.SetEnableCalibration(false);
    host->project.SetSrcFile(test::TestPicture("astronaut.png"));
    host->project.SetFormat(format);
    manager.SetHost(host.get());
  }
  void TearDown() override {
    // The manager is detached before the host and its views are destroyed.
    manager.SetHost(nullptr);
    host.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  TCropLayer* Layer() const { return manager.CropLayer(); }
  // The four clicks: eyes level at y 100, chin 150, crown 20.
  void MarkUp() {
    manager.StartCrop();
    manager.NextStepCrop(200, 100);
    manager.NextStepCrop(250, 100);
    manager.NextStepCrop(225, 150);
    manager.NextStepCrop(225, 20);
  }
  bool HandlesShown() const {
    for (CornerHandle* c : host->corners)
      if (c->isHidden()) return false;
    return true;
  }

  test::ScopedScreenInfo screen;  // 1920 × 1080: the preview is the photo
  TFormatInfo format = PixelFormat();
  std::unique_ptr<FakeMarkupHost> host;
  TCornerManager manager;
};

TEST_F(CornerManagerTest, FourClicksFinishTheMarkupAndShowTheHandles) {
  manager.StartCrop();
  ASSERT_TRUE(Layer());
  EXPECT_EQ(Layer()->CropStep, csEyeLeft);
  EXPECT_EQ(Layer()->MinSize, 44);
  EXPECT_FALSE(host->notice);
  EXPECT_EQ(host->mainPage, kPageLayout);
  EXPECT_EQ(host->cropPage, 0);
  EXPECT_EQ(host->photo->ViewCursor(), Qt::CrossCursor);
  // The preview is the 512-pixel photo, fitted at scale 2; the eye view shows the same picture
  // with one crosshair layer.
  EXPECT_EQ(host->photo->Bitmap().Width(), 512);
  EXPECT_EQ(host->eye->Bitmap().Width(), 512);
  EXPECT_DOUBLE_EQ(host->photo->Scale(), 2);
  EXPECT_EQ(host->eye->Layers().Count(), 1) << "the crosshair";
  EXPECT_FALSE(HandlesShown());

  manager.NextStepCrop(200, 100);
  EXPECT_EQ(Layer()->CropStep, csEyeRight);
  // Once both eyes are marked, the crop page advances, the eye view is emptied and the eye angle
  // goes to the rotation field through SetRotateSilently.
  manager.NextStepCrop(250, 110);
  EXPECT_EQ(Layer()->CropStep, csBottomBorder);
  EXPECT_EQ(host->cropPage, 1);
  EXPECT_TRUE(host->eye->Bitmap().Empty());
  EXPECT_EQ(host->photo->ViewCursor(), Qt::SizeVerCursor);
  const float angle = GetEyesAngle({200, 100}, {250, 110});
  EXPECT_EQ(host->rotate, double(angle)) << "shown in the rotation field";
  EXPECT_EQ(host->project.PreviewCropInfo().AngleEye, 0) << "without its change handler";
  EXPECT_FALSE(HandlesShown());

  manager.NextStepCrop(225, 150);
  EXPECT_EQ(host->cropPage, 2);
  manager.NextStepCrop(225, 20);
  EXPECT_EQ(Layer()->CropStep, csFinish);
  EXPECT_EQ(host->cropPage, 3);
  EXPECT_EQ(host->photo->ViewCursor(), Qt::ArrowCursor);
  const TCropInfo marks = host->project.PreviewCropInfo();
  EXPECT_EQ(marks.LeftEye, (TPoint{200, 100}));
  EXPECT_EQ(marks.RightEye, (TPoint{250, 110}));
  EXPECT_EQ(marks.CenterX, 225);
  EXPECT_EQ(marks.BottomBorder, 150);
  EXPECT_EQ(marks.TopBorder, 20);
  // The frame the layer draws is the project's final rect, and finishing calls UpdateFormat once.
  EXPECT_EQ(Layer()->CropRect, host->project.FinalRect());
  EXPECT_TRUE(host->modified);
  EXPECT_EQ(host->formats, 1);
  EXPECT_TRUE(HandlesShown());
  // The crown handles stand on the crown line, left and right of the view.
  const QRect view = host->photo->geometry();
  const QRect crown = host->Corner(CornerId::TopLeft)->geometry();
  EXPECT_EQ(crown.x() + crown.width(), view.x());
  // The crown handle's centre, 22 below its top, lies on the crown line in page coordinates.
  EXPECT_EQ(crown.y() + 22, view.y() + Layer()->Mapping().ViewY(20));
  EXPECT_EQ(host->Corner(CornerId::CenterBottom)->y(), view.y() + view.height());
}

TEST_F(CornerManagerTest, StopAfterDetectionFinishesWithTheFoundMarks) {
  TCropInfo found;
  found.LeftEye = {200, 100}, found.RightEye = {250, 100};
  found.TopBorder = 20, found.BottomBorder = 120, found.CenterX = 225, found.AngleEye = 1.5;
  manager.StartCrop();
  // With a found crop set during the wizard, StopCrop finishes the markup with those marks instead
  // of dropping it.
  manager.SetFoundCrop(found);
  EXPECT_TRUE(manager.PreviousCropFound);
  manager.StopCrop();
  ASSERT_TRUE(Layer());
  EXPECT_EQ(Layer()->CropStep, csFinish);
  EXPECT_FALSE(manager.PreviousCropFound);
  EXPECT_EQ(host->project.PreviewCropInfo(), found);
  EXPECT_TRUE(HandlesShown());
  EXPECT_FALSE(host->modified) << "found marks alone change nothing the user made";
}

// The window trusts the page rules: found marks that open the cut's pages
// finish the markup when the rules stop the wizard.
TEST_F(CornerManagerTest, FoundMarksLetTheWorkflowIntoTheCutAndTheStopFinishesIt) {
  // Before StartCrop there is no layer, so found marks alone leave the cut unreachable and the
  // editor refuses entry.
  const PhotoWorkflow workflow(manager);
  TCropInfo found;
  found.LeftEye = {200, 100}, found.RightEye = {250, 100};
  found.TopBorder = 20, found.BottomBorder = 120, found.CenterX = 225;
  manager.SetFoundCrop(found);
  EXPECT_FALSE(workflow.CutReachable()) << "found marks need a markup on the photo";
  EXPECT_EQ(workflow.Enter(kPageEditor, kPageFormat).refusal, PageRefusal::MarkupUnfinished);

  manager.StartCrop();
  manager.SetFoundCrop(found);
  ASSERT_FALSE(workflow.MarkupFinished());
  // With the wizard running on found marks, entering the print page is allowed and asks for a
  // Stop; once stopped, the same entry needs no action.
  const PageEntry entry = workflow.Enter(kPagePrint, kPageFormat);
  EXPECT_EQ(entry, (PageEntry{kPagePrint, MarkupAction::Stop, PageRefusal::None}));
  manager.StopCrop();
  EXPECT_TRUE(workflow.MarkupFinished());
  EXPECT_EQ(workflow.Enter(kPagePrint, kPageFormat), (PageEntry{kPagePrint, MarkupAction::None, PageRefusal::None}));
}

TEST_F(CornerManagerTest, StopMidWizardDropsItAndAfterAFinishChangesNothing) {
  manager.StartCrop();
  manager.NextStepCrop(200, 100);
  // Stopping after one click with no remembered marks removes the layer, returns to the format
  // page and restores the arrow cursor.
  manager.StopCrop();
  EXPECT_FALSE(Layer());
  EXPECT_EQ(host->mainPage, kPageFormat);
  EXPECT_EQ(host->photo->ViewCursor(), Qt::ArrowCursor);
  EXPECT_EQ(host->photo->Layers().Count(), 0);

  MarkUp();
  const TCropInfo marks = host->project.PreviewCropInfo();
  // Stopping a finished markup keeps it and its marks.
  manager.StopCrop();
  ASSERT_TRUE(Layer());
  EXPECT_EQ(Layer()->CropStep, csFinish);
  EXPECT_EQ(Layer()->CropInfo, marks);
}

TEST_F(CornerManagerTest, RestartRemembersTheFinishedMarksAndStopBringsThemBack) {
  MarkUp();
  const TCropInfo marks = host->project.PreviewCropInfo();
  // Restarting a finished markup remembers its marks in PreviousCrop and hides the handles.
  manager.StartCrop();
  EXPECT_TRUE(manager.PreviousCropFound);
  EXPECT_EQ(manager.PreviousCrop, marks);
  EXPECT_EQ(Layer()->CropStep, csEyeLeft);
  EXPECT_FALSE(HandlesShown()) << "handles only for a finished markup";
  manager.NextStepCrop(10, 10);
  // StopCrop then restores the remembered marks and the finish, whatever the new clicks were.
  manager.StopCrop();
  EXPECT_EQ(Layer()->CropStep, csFinish);
  EXPECT_EQ(host->project.PreviewCropInfo(), marks);

  // The window drops its layers: the manager lets go of the layer.
  host->photo->Layers().Clear();
  EXPECT_FALSE(Layer());
  EXPECT_EQ(manager.CropStep(), csDoBegin);
  manager.UpdateImageCorners();
  EXPECT_FALSE(HandlesShown());
}

TEST_F(CornerManagerTest, CrownHandleStopsAboveTheEyeHandlesAndUpdatesTheMarks) {
  MarkUp();
  CornerHandle* crown = host->Corner(CornerId::TopLeft);
  const QPoint start = crown->pos();
  const int formatsBefore = host->formats;
  // Taken and let go without a move: nothing changed.
  host->modified = false;
  // A press and release with no move leaves the project unmodified.
  manager.CornerMouseDown(crown, QPoint(500, 500));
  manager.CornerMouseUp(crown);
  EXPECT_FALSE(host->modified);
  manager.CornerMouseDown(crown, QPoint(500, 500));
  EXPECT_TRUE(manager.CornerMoving);
  // At view scale 2, 4 page pixels are 2 preview pixels, so the crown goes from 20 to 22 and both
  // crown handles move.
  manager.CornerMouseMove(crown, QPoint(500, 500 + 4));  // 4 view pixels: 2 preview pixels
  EXPECT_EQ(crown->y(), start.y() + 4);
  EXPECT_EQ(host->project.PreviewCropInfo().TopBorder, 22);
  EXPECT_EQ(host->Corner(CornerId::TopRight)->y(), crown->y()) << "the pair moves together";

  // A move far down is held a handle height above the eye handles.
  manager.CornerMouseMove(crown, QPoint(500, 900));
  const QRect eye = host->Corner(CornerId::CenterLeft)->geometry();
  EXPECT_EQ(crown->y(), eye.y() - 44) << "never passes the eye handles";
  manager.CornerMouseUp(crown);
  EXPECT_FALSE(manager.CornerMoving);
  EXPECT_EQ(host->adjusted, 2) << "the release refreshes with the view kept";
  EXPECT_EQ(host->formats, formatsBefore);
  EXPECT_TRUE(host->modified);

  // The centre handle moves the centre line.
  CornerHandle* centre = host->Corner(CornerId::CenterTop);
  manager.CornerMouseDown(centre, QPoint(0, 0));
  // The centre handle only moves sideways: −10 page pixels is −5 preview pixels, so the centre
  // goes from 225 to 220.
  manager.CornerMouseMove(centre, QPoint(-10, 40));
  EXPECT_EQ(host->project.PreviewCropInfo().CenterX, 220);
  manager.CornerMouseMove(centre, QPoint(-1000, 0));
  // A move far left is held half a handle left of the photo view.
  EXPECT_EQ(centre->x(), host->photo->x() - 22);
  manager.CornerMouseUp(centre);
}

TEST_F(CornerManagerTest, EyeViewZoomFollowsTheSettingAndThePhotoScale) {
  manager.StartCrop();
  // The photo scale is 2, so 300 % gives 3 × 2 = 6, and 5000 % is held at 5 × 2 = 10.
  ApplicationSettings().LayoutEyeScale = 300;
  manager.UpdateEyeScale();
  EXPECT_DOUBLE_EQ(host->eye->Scale(), 6);
  ApplicationSettings().LayoutEyeScale = 5000;
  manager.UpdateEyeScale();
  EXPECT_DOUBLE_EQ(host->eye->Scale(), 10) << "held at 500 %";
  EXPECT_EQ(host->eye->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(CornerManagerTest, TinyViewsAndTinyPhotosDoNotBreakTheMarkup) {
  // The 30-pixel page is smaller than the 48 pixels of margin, so the photo view is held at 1 × 1.
  host->page.resize(30, 30);  // less than the margins
  MarkUp();
  EXPECT_EQ(Layer()->CropStep, csFinish);
  // A one-pixel view leaves the crown handle no room: it stays.
  CornerHandle* crown = host->Corner(CornerId::TopLeft);
  const QPoint before = crown->pos();
  // On a one-pixel view the crown's range crosses, so a move up, a move of zero or a move down
  // leaves the handle where it was.
  for (int dy : {-7, 0, 7}) {
    manager.CornerMouseDown(crown, QPoint(0, 0));
    manager.CornerMouseMove(crown, QPoint(0, dy));
    manager.CornerMouseUp(crown);
    EXPECT_EQ(crown->pos(), before);
  }

  host->page.resize(FakeMarkupHost::kPage, FakeMarkupHost::kPage);
  // A 1 × 1 picture puts every click outside the photo, and the marks are still stored as clicked.
  Bitmap32 dot(1, 1);
  dot.Clear(0xFF808080u);
  ASSERT_TRUE(dot.Image().save(TempPath("dot.png")));
  host->project.SetSrcFile(TempPath("dot.png"));
  MarkUp();  // every click outside the photo, and kept
  EXPECT_EQ(Layer()->CropStep, csFinish);
  EXPECT_EQ(host->project.PreviewCropInfo().LeftEye, (TPoint{200, 100}));
  manager.StartCrop();
  manager.StopCrop();
  EXPECT_EQ(Layer()->CropStep, csFinish);
}

TEST_F(CornerManagerTest, MarkupSourceIsThePreviewPaddedWhereTheCutReachesOut) {
  TCropInfo marks;
  marks.LeftEye = {200, 100}, marks.RightEye = {250, 100};
  marks.TopBorder = 20, marks.BottomBorder = 120, marks.CenterX = 225;
  host->project.SetPreviewCropInfo(marks);
  // Marks inside the photo give the preview unpadded, with a zero offset.
  std::optional<MarkupSource> inside = BuildMarkupSource(host->project);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->offset, (TPoint{0, 0}));
  EXPECT_EQ(inside->picture.Width(), 512);
  // The head from 5 to 105 is 100 pixels, the format's head height, so the format's 20-pixel top
  // border starts at 5 − 20 = −15. The picture is padded by 15 rows on top, and the offset records
  // that shift.
  marks.TopBorder = 5, marks.BottomBorder = 105;  // the top margin reaches 15 pixels above the photo
  host->project.SetPreviewCropInfo(marks);
  std::optional<MarkupSource> padded = BuildMarkupSource(host->project);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->offset, (TPoint{0, 15}));
  EXPECT_EQ(padded->picture.Height(), 512 + 15);

  // A project with no source picture gives no markup source.
  TIdsnapProject empty;
  EXPECT_FALSE(BuildMarkupSource(empty));
}

TEST_F(CornerManagerTest, DetachingForgetsTheWindowsMarks) {
  MarkUp();
  manager.StartCrop();
  EXPECT_TRUE(manager.PreviousCropFound);
  // Detaching drops the remembered marks and the layer; StartCrop and StopCrop without a host must
  // then return without touching anything.
  manager.SetHost(nullptr);
  EXPECT_FALSE(manager.PreviousCropFound);
  EXPECT_FALSE(Layer());
  manager.StartCrop();  // nothing to work on
  manager.StopCrop();
  host.reset();  // the views and their layers go after the detach
}

}  // namespace
}  // namespace idsnap
