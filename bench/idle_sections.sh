#!/usr/bin/env bash
# Remakes app/idle_tick_sections.txt, the order in which the program's link lays out the
# functions an idle second runs: the program runs under callgrind on a private Xvfb, its
# counters are zeroed once the first trim is over and dumped twelve seconds later, and every
# function of the program's own binary that ran in between is listed, in the order callgrind
# met it, as the section GCC's -ffunction-sections gives it.
#
#   bench/idle_sections.sh        (then rebuild; the list is committed)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
need_packages valgrind xvfb
ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" --target orvane >/dev/null

work=$(mktemp -d)
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  stop_private_display
  rm -rf "$work"
}
trap cleanup EXIT
start_private_display
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/out.%p" "$build/app/orvane" \
  >"$work/log" 2>&1 &
program_pid=$!
sleep 14  # start-up and the first trim, slower under callgrind
callgrind_control -z "$program_pid" >/dev/null
sleep 12
callgrind_control -d "$program_pid" >/dev/null
sleep 1
dump=$(ls "$work"/out.*.1)
# Names are given once with their number, then by number alone: remember both, per object
# (perl: Debian's perl-base is always there).
perl -ne '
  BEGIN { $binary = shift @ARGV }
  if (/^(c?ob)=\((\d+)\)(?: (.*))?$/) { $ob{$2} = $3 if defined $3; $cur = $ob{$2} if $1 eq "ob"; next }
  if (/^(c?fn)=\((\d+)\)(?: (.*))?$/) {
    $fn{$2} = $3 if defined $3;
    next if $1 eq "cfn";
    my $name = $fn{$2};
    print ".text.$name\n" if $cur eq $binary && $name !~ /^0x/ && $name ne "(below main)" && !$seen{$name}++;
  }' "$build/app/orvane" "$dump" >"$work/sections"
[[ -s $work/sections ]] || { echo "idle_sections: no function of the program ran (see $work/log)" >&2; exit 1; }
cp "$work/sections" "$root/app/idle_tick_sections.txt"
echo "app/idle_tick_sections.txt: $(wc -l <"$work/sections") functions"
