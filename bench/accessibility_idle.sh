#!/usr/bin/env bash
# The idle program on a desktop where accessibility is up but no screen reader listens:
# bench/footprint.sh (idle CPU, resident size, system calls a second, start-up) run on a
# session bus of its own whose accessibility bus and registry at-spi2-core has started, as a
# desktop's settings or an earlier screen reader leave them. The program joins that bus and
# registers with the registry; with nobody registered for events it must cost what it costs
# without any bus (compare with bench/footprint.sh alone, and with ORVANE_PROGRAM naming a
# build from before the bridge).
#
#   bench/accessibility_idle.sh [window seconds] [start-up runs]   (defaults 30 and 9)
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/scripts/lib/need_packages.sh"
need_packages dbus-daemon dbus-bin at-spi2-core

runtime=$(mktemp -d)
bus=
cleanup() {
  if [[ -n $bus ]]; then kill "$bus" 2>/dev/null || true; wait "$bus" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
# The accessibility bus puts its socket under XDG_RUNTIME_DIR: one of our own, shared with no one.
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
exec {address_fd}< <(exec dbus-daemon --session --nofork --print-address=1)
bus=$!
read -r -u "$address_fd" address
export DBUS_SESSION_BUS_ADDRESS=$address
# Asked as a screen reader asks: this starts the bus launcher and its bus; the registry starts
# when the program, its first client, calls it.
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
echo "Accessibility bus up ($a11y), nobody registered for events."
"$root/bench/footprint.sh" "$@"
