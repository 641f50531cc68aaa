#!/usr/bin/env bash
# Starts or stops the identity emulator of firebase-tools on free loopback ports.
#   auth-emulator.sh start STATE_DIR   (writes STATE_DIR/address and STATE_DIR/pid)
#   auth-emulator.sh stop STATE_DIR
set -euo pipefail
cmd=${1:?start or stop}; state=${2:?state folder}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/peer-wait.sh"
modules="${MIRVON_PEER_MODULES:-$here/../../third_party/peers/node_modules}"

case "$cmd" in
start)
  cli="$modules/firebase-tools/lib/bin/firebase.js"
  if [[ ! -f "$cli" ]]; then
    echo "firebase-tools is not installed under $modules; run scripts/install-deps.sh peers." >&2
    exit 1
  fi
  "$0" stop "$state" 2>/dev/null || true
  mkdir -p "$state/home"
  port=$("$here/free-port.sh"); hub=$("$here/free-port.sh"); logging=$("$here/free-port.sh")
  cat >"$state/firebase.json" <<JSON
{ "emulators": {
    "auth": { "host": "127.0.0.1", "port": $port },
    "hub": { "host": "127.0.0.1", "port": $hub },
    "logging": { "host": "127.0.0.1", "port": $logging },
    "ui": { "enabled": false } } }
JSON
  # CI=true keeps the tool from reaching outside hosts at start.
  # The peer leads its own process group, so stop ends every process it started.
  CI=true HOME="$state/home" setsid bash -c 'echo $$ >"$0"; cd "$1" && shift && exec "$@"' \
    "$state/pid" "$state" node "$cli" emulators:start --only auth --project demo-mirvon \
    >"$state/log" 2>&1 < /dev/null &
  if peer_wait "$state" "All emulators ready" 900; then
    echo "127.0.0.1:$port" >"$state/address"
    echo "Auth emulator on 127.0.0.1:$port"
    exit 0
  fi
  echo "The Auth emulator did not start; its log:" >&2
  cat "$state/log" >&2 || true
  "$0" stop "$state" || true
  exit 1
  ;;
stop)
  if [[ -f "$state/pid" ]]; then
    pid=$(cat "$state/pid")
    # SIGINT lets the tool shut its emulators down cleanly.
    kill -INT -- "-$pid" 2>/dev/null || kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    rm -f "$state/pid" "$state/address"
  fi
  ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
