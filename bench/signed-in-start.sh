#!/usr/bin/env bash
# The real app signed in on the local emulators, for a member with many open
# tasks: its warm start to the tray count, and its memory per open task.
#   bench/signed-in-start.sh [ROUNDS]      (default 9 starts, 3 memory rounds)
# Seeds two members through the Node client, one with OPEN open tasks (default
# 10000) and DONE finished ones (default 200), one with none, and starts the
# app once as each so that its cache holds their tasks.
# Start: from the exec to the app's "tray-ready count=N" line (the count drawn
# from the first snapshot, here the cache's), against the bare tray program
# (bench_tray_baseline) started the same way to its "tray-ready". One warm-up
# start of each, then ROUNDS rounds, the order turned by one every round;
# medians and ours ÷ bare. COMPARE=PATH adds a second build of the app (an
# older one, say) to every round, on the same member and cache, so that two
# builds are judged in one sitting: its median, its ÷ bare and app ÷ it.
# Memory per open task: the app signed in and settled (under 10 % of a core
# over 3 s), its VmRSS as the member with OPEN tasks less its VmRSS as the one
# with none, over OPEN; against the Node client holding the same listeners
# (bench/node/rss-member.mjs listen) measured the same way. MEMORY_ROUNDS
# rounds (default 3; 0 leaves memory out) after a warm-up of the Node client,
# the four runs of a round alternated; medians, and ours ÷ Node.
# BASELINE=PATH names the bare tray program (default build/bench/bench_tray_baseline);
# MIRVON_BINARY and MIRVON_PEER_MODULES as bench/signed-in-desktop.sh says.
set -euo pipefail
rounds=${1:-9}
memory_rounds=${MEMORY_ROUNDS:-3}
open=${OPEN:-10000}
done_count=${DONE:-200}
source "$(dirname "${BASH_SOURCE[0]}")/signed-in-desktop.sh"
baseline=${BASELINE:-$here/build/bench/bench_tray_baseline}
[[ -x "$baseline" ]] || { echo "No bare tray program at $baseline: build bench_tray_baseline." >&2; exit 1; }
compare=${COMPARE:-}
[[ -z "$compare" || -x "$compare" ]] || { echo "No app to compare with at $compare." >&2; exit 1; }
began=$(date +%s)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

start_desktop_and_emulators
add_member many "$open" "$done_count"
add_member none 0 0

# One start as each member fills the app's cache; it ends once settled, so
# the cache holds what the server sent.
for name in many none; do
  member_env "$name"
  launch_until '^tray-ready count=[0-9]' "$scratch/$name-fill.out" -- "$app"
  echo "cache of $name: first start to the tray count $launched_ms ms; settling..."
  settle "$launched_pid" 3 quiet
  stop_program "$launched_pid"
done

# One start of a program, exec to its tray line; the program ends after.
start_ms() {
  case $1 in
  app) launch_until '^tray-ready count=[0-9]' "$scratch/start.out" -- "$app" ;;
  compare) launch_until '^tray-ready count=[0-9]' "$scratch/start.out" -- "$compare" ;;
  bare) launch_until '^tray-ready' "$scratch/start.out" -- "$baseline" ;;
  esac
  stop_program "$launched_pid"
  echo "$launched_ms"
}

programs=(app bare)
[[ -n "$compare" ]] && programs=(app compare bare)
member_env many
echo "warm start to the tray count at $open open tasks: a warm-up of each, then $rounds rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
[[ -n "$compare" ]] && echo "  app: $app; compare: $compare"
for program in "${programs[@]}"; do start_ms "$program" >/dev/null; done
declare -A starts=()
for ((r = 0; r < rounds; r++)); do
  line="  round $((r + 1)):"
  for ((i = 0; i < ${#programs[@]}; i++)); do
    program=${programs[(i + r) % ${#programs[@]}]}
    ms=$(start_ms "$program")
    starts[$program]+="$ms "
    line+=$(printf '   %s %8s ms' "$program" "$ms")
  done
  echo "$line"
done
declare -A start_median=()
for program in "${programs[@]}"; do
  start_median[$program]=$(printf '%s\n' ${starts[$program]} | median)
done
awk -v a="${start_median[app]}" -v b="${start_median[bare]}" \
  'BEGIN { printf "start to the tray count (median): app %.1f ms, bare tray %.1f ms, app / bare %.2f\n", a, b, a / b }'
if [[ -n "$compare" ]]; then
  awk -v a="${start_median[app]}" -v c="${start_median[compare]}" -v b="${start_median[bare]}" \
    'BEGIN { printf "  compare %.1f ms, compare / bare %.2f, app / compare %.2f\n", c, c / b, a / c }'
fi
((memory_rounds > 0)) || { echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg); the bench took $(( $(date +%s) - began )) s"; exit 0; }

# The settled VmRSS of one run: the app signed in as the member, or the Node
# client holding their listeners.
settled_mb() {
  local program=$1 name=$2 mb
  member_env "$name"
  if [[ $program == app ]]; then
    launch_until '^tray-ready count=[0-9]' "$scratch/memory.out" -- "$app"
  else
    launch_until '^listening open=' "$scratch/memory.out" -- "${node_env[@]}" node "$member" listen "$project" \
      "$(member_uid "$name")"
  fi
  settle "$launched_pid" 3 quiet
  mb=$(rss_mb "$launched_pid")
  stop_program "$launched_pid"
  echo "$mb"
}

echo "memory per open task: a warm-up of the Node client, then $memory_rounds rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
settled_mb node many >/dev/null
app_bytes=()
node_bytes=()
for ((r = 0; r < memory_rounds; r++)); do
  order=("app many" "node many" "app none" "node none")
  ((r % 2)) && order=("node none" "app none" "node many" "app many")
  declare -A mb=()
  for run in "${order[@]}"; do
    mb[$run]=$(settled_mb $run)
  done
  per() { awk -v a="${mb[$1 many]}" -v b="${mb[$1 none]}" -v n="$open" 'BEGIN { printf "%.0f", (a - b) * 1048576 / n }'; }
  app_bytes+=("$(per app)")
  node_bytes+=("$(per node)")
  printf '  round %d: app %s - %s MB = %s B a task   Node client %s - %s MB = %s B a task\n' "$((r + 1))" \
    "${mb[app many]}" "${mb[app none]}" "${app_bytes[r]}" "${mb[node many]}" "${mb[node none]}" "${node_bytes[r]}"
done
app_per=$(printf '%s\n' "${app_bytes[@]}" | median)
node_per=$(printf '%s\n' "${node_bytes[@]}" | median)
awk -v a="$app_per" -v b="$node_per" \
  'BEGIN { printf "RSS per open task (median): app %.0f B, Node client %.0f B, app / Node %.2f\n", a, b, a / b }'
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg); the bench took $(( $(date +%s) - began )) s"
