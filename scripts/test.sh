#!/usr/bin/env bash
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

# A display of our own, reachable only through its local socket.
display=
for n in $(seq 91 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.1
done
export DISPLAY=$display

cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
