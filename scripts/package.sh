#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: in a tree of its own (./build-package, or
# $ORVANE_PACKAGE_DIR) without tests or benchmarks, with the compiler and linker flags of
# dpkg-buildflags (fortified functions, strong stack protector, relocations read-only and bound
# at start), the binary stripped and Depends computed by dpkg-shlibdeps. Extra arguments go to
# cmake's configure step (the build-time texts). Prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_PACKAGE_DIR:-$root/build-package}

"$root/scripts/setup.sh" package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
# From the source root, so -ffile-prefix-map keeps this machine's paths out of the binary.
cd "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --parallel
rm -f "$build"/orvane_*.deb
if ! log=$(cd "$build" && cpack 2>&1); then
  echo "$log" >&2
  exit 1
fi
ls "$build"/orvane_*.deb
