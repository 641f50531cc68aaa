#pragma once

class QAbstractButton;

// The app's buttons stay out of the focus chain by default; a control that
// joins it is reached with Tab and runs with Space or Return, and the one
// focused from the keyboard shows a ring: the accent around it, or, on a
// button filled with the accent, a white ring inside its edge.
namespace KeyboardReach {

enum class Fill { plain, accent };

void enable(QAbstractButton *button, int ringRadius, Fill fill = Fill::plain);

} // namespace KeyboardReach
