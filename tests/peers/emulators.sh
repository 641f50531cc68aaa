#!/usr/bin/env bash
# Starts both emulators side by side on free loopback ports, or stops them:
#   emulators.sh start SCRATCH   (their state in SCRATCH/firestore and SCRATCH/auth,
#                                 each with its address file)
#   emulators.sh stop SCRATCH
set -euo pipefail
cmd=${1:?start or stop}; scratch=${2:?scratch folder}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case "$cmd" in
start)
  "$here/firestore-emulator.sh" start "$scratch/firestore" >/dev/null &
  firestore_pid=$!
  "$here/auth-emulator.sh" start "$scratch/auth" >/dev/null &
  auth_pid=$!
  started=1
  wait "$firestore_pid" || started=0
  wait "$auth_pid" || started=0
  ((started)) || { echo "An emulator did not start; what it said is above." >&2; exit 1; }
  ;;
stop)
  "$here/auth-emulator.sh" stop "$scratch/auth" 2>/dev/null || true
  "$here/firestore-emulator.sh" stop "$scratch/firestore" 2>/dev/null || true
  ;;
*) echo "usage: $0 start|stop SCRATCH" >&2; exit 2 ;;
esac
