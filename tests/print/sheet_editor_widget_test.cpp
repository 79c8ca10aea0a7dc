// The sheet editor on a real picture view, driven with the mouse offscreen:
// what a user clicking and dragging on the print sheet sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/ui/layered_image_view.h"
#include "print/print_sheet.h"
#include "print/rubberband_layer_ex.h"
#include "print/sheet_view.h"
#include "print/ui/sheet_widget.h"
#include "print_probes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using H = RubberbandLayer::Handle;
using test::SizedImage;

// Five passes of the event loop let queued repaints and deferred handlers finish before anything
// is checked.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A 100 × 150 mm sheet at 100 dpi (394 × 591 pixels) with three photos and an
// advertising block, shown in a picture view at 1.5 times its size.
class SheetEditorWidgetTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    TPageSettings& s = manager_.PageSettings();
    // At 100 dpi the 100 × 150 mm sheet is 394 × 591 pixels, which the first test asserts.
    s.DPI = 100;
    s.PageW = 100;
    s.PageH = 150;
    manager_.SetPageEditor(&editor_);
    editor_.SetOnlyMove(true);
    // Three 80 × 100 photos are placed on sheet pages; page 0 is then shown through a SheetView
    // over the picture view's own layers.
    for (int i = 0; i < 3; ++i) manager_.AddImage(std::make_unique<SizedImage>(TPoint{80, 100}));
    manager_.GeneratePages(-1);
    sheet_ = std::make_unique<SheetView>(view_.Layers());
    manager_.UpdPage(0, sheet_.get(), false);
    ad_ = view_.Layers().Add<BitmapLayer>();
    // The 50 × 25 bitmap is shown over a 100 × 50 location; the location, not the bitmap, sets its
    // size on the sheet.
    Bitmap32 block(50, 25);
    block.Clear(0xFFCC0000u);
    ad_->SetBitmap(block);
    ad_->SetLocation(QRectF(150, 400, 100, 50));
    // Mouse events make the block selectable like the photos.
    ad_->SetMouseEvents(true);
    ConnectPageEditor(view_, editor_, nullptr);
    view_.resize(700, 950);
    ShowSheetIn(view_, *sheet_);
    view_.SetScale(1.5);
    view_.show();
    Settle();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // Page 0's layers come first, in the order UpdPage added them, ahead of the later block.
  TImageLayer* Photo(int i) const { return dynamic_cast<TImageLayer*>(view_.Layers().At(i)); }
  // Turns a sheet-pixel point into a viewport pixel at the view's current scale and scroll.
  QPoint At(QPointF bitmapPoint) const { return view_.BitmapToControl(bitmapPoint).toPoint(); }
  void Click(QPointF bitmapPoint) {
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, At(bitmapPoint));
    Settle();
  }
  // Press, two moves and the release, in viewport pixels, with the modifiers
  // held throughout.
  void Drag(QPointF bitmapFrom, QPoint byPixels, Qt::KeyboardModifiers modifiers = {}) {
    const QPoint from = At(bitmapFrom), to = from + byPixels;
    QWidget* vp = view_.viewport();
    // Events go straight to the viewport with a mapped global position, so no real cursor is
    // needed offscreen.
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, held, modifiers);
      QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A midway move, so the editor sees a drag in progress and not only its end.
    send(QEvent::MouseMove, from + byPixels / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Settle();
  }
  // Reads what is actually painted on screen at a sheet point, from a fresh grab of the viewport.
  QRgb Shown(QPointF bitmapPoint) const { return view_.viewport()->grab().toImage().pixel(At(bitmapPoint)); }

  TPrintManager manager_;
  TPageEditor editor_;
  LayeredImageView view_;
  std::unique_ptr<SheetView> sheet_;
  BitmapLayer* ad_ = nullptr;
};

