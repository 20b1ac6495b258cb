#!/usr/bin/env bash
# Builds and runs one libFuzzer target of fuzz/ under ASan and UBSan:
#   bash tools/fuzz.sh NAME SECONDS [libFuzzer arguments]    (NAME: expr picture dbf dbt ntx journal package)
#   bash tools/fuzz.sh --all SECONDS                         (each target in turn, as CI does)
# The seed corpus fuzz/corpus/NAME is copied into the build's working corpus, so the repository's
# seeds stay small; inputs that crash are written to BUILD_DIR/artifacts/NAME and the run fails.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-fuzz}"
TARGETS=(expr picture dbf dbt ntx journal package)
NAME="${1:?usage: tools/fuzz.sh NAME|--all SECONDS}"
SECONDS_="${2:?usage: tools/fuzz.sh NAME|--all SECONDS}"
shift 2
bash "$ROOT/tools/setup.sh"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDOLMA_FUZZ=ON -DDOLMA_TESTS=OFF -DDOLMA_BENCH=OFF >/dev/null
fi
run_one() {
  local name="$1" secs="$2"
  shift 2
  cmake --build "$BUILD_DIR" -j"$(bash "$ROOT/tools/jobs.sh")" --target "fuzz_$name" >/dev/null
  local corpus="$BUILD_DIR/corpus/$name" artifacts="$BUILD_DIR/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$ROOT/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz $name ${secs}s"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$BUILD_DIR/fuzz/fuzz_$name" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$corpus"
}
if [ "$NAME" = "--all" ]; then
  for t in "${TARGETS[@]}"; do run_one "$t" "$SECONDS_" "$@"; done
else
  run_one "$NAME" "$SECONDS_" "$@"
fi
