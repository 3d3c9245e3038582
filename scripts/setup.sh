#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries,
# fonts), "test" (build plus the X server and tools the end-to-end tests drive).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libfreetype-dev libfontconfig-dev libstb-dev
          libgtest-dev libgmock-dev fonts-arphic-uming procps)
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils x11-xserver-utils openbox)
fi

# shellcheck source=lib/need_packages.sh
source "$(dirname "$0")/lib/need_packages.sh"
need_packages "${packages[@]}"
