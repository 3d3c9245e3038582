#!/usr/bin/env bash
# msi_test.sh x64|x86 MSI EXE SOURCE_DIR: the Windows installer as a user meets it, under Wine in
# a prefix of its own: a Windows older than 7 SP1 is refused, with the installer's message, and
# nothing is installed; a silent install puts the program and its Start-menu shortcut in place
# and one uninstall entry; the installed program opens its window (64-bit); a rebuild of the same
# version replaces it and so does a newer build, each keeping one entry; an older one is refused;
# the uninstall leaves no file, folder, shortcut or registry key of ours. The rebuild and the
# newer build are made here from the same .wxs, with a program that differs from the installed
# one by a trailing marker.
set -euo pipefail
arch=$1 msi=$(realpath "$2") exe=$(realpath "$3") source=$(realpath "$4")
for file in "$msi" "$exe"; do
  [[ -f $file ]] || { echo "no $file: scripts/build-windows.sh makes it" >&2; exit 1; }
done
name=Orvane内存整理器
case $arch in
  x64) program_files="Program Files" software='HKLM\Software' ;;
  x86) program_files="Program Files (x86)" software='HKLM\Software\Wow6432Node' ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-msi.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries or icons written outside the prefix for the shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
program_pid=
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
property() { msiinfo export "$1" Property | awk -F'\t' -v p="$2" '$1 == p { print $2 }' | tr -d '\r'; }
# A GUID as Windows Installer writes it into key names: each group reversed, the last two by pairs.
squished() {
  local hex=${1//[\{\}-]/} out='' i
  out=$(rev <<<"${hex:0:8}")$(rev <<<"${hex:8:4}")$(rev <<<"${hex:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${hex:i+1:1}${hex:i:1}; done
  echo "$out"
}
# msiexec's exit code, its output (Wine's, mostly) kept out of the test's log.
msiexec() { wine msiexec "$@" >>"$work/wine.log" 2>&1; }

# --- The newer build: the same program with a marker at its end, one patch version up.
version=$(property "$msi" ProductVersion)
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
cp "$exe" "$work/newer.exe"
printf 'newer build %s\n' "$newer_version" >>"$work/newer.exe"
"$source/packaging/windows/make-msi.sh" "$arch" "$newer_version" "$(property "$msi" Manufacturer)" \
  "$(property "$msi" ARPURLINFOABOUT)" "$work/newer.exe" "$source/resources/orvane.ico" "$work/newer.msi"
# The rebuild: the same version, another program (each build is a new product).
cp "$exe" "$work/rebuilt.exe"
printf 'rebuild of %s\n' "$version" >>"$work/rebuilt.exe"
"$source/packaging/windows/make-msi.sh" "$arch" "$version" "$(property "$msi" Manufacturer)" \
  "$(property "$msi" ARPURLINFOABOUT)" "$work/rebuilt.exe" "$source/resources/orvane.ico" "$work/rebuilt.msi"
# What names a file or key of ours: the program's name, the upgrade code and the product codes,
# as written and as squished into key names.
ours=orvane
for code in "$(property "$msi" UpgradeCode)" "$(property "$msi" ProductCode)" \
  "$(property "$work/rebuilt.msi" ProductCode)" "$(property "$work/newer.msi" ProductCode)"; do
  ours+="|${code//[\{\}]/}|$(squished "$code")"
done

# --- What the prefix holds: its files (type and path) and the registry as text, whole or
# (exporting the whole takes seconds) just the keys of installed products.
drive_c=$WINEPREFIX/drive_c
export_keys() {
  local key
  for key in "$@"; do
    rm -f "$work/export.reg"
    wine reg export "$key" "$work/export.reg" >>"$work/wine.log" 2>&1 || fail "reg export $key failed"
    iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'
  done
}
snapshot() {
  (cd "$drive_c" && find . -printf '%y %p\n' | LC_ALL=C sort) >"$work/$1.files"
  export_keys 'HKLM\Software' 'HKCU\Software' 'HKCR' >"$work/$1.reg"
}
products() {
  export_keys "$software\Microsoft\Windows\CurrentVersion\Uninstall" \
    'HKLM\Software\Classes\Installer\Products' >"$work/$1.reg"
}
# "VERSION PUBLISHER ABOUT_URL NO_MODIFY" of each uninstall entry named for the program.
uninstall_entries() {
  awk -v name="\"DisplayName\"=\"$name\"" '
    function flush() { if (mine) print version, publisher, url, nomodify; mine = 0; version = publisher = url = nomodify = "" }
    /^\[/ { flush(); entry = $0 ~ /\\CurrentVersion\\Uninstall\\[^\\]*\]$/; next }
    !entry { next }
    $0 == name { mine = 1 }
    /^"DisplayVersion"=/ { version = substr($0, 18) }
    /^"Publisher"=/ { publisher = substr($0, 13) }
    /^"URLInfoAbout"=/ { url = substr($0, 16) }
    /^"NoModify"=/ { nomodify = substr($0, 12) }
    END { flush() }' "$work/$1.reg" | tr -d '"'
}
installed=$drive_c/$program_files/Orvane/orvane.exe
check_installed() {  # STATE EXPECTED_EXE EXPECTED_VERSION
  local entries
  products "$1"
  cmp -s "$installed" "$2" || fail "$1: $program_files/Orvane/orvane.exe is not the program of $(basename "$2")"
  entries=$(uninstall_entries "$1")
  [[ $entries == "$3 $(property "$msi" Manufacturer) $(property "$msi" ARPURLINFOABOUT) dword:00000001" ]] ||
    fail "$1: the uninstall entries are not one of version $3 with publisher, link and no Modify: ${entries:-none}"
  local shortcuts
  shortcuts=$(cd "$drive_c" && find . -name '*.lnk' -newer "$work/before.files" -printf '%f\n')
  [[ $shortcuts == "$name.lnk" ]] || fail "$1: the Start-menu shortcuts are not one $name.lnk: ${shortcuts:-none}"
  grep -q '^"ProductIcon"=".*\\\\orvane.ico"$' "$work/$1.reg" || fail "$1: the product has no icon"
}

mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >>"$work/wine.log" 2>&1
wine cmd /c exit >>"$work/wine.log" 2>&1
snapshot before

# --- Windows XP and Vista are refused: the launch condition fails the install (Wine shows its
# message only with a user interface, so the message is read from the installer) and nothing of
# ours is left. Wine then goes back to Windows 7 SP1, the oldest the installer takes.
message=$(msiinfo export "$msi" LaunchCondition | awk -F'\t' '$1 ~ /VersionNT/ { print $2 }' | tr -d '\r')
[[ $message == *"Windows 7 SP1"* ]] ||
  fail "the installer has no message for a Windows older than 7 SP1: ${message:-none}"
for old in winxp64 vista win7; do
  wine winecfg -v "$old" >>"$work/wine.log" 2>&1
  [[ $old == win7 ]] && break
  if msiexec /i "$msi" /qn; then fail "the installer installed on $old"; fi
done
snapshot refused
left_files=$(comm -13 "$work/before.files" "$work/refused.files" | grep -E -i "^[^d] |$ours" || true)
left_keys=$(diff "$work/before.reg" "$work/refused.reg" | grep '^>' | grep -E -i "$ours" || true)
[[ -z $left_files && -z $left_keys ]] ||
  fail "the refused installs left files or keys of ours: $left_files $left_keys"
[[ $(wine cmd /c ver 2>/dev/null | tr -d '\r') == *" 6.1.7601"* ]] ||
  fail "Wine does not say Windows 7 SP1 (6.1.7601): $(wine cmd /c ver 2>/dev/null | tr -d '\r')"

msiexec /i "$msi" /qn || fail "the install ended with $?"
check_installed installed "$exe" "$version"

# --- The program starts from where it was installed and opens its window.
if [[ $arch == x64 ]]; then
  [[ -n ${DISPLAY:-} ]] || fail "no X display to start the installed program on (DISPLAY is not set)"
  (cd "$drive_c/$program_files/Orvane" && exec wine orvane.exe >>"$work/wine.log" 2>&1) &
  program_pid=$!
  window=
  for ((i = 0; i < 300; ++i)); do
    window=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1) || true
    [[ -z $window ]] || break
    sleep 0.1
  done
  if [[ -z $window ]]; then
    fail "the installed program showed no window named $name"
  else
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [[ $size == 381x297 ]] || fail "the installed program's window is $size, not 381x297"
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
else
  started=", not started"
  echo "SKIPPED: starting the installed 32-bit program: the host's Wine runs no 32-bit program"
fi

msiexec /i "$work/rebuilt.msi" /qn || fail "the rebuild of the same version ended with $?"
check_installed rebuilt "$work/rebuilt.exe" "$version"

msiexec /i "$work/newer.msi" /qn || fail "the upgrade ended with $?"
check_installed upgraded "$work/newer.exe" "$newer_version"

if msiexec /i "$msi" /qn; then fail "the older build installed over the newer one"; fi
check_installed downgrade-refused "$work/newer.exe" "$newer_version"

msiexec /x "$work/newer.msi" /qn || fail "the uninstall ended with $?"
snapshot after
left_files=$(comm -13 "$work/before.files" "$work/after.files" | grep -E -i "^[^d] |$ours" || true)
[[ -z $left_files ]] || fail "the uninstall left in drive_c: $left_files"
left_keys=$(diff "$work/before.reg" "$work/after.reg" | grep '^>' | grep -E -i "$ours" || true)
[[ -z $left_keys ]] || fail "the uninstall left in the registry: $left_keys"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed; Wine's output:" >&2
  tail -n 20 "$work/wine.log" >&2
  exit 1
fi
echo "$(basename "$msi"): refused on XP and Vista, installed on 7 SP1${started:-, started}, replaced by a rebuild, upgraded to $newer_version, downgrade refused, uninstalled clean"
