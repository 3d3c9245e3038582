#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs what is missing, builds with warnings as errors (and cross-builds the 64- and 32-bit
# Windows programs), runs the unit tests once built with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a private X server for the end-to-end tests and a fresh
# Wine for the Windows ones, and runs every test through ctest. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
# The label choices given (-L, -LE) joined with each run's own (scripts/lib/ctest_labels.sh).
# shellcheck source=lib/ctest_labels.sh
source "$root/scripts/lib/ctest_labels.sh"
split_label_arguments "$@"

"$root/scripts/setup.sh" test
# The Debian trees the tests build or run in (scripts/lib/debian_tree.sh): their archives are
# made now, where missing, while the builds below keep the processors busy (making one mostly
# waits on the mirror). A tree that cannot be had is skipped later, by the tests that need it.
tree_makers=()
for tree in i386-wine debian13 arm64; do
  "$root/scripts/lib/debian_tree.sh" "$tree" make 2>/dev/null &
  tree_makers+=($!)
done
# The Windows builds beside it, run under Wine below.
ORVANE_WIN64_DIR=${build}-win64 ORVANE_WIN32_DIR=${build}-win32 "$root/scripts/build-windows.sh" -DORVANE_WERROR=ON
ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" -DORVANE_WERROR=ON -DORVANE_WINDOWS_DIR="${build}-win64" \
  -DORVANE_WINDOWS32_DIR="${build}-win32"

# The unit tests in a tree of their own, with the sanitizers. The endurance run is left to the
# normal build: the sanitizers multiply its time.
if [[ ${ORVANE_SKIP_SANITIZERS:-0} != 1 ]]; then
  sanitized=${build}-sanitize
  ORVANE_BUILD_DIR=$sanitized "$root/scripts/build.sh" -DORVANE_WERROR=ON -DORVANE_BENCH=OFF \
    -DORVANE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug --target orvane_unit_tests
  # The program too: an end-to-end test runs it on servers that lack one extension each.
  cmake --build "$sanitized" --parallel --target orvane
  export ORVANE_SANITIZED_BINARY=$sanitized/app/orvane
  echo "Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer:"
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp ASAN_OPTIONS=detect_leaks=1 \
    "$sanitized/tests/orvane_unit_tests" --gtest_filter='-Endurance.*' --gtest_brief=1
fi

# A display of our own (scripts/xvfb.sh); without one the end-to-end tests cannot run, so
# that is the end of the run.
# shellcheck source=lib/private_display.sh
source "$root/scripts/lib/private_display.sh"
start_private_display || { echo "test.sh: no X server for the end-to-end tests" >&2; exit 1; }
wine_prefix=
cleanup() {
  if [[ -n $wine_prefix ]]; then
    WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
    rm -rf "$wine_prefix"
  fi
  stop_private_display
}
trap cleanup EXIT

cd "$build"
# Every test but the Windows ones first, with nothing of Wine on the display, and but the
# builds in other Debian trees, run next.
set_label_arguments '' 'wine|debian13|arm64'
ctest --output-on-failure --timeout 600 -j "$(nproc)" "${label_arguments[@]}" "${ctest_arguments[@]}"

# The unit tests on Debian 13 and for arm64 (labels debian13 and arm64, tests/trees): builds in
# trees of their own, side by side, with a ctest of their own in their folder. Beside the
# end-to-end tests they saved about two minutes on two processors, but loaded tests that watch
# the clock; the whole command is well within its time without that.
wait "${tree_makers[@]}" 2>/dev/null || true
if runs_label debian13 || runs_label arm64; then
  set_label_arguments
  (cd "$build/tests/trees" && ctest --output-on-failure -j 2 "${label_arguments[@]}" "${ctest_arguments[@]}")
  # A tree that could not be had skips its tests; what the tree script said is in ctest's log.
  grep -h ' tree: ' "$build/tests/trees/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u |
    sed 's/^/test.sh: /' >&2 || true
fi

# Then Wine in a prefix of its own, made afresh, its server started first and kept running
# across the tests (each would otherwise wait seconds for one to start), Mono and Gecko not
# wanted; and the Windows tests under it.
if runs_label wine; then
  set_label_arguments '^wine$'
  wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -p
  wineboot -i >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1
  ctest --output-on-failure --timeout 600 "${label_arguments[@]}" "${ctest_arguments[@]}"
  WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
fi

# The 32-bit program and its unit tests under a 32-bit Wine, which Debian's 64-bit one is not:
# inside an i386 tree (scripts/lib/debian_tree.sh), in a prefix and server of their own. Where
# no such tree can be had here, they are skipped, saying so.
if runs_label wine32; then
  set_label_arguments '^wine32$'
  status=0
  "$root/scripts/lib/debian_tree.sh" i386-wine run "$root" "$build" "${build}-win32" -- bash -c '
    set -e
    wineserver -p
    wineboot -i >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1
    ctest --output-on-failure --timeout 600 "$@"' wine32 "${label_arguments[@]}" "${ctest_arguments[@]}" || status=$?
  if [[ $status -eq 77 ]]; then
    echo "test.sh: SKIPPED the 32-bit Windows tests (label wine32): no i386 tree for 32-bit Wine here (reason above)" >&2
  elif [[ $status -ne 0 ]]; then
    exit "$status"
  fi
fi
