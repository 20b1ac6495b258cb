#!/usr/bin/env bash
# Configures and builds into build/ (Release). BUILD_DIR and BUILD_TYPE override;
# BUILD_TYPE=Debug also turns the sanitizers on.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
SAN=OFF
[ "$BUILD_TYPE" = "Debug" ] && SAN=ON
bash "$ROOT/tools/setup.sh"
# Worktrees of one repository share compiled objects through ccache: paths are
# taken relative to the tree, and the build folder does not enter the hash.
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DDOLMA_SANITIZE="$SAN" \
  "${LAUNCHER[@]}" >/dev/null
# Several builds at once on one machine (worktrees) hold back while the load is high.
cmake --build "$BUILD_DIR" -j"$(bash "$ROOT/tools/jobs.sh")" "$@" -- -l"$(( $(nproc) * 2 ))"
