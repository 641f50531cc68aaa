#!/usr/bin/env bash
# Starts or stops the Cloud Firestore emulator on a free loopback port.
#   firestore-emulator.sh start STATE_DIR [RULES_FILE]   (writes STATE_DIR/address and STATE_DIR/pid)
#   firestore-emulator.sh stop STATE_DIR
set -euo pipefail
cmd=${1:?start or stop}; state=${2:?state folder}; rules=${3:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

case "$cmd" in
start)
  launcher=$(command -v cloud_firestore_emulator || true)
  for candidate in /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator \
                   /usr/share/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator; do
    [[ -n "$launcher" ]] && break
    [[ -x "$candidate" ]] && launcher=$candidate
  done
  if [[ -z "$launcher" ]]; then
    echo "The Cloud Firestore emulator is not installed (Debian package google-cloud-cli-firestore-emulator);" \
         "the database tests cannot run without it." >&2
    exit 1
  fi
  "$0" stop "$state" 2>/dev/null || true
  mkdir -p "$state"
  # MIRVON_PEER_PORT starts it again on a port it had before (restart tests).
  port=${MIRVON_PEER_PORT:-$("$here/free-port.sh")}
  args=(start --host=127.0.0.1 --port="$port" --project_id=demo-mirvon)
  [[ -n "$rules" ]] && args+=(--rules="$rules")
  # The peer leads its own process group, so stop ends the JVM with its launcher.
  setsid bash -c 'echo $$ >"$0"; exec "$@"' "$state/pid" "$launcher" "${args[@]}" >"$state/log" 2>&1 < /dev/null &
  for _ in $(seq 1 50); do [[ -s "$state/pid" ]] && break; sleep 0.1; done
  for _ in $(seq 1 600); do
    if grep -q "Dev App Server is now running" "$state/log" 2>/dev/null; then
      echo "127.0.0.1:$port" >"$state/address"
      echo "Cloud Firestore emulator on 127.0.0.1:$port"
      exit 0
    fi
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "The Cloud Firestore emulator did not start; its log:" >&2
  cat "$state/log" >&2 || true
  "$0" stop "$state" || true
  exit 1
  ;;
stop)
  if [[ -f "$state/pid" ]]; then
    pid=$(cat "$state/pid")
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    rm -f "$state/pid" "$state/address"
  fi
  ;;
*) echo "usage: $0 start|stop STATE_DIR [RULES_FILE]" >&2; exit 2 ;;
esac
