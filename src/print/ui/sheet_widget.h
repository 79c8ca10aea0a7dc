// The sheet in the shared picture view: the view's picture is the white
// sheet at its size, its layers are the sheet view's, and its mouse events
// go to the page editor.
#pragma once

class QObject;

namespace idsnap {
class LayeredImageView;
}

namespace idsnap::print {

class SheetView;
class TPageEditor;

// Every press, move and release of the view, after its layers had it, goes
// to the editor with the layer that took it; a press on the shown view gives
// it the keyboard focus. The connections end when
// `context` (the view itself when null) is freed: an editor that may go
// before the view needs a context that goes with it.
void ConnectPageEditor(LayeredImageView& view, TPageEditor& editor, QObject* context);

// A white picture of the sheet's size (none for an empty sheet), repainted
// with the sheet's layers. `sheet` must lie on the view's own layers.
void ShowSheetIn(LayeredImageView& view, const SheetView& sheet);

}  // namespace idsnap::print
