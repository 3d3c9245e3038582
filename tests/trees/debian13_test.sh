#!/usr/bin/env bash
# debian13_test.sh SOURCE_DIR BUILD_DIR: the unit tests built with warnings as errors and run on
# Debian 13, with its compiler, CMake and libraries, inside a tree of scripts/lib/debian_tree.sh
# (the host stays as it is). BUILD_DIR is kept between runs, so a later build is incremental.
# Exit status 77 (skipped) when no such tree can be had here, with the reason.
set -euo pipefail
source=$(realpath "$1")
mkdir -p "$2"
build=$(realpath "$2")
# shellcheck disable=SC2016  # expanded by the shell inside the tree
exec "$source/scripts/lib/debian_tree.sh" debian13 chroot "$source" "$build" -- bash -c '
  set -euo pipefail
  source=$1 build=$2
  echo "Debian $(cat /etc/debian_version), $(g++ --version | head -n1), $(cmake --version | head -n1)"
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_BENCH=OFF >/dev/null
  # What the unit label runs: the unit tests, and the program and skin generator some read.
  cmake --build "$build" --target orvane_unit_tests orvane orvane-skingen
  cd "$build"
  ctest --output-on-failure -L "^unit\$" -j "$(nproc)"' tree "$source" "$build"
