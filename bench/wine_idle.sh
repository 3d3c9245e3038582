#!/usr/bin/env bash
# Idle cost of the 64-bit orvane.exe under Wine beside a bare Windows status window
# (bench/windows/bare_status_window.cpp: a popup of the same size whose one-second timer asks for the
# memory status and repaints a small rectangle), both in one fresh Wine prefix on one private
# Xvfb, in one run: shares of a machine swing too much between runs for anything but ratios
# taken side by side to count. Three phases of the given length, the pointer
#   away      on a spot of the screen that neither window covers,
#   on orvane resting on a bare spot of orvane.exe's window,
#   on bare   resting on the bare window,
# each first without a tracer (CPU: the run time of all threads, /proc/PID/task/*/schedstat),
# then the same length under strace (system calls a second, and how often /proc/meminfo,
# /proc/uptime and ~/.Xdefaults were opened).
#
#   bench/wine_idle.sh [seconds]   (default 20; the Windows tree from $ORVANE_WIN64_DIR or ./build-win64)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
win=${ORVANE_WIN64_DIR:-$root/build-win64}

source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
source "$root/scripts/lib/process_figures.sh"
need_packages xvfb xdotool strace wine wine64
if [[ ! -f $win/CMakeCache.txt ]]; then
  ORVANE_WIN64_DIR=$win ORVANE_WIN32_DIR=$(mktemp -d) "$root/scripts/build-windows.sh" >/dev/null
fi
cmake -S "$root" -B "$win" -DORVANE_BENCH=ON >/dev/null
cmake --build "$win" --target orvane bench_bare_window >/dev/null

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  stop_private_display
  rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal, the cleanup still runs: no Wine server or X server is left behind.
trap 'exit 130' INT TERM
# Large enough for both windows side by side: orvane.exe centres itself, the bare window sits
# at the top-left.
start_private_display 1600x1200x24
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1

wine "$win/app/orvane.exe" >/dev/null 2>&1 &
orvane=$!
pids+=("$orvane")
wine "$win/bench/bench_bare_window.exe" >/dev/null 2>&1 &
bare=$!
pids+=("$bare")
xdotool search --sync --onlyvisible --name '^Orvane' >/dev/null
xdotool search --sync --onlyvisible --name '^bare status window$' >/dev/null
# Past the start-up and the first working-set trims.
sleep 12

# CPU percent of process $1 over $seconds, run time in ns sampled at both ends.
declare -A cpu calls meminfo uptime xdefaults
measure() {
  local phase=$1 name pid t0 t1 a0 a1 b0 b1
  a0=$(run_ns "$orvane") b0=$(run_ns "$bare") t0=$(now_us)
  sleep "$seconds"
  a1=$(run_ns "$orvane") b1=$(run_ns "$bare") t1=$(now_us)
  cpu[$phase,orvane]=$(awk -v n=$((a1 - a0)) -v us=$((t1 - t0)) 'BEGIN { printf "%.4f", n / (us * 10) }')
  cpu[$phase,bare]=$(awk -v n=$((b1 - b0)) -v us=$((t1 - t0)) 'BEGIN { printf "%.4f", n / (us * 10) }')
  local tracers=()
  for name in orvane bare; do
    [[ $name == orvane ]] && pid=$orvane || pid=$bare
    timeout --signal=INT "$seconds" strace -f -qq -o "$work/$phase.$name" -p "$pid" 2>/dev/null &
    tracers+=($!)
  done
  wait "${tracers[@]}" || true
  for name in orvane bare; do
    local f=$work/$phase.$name
    calls[$phase,$name]=$(awk -v s="$seconds" '!/resumed>/ { n++ } END { printf "%.1f", n / s }' "$f")
    meminfo[$phase,$name]=$(awk -v s="$seconds" '/open.*\/proc\/meminfo/ { n++ } END { printf "%.2f", n / s }' "$f")
    uptime[$phase,$name]=$(awk -v s="$seconds" '/open.*\/proc\/uptime/ { n++ } END { printf "%.2f", n / s }' "$f")
    xdefaults[$phase,$name]=$(awk -v s="$seconds" '/open.*\.Xdefaults/ { n++ } END { printf "%.2f", n / s }' "$f")
  done
}

read -r ox oy < <(xdotool search --onlyvisible --name '^Orvane' getwindowgeometry --shell | \
  awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }')
xdotool mousemove 1590 1190
measure away
xdotool mousemove $((ox + 300)) $((oy + 150))
measure on_orvane
xdotool mousemove 300 150
measure on_bare

printf '\nIdle under Wine, %s s a phase, %s\n\n' "$seconds" "$(wine --version)"
printf '| pointer | program | CPU %% | system calls/s | /proc/meminfo opens/s | /proc/uptime opens/s | ~/.Xdefaults opens/s |\n'
printf '|---|---|---|---|---|---|---|\n'
for phase in away on_orvane on_bare; do
  for name in orvane bare; do
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "${phase//_/ }" "$name" "${cpu[$phase,$name]}" \
      "${calls[$phase,$name]}" "${meminfo[$phase,$name]}" "${uptime[$phase,$name]}" "${xdefaults[$phase,$name]}"
  done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf '\norvane resting / away: CPU %s (target <= 1.5), calls %s\n' \
  "$(ratio "${cpu[on_orvane,orvane]}" "${cpu[away,orvane]}")" "$(ratio "${calls[on_orvane,orvane]}" "${calls[away,orvane]}")"
printf 'orvane / bare window, pointer away: CPU %s (target <= 1.2), calls %s\n' \
  "$(ratio "${cpu[away,orvane]}" "${cpu[away,bare]}")" "$(ratio "${calls[away,orvane]}" "${calls[away,bare]}")"
