#!/usr/bin/env bash
# Prints how many compilers may run at once: one a processor, fewer when the memory available
# would not hold that many (a compiler of our largest files needs up to $1 GB, 1.5 by default).
# An instrumented build of sixteen at once filled a 24 GB machine and the kernel killed one.
set -euo pipefail
# JOBS fixes the number (several builds sharing one machine).
if [ -n "${JOBS:-}" ]; then echo "$JOBS"; exit 0; fi
per_job_kb="$(awk -v g="${1:-1.5}" 'BEGIN{printf "%d", g * 1024 * 1024}')"
avail_kb="$(awk '/^MemAvailable:/{print $2}' /proc/meminfo 2>/dev/null || echo 0)"
jobs="$(nproc)"
if [ "${avail_kb:-0}" -gt 0 ]; then
  by_memory=$(( avail_kb / per_job_kb ))
  [ "$by_memory" -lt 1 ] && by_memory=1
  [ "$by_memory" -lt "$jobs" ] && jobs="$by_memory"
fi
echo "$jobs"
