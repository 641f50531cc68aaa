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
# OPEN, DONE and INTERVAL (seconds between readings, default 30) may be set;
# MIRVON_BINARY and MIRVON_PEER_MODULES as bench/signed-in-desktop.sh says.
set -euo pipefail
minutes=${1:-10}
open=${OPEN:-10000}
done_count=${DONE:-200}
interval=${INTERVAL:-30}
source "$(dirname "${BASH_SOURCE[0]}")/signed-in-desktop.sh"

start_desktop_and_emulators
add_member many "$open" "$done_count"
member_env many
# The tray count is drawn once the open tasks' first snapshot is in.
launched=$(date +%s)
launch_until '^tray-ready count=[0-9]' "$scratch/app.out" -- "$app"
app_pid=$launched_pid
echo "first snapshot $(( $(date +%s) - launched )) s after the start ($(grep -m1 '^tray-ready count=[0-9]' "$scratch/app.out"))"
echo "RSS after the first snapshot: $(rss_mb "$app_pid") MB"
windows=$(DISPLAY="$display" xdotool search --onlyvisible --class mirvon 2>/dev/null | wc -l)
echo "visible windows of the app: $windows"

# The window may go on building what the snapshot brought: wait, without
# changes, until the app is idle, so the changes below start from a settled app.
settle "$app_pid" 10
echo "RSS settled, before any change: $(rss_mb "$app_pid") MB"

"${node_env[@]}" node "$member" churn "$project" "$open" $((minutes * 60)) >"$scratch/churn.out" 2>&1 &
churn_pid=$!
echo "$churn_pid" >>"$started"
echo "one change per second for $minutes min; VmRSS every $interval s:"
churn_began=$(date +%s)
first_minute=
last=
while kill -0 "$churn_pid" 2>/dev/null; do
  before=$(cpu_ticks "$app_pid")
  sleep "$interval"
  kill -0 "$app_pid" 2>/dev/null || { echo "The app ended; its error output:" >&2; cat "$scratch/app.out.err" >&2; exit 1; }
  elapsed=$(( $(date +%s) - churn_began ))
  last=$(rss_mb "$app_pid")
  share=$(awk -v t="$(( $(cpu_ticks "$app_pid") - before ))" -v hz="$ticks_per_second" -v s="$interval" \
    'BEGIN { printf "%.0f", 100 * t / hz / s }')
  [[ -z "$first_minute" && $elapsed -ge 60 ]] && first_minute=$last
  printf '  %4d s  %8s MB  CPU %3s %%\n' "$elapsed" "$last" "$share"
done
wait "$churn_pid" || { echo "The Node client's changes failed:" >&2; cat "$scratch/churn.out" >&2; exit 1; }
stop_program "$churn_pid"
peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status")
echo "RSS after the first minute of changes: ${first_minute:-?} MB; at the end: $last MB; peak (VmHWM): $peak MB"
if [[ -n "$first_minute" ]]; then
  awk -v a="$last" -v b="$first_minute" 'BEGIN { printf "end / first minute: %.3f\n", a / b }'
fi
