#!/usr/bin/env bash
# Runs a Qt test binary as a client of a private desktop of its own (Xvfb,
# openbox, a session bus; tests/peers/desktop-session.sh), stopped afterwards:
#   with-desktop.sh COMMAND [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
state=$(mktemp -d)
stop() { "$here/../peers/desktop-session.sh" stop "$state" >/dev/null 2>&1 || true; rm -rf "$state"; }
trap stop EXIT
if ! "$here/../peers/desktop-session.sh" start "$state" >"$state/start.log" 2>&1; then
  echo "The private desktop did not start:" >&2
  cat "$state/start.log" >&2
  exit 1
fi
DISPLAY=$(cat "$state/display")
DBUS_SESSION_BUS_ADDRESS=$(cat "$state/address")
export DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
