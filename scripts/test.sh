#!/usr/bin/env bash
# Builds everything and runs every test; the tests start their own peers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh"
# Tools and tests talk only to loopback.
export METADATA_SERVER_DETECTION=none CI=true
ctest --test-dir "$here/build" --output-on-failure --parallel "$(nproc)" "$@"
