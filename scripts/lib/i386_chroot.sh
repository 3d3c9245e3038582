#!/usr/bin/env bash
# Runs a command with 32-bit Wine at hand, the host staying amd64-only: Debian's 64-bit wine
# cannot run a 32-bit program, and adding the i386 architecture to the host would upgrade a
# good part of it. Instead an i386 Debian tree made by mmdebstrap holds 32-bit Wine, and
# `wine`, `wineboot` and `wineserver` on the command's PATH run the same tools inside it, in
# the same working directory.
#
#   i386_chroot.sh run DIR... -- COMMAND...
#
# DIR... are bind-mounted into the tree at their own paths (the build trees: test programs hold
# absolute paths). TMPDIR and WINEPREFIX are set to a directory both sides see: Wine keeps its
# server's socket under TMPDIR, so the server can only be reached, and ended, from there.
# Everything runs in a private mount namespace, and the mounts are undone on every way out.
#
# The tree is made once and kept as an archive under /var/cache, named for what would change it
# (the recipe and the host's package sources); a later run extracts it in seconds.
# Exit status: the command's; 77 when the tree cannot be had here (not root, no mmdebstrap, the
# mirror unreachable), with the reason on standard error.
set -euo pipefail

readonly skip_status=77
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_dir=${ORVANE_I386_CACHE:-/var/cache/orvane-i386}
suite=bookworm
packages=wine,wine32

skip() {
  echo "i386 chroot: $*" >&2
  exit "$skip_status"
}

host_sources() {
  local f
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    if [[ -s $f ]] && grep -Eq '^(Types:|deb )' "$f"; then
      echo "$f"
      return 0
    fi
  done
  return 1
}

# The archive's path for this recipe and these sources, made when missing.
archive() {
  local sources key out tmp
  sources=$(host_sources) || skip "no Debian package sources on this host"
  key=$( { echo "$suite $packages i386 apt"; cat "$sources"; } | sha256sum | cut -c1-16)
  out=$cache_dir/$suite-i386-wine-$key.tar.zst
  if [[ -s $out ]]; then
    echo "$out"
    return 0
  fi
  command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
  command -v zstd >/dev/null || skip "zstd is not installed"
  mkdir -p "$cache_dir" || skip "cannot write $cache_dir"
  tmp=$(mktemp "$cache_dir/.partial.XXXXXX.tar.zst")
  echo "i386 chroot: making $out (about a minute)" >&2
  # The sources file the tree was made from is removed, so the archive names no mirror.
  # shellcheck disable=SC2016  # mmdebstrap expands $1 (the tree) in its hook
  if ! timeout 1200 mmdebstrap --quiet --mode=root --architectures=i386 --variant=apt \
      --include="$packages" \
      --customize-hook='rm -f "$1"/etc/apt/sources.list "$1"/etc/apt/sources.list.d/*' \
      "$suite" "$tmp" "$sources" >&2; then
    rm -f "$tmp"
    skip "mmdebstrap could not make the tree (no mirror reachable?)"
  fi
  mv "$tmp" "$out"
  echo "$out"
}

# Inside the private mount namespace: extract, mount, run, clean up.
inside() {
  local work=$1 tarball=$2
  shift 2
  local dirs=() status=0
  while [[ $# -gt 0 && $1 != -- ]]; do dirs+=("$1"); shift; done
  shift
  local tree=$work/root shared=$work/shared bin=$work/bin mounts=()
  mkdir -p "$tree" "$shared/prefix" "$bin"
  undo() {
    local i
    if [[ -x $tree/usr/bin/wineserver && -d $shared/prefix ]]; then
      TMPDIR=$shared WINEPREFIX=$shared/prefix chroot "$tree" /usr/bin/wineserver -k 2>/dev/null || true
    fi
    for ((i = ${#mounts[@]} - 1; i >= 0; --i)); do
      umount -l "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
  }
  trap undo EXIT
  trap 'exit 130' INT TERM
  if ! tar -C "$tree" --zstd -xf "$tarball"; then
    # A damaged archive is made afresh by the next run.
    rm -f "$tarball"
    skip "the cached tree $tarball could not be extracted; removed"
  fi
  mount -t proc proc "$tree/proc"
  mounts+=("$tree/proc")
  local d bound=()
  for d in "${dirs[@]}" "$shared"; do
    d=$(realpath "$d")
    # A directory inside one already bound is there already.
    local b inside_bound=0
    for b in "${bound[@]}"; do [[ $d == "$b" || $d == "$b"/* ]] && inside_bound=1; done
    [[ $inside_bound -eq 0 ]] || continue
    bound+=("$d")
    mkdir -p "$tree$d"
    mount --bind "$d" "$tree$d"
    mounts+=("$tree$d")
  done
  local tool
  for tool in wine wineboot wineserver; do
    cat >"$bin/$tool" <<EOF
#!/bin/sh
exec chroot '$tree' /bin/sh -c 'cd "\$1" 2>/dev/null || cd /; shift; exec "\$@"' sh "\$PWD" /usr/bin/$tool "\$@"
EOF
    chmod +x "$bin/$tool"
  done
  PATH=$bin:$PATH TMPDIR=$shared WINEPREFIX=$shared/prefix "$@" || status=$?
  undo
  trap - EXIT
  return "$status"
}

main() {
  [[ ${1-} == run ]] || { echo "usage: i386_chroot.sh run DIR... -- COMMAND..." >&2; exit 2; }
  shift
  [[ $(id -u) -eq 0 ]] || skip "needs root (mmdebstrap, mounts and chroot)"
  command -v unshare >/dev/null || skip "unshare is not installed"
  local tarball work status=0
  tarball=$(archive)
  work=$(mktemp -d "${ORVANE_I386_WORK:-${TMPDIR:-/tmp}}/orvane-i386.XXXXXX")
  # shellcheck disable=SC2064  # the directory is fixed here
  trap "rm -rf '$work'" EXIT
  trap 'exit 130' INT TERM
  # A private mount namespace: whatever happens, no mount outlives it.
  unshare --mount --propagation private "$here/i386_chroot.sh" inside "$work" "$tarball" "$@" || status=$?
  rm -rf "$work"
  return "$status"
}

if [[ ${1-} == inside ]]; then
  shift
  inside "$@"
else
  main "$@"
fi
