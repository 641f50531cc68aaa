#!/usr/bin/env bash
# Configures and builds into build/, or the folder MIRVON_BUILD_DIR names
# (what scripts/install-deps.sh installed is assumed).
#   build.sh app   the app alone (build/bin/mirvon) and what `cmake --install` and
#                  `cpack` copy beside it; a first configure leaves the tests and
#                  benchmarks out, a build folder that has them keeps them
#   build.sh all   the app, the tests and the benchmarks
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL, else one per core.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRVON_BUILD_DIR:-$here/build}"
what=${1:-app}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
configure=(cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")

case "$what" in
app)
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    "${configure[@]}" -DMIRVON_BUILD_TESTS=OFF -DMIRVON_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --parallel "$jobs" --target mirvon
  ;;
all)
  "${configure[@]}" -DMIRVON_BUILD_TESTS=ON -DMIRVON_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --parallel "$jobs"
  ;;
*) echo "usage: $0 app|all" >&2; exit 2 ;;
esac
