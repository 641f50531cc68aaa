#!/usr/bin/env bash
# Starts or stops a private desktop for window, tray and notification tests: an
# Xvfb display, a session bus of its own that starts none of the machine's
# services (tests/support/test-session-bus.conf), openbox as the window manager, dunst
# as the notification server and trayer as the system tray.
#   desktop-session.sh start STATE_DIR   (writes STATE_DIR/address = bus address, STATE_DIR/display)
#   desktop-session.sh stop STATE_DIR
set -euo pipefail
bus_config="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/test-session-bus.conf"
cmd=${1:?start or stop}; state=${2:?state folder}

need() {
  command -v "$1" >/dev/null || { echo "$1 is not installed (package $2); the desktop tests need it." >&2; exit 1; }
}

# Runs a command as the leader of its own process group, pid in STATE_DIR/NAME.pid.
spawn() {
  local name=$1; shift
  setsid bash -c 'echo $$ >"$0"; exec "$@"' "$state/$name.pid" "$@" >"$state/$name.log" 2>&1 </dev/null &
  for _ in $(seq 1 50); do [[ -s "$state/$name.pid" ]] && return 0; sleep 0.1; done
  echo "$name did not start" >&2; return 1
}

case "$cmd" in
start)
  need Xvfb xvfb; need dbus-daemon dbus; need dunst dunst; need trayer trayer; need xdotool xdotool
  need openbox openbox
  "$0" stop "$state" 2>/dev/null || true
  mkdir -p "$state/home"
  # Xvfb picks a free display itself and writes its number to the fd.
  exec 3>"$state/display.n"
  setsid bash -c 'echo $$ >"$0"; exec "$@"' "$state/xvfb.pid" \
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
  exec 3>&-
  for _ in $(seq 1 100); do [[ -s "$state/display.n" ]] && break; sleep 0.1; done
  [[ -s "$state/display.n" ]] || { echo "Xvfb did not start:" >&2; cat "$state/xvfb.log" >&2; "$0" stop "$state"; exit 1; }
  display=":$(tr -d '[:space:]' <"$state/display.n")"
  bus="unix:path=$state/bus"
  spawn bus dbus-daemon --config-file="$bus_config" --nofork --nopidfile --address="$bus"
  for _ in $(seq 1 100); do [[ -S "$state/bus" ]] && break; sleep 0.05; done
  [[ -S "$state/bus" ]] || { echo "dbus-daemon did not start" >&2; cat "$state/bus.log" >&2; "$0" stop "$state"; exit 1; }
  export DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config"
  spawn openbox openbox --sm-disable
  spawn dunst dunst
  spawn trayer trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false
  # Ready when dunst owns the notification name and trayer has a window.
  ok=0
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
         string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true' &&
       xdotool search --class trayer >/dev/null 2>&1; then ok=1; break; fi
    sleep 0.1
  done
  if [[ $ok != 1 ]]; then
    echo "The notification server or the tray did not come up:" >&2
    cat "$state/dunst.log" "$state/trayer.log" >&2 || true
    "$0" stop "$state"; exit 1
  fi
  echo "$display" >"$state/display"
  echo "$bus" >"$state/address"
  echo "Private desktop on $display, bus $bus"
  ;;
stop)
  for name in trayer dunst openbox bus xvfb; do
    [[ -f "$state/$name.pid" ]] || continue
    pid=$(cat "$state/$name.pid")
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    rm -f "$state/$name.pid"
  done
  rm -f "$state/address" "$state/display" "$state/display.n" "$state/bus"
  ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
