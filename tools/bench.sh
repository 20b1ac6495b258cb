#!/usr/bin/env bash
# Builds and runs one benchmark: bash tools/bench.sh expr [benchmark arguments]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
NAME="${1:?usage: tools/bench.sh NAME}"
shift
bash "$ROOT/tools/build.sh" --target "bench_$NAME" >/dev/null
exec "$BUILD_DIR/bench/$NAME/bench_$NAME" "$@"
