#!/usr/bin/env bash
# Start-up to the first complete frame, beside small X programs started the same way: in a
# private Xvfb, bench_first_frame spawns each a few times and reports the median time from
# the spawn to the window's map and to the first moment its pixels show the settled frame.
#
#   bench/startup.sh [runs]      (default 7; builds into $ORVANE_BUILD_DIR or ./build)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build=${ORVANE_BUILD_DIR:-$root/build}

source "$root/scripts/lib/need_packages.sh"
source "$root/scripts/lib/private_display.sh"
need_packages xvfb x11-apps x11-utils libxdamage-dev
for target in orvane bench_first_frame; do
  ORVANE_BUILD_DIR=$build "$root/scripts/build.sh" --target "$target" >/dev/null
done

home=$(mktemp -d)
trap 'stop_private_display; rm -rf "$home"' EXIT
start_private_display
watch() { HOME=$home "$build/bench/bench_first_frame" --runs "$runs" "$@"; }

echo "Start-up to the first complete frame, $runs runs each, private Xvfb ($DISPLAY)"
for line in "orvane|--main-window -- $build/app/orvane" "xmessage hello|-- xmessage hello" "xeyes|-- xeyes"; do
  name=${line%%|*}
  read -r -a args <<<"${line#*|}"
  echo "== $name"
  watch "${args[@]}"
done
