# Sourced by the runner scripts that start a private desktop: the peers they
# start, each in a process group of its own, and their end.
#   in_group COMMAND [ARGS...]   starts it in the background, in a new group
#   stop_groups                  ends every group started (TERM, then KILL)
groups=()

in_group() {
  setsid "$@" </dev/null &
  groups+=($!)
}

stop_groups() {
  local pid
  for pid in "${groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${groups[@]}"; do
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
}
