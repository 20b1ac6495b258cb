#!/usr/bin/env bash
# Builds the program and starts it on a data directory (default ./data).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/build.sh" --target dolma >/dev/null
DATA="${1:-data}"
[ $# -gt 0 ] && shift
exec "$BUILD_DIR/src/app/dolma" "$DATA" "$@"
