# Sourced by the peer scripts.
# peer_wait STATE_DIR PATTERN TENTHS: waits until the peer started in
# STATE_DIR (pid in STATE_DIR/pid, output in STATE_DIR/log) logs PATTERN.
# Fails when the peer exits first or TENTHS tenths of a second pass.
peer_wait() {
  local state=$1 pattern=$2 tenths=$3
  for _ in $(seq 1 50); do [[ -s "$state/pid" ]] && break; sleep 0.1; done
  for _ in $(seq 1 "$tenths"); do
    grep -q "$pattern" "$state/log" 2>/dev/null && return 0
    kill -0 "$(cat "$state/pid")" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
