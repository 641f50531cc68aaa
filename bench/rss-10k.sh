#!/usr/bin/env bash
# The app's memory for a member with many tasks, and how it holds up under a
# steady trickle of changes, on the local emulators:
#   bench/rss-10k.sh [MINUTES]        (default 10)
# Starts a private desktop, the Cloud Firestore and identity emulators on
# loopback, seeds a member with OPEN open tasks (default 10000) and DONE
# finished ones (default 200) through the Node client, and starts the app
# signed in as them (a saved session handed over as the session file), which
# opens the main window by itself. Once the app's tray count shows the first
# snapshot it prints the app's resident memory (VmRSS of /proc/PID/status),
# waits for the app to go idle and prints it again, then renames one task per
# second from the Node client for MINUTES minutes
# and prints VmRSS (and the app's CPU share) every 30 s, the value after the
# first minute of changes, the last one and their ratio. Everything it started stops when it ends.
# MIRVON_BINARY=PATH runs that build (default build/bin/mirvon, which must be
# built); the npm packages are read from MIRVON_PEER_MODULES (default
# third_party/peers/node_modules); OPEN, DONE and INTERVAL (seconds between
# readings, default 30) may be set.
# Needs what scripts/install-deps.sh app peers tests installs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
peers="$here/tests/peers"
minutes=${1:-10}
open=${OPEN:-10000}
done_count=${DONE:-200}
interval=${INTERVAL:-30}
project=demo-mirvon
bundle=app.mirvon.desktop.rssbench
app=${MIRVON_BINARY:-$here/build/bin/mirvon}
export MIRVON_PEER_MODULES="${MIRVON_PEER_MODULES:-$here/third_party/peers/node_modules}"
member="$here/bench/node/rss-member.mjs"

[[ -x "$app" ]] || { echo "No app at $app: build it first (scripts/build.sh app)." >&2; exit 1; }
[[ -d "$MIRVON_PEER_MODULES/@google-cloud/firestore" ]] ||
  { echo "No Node client under $MIRVON_PEER_MODULES: run scripts/install-deps.sh peers." >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvon-rss.XXXXXX")
app_pid=
churn_pid=
cleanup() {
  for pid in "$churn_pid" "$app_pid"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  "$peers/emulators.sh" stop "$scratch"
  "$peers/desktop-session.sh" stop "$scratch/desktop" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "starting the desktop and the emulators..."
"$peers/desktop-session.sh" start "$scratch/desktop" >/dev/null
"$peers/emulators.sh" start "$scratch"
firestore=$(cat "$scratch/firestore/address")
auth=$(cat "$scratch/auth/address")
node_env=(env NODE_PATH="$MIRVON_PEER_MODULES" FIRESTORE_EMULATOR_HOST="$firestore" METADATA_SERVER_DETECTION=none)

echo "seeding $open open and $done_count finished tasks..."
seeded=$(date +%s)
account=$("${node_env[@]}" node "$member" seed "$auth" "$project" "$open" "$done_count")
echo "  seeded in $(( $(date +%s) - seeded )) s"

# The saved session the app reads at start (and moves into a keyring when
# one runs), so it starts signed in without the sign-in window.
data_home="$scratch/data"
mkdir -p "$data_home/Mirvon"
ACCOUNT="$account" node -e '
  const a = JSON.parse(process.env.ACCOUNT);
  const expires = new Date(Date.now() + a.expiresIn * 1000).toISOString().replace(/\.\d+Z$/, "Z");
  console.log(JSON.stringify({ uid: a.uid, email: a.email, displayName: "Sam Sample",
    idToken: a.idToken, refreshToken: a.refreshToken, expiresAt: expires }));' >"$data_home/Mirvon/session.json"

config_home="$scratch/config"
"$here/scripts/emulator-config.sh" "$config_home" "$project" "$bundle" "$auth" "$firestore"

display=$(cat "$scratch/desktop/display")
bus=$(cat "$scratch/desktop/address")
mkdir -p "$scratch/home"
env -u MIRVON_MOCK DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" QT_QPA_PLATFORM=xcb MIRVON_REPORT_READY=1 \
  HOME="$scratch/home" XDG_CONFIG_HOME="$config_home" XDG_DATA_HOME="$data_home" XDG_CACHE_HOME="$scratch/cache" \
  "$app" >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!
launched=$(date +%s)

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "The app ended; its error output:" >&2; cat "$scratch/app.err" >&2; exit 1; }; }

# The tray count is drawn once the open tasks' first snapshot is in.
until grep -q '^tray-ready count=[0-9]' "$scratch/app.out"; do
  alive
  (( $(date +%s) - launched < 600 )) || { echo "No first snapshot within 10 minutes." >&2; exit 1; }
  sleep 0.5
done
echo "first snapshot $(( $(date +%s) - launched )) s after the start ($(grep -m1 '^tray-ready count=[0-9]' "$scratch/app.out"))"
echo "RSS after the first snapshot: $(rss) MB"
windows=$(DISPLAY="$display" xdotool search --onlyvisible --class mirvon 2>/dev/null | wc -l)
echo "visible windows of the app: $windows"

# The window may go on building what the snapshot brought: wait, without
# changes, until the app is idle (under 10 % of a core over 10 s), at most
# 10 minutes, so the changes below start from a settled app.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
settling=$(date +%s)
while :; do
  before=$(cpu_ticks)
  sleep 10
  alive
  used=$(( $(cpu_ticks) - before ))
  share=$(awk -v t="$used" -v hz="$ticks_per_second" 'BEGIN { printf "%.0f", 100 * t / hz / 10 }')
  printf '  settling %4d s  %8s MB  CPU %3s %%\n' "$(( $(date +%s) - settling ))" "$(rss)" "$share"
  ((share < 10)) && break
  (( $(date +%s) - settling < 600 )) || { echo "  still busy after 10 minutes; changes start anyway"; break; }
done
echo "RSS settled, before any change: $(rss) MB"

"${node_env[@]}" node "$member" churn "$project" "$open" $((minutes * 60)) >"$scratch/churn.out" 2>&1 &
churn_pid=$!
echo "one change per second for $minutes min; VmRSS every $interval s:"
churn_began=$(date +%s)
first_minute=
last=
while kill -0 "$churn_pid" 2>/dev/null; do
  before=$(cpu_ticks)
  sleep "$interval"
  alive
  elapsed=$(( $(date +%s) - churn_began ))
  last=$(rss)
  share=$(awk -v t="$(( $(cpu_ticks) - before ))" -v hz="$ticks_per_second" -v s="$interval" \
    'BEGIN { printf "%.0f", 100 * t / hz / s }')
  [[ -z "$first_minute" && $elapsed -ge 60 ]] && first_minute=$last
  printf '  %4d s  %8s MB  CPU %3s %%\n' "$elapsed" "$last" "$share"
done
wait "$churn_pid" || { echo "The Node client's changes failed:" >&2; cat "$scratch/churn.out" >&2; exit 1; }
churn_pid=
peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status")
echo "RSS after the first minute of changes: ${first_minute:-?} MB; at the end: $last MB; peak (VmHWM): $peak MB"
if [[ -n "$first_minute" ]]; then
  awk -v a="$last" -v b="$first_minute" 'BEGIN { printf "end / first minute: %.3f\n", a / b }'
fi
