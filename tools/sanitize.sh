#!/usr/bin/env bash
# Builds the tree with the address and undefined-behaviour sanitizers into build-san/ and runs
# the tests there: any finding fails the run. The tests that drive a program in a tmux pane
# are left to the plain run (their deadlines do not allow for the sanitizers' pace); arguments
# go to ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${SAN_BUILD_DIR:-$ROOT/build-san}"
bash "$ROOT/tools/setup.sh"
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Lightly optimised (the suite would take too long at -O0), with line tables for the reports'
# frames: full debug information at -O2 doubles the time and memory of every instrumented compile.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOLMA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DDOLMA_BENCH=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(bash "$ROOT/tools/jobs.sh")" -- -l"$(( $(nproc) * 2 ))"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" -LE terminal "$@"
