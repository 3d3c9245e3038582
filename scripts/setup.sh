#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Installs the Debian packages that are missing for the given purpose: "build" (compiler, libraries),
# "package" (build plus Debian's packaging tools), "test" (package plus the X server and tools the
# end-to-end tests drive, the checkers of the package and of its desktop and AppStream files,
# FreeType and the font that the glyph table is remade from to check it, and the Windows
# cross-compilers, installer tools and Wine), "windows" (build plus the cross-compilers, the
# installer tools and Wine). With --print after the purpose, the list is printed, one a line, and
# nothing installed (the other Debian trees the tests build in take theirs from here).
set -euo pipefail

purpose=${1:-build}
packages=(cmake ninja-build g++ pkg-config
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxi-dev libstb-dev
          libgtest-dev libgmock-dev procps)
# sd-bus's headers for the screen readers' bus, at the version of the libsystemd0 the system
# already has: any other would have apt upgrade the host's systemd along with it.
if systemd=$(dpkg-query -W -f='${Version}' libsystemd0 2>/dev/null) && [[ -n $systemd ]]; then
  packages+=("libsystemd-dev=$systemd")
else
  packages+=(libsystemd-dev)
fi
if [[ $purpose == package || $purpose == test ]]; then
  packages+=(dpkg-dev file)
fi
if [[ $purpose == test ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils x11-xserver-utils openbox weston xwayland)
  # The window managers and compositors people run, for the drag tests under each (about 90 MB
  # to fetch; kwin-wayland is 0.5 MB of it, beside kwin-x11's libraries, and sway with wlroots
  # 2 MB); dbus-run-session gives those that want one a session bus of their own.
  packages+=(xfwm4 xfce4-panel mutter kwin-x11 kwin-wayland sway awesome dbus-bin)
  packages+=(libfreetype-dev fonts-arphic-uming)
  packages+=(lintian desktop-file-utils man-db appstream)
  # The accessibility bus and registry the AT-SPI tests read the window through, and the
  # screen reader that must hear it.
  packages+=(at-spi2-core dbus-daemon orca espeak-ng python3-pyatspi)
fi
# The Windows builds (64- and 32-bit) with their installers (wixl, and msibuild of msitools to
# set the installer's codepage), and Wine to run the 64-bit one in the tests.
if [[ $purpose == test || $purpose == windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64)
  packages+=(wixl msitools)
fi
# The Debian trees of the tests (scripts/lib/debian_tree.sh): i386 with 32-bit Wine, Debian 13, arm64.
if [[ $purpose == test ]]; then
  packages+=(mmdebstrap arch-test zstd)
fi

if [[ ${2-} == --print ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
# shellcheck source=lib/need_packages.sh
source "$(dirname "$0")/lib/need_packages.sh"
need_packages "${packages[@]}"
