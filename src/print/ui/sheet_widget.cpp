/*
 * Routes a layered view's mouse signals to a page editor and gives the view a white picture at the
 * sheet's size.
 */
#include "print/ui/sheet_widget.h"

#include "foundation/bitmap32.h"
#include "foundation/ui/layered_image_view.h"
#include "print/sheet_view.h"

namespace idsnap::print {

void ConnectPageEditor(LayeredImageView& view, TPageEditor& editor, QObject* context) {
  // The connections' lifetime follows this context object.
  QObject* owner = context ? context : &view;
  QObject::connect(&view, &LayeredImageView::MouseDown, owner,
                   [&view, &editor](const LayerMouseEvent& event, Layer* layer) {
                     editor.ImageMouseDown(event, layer);
                     // A press on the shown sheet takes the keyboard (Del, Ctrl+D).
                     if (view.isVisible()) view.setFocus(Qt::MouseFocusReason);
                   });
  QObject::connect(&view, &LayeredImageView::MouseMove, owner,
                   [&editor](const LayerMouseEvent& event, Layer* layer) { editor.ImageMouseMove(event, layer); });
  QObject::connect(&view, &LayeredImageView::MouseUp, owner,
                   [&editor](const LayerMouseEvent& event, Layer* layer) { editor.ImageMouseUp(event, layer); });
}

void ShowSheetIn(LayeredImageView& view, const SheetView& sheet) {
  if (sheet.Size().isEmpty()) {
    view.SetBitmap(Bitmap32());
    return;
  }
  // If the size is unchanged, the existing picture is kept and only repainted.
  if (view.Bitmap().Width() == sheet.Width() && view.Bitmap().Height() == sheet.Height()) {
    view.Changed();
    return;
  }
  // Otherwise a fresh opaque white picture replaces the old one.
  Bitmap32 white(sheet.Width(), sheet.Height());
  white.Clear(kOpaqueWhite);
  view.SetBitmap(std::move(white));
}

}  // namespace idsnap::print
