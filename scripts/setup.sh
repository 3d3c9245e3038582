#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries),
# "test" (build plus the X server and tools the end-to-end tests drive, and FreeType and the font
# that the glyph table is remade from to check it).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libstb-dev
          libgtest-dev libgmock-dev procps)
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils x11-xserver-utils openbox libfreetype-dev fonts-arphic-uming)
fi

# shellcheck source=lib/need_packages.sh
source "$(dirname "$0")/lib/need_packages.sh"
need_packages "${packages[@]}"
