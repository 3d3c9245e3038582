# shellcheck shell=bash
# Sourced by the set-up and the benchmark scripts: need_packages PKG... installs the Debian
# packages among them that are not installed yet, so that a fresh machine builds, tests or
# runs a benchmark with one command. A package may be named NAME=VERSION: it counts as installed
# only at that version.
need_packages() {
  local missing=() p
  for p in "$@"; do
    local want=${p#*=}
    [[ $want == "$p" ]] && want=
    dpkg-query -W -f='${Status} ${Version}\n' "${p%%=*}" 2>/dev/null |
      grep -qx "install ok installed ${want:-.*}" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 \
    "${missing[@]}" >/dev/null
}
