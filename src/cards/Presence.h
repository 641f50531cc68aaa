#pragma once

class QWidget;

// The cards that show only when they have something to show hide themselves
// otherwise, so they take no space in their host's layout. A widget not yet
// placed in a host is never shown as a window of its own.
namespace Presence {

void apply(QWidget *widget, bool present);

} // namespace Presence
