#pragma once

class QWidget;

// Qt learns of a child's new size hint only over later turns of the event
// loop, and only in windows already shown; until then a parent's layout keeps
// the size it cached. The cards rebuild their contents before they are shown
// and are measured at once by their hosts, so after a rebuild they tell every
// layout from the changed widget up to its window straight away.
namespace LayoutChain {

void refresh(QWidget *changed);

} // namespace LayoutChain
