// Buttons whose caption runs over several lines keep the height it needs: a
// skin's min-height replaces the minimum the code gave them, and a crowded
// panel would then squeeze them down to one line.
#pragma once

class QAbstractButton;

namespace idsnap {

// From now on, every polish and every change of style or font raises the
// button's minimum height to the height its style asks for its caption.
void KeepCaptionHeight(QAbstractButton* button);

}  // namespace idsnap
