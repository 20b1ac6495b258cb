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
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DDOLMA_SANITIZE="$SAN" >/dev/null
# Several builds at once on one machine (worktrees) hold back while the load is high.
cmake --build "$BUILD_DIR" -j"$(nproc)" "$@" -- -l"$(( $(nproc) * 2 ))"
