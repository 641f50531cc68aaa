# The set-up shared by the benches that run the real app signed in on the
# local emulators (bench/rss-10k.sh, bench/signed-in-start.sh); sourced, not run.
# It checks for the app and the Node client, makes a scratch folder and stops
# everything started through it when the bench ends. Then:
#   start_desktop_and_emulators   a private desktop and both emulators on
#                                 loopback; sets firestore, auth, display, bus
#                                 and node_env (the Node client's environment)
#   add_member NAME OPEN DONE     signs a member up and seeds their tasks
#                                 through the Node client; NAME's folders hold
#                                 the saved session the app starts signed in
#                                 with, its configuration and its cache
#   member_env NAME               sets member_run: the environment (an env
#                                 command) every program of the bench runs in
#   launch_until PATTERN OUT -- PROGRAM...
#                                 starts PROGRAM in member_run, returns once a
#                                 line of its output matches; sets launched_pid
#                                 and launched_ms (exec to that line)
#   settle PID WINDOW [QUIET]     waits until PID has used under 10 % of a core
#                                 over WINDOW seconds (at most 10 minutes)
#   rss_mb PID                    its resident memory (VmRSS), in MB
#   stop_program PID              ends it (TERM, KILL after 10 s) and waits
# A program started otherwise is stopped at the end once its pid is added to
# the file named by $started.
# MIRVON_BINARY=PATH runs that build (default build/bin/mirvon, which must be
# built); the npm packages are read from MIRVON_PEER_MODULES (default
# third_party/peers/node_modules).
# Needs what scripts/install-deps.sh app peers tests installs.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
peers="$here/tests/peers"
project=demo-mirvon
bundle=app.mirvon.desktop.rssbench
app=${MIRVON_BINARY:-$here/build/bin/mirvon}
export MIRVON_PEER_MODULES="${MIRVON_PEER_MODULES:-$here/third_party/peers/node_modules}"
member="$here/bench/node/rss-member.mjs"

[[ -x "$app" ]] || { echo "No app at $app: build it first (scripts/build.sh app)." >&2; exit 1; }
[[ -d "$MIRVON_PEER_MODULES/@google-cloud/firestore" ]] ||
  { echo "No Node client under $MIRVON_PEER_MODULES: run scripts/install-deps.sh peers." >&2; exit 1; }
[[ -x /usr/bin/python3 ]] || { echo "No /usr/bin/python3 (package python3)." >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvon-bench.XXXXXX")
# The programs started, one pid a line: a file, so that those started in a
# command substitution's subshell are stopped at the end too.
started="$scratch/started"
: >"$started"
ticks_per_second=$(getconf CLK_TCK)

stop_program() {
  local pid=$1
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    ! kill -0 "$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  fi
  # Gone: its pid may be given to another program.
  sed -i "/^$pid\$/d" "$started"
}

bench_cleanup() {
  local pid
  while read -r pid; do stop_program "$pid"; done <"$started"
  "$peers/emulators.sh" stop "$scratch"
  "$peers/desktop-session.sh" stop "$scratch/desktop" 2>/dev/null || true
  rm -rf "$scratch"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

start_desktop_and_emulators() {
  echo "starting the desktop and the emulators..."
  "$peers/desktop-session.sh" start "$scratch/desktop" >/dev/null
  "$peers/emulators.sh" start "$scratch"
  firestore=$(cat "$scratch/firestore/address")
  auth=$(cat "$scratch/auth/address")
  display=$(cat "$scratch/desktop/display")
  bus=$(cat "$scratch/desktop/address")
  node_env=(env NODE_PATH="$MIRVON_PEER_MODULES" FIRESTORE_EMULATOR_HOST="$firestore" METADATA_SERVER_DETECTION=none)
}

add_member() {
  local name=$1 open=$2 done_count=$3 folder="$scratch/$1" seeded
  mkdir -p "$folder/data/Mirvon" "$folder/home" "$folder/cache"
  echo "seeding $name: $open open and $done_count finished tasks..."
  seeded=$(date +%s)
  "${node_env[@]}" node "$member" seed "$auth" "$project" "$open" "$done_count" >"$folder/account.json"
  echo "  seeded in $(( $(date +%s) - seeded )) s"
  # The saved session the app reads at start (and moves into a keyring when
  # one runs), so it starts signed in without the sign-in window.
  ACCOUNT="$(cat "$folder/account.json")" node -e '
    const a = JSON.parse(process.env.ACCOUNT);
    const expires = new Date(Date.now() + a.expiresIn * 1000).toISOString().replace(/\.\d+Z$/, "Z");
    console.log(JSON.stringify({ uid: a.uid, email: a.email, displayName: "Sam Sample",
      idToken: a.idToken, refreshToken: a.refreshToken, expiresAt: expires }));' >"$folder/data/Mirvon/session.json"
  "$here/scripts/emulator-config.sh" "$folder/config" "$project" "$bundle" "$auth" "$firestore"
}

member_uid() { node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).uid)' "$scratch/$1/account.json"; }

member_env() {
  local folder="$scratch/$1"
  member_run=(env -u MIRVON_MOCK DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" QT_QPA_PLATFORM=xcb
    MIRVON_REPORT_READY=1 HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/data"
    XDG_CACHE_HOME="$folder/cache")
}

launch_until() {
  local pattern=$1 out=$2 reply
  shift 3
  reply=$("${member_run[@]}" /usr/bin/python3 "$here/bench/launch-until.py" "$out" "$pattern" 600 -- "$@") ||
    { echo "$1 showed no line matching '$pattern'; its error output:" >&2; cat "$out.err" >&2; exit 1; }
  read -r launched_pid launched_ms <<<"$reply"
  echo "$launched_pid" >>"$started"
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

settle() {
  local pid=$1 window=$2 quiet=${3:-} began before share
  began=$(date +%s)
  while :; do
    before=$(cpu_ticks "$pid")
    sleep "$window"
    kill -0 "$pid" 2>/dev/null || { echo "Process $pid ended while settling." >&2; exit 1; }
    share=$(awk -v t="$(( $(cpu_ticks "$pid") - before ))" -v hz="$ticks_per_second" -v s="$window" \
      'BEGIN { printf "%.0f", 100 * t / hz / s }')
    [[ -n "$quiet" ]] || printf '  settling %4d s  %8s MB  CPU %3s %%\n' "$(( $(date +%s) - began ))" "$(rss_mb "$pid")" "$share"
    ((share < 10)) && return 0
    (( $(date +%s) - began < 600 )) || { echo "  still busy after 10 minutes; going on anyway"; return 0; }
  done
}
