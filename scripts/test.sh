#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors (and cross-builds the 64- and 32-bit
# Windows programs), runs the unit tests once built with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a private X server for the end-to-end tests and a fresh
# Wine for the Windows ones, and runs every test through ctest. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" test
# The Windows builds beside it; the 64-bit one is run under Wine below.
ORVANE_WIN64_DIR=${build}-win64 ORVANE_WIN32_DIR=${build}-win32 "$root/scripts/build-windows.sh" -DORVANE_WERROR=ON
ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" -DORVANE_WERROR=ON -DORVANE_WINDOWS_DIR="${build}-win64"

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
wine_prefix=
cleanup() {
  if [[ -n $wine_prefix ]]; then
    WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
    rm -rf "$wine_prefix"
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.1
done
export DISPLAY=$display

cd "$build"
# Every test but the Windows ones first, with nothing of Wine on the display.
ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE wine "$@"

# Then Wine in a prefix of its own, made afresh, its server started first and kept running
# across the tests (each would otherwise wait seconds for one to start), Mono and Gecko not
# wanted; and the Windows tests under it.
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")
export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p
wineboot -i >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1
ctest --output-on-failure --timeout 600 -L wine "$@"
