#pragma once

class QAbstractButton;

// The app's buttons stay out of the focus chain by default; the cards' own
// controls join it, so every action is reachable with Tab and runs with Space
// or Return, and the one focused from the keyboard shows an accent ring.
namespace KeyboardReach {

void enable(QAbstractButton *button, int ringRadius);

} // namespace KeyboardReach
