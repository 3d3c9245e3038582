#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries),
# "package" (build plus Debian's packaging tools), "test" (package plus the X server and tools the
# end-to-end tests drive, the checkers of the package, FreeType and the font that the glyph table
# is remade from to check it, and the Windows cross-compilers and Wine), "windows" (build plus the
# cross-compilers and Wine).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libstb-dev
          libgtest-dev libgmock-dev procps)
if [[ $purpose == package || $purpose == test ]]; then
  packages+=(dpkg-dev file)
fi
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils x11-xserver-utils openbox weston xwayland)
  packages+=(libfreetype-dev fonts-arphic-uming)
  packages+=(lintian desktop-file-utils man-db)
fi
# The Windows builds (64- and 32-bit), and Wine to run the 64-bit one in the tests.
if [[ $purpose == test || $purpose == windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64)
fi
# The i386 tree whose 32-bit Wine runs the 32-bit program in the tests (scripts/lib/i386_chroot.sh).
if [[ $purpose == test ]]; then
  packages+=(mmdebstrap arch-test zstd)
fi

# shellcheck source=lib/need_packages.sh
source "$(dirname "$0")/lib/need_packages.sh"
need_packages "${packages[@]}"
