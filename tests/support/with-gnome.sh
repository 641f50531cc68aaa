#!/usr/bin/env bash
# Runs a test binary as a client of a private GNOME desktop of its own: GNOME
# Shell headless on a virtual monitor, as its own Wayland display, with no
# tray host and no desktop portal, on a session bus that activates none of the
# machine's services, a system bus of its own (the shell looks for the login
# manager there) and the accessibility bus; stopped afterwards.
#   with-gnome.sh COMMAND [ARGS...]
# Mutter's remote-desktop interface on the session bus is the tests' keyboard.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in gnome-shell dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (packages gnome-shell, dbus, at-spi2-core); run scripts/install-deps.sh tests." >&2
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

mkdir -m 700 "$state/run" "$state/home"
sed 's|<servicedir>bus-services</servicedir>|<servicedir>'"$here"'/bus-services</servicedir>|' \
  "$here/test-session-bus.conf" >"$state/bus.conf"
for bus in bus system-bus; do
  in_group dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile --address="unix:path=$state/$bus" \
    >"$state/$bus.log" 2>&1
done
for _ in $(seq 1 100); do [[ -S "$state/bus" && -S "$state/system-bus" ]] && break; sleep 0.05; done
[[ -S "$state/bus" && -S "$state/system-bus" ]] || { echo "dbus-daemon did not start:" >&2; cat "$state"/*bus.log >&2; exit 1; }

export HOME="$state/home" XDG_RUNTIME_DIR="$state/run" XDG_CONFIG_HOME="$state/home/.config" \
  XDG_DATA_HOME="$state/home/.local/share" XDG_CACHE_HOME="$state/home/.cache" \
  XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$state/bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/system-bus"
unset DISPLAY WAYLAND_DISPLAY
in_group gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display wayland-test \
  >"$state/shell.log" 2>&1
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    "string:$1" 2>/dev/null | grep -q 'boolean true'
}
ok=0
for _ in $(seq 1 200); do
  if [[ -S "$state/run/wayland-test" ]] && owned org.gnome.Shell && owned org.gnome.Mutter.RemoteDesktop; then ok=1; break; fi
  sleep 0.1
done
if [[ $ok != 1 ]]; then
  echo "gnome-shell did not come up:" >&2
  cat "$state/shell.log" >&2
  exit 1
fi
in_group /usr/libexec/at-spi-bus-launcher --launch-immediately >"$state/atspi.log" 2>&1
ok=0
for _ in $(seq 1 100); do owned org.a11y.Bus && { ok=1; break; }; sleep 0.1; done
[[ $ok == 1 ]] || { echo "the accessibility bus did not start:" >&2; cat "$state/atspi.log" >&2; exit 1; }
export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
