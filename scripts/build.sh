#!/usr/bin/env bash
# Configures and builds into ./build (or $ORVANE_BUILD_DIR). Extra arguments go to cmake's
# configure step; "--target NAME" builds only that target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
# Arguments before "--target" go to the configure step, the rest to the build.
configure=() targets=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --target ]]; then targets=(--target "$2"); shift 2; else configure+=("$1"); shift; fi
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$build" --parallel "${targets[@]}"
