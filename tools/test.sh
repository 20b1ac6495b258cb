#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/build.sh"
cd "$BUILD_DIR"
if ctest --output-on-failure -j"$(nproc)" "$@"; then exit 0; fi
# The terminal tests drive a real tmux pane and read its screen with
# deadlines; under a full machine one may miss its moment. Such a test, and
# only such, gets one more run alone; any other failure fails the run.
failed="$(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log)"
if [ -z "$failed" ] || grep -qvE '^(Terminal|TerminalInTmux|FrameInTmux)\.' <<<"$failed"; then exit 1; fi
echo "== terminal tests run again alone:" $failed
ctest --output-on-failure -j1 --rerun-failed
