#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on $DISPLAY.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z ${DISPLAY:-} ]]; then
  echo "orvane: no display (\$DISPLAY is not set); start it from a desktop session or set DISPLAY." >&2
  exit 1
fi
"$root/scripts/setup.sh" build
"$root/scripts/build.sh"
exec "${ORVANE_BUILD_DIR:-$root/build}/app/orvane"
