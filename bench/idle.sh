#!/usr/bin/env bash
# Idle cost beside other desktop monitors: the program, conky (bench/peers/conky.conf: memory
# and processor figures in its own window, once a second) and gkrellm (its default panels,
# cpu and mem, with the update rate lowered to once a second by
# bench/peers/gkrellm-user-config) each run alone for the same time in one private Xvfb.
# For each: the CPU share (utime + stime of /proc/PID/stat over wall time, and the
# nanosecond run time of /proc/PID/task/*/schedstat over the same span, with the X server's
# own run time over that span beside it, as drawing costs the server too), and the resident
# size (VmRSS) at the end; for the program also the resident size just after its working-set
# trims, which it makes every 10 s from its start.
#
#   bench/idle.sh [seconds]      (default 60; the program from $ORVANE_BUILD_DIR or ./build)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${ORVANE_BUILD_DIR:-$root/build}
# The start-up is measured on its own (bench/startup.sh); the idle share leaves it out.
settle=2

source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
source "$root/scripts/lib/process_figures.sh"
need_packages xvfb conky-std gkrellm x11-apps procps
[[ -x $build/app/orvane ]] || ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" --target orvane >/dev/null

work=$(mktemp -d)
child=
cleanup() {
  if [[ -n $child ]]; then kill "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
  stop_private_display
  rm -rf "$work"
}
trap cleanup EXIT
start_private_display

# Every program gets the same fresh home, so no one's own settings take part.
home=$work/home
mkdir -p "$home/.gkrellm2"
cp "$root/bench/peers/gkrellm-user-config" "$home/.gkrellm2/user-config"

ticks_per_second=$(getconf CLK_TCK)

# One line per sample: seconds since spawn, utime + stime in ticks, run time in ns summed
# over the threads, VmRSS in kB, the X server's run time in ns. Read with builtins, so the
# sampling costs the machine little and the measured process nothing.
sample() {
  local pid=$1 t0=$2 stat ns=0 rss=0 line task run f server=0
  read -r stat <"/proc/$pid/stat" || return 1
  stat=${stat##*) }  # the name in parentheses may hold blanks
  # Fields 14 and 15 of the whole line (utime, stime) are the 12th and 13th after the name.
  read -r -a f <<<"$stat"
  for task in /proc/"$pid"/task/*/schedstat; do
    read -r run _ <"$task" 2>/dev/null && ns=$((ns + run))
  done
  while read -r line; do
    [[ $line == VmRSS:* ]] && { read -r _ rss _ <<<"$line"; break; }
  done <"/proc/$pid/status"
  for task in /proc/"$private_display_pid"/task/*/schedstat; do
    read -r run _ <"$task" 2>/dev/null && server=$((server + run))
  done
  local us=$(($(now_us) - t0))
  printf '%d.%06d %d %d %d %d\n' $((us / 1000000)) $((us % 1000000)) $((f[11] + f[12])) "$ns" "$rss" "$server"
}

# run NAME COMMAND...: starts it, samples it four times a second for $seconds, ends it, and
# prints NAME and its figures (see the awk below).
run() {
  local name=$1
  shift
  local t0
  t0=$(now_us)
  (cd "$work" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    exec "$@" >"$work/$name.log" 2>&1) &
  child=$!
  local samples=$work/$name.samples deadline=$((t0 + seconds * 1000000))
  : >"$samples"
  while (($(now_us) < deadline)); do
    sample "$child" "$t0" >>"$samples" || { echo "$name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    sleep 0.25
  done
  sample "$child" "$t0" >>"$samples"
  kill "$child"
  wait "$child" 2>/dev/null || true
  child=
  # CPU over the whole run, and idle (from $settle s on); RSS at the end, the least after
  # 10 s, and at the last trim (the first sample at least 0.25 s after the last multiple of
  # 10 s: the trim runs a few milliseconds after start-up plus k x 10 s).
  awk -v name="$name" -v hz="$ticks_per_second" -v settle="$settle" '
    { t[NR] = $1; tick[NR] = $2; ns[NR] = $3; rss[NR] = $4; x[NR] = $5 }
    $1 >= settle && !s { s = NR }
    $1 >= 10 && (min == "" || $4 < min) { min = $4 }
    { k = int(($1 - 0.25) / 10); if (k >= 1 && k != lastk) { lastk = k; trim = $4 } }
    END {
      e = NR
      run = tick[e] / hz / t[e] * 100
      idle = (tick[e] - tick[s]) / hz / (t[e] - t[s]) * 100
      sched = (ns[e] - ns[s]) / 1e9 / (t[e] - t[s]) * 100
      server = (x[e] - x[s]) / 1e9 / (t[e] - t[s]) * 100
      printf "%s %.4f %.4f %.4f %.1f %.1f %.1f %.4f\n", name, run, idle, sched, rss[e] / 1024, min / 1024, trim / 1024, server
    }' "$samples"
}

results=$work/results
{
  run orvane "$build/app/orvane"
  run conky conky -c "$root/bench/peers/conky.conf"
  run gkrellm gkrellm
} >"$results"

echo "Idle over ${seconds} s each in a private Xvfb ($DISPLAY); CPU shares are of one processor."
awk '
  BEGIN {
    printf "%-8s %10s %10s %12s %9s %9s %11s %12s\n", "program", "CPU% run", "CPU% idle", "sched% idle",
           "RSS end", "RSS min", "RSS @trim", "Xvfb sched%"
  }
  {
    printf "%-8s %10.4f %10.4f %12.4f %8.1fM %8.1fM %10.1fM %12.4f\n", $1, $2, $3, $4, $5, $6, $7, $8
    if ($1 == "orvane") { cpu = $3; sched = $4; trim = $7 }
    else {
      if (pc == "" || $3 < pc) { pc = $3; pcn = $1 }
      if (ps == "" || $4 < ps) { ps = $4; psn = $1 }
      if (pr == "" || $5 < pr) { pr = $5; prn = $1 }
    }
  }
  END {
    # A peer below one clock tick over the run has no stat ratio; schedstat still has one.
    printf "orvane / lighter peer: idle CPU (stat) %s (%s), idle CPU (schedstat) %.3f (%s)  [target <= 0.2]\n",
           (pc > 0 ? sprintf("%.3f", cpu / pc) : "n/a"), pcn, (ps > 0 ? sched / ps : 0), psn
    printf "orvane / lighter peer: RSS after trim / RSS at end %.3f (%s)  [target <= 1]\n", trim / pr, prn
  }' "$results"
