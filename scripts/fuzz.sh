#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into a build folder of their own and runs each
# for a bounded number of inputs from its corpus in fuzz/corpus/. A crash, a
# sanitizer finding or an input slower than the timeout fails the run; the
# input that did it is kept under <build>/findings/.
#   scripts/fuzz.sh [BUILD_DIR]        (default: build/fuzz-clang)
# FUZZ_RUNS scales the number of inputs (default 1); FUZZ_JOBS the build jobs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/fuzz-clang}"
third_party="${MIRVON_THIRD_PARTY:-$here/third_party/node_modules}"

for tool in clang++-14 clang-14; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (Debian: clang-14 libclang-rt-14-dev)" >&2; exit 1; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
# Quiet when it works; the whole log when it does not.
if ! { CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DMIRVON_FUZZ=ON -DMIRVON_THIRD_PARTY="$third_party" "${launcher[@]}" &&
       cmake --build "$build" --parallel "${FUZZ_JOBS:-$(nproc)}"; } >"$build/build.log" 2>&1; then
  grep -E -A8 "error|FAILED" "$build/build.log" | head -n 80 >&2 || tail -n 40 "$build/build.log" >&2
  echo "fuzz.sh: the fuzz targets did not build (whole log: $build/build.log)" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Inputs per target, each a few seconds' worth on one core.
declare -A runs=([daily_line]=30000 [quick_add]=60000 [records]=60000 [identity_reply]=60000 [listen_stream]=60000
                 [stored_row]=60000)
findings="$build/findings"
mkdir -p "$findings"
for name in daily_line quick_add records identity_reply listen_stream stored_row; do
  # New inputs go to a scratch folder; the corpus in the repository stays as it is.
  scratch="$(mktemp -d)"
  count=$(( ${runs[$name]} * ${FUZZ_RUNS:-1} ))
  start=$(date +%s%N)
  if ! "$build/fuzz/fuzz_$name" -runs="$count" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" "$scratch" "$here/fuzz/corpus/$name" >"$findings/$name.log" 2>&1; then
    rm -rf "$scratch"
    tail -n 60 "$findings/$name.log" >&2
    echo "fuzz.sh: fuzz_$name found a fault; the input is in $findings/" >&2
    exit 1
  fi
  rm -rf "$scratch"
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  printf 'fuzz_%s: %s inputs in %d.%03d s, no finding\n' "$name" "$count" $((elapsed / 1000)) $((elapsed % 1000))
done
