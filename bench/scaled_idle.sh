#!/usr/bin/env bash
# What a dense screen costs the idle program: the window at 1x and at 2x (ORVANE_SCALE), each
# alone on its own private Xvfb of 1920 x 1200, measured over the same length of idle time
# from a little after the first ten-second trim:
#   - the program's CPU (nanosecond run time of /proc/PID/task/*/schedstat), and the X
#     server's meanwhile (it copies four times the pixels of each changed area at 2x);
#   - resident size and PSS at the end (/proc/PID/smaps_rollup).
#
#   bench/scaled_idle.sh [window seconds] [scales...]   (defaults 30, and 1 2)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
window=${1:-30}
shift || true
scales=("$@")
[[ ${#scales[@]} -gt 0 ]] || scales=(1 2)
build=${ORVANE_BUILD_DIR:-$root/build}
after_trim=11

source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
source "$root/scripts/lib/process_figures.sh"
need_packages xvfb procps
ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" --target orvane >/dev/null

program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  stop_private_display
}
trap cleanup EXIT

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); each scale on its own private Xvfb 1920x1200x24; idle window ${window} s from ${after_trim} s after start."
printf '%-6s %12s %16s %16s %10s %10s\n' scale window "idle CPU % core" "Xvfb % core" "RSS MiB" "PSS MiB"
for scale in "${scales[@]}"; do
  start_private_display 1920x1200x24
  ORVANE_SCALE=$scale "$build/app/orvane" >/dev/null 2>&1 &
  program_pid=$!
  sleep "$after_trim"
  kill -0 "$program_pid" 2>/dev/null || { echo "orvane ended early at scale $scale" >&2; exit 1; }
  size=$(xwininfo -root -tree | awk '/"orvane" "Orvane"/ { print $(NF - 1); exit }')
  t0=$(now_us); p0=$(run_ns "$program_pid"); x0=$(run_ns "$private_display_pid")
  sleep "$window"
  t1=$(now_us); p1=$(run_ns "$program_pid"); x1=$(run_ns "$private_display_pid")
  rss=$(rollup_kb "$program_pid" Rss)
  pss=$(rollup_kb "$program_pid" Pss)
  awk -v s="$scale" -v size="${size%%+*}" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v us=$((t1 - t0)) -v rss="$rss" -v pss="$pss" \
    'BEGIN { printf "%-6s %12s %16.4f %16.4f %10.2f %10.2f\n", s, size, p / 1e3 / us * 100, x / 1e3 / us * 100, rss / 1024, pss / 1024 }'
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  stop_private_display
done
