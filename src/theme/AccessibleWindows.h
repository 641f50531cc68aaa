#pragma once

// How assistive technology sees the app's windows. Qt reads a window built
// on a plain QWidget as a filler, and leaves popup windows out of the
// application's window list; installed once, before or after the
// QApplication exists, this reads each such window as a frame (a dialog
// where it is one) and lists the app's own popup windows among the rest, so
// a screen reader can find the tray's popover. Menus, combo-box lists and
// tooltips stay as Qt reads them.
namespace AccessibleWindows {

void install();

} // namespace AccessibleWindows
