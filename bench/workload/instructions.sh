#!/usr/bin/env bash
# Instructions the block appends, the EVALs of a parameter block and the record-locked updates of
# an indexed field (on the table of syscalls/make.xb, made uncounted) take through compiled xBase,
# counted by callgrind: a figure that, unlike the time, does not drift with the machine (it leaves
# out the system's share, which the locked updates' time is mostly made of). A second tree (a
# worktree of an older commit) is counted the same way for a ratio.
#   bash bench/workload/instructions.sh [OTHER_TREE]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
HERE="$ROOT/bench/workload/instructions"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
count() {  # tree script -> instructions
  rm -rf "$WORK/t" && mkdir -p "$WORK/t"
  local script="$HERE/$2.xb"
  if [ "$2" = updates ]; then
    "$1/build/tools/xbeval/xbeval" -C "$WORK/t" <"$ROOT/bench/workload/syscalls/make.xb" >/dev/null
    script="$ROOT/bench/workload/syscalls/updates.xb"
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1/build/tools/xbeval/xbeval" -C "$WORK/t" \
    <"$script" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d ,
}
trees=("$ROOT")
[ $# -ge 1 ] && trees+=("$(cd "$1" && pwd)")
for t in "${trees[@]}"; do (cd "$t" && bash tools/build.sh --target xbeval >/dev/null); done
for run in appends eval updates; do
  head="$(count "$ROOT" "$run")"
  if [ ${#trees[@]} -gt 1 ]; then
    other="$(count "${trees[1]}" "$run")"
    echo "$run: $head instructions here, $other there, ratio $(awk -v a="$head" -v b="$other" 'BEGIN{printf "%.3f", a/b}')"
  else
    echo "$run: $head instructions"
  fi
done
