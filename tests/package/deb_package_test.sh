#!/usr/bin/env bash
# deb_package_test.sh BUILD_DIR: makes the Debian package from an already built tree (into a
# scratch directory, so the tree's own packaging area is left alone) and checks what a Debian
# user, maintainer and lintian look for: Depends computed from what the binary really needs,
# the copyright file with a licence for each part, a changelog for this very version, the
# manual page, icons only at sizes the icon theme looks up, a valid desktop entry and
# AppStream metainfo that agrees with it. It reads the binary without running it, so a cross
# build's package is checked the same way (with DEB_HOST_ARCH set to its architecture, for
# dpkg-shlibdeps).
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(echo "$work"/orvane_*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
field() { dpkg-deb -f "$deb" "$1"; }

binary=$root/usr/bin/orvane
# --- Architecture: the one of the processor the binary is for (a cross build's package is
# not the build machine's).
machine=$(readelf -hW "$binary" | sed -n 's/^ *Machine: *//p')
case $machine in
  *X86-64*) binary_arch=amd64 ;;
  AArch64) binary_arch=arm64 ;;
  *80386*) binary_arch=i386 ;;
  *) binary_arch="unknown ($machine)" ;;
esac
[[ $(field Architecture) == "$binary_arch" ]] ||
  fail "Architecture is $(field Architecture), the binary is for $binary_arch"

# --- Recommends: the opener the links are handed to.
[[ $(field Recommends) == *xdg-utils* ]] || fail "Recommends lacks xdg-utils: $(field Recommends)"

# --- Depends: exactly the packages of the libraries the binary links, libc6 with a version
# at least as new as the newest glibc symbol the binary calls.
depends=$(field Depends)
declare -A listed=()
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  name=$(awk '{print $1}' <<<"$entry")
  listed[$name]=$entry
