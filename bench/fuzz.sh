#!/usr/bin/env bash
# Fuzzing the parsers of outside data: the /proc readers and the BMP loader, each a
# libFuzzer target built by CMake (ORVANE_FUZZ) with clang and AddressSanitizer +
# UndefinedBehaviorSanitizer, seeded with the test data and the skin's own bitmaps, and run
# for a bounded time. A finding is kept under <build>/artifacts and ends the script with
# an error.
#
#   bench/fuzz.sh [seconds per target]      (default 60; builds into $ORVANE_FUZZ_DIR or ./build-fuzz)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${ORVANE_FUZZ_DIR:-$root/build-fuzz}

source "$root/scripts/lib/need_packages.sh"
need_packages clang libclang-rt-14-dev libstb-dev

"$root/scripts/setup.sh" build
CC=$(command -v clang || command -v clang-14) CXX=$(command -v clang++ || command -v clang++-14) \
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON \
  -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
echo "building the fuzz targets" >&2
cmake --build "$out" --parallel --target proc_readers_fuzz picture_fuzz >/dev/null
mkdir -p "$out/artifacts"

# seed NAME FILE...: adds the seeds to the target's working corpus, which is kept between
# runs (so each run starts from what earlier ones found) and is apart from the sources.
seed() {
  local corpus=$out/corpus/$1
  shift
  mkdir -p "$corpus"
  local f
  for f in "$@"; do cp "$f" "$corpus/seed-$(sha1sum <"$f" | cut -c1-16)"; done
}
mapfile -t proc_seeds < <(find "$root/tests/data/proc" -type f)
mapfile -t bmp_seeds < <(find "$root/resources" -type f -name '*.bmp')
seed proc_readers_fuzz "${proc_seeds[@]}"
seed picture_fuzz "${bmp_seeds[@]}"

status=0
fuzz() {
  local name=$1
  shift
  echo "== $name, ${seconds} s" >&2
  if ! "$out/bench/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$name-" "$@" "$out/corpus/$name" 2>"$out/$name.log"; then
    status=1
    grep -E 'ERROR|SUMMARY|Test unit written' "$out/$name.log" >&2 || tail -20 "$out/$name.log" >&2
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' "$out/$name.log" >&2 || true
}
# The status and meminfo files of a real machine run to a few kilobytes; the readers read in
# 4 KiB pieces, so inputs up to 16 KiB reach the joins between pieces.
fuzz proc_readers_fuzz -max_len=16384 -dict="$root/bench/fuzz/proc.dict"
# The skin's bitmaps are up to 26 KiB.
fuzz picture_fuzz -max_len=65536 -rss_limit_mb=2048
exit "$status"
