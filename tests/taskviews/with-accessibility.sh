#!/usr/bin/env bash
# Runs a Qt test binary on a private desktop (support/with-desktop.sh) with
# the AT-SPI accessibility bus started on its session bus and Qt's bridge to
# it switched on, so QAccessible is active as it is under a screen reader:
#   with-accessibility.sh COMMAND [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ "${1:-}" != --on-the-desktop ]]; then
  exec "$here/../support/with-desktop.sh" "$0" --on-the-desktop "$@"
fi
shift
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x "$launcher" ]] || { echo "$launcher is not installed (package at-spi2-core); the accessibility tests need it." >&2; exit 1; }
state=$(mktemp -d)
# The launcher leads a process group of its own, with the bus it starts.
setsid bash -c 'echo $$ >"$0"; exec "$@"' "$state/launcher.pid" "$launcher" >"$state/launcher.log" 2>&1 </dev/null &
stop() {
  [[ -s "$state/launcher.pid" ]] && kill -- "-$(cat "$state/launcher.pid")" 2>/dev/null || true
  rm -rf "$state"
}
trap stop EXIT
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q true
}
for _ in $(seq 1 100); do owned && break; sleep 0.1; done
owned || { echo "The accessibility bus did not start:" >&2; cat "$state/launcher.log" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
