#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked keyring of its own:
#   with-keyring.sh COMMAND [ARGS...]
# The keyring's files go to a temporary folder, never the user's own keyrings.
# The bus starts none of the machine's services (see test-session-bus.conf).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages dbus, gnome-keyring); run scripts/install-deps.sh." >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session --config-file="$here/test-session-bus.conf" -- bash -c '
  echo -n test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' with-keyring "$@"
