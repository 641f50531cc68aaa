#!/usr/bin/env bash
# Installs everything the tests need (the emulators first, so a missing one stops
# it before the build), builds everything and runs every test; the tests start
# their own peers. Arguments go to ctest; jobs: CTEST_PARALLEL_LEVEL, else one per core.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh" peers app tests
"$here/scripts/build.sh" all
# Tools and tests talk only to loopback.
export METADATA_SERVER_DETECTION=none CI=true
ctest --test-dir "$here/build" --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
