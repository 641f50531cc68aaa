#!/usr/bin/env bash
# Runs a test binary as a client of a private Plasma desktop of its own:
# kwin_wayland on its virtual backend, with the desktop portal and its KDE
# backend, kglobalaccel, kded5 (whose module is Plasma's tray watcher) and the
# activity manager started by activation on a session bus of its own, and the
# accessibility bus; stopped afterwards. No tray host runs: a test that needs
# one plays it, as Plasma's tray does over the bus.
#   with-kwin.sh COMMAND [ARGS...]
# The bus activates only the services this desktop needs, copied into its own
# service folder. The packaged kwin_wayland carries file capabilities that
# fail in a container: a copy of it runs, which has none.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in kwin_wayland kglobalaccel5 kded5 dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (packages kwin-wayland, libkf5globalaccel-bin, kded5, dbus, at-spi2-core);" \
      "run scripts/install-deps.sh tests." >&2
    exit 1
  }
done
# Plasma's tray watcher is a kded5 module; kded5 and the activity manager are
# Qt 5 programs, which on Wayland need Qt 5's plugin for it.
for part in "kf5/kded/statusnotifierwatcher.so:kded5's tray watcher:plasma-workspace" \
            "qt5/plugins/platforms/libqwayland-generic.so:Qt 5's Wayland plugin:qtwayland5"; do
  IFS=: read -r file what package <<<"$part"
  [[ -n "$(find /usr/lib -path "*/$file" -print -quit 2>/dev/null)" ]] || {
    echo "$what is not installed (package $package); run scripts/install-deps.sh tests." >&2
    exit 1
  }
done
# kded5 runs the configuration updates at its start, one of which waits for
# the activity manager: without it, kded5 never answers.
services=(org.freedesktop.portal.Desktop org.freedesktop.impl.portal.desktop.kde
  org.freedesktop.impl.portal.PermissionStore org.kde.kglobalaccel org.kde.kded5 org.kde.ActivityManager)
for name in "${services[@]}"; do
  [[ -f "/usr/share/dbus-1/services/$name.service" ]] || {
    echo "$name is not installed (packages xdg-desktop-portal, xdg-desktop-portal-kde, libkf5globalaccel-bin," \
      "kded5, kactivitymanagerd)." >&2
    exit 1
  }
done
state=$(mktemp -d)
source "$here/process-groups.sh"
stop() {
  stop_groups
  rm -rf "$state"
}
trap stop EXIT

mkdir -m 700 "$state/run" "$state/home" "$state/services"
for name in "${services[@]}"; do cp "/usr/share/dbus-1/services/$name.service" "$state/services/"; done
sed 's|<servicedir>bus-services</servicedir>|<servicedir>'"$state"'/services</servicedir>|' \
  "$here/test-session-bus.conf" >"$state/bus.conf"
cp "$(command -v kwin_wayland)" "$state/kwin_wayland"

# What the activated services see: this desktop, not the machine's.
export HOME="$state/home" XDG_RUNTIME_DIR="$state/run" XDG_CONFIG_HOME="$state/home/.config" \
  XDG_DATA_HOME="$state/home/.local/share" XDG_CACHE_HOME="$state/home/.cache" \
  XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true WAYLAND_DISPLAY=wayland-test
unset DISPLAY
# The KDE services it activates draw, if at all, on this compositor.
in_group env QT_QPA_PLATFORM=wayland \
  dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile --address="unix:path=$state/bus" \
  >"$state/bus.log" 2>&1
for _ in $(seq 1 100); do [[ -S "$state/bus" ]] && break; sleep 0.05; done
[[ -S "$state/bus" ]] || { echo "dbus-daemon did not start:" >&2; cat "$state/bus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$state/bus"
# Its fake-input protocol, for the keyboard of the tests, and its screenshot
# interface are open only without its permission checks.
in_group env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  "$state/kwin_wayland" --virtual --width 1280 --height 800 --socket wayland-test >"$state/kwin.log" 2>&1
ok=0
for _ in $(seq 1 150); do
  if [[ -S "$state/run/wayland-test" ]] &&
     dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.kde.KWin 2>/dev/null | grep -q 'boolean true'; then ok=1; break; fi
  sleep 0.1
done
if [[ $ok != 1 ]]; then
  echo "kwin_wayland did not come up:" >&2
  cat "$state/kwin.log" >&2
  exit 1
fi
# The accessibility bus, through which the tests read what the program shows.
in_group /usr/libexec/at-spi-bus-launcher --launch-immediately >"$state/atspi.log" 2>&1
ok=0
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; then ok=1; break; fi
  sleep 0.1
done
[[ $ok == 1 ]] || { echo "the accessibility bus did not start:" >&2; cat "$state/atspi.log" >&2; exit 1; }
export QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
