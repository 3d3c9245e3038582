#!/usr/bin/env bash
# What the idle monitor costs, beside a bare once-a-second clock (`xclock -update 1`), xeyes,
# conky (bench/peers/conky.conf) and the floor program (bench/floor.cpp: libX11 + Xext, one
# shared-memory image, one put a second) with and without the program's per-second system work
# (`bench_floor --work`: its libraries loaded, its /proc files read, its areas put and flushed
# as it puts them), all in ONE run on one private Xvfb:
#   - idle CPU (nanosecond run time of /proc/PID/task/*/schedstat) over a window of
#     $window seconds that starts after the program's first ten-second trim, all programs
#     measured over the same window;
#   - resident size and PSS (/proc/PID/smaps_rollup) at the end of that window;
#   - system calls a second while idle (strace -c -f -p over 10 s, all at once);
#   - where the program's resident pages are (its largest mappings in /proc/PID/smaps);
#   - exec -> window mapped and the first complete frame (bench_first_frame), beside xeyes and
#     the floor;
#   - the status tick beside the raw reading of its /proc files (bench_tick).
#
#   bench/footprint.sh [window seconds] [start-up runs]   (defaults 30 and 9)
# ORVANE_PROGRAM names another build of the program to measure (an older one, to compare).
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
window=${1:-30}
runs=${2:-9}
build=${ORVANE_BUILD_DIR:-$root/build}
program=${ORVANE_PROGRAM:-$build/app/orvane}
# The program trims 10 s after it starts; measure from a little after that.
after_trim=11

source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
source "$root/scripts/lib/process_figures.sh"
need_packages xvfb conky-std x11-apps procps strace libxdamage-dev
for target in orvane bench_floor bench_tick bench_first_frame; do
  ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" --target "$target" >/dev/null
done

work=$(mktemp -d)
declare -A pid=()
names=(orvane xclock xeyes conky floor floorwork)
cleanup() {
  local n
  for n in "${!pid[@]}"; do kill "${pid[$n]}" 2>/dev/null || true; done
  for n in "${!pid[@]}"; do wait "${pid[$n]}" 2>/dev/null || true; done
  stop_private_display
  rm -rf "$work"
}
trap cleanup EXIT
start_private_display
home=$work/home
mkdir -p "$home"

launch() {
  local name=$1
  shift
  (cd "$work" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    exec "$@" >"$work/$name.log" 2>&1) &
  pid[$name]=$!
}

launch orvane "$program"
launch xclock xclock -update 1
launch xeyes xeyes
launch conky conky -c "$root/bench/peers/conky.conf"
launch floor "$build/bench/bench_floor"
launch floorwork "$build/bench/bench_floor" --work
sleep "$after_trim"
for n in "${names[@]}"; do
  kill -0 "${pid[$n]}" 2>/dev/null || { echo "$n ended early:" >&2; cat "$work/$n.log" >&2; exit 1; }
done

declare -A ns0=() ns1=()
t0=$(now_us)
for n in "${names[@]}"; do ns0[$n]=$(run_ns "${pid[$n]}"); done
server0=$(run_ns "$private_display_pid")
sleep "$window"
t1=$(now_us)
for n in "${names[@]}"; do ns1[$n]=$(run_ns "${pid[$n]}"); done
server1=$(run_ns "$private_display_pid")
elapsed_us=$((t1 - t0))

declare -A rss=() pss=()
for n in "${names[@]}"; do
  rss[$n]=$(rollup_kb "${pid[$n]}" Rss)
  pss[$n]=$(rollup_kb "${pid[$n]}" Pss)
done
smaps_top=$(awk '
  /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anonymous]") }
  $1 == "Rss:" { rss[name] += $2 }
  END { for (n in rss) if (rss[n] > 0) printf "%6d kB  %s\n", rss[n], n }' "/proc/${pid[orvane]}/smaps" |
  sort -rn | head -14)

# System calls while idle: every program traced over the same 10 s.
declare -A tracer=()
for n in "${names[@]}"; do
  timeout -s INT 10 strace -c -f -p "${pid[$n]}" -o "$work/$n.strace" 2>/dev/null &
  tracer[$n]=$!
done
for n in "${names[@]}"; do wait "${tracer[$n]}" 2>/dev/null || true; done
calls() { awk '$NF == "total" { print $(NF - 2) ~ /^[0-9]+$/ ? $(NF - 2) : $(NF - 1) }' "$work/$1.strace"; }

echo "One run, private Xvfb ($DISPLAY), $(date -u '+%Y-%m-%d %H:%M UTC'); idle window ${window} s from ${after_trim} s after start."
printf '%-9s %16s %10s %10s %14s\n' program "idle CPU % core" "RSS MiB" "PSS MiB" "syscalls / s"
for n in "${names[@]}"; do
  c=$(calls "$n")
  awk -v n="$n" -v ns=$((ns1[$n] - ns0[$n])) -v us="$elapsed_us" -v rss="${rss[$n]}" -v pss="${pss[$n]}" -v c="${c:-0}" \
    'BEGIN { printf "%-9s %16.4f %10.2f %10.2f %14.1f\n", n, ns / 1e3 / us * 100, rss / 1024, pss / 1024, c / 10 }'
done
awk -v ns=$((server1 - server0)) -v us="$elapsed_us" 'BEGIN { printf "(Xvfb meanwhile: %.4f %% of a core)\n", ns / 1e3 / us * 100 }'
awk -v o=$((ns1[orvane] - ns0[orvane])) -v x=$((ns1[xclock] - ns0[xclock])) -v us="$elapsed_us" 'BEGIN {
  cpu = o / 1e3 / us * 100; clock = x / 1e3 / us * 100; limit = (1.2 * clock > 0.02 ? 1.2 * clock : 0.02)
  printf "orvane idle CPU %.4f %%, target <= max(0.02 %%, 1.2 x xclock = %.4f %%) = %.4f %%: %s\n",
         cpu, 1.2 * clock, limit, cpu <= limit ? "met" : "missed" }'
awk -v o=$((ns1[orvane] - ns0[orvane])) -v f=$((ns1[floorwork] - ns0[floorwork])) -v rss="${rss[orvane]}" 'BEGIN {
  if (f > 0) printf "orvane idle CPU / the floor doing the same system work: %.2f\n", o / f
  printf "orvane resident size %.2f MiB, target <= 5 MiB: %s\n", rss / 1024, rss <= 5 * 1024 ? "met" : "missed" }'
echo
echo "orvane's resident pages by mapping (largest first):"
echo "$smaps_top"
for n in "${names[@]}"; do kill "${pid[$n]}" 2>/dev/null || true; wait "${pid[$n]}" 2>/dev/null || true; done
pid=()

echo
echo "Start-up, $runs runs each (median ms from the spawn):"
for line in "orvane|--main-window -- $program" "xeyes|-- xeyes" "floor|-- $build/bench/bench_floor"; do
  name=${line%%|*}
  read -r -a args <<<"${line#*|}"
  echo "== $name"
  HOME=$home "$build/bench/bench_first_frame" --runs "$runs" "${args[@]}" | tail -n 2
done

echo
echo "Status tick (headless, real figures):"
"$build/bench/bench_tick" 3000