done
# The libraries are looked up where the package's architecture keeps them (its multiarch
# folders), not by running the binary's loader, which a foreign binary does not have here.
multiarch=$(dpkg-architecture -a "$(field Architecture)" -qDEB_HOST_MULTIARCH 2>/dev/null)
owner() {  # the package that ships a library, whichever of /lib and /usr/lib dpkg knows it by
  local soname=$1 dir path real candidate
  for dir in "/lib/$multiarch" "/usr/lib/$multiarch"; do
    path=$dir/$soname
    [[ -e $path ]] || continue
    real=$(readlink -f "$path")
    for candidate in "$path" "/usr$path" "${path#/usr}" "$real" "${real#/usr}"; do
      dpkg-query -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
    done
  done
  return 1
}
declare -A needed=()
for soname in $(readelf -dW "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  package=$(owner "$soname") || { fail "no package ships $soname in /lib/$multiarch or /usr/lib/$multiarch"; continue; }
  needed[$package]=1
  [[ -n ${listed[$package]:-} ]] || fail "Depends lacks $package (for $soname): $depends"
done
for package in "${!listed[@]}"; do
  [[ -n ${needed[$package]:-} ]] || fail "Depends lists $package, which the binary does not link"
done
glibc_needed=$(readelf -W --dyn-syms "$binary" | grep -o 'GLIBC_2\.[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n1)
libc_version=$(sed -n 's/.*libc6 (>= \([^)]*\)).*/\1/p' <<<"${listed[libc6]:-}")
if [[ -z $libc_version ]]; then
  fail "Depends has no versioned libc6: $depends"
elif ! dpkg --compare-versions "$libc_version" ge "$glibc_needed"; then
  fail "libc6 (>= $libc_version) but the binary needs GLIBC_$glibc_needed"
fi

# --- The binary as packaged (hardening flags, stripped): only its code is executable.
"$(dirname "$0")/program_segments_test.sh" "$binary" >/dev/null || fail "the packaged binary maps more than code executable"

# --- Maintainer with a name, and a description with more than its synopsis.
[[ $(field Maintainer) =~ ^[^\<]*[^\<\ ]\ \<[^\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer is not \"Name <address>\": $(field Maintainer)"
[[ $(field Description | wc -l) -ge 3 ]] || fail "the description has no extended part"

# --- The copyright file: machine-readable, every Files paragraph's licence spelled out once.
copyright=$root/usr/share/doc/orvane/copyright
if [[ ! -f $copyright ]]; then
  fail "no /usr/share/doc/orvane/copyright"
else
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  ! grep -qE '@[A-Z_]+@' "$copyright" || fail "copyright keeps an unfilled placeholder"
  # "files|licence" for each Files paragraph; "licence|LINES" for each stand-alone licence text.
  paragraphs=$(awk -v RS= -F'\n' '{
      files = ""; licence = ""; lines = 0
      for (i = 1; i <= NF; ++i) {
        if ($i ~ /^Files: /) files = substr($i, 8)
        else if ($i ~ /^License: /) licence = substr($i, 10)
        else if (licence != "" && $i ~ /^ /) ++lines
      }
      if (files != "") print files "|" licence
      else if (licence != "") print licence "|" lines
    }' "$copyright")
  for expected in '*|Expat' 'resources/glyphs/*|Arphic-1999'; do
    grep -qxF "$expected" <<<"$paragraphs" ||
      fail "copyright has no paragraph for ${expected%|*} under the ${expected#*|} licence"
  done
  for licence in Expat Arphic-1999; do
    lines=$(awk -F'|' -v l="$licence" '$1 == l && $2 ~ /^[0-9]+$/ { print $2 }' <<<"$paragraphs")
    [[ ${lines:-0} -ge 10 ]] || fail "copyright does not spell out the $licence licence"
  done
  grep -q 'DAMAGES WAIVER' "$copyright" || fail "the Arphic licence text is cut short"
fi

# --- The changelog: compressed, and its newest entry is the package's version.
changelog=$root/usr/share/doc/orvane/changelog.gz
if [[ ! -f $changelog ]]; then
  fail "no /usr/share/doc/orvane/changelog.gz"
else
  gzip -dc "$changelog" >"$work/changelog"
  logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
  [[ $logged == "$(field Version)" ]] ||
    fail "the changelog's newest entry is $logged, the package is $(field Version)"
fi

# --- The manual page renders without a complaint and names the program.
man_page=$root/usr/share/man/man1/orvane.1.gz
if [[ ! -f $man_page ]]; then
  fail "no orvane(1) manual page"
else
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "orvane(1) renders with warnings: $warnings"
  lexgrog "$man_page" | grep -q '"orvane - ' || fail "orvane(1) has no NAME line for whatis"
fi

# --- Icons: only sizes the hicolor theme lists for applications, each PNG as large as its
# folder says, and the three sizes menus, panels and launchers ask for.
hicolor_sizes=" 16 22 24 32 36 48 64 72 96 128 192 256 512 "
icons=$root/usr/share/icons/hicolor
found=" "
for dir in "$icons"/*/; do
  name=$(basename "$dir")
  size=${name%x*}
  [[ $name == "${size}x${size}" && $hicolor_sizes == *" $size "* ]] ||
    { fail "icon folder $name is not a size the hicolor theme lists"; continue; }
  png=$dir/apps/orvane.png
  [[ -f $png ]] || { fail "no $name/apps/orvane.png"; continue; }
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [[ "$width $height" == "$size $size" ]] || fail "$name/apps/orvane.png is $width x $height"
  found+="$size "
done
for size in 16 32 48; do
  [[ $found == *" $size "* ]] || fail "no ${size}x${size} icon"
done

# --- The desktop entry passes desktop-file-validate without a word.
entry=$root/usr/share/applications/orvane.desktop
if [[ ! -f $entry ]]; then
  fail "no desktop entry"
else
  report=$(desktop-file-validate "$entry" 2>&1) || true
  [[ -z $report ]] || fail "desktop-file-validate: $report"
fi

# --- The AppStream metainfo: valid for appstreamcli at its strictest (addresses not fetched),
# found by the same keywords as the desktop entry, and a release for every changelog entry.
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
if [[ $(wc -w <<<"$metainfo") -ne 1 ]]; then
  fail "not one metainfo file in /usr/share/metainfo: ${metainfo:-none}"
else
  id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
  [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "$(basename "$metainfo") is not named for its id $id"
  [[ $id == *.* ]] || fail "the AppStream id $id is not a reverse domain name"
  if ! report=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) ||
    grep -qE '^[EWIP]: ' <<<"$report"; then
    fail "appstreamcli validate: $report"
  fi
  grep -qx ' *<launchable type="desktop-id">orvane.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch orvane.desktop"
  # "LANG WORD" per keyword, LANG "-" for the untranslated ones.
  desktop_keywords=$(awk -F= '/^Keywords(\[[^]]*\])?=/ {
        lang = "-"; if (match($1, /\[[^]]*\]/)) lang = substr($1, RSTART + 1, RLENGTH - 2)
        n = split($2, words, ";"); for (i = 1; i <= n; ++i) if (words[i] != "") print lang, words[i]
      }' "$entry" | LC_ALL=C sort)
  metainfo_keywords=$(sed -n 's|^ *<keyword>\(.*\)</keyword>$|- \1|p
      s|^ *<keyword xml:lang="\([^"]*\)">\(.*\)</keyword>$|\1 \2|p' "$metainfo" | LC_ALL=C sort)
  [[ -n $desktop_keywords && $metainfo_keywords == "$desktop_keywords" ]] ||
    fail "the metainfo's keywords are not the desktop entry's:
$(diff <(echo "$desktop_keywords") <(echo "$metainfo_keywords"))"
  if [[ -f $work/changelog ]]; then
    logged_releases=$(dpkg-parsechangelog -l "$work/changelog" --all --format rfc822 |
      awk '/^Version: / { v = $2 } /^Date: / { print v, $3, $4, $5 }' |
      while read -r version day month year; do
        echo "$version $(date -u -d "$day $month $year" +%F)"
      done)
    releases=$(sed -n 's|^ *<release version="\([^"]*\)" date="\([^"]*\)"/>$|\1 \2|p' "$metainfo")
    [[ $releases == "$logged_releases" ]] ||
      fail "the metainfo's releases are not the changelog's entries: ${releases:-none} / $logged_releases"
  fi
fi

# --- lintian: no error and no warning. This tree is built with the project's own flags, so
# the notes on hardening that the package build's flags answer may show up here; they are
# informational and not counted.
if ! lintian_out=$(lintian --fail-on none --no-tag-display-limit "$deb" 2>"$work/lintian.err"); then
  fail "lintian did not run: $(cat "$work/lintian.err")"
elif grep -qE '^[EW]: ' <<<"$lintian_out"; then
  fail "lintian: $(grep -E '^[EW]: ' <<<"$lintian_out")"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed on $(basename "$deb")" >&2
  exit 1
fi
echo "$(basename "$deb"): Depends: $depends"
