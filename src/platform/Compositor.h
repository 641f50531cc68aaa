#pragma once

// Whether a compositing manager runs on the app's display: only then can a
// window be partly transparent (soft shadows, rounded corners drawn with
// alpha). Wayland always composites; X11 does while a manager owns the
// screen's _NET_WM_CM_Sn selection; offscreen never does.
namespace Compositor {

bool isRunning();

} // namespace Compositor
