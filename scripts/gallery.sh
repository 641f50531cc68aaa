#!/usr/bin/env bash
# Builds the gallery programs and has them write a picture of every window and
# its states, on the sample data, to one folder for a person to look at.
#   gallery.sh [folder]   default: build/gallery
# Uses build/ (configured with the tests, as build.sh all does), so it first
# installs what the tests' build needs.
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL, else one per core.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
folder="${1:-$build/gallery}"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
"$here/scripts/install-deps.sh" app tests
if ! grep -qs '^MIRVON_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DMIRVON_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel "$jobs" --target mirvon_gallery window_shots
mkdir -p "$folder"
# Offscreen, in a fixed zone and language so dates and times read the same
# on every machine.
QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LANG=en_US.UTF-8 \
  "$build/tests/gallery/mirvon_gallery" "$folder"
# The main window's and the popover's states, each reached as a member does.
QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LANG=en_US.UTF-8 \
  "$build/tests/gallery/window_shots" "$folder/main-window"