TEST_F(SheetEditorWidgetTest, AClickSelectsAndShowsTheBandWhichKeepsItUntilEmptySpace) {
  ASSERT_EQ(view_.Bitmap().Width(), 394);
  ASSERT_EQ(view_.Bitmap().Height(), 591);
  TImageLayer* photo = Photo(1);
  const QRectF where = photo->Location();
  const QPointF corner = where.topLeft();
  // The pixel just outside the photo's corner before anything is selected; it is compared again at
  // the end to prove the band was erased.
  const QRgb before = Shown(corner + QPointF(-1, -1));

  Click(where.center());
  EXPECT_EQ(editor_.Selection(), photo);
  EXPECT_EQ(view_.window()->focusWidget(), &view_) << "the press gives the sheet the keyboard";
  TRubberbandLayerEx* band = editor_.RubLayer();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->Visible());
  EXPECT_EQ(band->HandleFlags(), H::Center | H::Frame) << "photos get move handles only";
  EXPECT_EQ(view_.viewport()->cursor().shape(), Qt::ArrowCursor);
  // The stippled frame shows on screen at the photo's top-left corner.
  const QPoint frame = view_.BitmapToControl(corner).toPoint();
  // The stipple starts white at the corner and turns black two pixels along.
  EXPECT_EQ(view_.viewport()->grab().toImage().pixel(frame), 0xFFFFFFFFu) << "white first";
  EXPECT_EQ(view_.viewport()->grab().toImage().pixel(frame + QPoint(2, 0)), 0xFF000000u) << "then black";

  Click(where.center() + QPointF(5, 5));  // on the band now
  EXPECT_EQ(editor_.Selection(), photo);
  EXPECT_TRUE(band->Visible());

  Click(ad_->Location().center());
  EXPECT_EQ(editor_.Selection(), ad_);
  EXPECT_EQ(band->HandleFlags(), H::Center | H::Sides | H::Corners | H::Frame) << "the block gets every handle";

  // Inside the 394 × 591 sheet but on no layer, so the click clears the selection.
  Click(QPointF(380, 580));  // empty sheet
  EXPECT_EQ(editor_.Selection(), nullptr);
  EXPECT_FALSE(band->Visible());
  EXPECT_EQ(Shown(corner + QPointF(-1, -1)), before) << "nothing of the band is left";
}

TEST_F(SheetEditorWidgetTest, ADragMovesAPhotoByWholeSheetPixels) {
  TImageLayer* photo = Photo(0);
  const QRectF where = photo->Location();
  Click(where.center());
  // Nothing has been moved by hand yet; the drag below must set HandPositions.
  ASSERT_FALSE(manager_.HandPositions());
  // 10 viewport pixels right and 7 down at 1.5: 6.67 and 4.67 sheet pixels.
  Drag(where.center(), QPoint(10, 7));
  EXPECT_TRUE(manager_.HandPositions());
  const QRectF moved = photo->Location();
  EXPECT_EQ(moved.size(), where.size());
  // The layer moves by the fractional distance, about 6.67 and 4.67 sheet pixels.
  EXPECT_NEAR(moved.left() - where.left(), 10 / 1.5, 1e-9);
  EXPECT_NEAR(moved.top() - where.top(), 7 / 1.5, 1e-9);
  // The print image's position is the layer's location rounded, so 6.67 becomes a move of 7
  // pixels.
  EXPECT_EQ(photo->PrintImage()->Position(), (TPoint{Round(moved.left()), Round(moved.top())}));
  EXPECT_EQ(photo->PrintImage()->Position().X - Round(where.left()), 7);
}

TEST_F(SheetEditorWidgetTest, ACtrlDragOfTheBlocksEdgeBy10WidensItBy20) {
  const QRectF block = ad_->Location();  // 150, 400, 100 × 50
  Click(block.center());
  ASSERT_EQ(editor_.Selection(), ad_);
  // The right edge, 10 sheet pixels (15 viewport pixels at 1.5) to the right.
  Drag(QPointF(block.right(), block.center().y()), QPoint(15, 0), Qt::ControlModifier);
  // With Ctrl both sides move, 10 each: 150–250 becomes 140–260, so the width grows from 100 to
  // 120.
  EXPECT_EQ(ad_->Location(), QRectF(QPointF(140, 400), QPointF(260, 450)));
  EXPECT_TRUE(manager_.HandPositions());

  // Without Ctrl only that edge follows.
  Drag(QPointF(260, 425), QPoint(-15, 0));
  // 15 viewport pixels back is 10 sheet pixels: only the right edge goes from 260 to 250 and the
  // left stays at 140.
  EXPECT_EQ(ad_->Location(), QRectF(QPointF(140, 400), QPointF(250, 450)));
}

}  // namespace
}  // namespace idsnap::print
