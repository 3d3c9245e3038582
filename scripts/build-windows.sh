#!/usr/bin/env bash
# Cross-builds orvane.exe for 64-bit and 32-bit Windows into ./build-win64 and ./build-win32
# (or $ORVANE_WIN64_DIR / $ORVANE_WIN32_DIR) with Debian's mingw-w64 compilers, and packs
# each into its zip and its installer (MSI), with the unit tests that the test command runs
# under Wine. Extra arguments go to both configure steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows

build_one() {
  local arch=$1 dir=$2
  shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DORVANE_BENCH=OFF -DORVANE_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" --parallel
  (cd "$dir" && cpack -G ZIP >/dev/null)
  cmake --build "$dir" --target orvane-msi >/dev/null
  echo "$dir/app/orvane.exe, $(ls "$dir"/orvane-*.zip), $(ls "$dir"/orvane-*.msi)"
}
build_one x86_64 "${ORVANE_WIN64_DIR:-$root/build-win64}" "$@"
build_one i686 "${ORVANE_WIN32_DIR:-$root/build-win32}" "$@"
