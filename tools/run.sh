#!/usr/bin/env bash
# Builds the program and starts it: bash tools/run.sh [--upgrade] [DATA_DIRECTORY] [$ | BATCH_CODE]
# The data directory defaults to ./data and is created ready for use when it does not exist.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/build.sh" --target dolma >/dev/null
exec "$BUILD_DIR/src/app/dolma" "$@"
