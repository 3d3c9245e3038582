#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries),
# "test" (build plus the X server and tools the end-to-end tests drive, FreeType and the font
# that the glyph table is remade from to check it, and the Windows cross-compilers and Wine),
# "windows" (build plus the cross-compilers and Wine).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libstb-dev
          libgtest-dev libgmock-dev libbenchmark-dev procps)
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils openbox libfreetype-dev fonts-arphic-uming)
fi
# The Windows builds (64- and 32-bit), and Wine to run the 64-bit one in the tests.
if [[ $purpose == test || $purpose == windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64)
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
