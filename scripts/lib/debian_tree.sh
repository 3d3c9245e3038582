#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs a command with another Debian at hand, the host staying as it is: a tree made by
# mmdebstrap from one of the recipes in debian_tree_recipes.sh, kept as an archive under
# /var/cache and extracted afresh for every run.
#
#   debian_tree.sh RECIPE run DIR... -- COMMAND...     COMMAND on the host, with the recipe's
#                                                      tools on its PATH running inside the tree
#   debian_tree.sh RECIPE chroot DIR... -- COMMAND...  COMMAND inside the tree
#   debian_tree.sh RECIPE make                         the archive only, made when missing
#
# Either way the command runs in the same working directory. DIR... are bind-mounted into the
# tree at their own paths (source and build trees: build systems and test programs hold absolute
# paths). With `run`, TMPDIR and WINEPREFIX are set to a directory both sides see (Wine keeps
# its server's socket under TMPDIR, so the server can only be reached, and ended, from there);
# with `chroot`, TMPDIR is the tree's /tmp. Everything runs in a private mount namespace, and
# the mounts are undone on every way out.
#
# The archive is named for what would change it (the recipe and the host's package sources), so
# a changed package list makes a new one; a later run extracts it in seconds. Two runs that want
# the same missing archive make it once, the second waiting for the first.
# Exit status: the command's; 77 when the tree cannot be had here (not root, no mmdebstrap, the
# mirror unreachable), with the reason on standard error.
set -euo pipefail

readonly skip_status=77
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=debian_tree_recipes.sh
source "$here/debian_tree_recipes.sh"

recipe_name=${1-}
skip() {
  echo "$recipe_name tree: $*" >&2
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

# The host's sources with its release's name replaced by the recipe's suite (trixie from the
# same mirror as bookworm, its updates and security suites beside it).
tree_sources() {
  local host_file host_suite
  host_file=$(host_sources) || skip "no Debian package sources on this host"
  host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [[ -z $host_suite || $host_suite == "$suite" ]]; then
    cat "$host_file"
  else
    sed -E "s/\\b$host_suite(-updates|-security)?\\b/$suite\\1/g" "$host_file"
  fi
}

# The archive's path for this recipe and these sources, made when missing.
archive() {
  local sources key out tmp list
  sources=$(tree_sources)
  list=$(IFS=,; echo "${packages[*]}")
  key=$( { echo "$suite $list $architectures $variant"; echo "$sources"; } | sha256sum | cut -c1-16)
  out=$cache_dir/$suite-$recipe_name-$key.tar.zst
  [[ -s $out ]] && { echo "$out"; return 0; }
  command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
  command -v zstd >/dev/null || skip "zstd is not installed"
  command -v flock >/dev/null || skip "flock is not installed"
  mkdir -p "$cache_dir" || skip "cannot write $cache_dir"
  exec {lock}>"$cache_dir/.lock"
  flock "$lock"
  if [[ -s $out ]]; then  # made by another run meanwhile
    exec {lock}>&-
    echo "$out"
    return 0
  fi
  tmp=$(mktemp "$cache_dir/.partial.XXXXXX.tar.zst")
  local sources_file=$tmp.sources
  echo "$sources" >"$sources_file"
  echo "$recipe_name tree: making $out (about $make_minutes)" >&2
  # The sources file the tree was made from is removed, so the archive names no mirror.
  # shellcheck disable=SC2016  # mmdebstrap expands $1 (the tree) in its hook
  if ! timeout 1800 mmdebstrap --quiet --mode=root --architectures="$architectures" \
      --variant="$variant" --include="$list" \
      --customize-hook='rm -f "$1"/etc/apt/sources.list "$1"/etc/apt/sources.list.d/*' \
      "$suite" "$tmp" "$sources_file" >&2; then
    rm -f "$tmp" "$sources_file"
    exec {lock}>&-
    skip "mmdebstrap could not make the tree (no mirror reachable?)"
  fi
  rm -f "$sources_file"
  mv "$tmp" "$out"
  exec {lock}>&-
  echo "$out"
}

# Inside the private mount namespace: extract, mount, run, clean up.
inside() {
  local mode=$1 work=$2 tarball=$3
  shift 3
  local dirs=() status=0
  while [[ $# -gt 0 && $1 != -- ]]; do dirs+=("$1"); shift; done
  shift
  local tree=$work/root shared=$work/shared bin=$work/bin mounts=()
  mkdir -p "$tree" "$shared/prefix" "$bin"
  undo() {
    local i
    recipe_undo "$tree" "$shared"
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
  # Runs its arguments inside the tree, in the caller's working directory.
  local enter="exec chroot '$tree' /bin/sh -c 'cd \"\$1\" 2>/dev/null || cd /; shift; exec \"\$@\"' sh \"\$PWD\""
  if [[ $mode == chroot ]]; then
    TMPDIR=/tmp sh -c "$enter \"\$@\"" sh "$@" || status=$?
  else
    local tool
    for tool in "${tools[@]}"; do
      printf '#!/bin/sh\n%s /usr/bin/%s "$@"\n' "$enter" "$tool" >"$bin/$tool"
      chmod +x "$bin/$tool"
    done
    PATH=$bin:$PATH TMPDIR=$shared WINEPREFIX=$shared/prefix "$@" || status=$?
  fi
  undo
  trap - EXIT
  return "$status"
}

main() {
  local mode=${2-}
  shift 2 || true
  case $mode in
    run | chroot | make) ;;
    *) echo "usage: debian_tree.sh RECIPE run|chroot DIR... -- COMMAND... | RECIPE make" >&2; exit 2 ;;
  esac
  [[ $(id -u) -eq 0 ]] || skip "needs root (mmdebstrap, mounts and chroot)"
  command -v unshare >/dev/null || skip "unshare is not installed"
  local tarball work status=0
  tarball=$(archive)
  [[ $mode != make ]] || return 0
  work=$(mktemp -d "${ORVANE_TREE_WORK:-${TMPDIR:-/tmp}}/orvane-$recipe_name.XXXXXX")
  # shellcheck disable=SC2064  # the directory is fixed here
  trap "rm -rf '$work'" EXIT
  trap 'exit 130' INT TERM
  # A private mount namespace: whatever happens, no mount outlives it.
  unshare --mount --propagation private "$here/debian_tree.sh" "$recipe_name" inside "$mode" "$work" \
    "$tarball" "$@" || status=$?
  rm -rf "$work"
  return "$status"
}

recipe "$recipe_name" || { echo "debian_tree.sh: no recipe named '$recipe_name'" >&2; exit 2; }
cache_dir=${ORVANE_TREE_CACHE:-/var/cache}/orvane-$cache_name
if [[ ${2-} == inside ]]; then
  shift 2
  inside "$@"
else
  main "$@"
fi
