#!/usr/bin/env bash
# arm64_test.sh unit|package SOURCE_DIR BUILD_DIR: the program cross-built for arm64 with warnings
# as errors inside a tree of scripts/lib/debian_tree.sh (Debian 12 with arm64 as a second
# architecture; the host stays as it is), into BUILD_DIR, kept between runs.
#   unit     the unit tests, run under qemu-user
#   package  the Debian package, checked as the amd64 one is (tests/package/deb_package_test.sh),
#            then installed from that file alone, its dependencies resolved among the arm64
#            packages of the tree, and the installed program started under qemu-user
# Exit status 77 (skipped) when no such tree can be had here, with the reason.
set -euo pipefail
what=$1
source=$(realpath "$2")
mkdir -p "$3"
build=$(realpath "$3")
case $what in unit | package) ;; *) echo "usage: $0 unit|package SOURCE_DIR BUILD_DIR" >&2; exit 2 ;; esac
# shellcheck disable=SC2016  # expanded by the shell inside the tree
exec "$source/scripts/lib/debian_tree.sh" arm64 chroot "$source" "$build" -- bash -c '
  set -euo pipefail
  what=$1 source=$2 build=$3
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE="$source/cmake/linux-aarch64.cmake" >/dev/null
  # What the unit label runs (the unit tests, the program and the skin generator some read)
  # and what the package holds.
  cmake --build "$build" --target orvane_unit_tests orvane orvane-skingen orvane-package-files
  if [[ $what == unit ]]; then
    cd "$build"
    # What qemu-user does not do as the kernel does is skipped by the tests, saying why.
    status=0
    ORVANE_TEST_EMULATOR=qemu-user ctest --output-on-failure -L "^unit\$" -j "$(nproc)" || status=$?
    grep -h "^under qemu-user, which" Testing/Temporary/LastTest.log | sort | uniq -c || true
    exit "$status"
  fi
  # dpkg-shlibdeps looks for the libraries of the architecture built for.
  export DEB_HOST_ARCH=arm64
  "$source/tests/package/deb_package_test.sh" "$build"
  work=$(mktemp -d)
  trap "rm -rf $work" EXIT
  cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
  deb=$(echo "$work"/orvane_*_arm64.deb)
  [[ -f $deb ]] || { echo "FAIL: cpack made no arm64 package: $(ls "$work")" >&2; exit 1; }
  # dpkg configures it only when every dependency is met by an arm64 package of the tree (the
  # tree has no package lists to fetch one), and apt then finds nothing broken.
  if ! dpkg -i "$deb" >"$work/install.log" 2>&1 || ! apt-get check -qq >>"$work/install.log" 2>&1; then
    echo "FAIL: the arm64 package does not install:" >&2
    cat "$work/install.log" >&2
    exit 1
  fi
  dpkg-query -W -f="\${Package}:\${Architecture} \${Status}\n" orvane
  # Without a display it must get as far as saying so: every library it needs was found.
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY qemu-aarch64-static -L / /usr/bin/orvane >"$work/run.log" 2>&1 || status=$?
  if [[ $status -ne 1 ]] || ! grep -q "^orvane: " "$work/run.log"; then
    echo "FAIL: the installed arm64 program did not start (status $status):" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  echo "the installed arm64 program started and says: $(head -n1 "$work/run.log")"
  dpkg --purge orvane >/dev/null' tree "$what" "$source" "$build"
