#!/usr/bin/env bash
# The one way this project starts an X server of its own, for the end-to-end tests and the
# benchmarks: Xvfb on the first free display number it finds itself (-displayfd: no race
# with other servers for a number), reachable only through its local socket, never reset
# when its last client goes. It writes the display number and a newline to descriptor FD
# once it accepts connections. exec: the caller's process id is the server's.
#
#   scripts/xvfb.sh FD [WIDTHxHEIGHTxDEPTH [MORE XVFB ARGUMENTS...]]   (default 1024x768x24)
set -euo pipefail
[[ $# -ge 1 && $1 =~ ^[0-9]+$ ]] || { echo "usage: xvfb.sh FD [WIDTHxHEIGHTxDEPTH [ARG...]]" >&2; exit 2; }
exec Xvfb -displayfd "$1" -screen 0 "${2:-1024x768x24}" -nolisten tcp -noreset "${@:3}"
