#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs what is missing, builds with warnings as errors, runs the unit tests once built with
# AddressSanitizer and UndefinedBehaviorSanitizer, starts a private X server for the end-to-end
# tests, and runs every test through ctest. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" test
ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" -DORVANE_WERROR=ON

# The unit tests in a tree of their own, with the sanitizers. The endurance run is left to the
# normal build: the sanitizers multiply its time.
if [[ ${ORVANE_SKIP_SANITIZERS:-0} != 1 ]]; then
  sanitized=${build}-sanitize
  ORVANE_BUILD_DIR=$sanitized "$root/scripts/build.sh" -DORVANE_WERROR=ON -DORVANE_BENCH=OFF \
    -DORVANE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug --target orvane_unit_tests
  echo "Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer:"
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp ASAN_OPTIONS=detect_leaks=1 \
    "$sanitized/tests/orvane_unit_tests" --gtest_filter='-Endurance.*' --gtest_brief=1
fi

# A display of our own (scripts/xvfb.sh); without one the end-to-end tests cannot run, so
# that is the end of the run.
# shellcheck source=lib/private_display.sh
source "$root/scripts/lib/private_display.sh"
start_private_display || { echo "test.sh: no X server for the end-to-end tests" >&2; exit 1; }
trap stop_private_display EXIT

cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
