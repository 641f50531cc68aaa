#!/usr/bin/env bash
# Runs a test binary as a client of a private Wayland desktop of its own: sway
# on its headless backend with swaybar as the tray host, on a session bus of its
# own that starts none of the machine's services; stopped afterwards.
#   with-sway.sh COMMAND [ARGS...]
# The test gets WAYLAND_DISPLAY (a full path), SWAYSOCK and the bus address, and
# no X display. sway refuses to run as root: it runs as the user nobody, and the
# test, root or not, connects to its sockets.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in sway swaybar swaymsg wtype dbus-daemon setpriv; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (packages sway, wtype, dbus, util-linux); run scripts/install-deps.sh tests." >&2
    exit 1
  }
done
state=$(mktemp -d)
chmod 755 "$state"
source "$here/process-groups.sh"
stop() {
  stop_groups
  rm -rf "$state"
}
trap stop EXIT

as_user=()
if [[ $(id -u) == 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
runtime="$state/run"
mkdir -m 700 "$runtime"
[[ $(id -u) == 0 ]] && chown 65534:65534 "$runtime"

# The tests' bus, open to both users (sway's tray host runs as nobody).
sed 's|<policy context="default">|<policy context="default">\n    <allow user="*"/>|;s|<servicedir>bus-services</servicedir>|<servicedir>'"$here"'/bus-services</servicedir>|' \
  "$here/test-session-bus.conf" >"$state/bus.conf"
in_group dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile --address="unix:path=$state/bus" \
  >"$state/bus.log" 2>&1
for _ in $(seq 1 100); do [[ -S "$state/bus" ]] && break; sleep 0.05; done
[[ -S "$state/bus" ]] || { echo "dbus-daemon did not start:" >&2; cat "$state/bus.log" >&2; exit 1; }
chmod 777 "$state/bus"
bus="unix:path=$state/bus"

cat >"$state/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800
xwayland disable
default_border pixel 1
bar {
  position top
  status_command while true; do echo Mirvon test desktop; sleep 3600; done
  tray_output *
}
CONF
chmod 644 "$state/sway.conf"
in_group env -i PATH="$PATH" HOME="$state" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$state/sway.conf" >"$state/sway.log" 2>&1
# Ready when sway answers on its socket and swaybar hosts the tray.
ok=0
for _ in $(seq 1 100); do
  sock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
  if [[ -n "$sock" && -S "$runtime/wayland-1" ]] && SWAYSOCK="$sock" swaymsg -t get_outputs >/dev/null 2>&1 &&
     DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
       org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q 'boolean true'; then
    ok=1; break
  fi
  sleep 0.1
done
if [[ $ok != 1 ]]; then
  echo "sway or its tray did not come up:" >&2
  cat "$state/sway.log" >&2
  exit 1
fi
client_runtime="$state/client-run"
mkdir -m 700 "$client_runtime"
export WAYLAND_DISPLAY="$runtime/wayland-1" SWAYSOCK="$sock" DBUS_SESSION_BUS_ADDRESS="$bus" \
  XDG_RUNTIME_DIR="$client_runtime" QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
unset DISPLAY
"$@"
