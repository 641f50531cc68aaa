#!/usr/bin/env bash
# Builds and starts the app. Without a configured service it shows the sample
# member and data (mock mode).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh"
config="${XDG_CONFIG_HOME:-$HOME/.config}/mirvon/mirvon-config.json"
if [[ -z "${MIRVON_MOCK:-}" ]] && ! { [[ -f "$config" ]] && grep -q '"apiKey" *: *"[^"]' "$config"; }; then
  export MIRVON_MOCK=1
fi
exec "$here/build/bin/mirvon" "$@"
