#!/usr/bin/env bash
# Installs what the app needs, builds the app alone and starts it. Without a
# configured service it shows the sample member and data (mock mode).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh" app
"$here/scripts/build.sh" app
config="${XDG_CONFIG_HOME:-$HOME/.config}/mirvon/mirvon-config.json"
if [[ -z "${MIRVON_MOCK:-}" ]] && ! { [[ -f "$config" ]] && grep -q '"apiKey" *: *"[^"]' "$config"; }; then
  export MIRVON_MOCK=1
fi
exec "$here/build/bin/mirvon" "$@"
