#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries,
# fonts), "test" (build plus the X server and tools the end-to-end tests drive).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libfreetype-dev libfontconfig-dev libstb-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-arphic-uming procps)
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils openbox weston xwayland)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
