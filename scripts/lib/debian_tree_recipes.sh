# shellcheck shell=bash disable=SC2034,SC2317  # set here, read and called by debian_tree.sh
# The trees scripts/lib/debian_tree.sh makes, one recipe each. recipe NAME sets
#   suite, architectures, variant   what mmdebstrap is asked for
#   packages                        the packages it includes
#   tools                           the commands `run` puts on the host's PATH, run in the tree
#   cache_name, make_minutes        the archive's folder under /var/cache, and the time it takes
# and recipe_undo TREE SHARED is called before the tree's mounts are undone.
#
# The build trees take what the program is built with from scripts/setup.sh (its "build"
# list), so a library added there is in them too; only what a tree needs beyond that is here.
# A version the list pins to match the host's runtime is dropped: a tree's packages come from
# its own release, and agree with each other.

# The packages scripts/setup.sh installs for a purpose.
setup_packages() {
  "$(dirname "${BASH_SOURCE[0]}")/../setup.sh" "$1" --print
}

recipe_undo() { :; }

recipe() {
  tools=()
  variant=apt
  case $1 in
    i386-wine)
      # 32-bit Wine: Debian's 64-bit wine cannot run a 32-bit program, and adding the i386
      # architecture to the host would upgrade a good part of it.
      suite=bookworm architectures=i386 cache_name=i386 make_minutes="a minute"
      packages=(wine wine32)
      tools=(wine wineboot wineserver)
      # Wine's server outlives its programs: end it before the tree goes.
      recipe_undo() {
        if [[ -x $1/usr/bin/wineserver && -d $2/prefix ]]; then
          TMPDIR=$2 WINEPREFIX=$2/prefix chroot "$1" /usr/bin/wineserver -k 2>/dev/null || true
        fi
      }
      ;;
    debian13)
      # Debian 13 as it is on a user's machine: its compiler, CMake and libraries.
      suite=trixie architectures=amd64 cache_name=debian13 make_minutes="half a minute"
      mapfile -t packages < <(setup_packages build | sed 's/=.*//')
      ;;
    arm64)
      # Debian 12 building for arm64: the cross compiler, the build list's libraries for arm64
      # (the tools stay amd64), the arm64 C++ runtime where dpkg-shlibdeps looks for it,
      # qemu-user to run what is built, and the checkers of the package.
      suite=bookworm architectures=amd64,arm64 cache_name=arm64 make_minutes="a minute"
      packages=(crossbuild-essential-arm64 libstdc++6:arm64 libgcc-s1:arm64 qemu-user-static
                dpkg-dev file lintian desktop-file-utils man-db appstream)
      local p
      while read -r p; do
        p=${p%%=*}
        case $p in
          g++) ;;                          # crossbuild-essential-arm64 is the compiler
          lib*-dev) packages+=("$p:arm64") ;;
          *) packages+=("$p") ;;
        esac
      done < <(setup_packages build)
      ;;
    *) return 1 ;;
  esac
}
