#!/usr/bin/env bash
# System calls of the shared workloads through compiled xBase: a table of 20,000 records with three
# indexes, then 30,000 appends and 10,000 record-locked updates, each counted by strace -c.
#   bash bench/workload/syscalls.sh
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
command -v strace >/dev/null || { echo "strace is not installed (apt-get install strace)" >&2; exit 1; }
bash "$ROOT/tools/build.sh" --target xbeval >/dev/null
XB="$BUILD_DIR/tools/xbeval/xbeval"
HERE="$ROOT/bench/workload/syscalls"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
for run in appends updates; do
  rm -rf "$WORK/t" && mkdir -p "$WORK/t"
  "$XB" -C "$WORK/t" < "$HERE/make.xb" >/dev/null
  echo "== $run"
  strace -c -f -o "$WORK/$run.txt" "$XB" -C "$WORK/t" < "$HERE/$run.xb" >/dev/null
  grep -E 'calls|fcntl|pwrite|pread' "$WORK/$run.txt"
done
