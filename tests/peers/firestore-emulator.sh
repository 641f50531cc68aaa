#!/usr/bin/env bash
# Starts or stops the Cloud Firestore emulator on a free loopback port.
#   firestore-emulator.sh start STATE_DIR [RULES_FILE]   (writes STATE_DIR/address and STATE_DIR/pid)
#   firestore-emulator.sh stop STATE_DIR
#   firestore-emulator.sh check   (fails, saying where it comes from, when it is not installed)
# MIRVON_PEER_IMPORT=FILE starts it with the data of an export (its .overall_export_metadata).
set -euo pipefail
cmd=${1:?start, stop or check}
[[ "$cmd" == check ]] || state=${2:?state folder}
rules=${3:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/peer-wait.sh"

# The launcher of the google-cloud-cli-firestore-emulator package, on PATH or where the package puts it.
find_launcher() {
  local candidate
  for candidate in "$(command -v cloud_firestore_emulator || true)" \
                   /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator \
                   /usr/share/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator; do
    [[ -n "$candidate" && -x "$candidate" ]] && { echo "$candidate"; return 0; }
  done
  echo "The Cloud Firestore emulator is not installed. It is the package google-cloud-cli-firestore-emulator" \
       "from Google's Cloud SDK apt repository (packages.cloud.google.com/apt), not in Debian's own archive;" \
       "README.md says how to add it. The tests and scripts/try-local-service.sh need it." >&2
  return 1
}

case "$cmd" in
check)
  find_launcher >/dev/null
  ;;
start)
  launcher=$(find_launcher)
  "$0" stop "$state" 2>/dev/null || true
  mkdir -p "$state"
  # Another peer can take the free port before the emulator binds it: then
  # it starts again on another.
  for _ in 1 2 3; do
    port=$("$here/free-port.sh")
    args=(start --host=127.0.0.1 --port="$port" --project_id=demo-mirvon)
    [[ -n "$rules" ]] && args+=(--rules="$rules")
    [[ -n "${MIRVON_PEER_IMPORT:-}" ]] && args+=(--import-data="$MIRVON_PEER_IMPORT")
    rm -f "$state/pid"
    # The peer leads its own process group, so stop ends the JVM with its launcher.
    setsid bash -c 'echo $$ >"$0"; exec "$@"' "$state/pid" "$launcher" "${args[@]}" >"$state/log" 2>&1 < /dev/null &
    if peer_wait "$state" "Dev App Server is now running" 600; then
      echo "127.0.0.1:$port" >"$state/address"
      echo "Cloud Firestore emulator on 127.0.0.1:$port"
      exit 0
    fi
    "$0" stop "$state" || true
    grep -q "Address already in use" "$state/log" || break
  done
  echo "The Cloud Firestore emulator did not start; its log:" >&2
  cat "$state/log" >&2 || true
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
*) echo "usage: $0 start|stop STATE_DIR [RULES_FILE] | check" >&2; exit 2 ;;
esac
