#!/usr/bin/env bash
# make-msi.sh ARCH VERSION PUBLISHER ABOUT_URL EXE ICON OUT.msi: the Windows installer of orvane.wxs
# for ARCH (x64 or x86) with wixl, its text in codepage 936.
#
# wixl converts the tables' strings with the codepage of its locale, whatever the .wxs says, and
# crashes on the Chinese name in any other; so both tools run with the Chinese locale of the
# Windows runtime they carry, and the database is then marked as codepage 936 by importing the
# special _ForceCodepage table (without that, Windows reads the strings as Western text and the
# shortcut's name comes out as mojibake).
set -euo pipefail
if [[ $# -ne 7 ]]; then
  echo "usage: $0 x64|x86 VERSION PUBLISHER ABOUT_URL EXE ICON OUT.msi" >&2
  exit 2
fi
arch=$1 version=$2 publisher=$3 about_url=$4 exe=$5 icon=$6 out=$7
case $arch in x64 | x86) ;; *) echo "$0: unknown architecture $arch" >&2; exit 2 ;; esac
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$0: version $version is not N.N.N" >&2; exit 2; }
wxs=$(cd "$(dirname "$0")" && pwd)/orvane.wxs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes a source file only by a path relative to where it runs.
ln -s "$(realpath "$exe")" "$work/orvane.exe"
ln -s "$(realpath "$icon")" "$work/orvane.ico"

export WINDOWS_LANGUAGE=zh_CN
(cd "$work" && wixl -a "$arch" -D Arch="$arch" -D Version="$version" -D Publisher="$publisher" \
  -D AboutUrl="$about_url" -D Exe=orvane.exe -D Icon=orvane.ico -o orvane.msi "$wxs")
# Two rules wixl cannot write from the .wxs. The rebuild of a version replaces the one installed:
# the upgrade row of MajorUpgrade gets an inclusive maximum (its AllowSameVersionUpgrades: 512
# beside MigrateFeatures' 1), so the product a rebuild finds is removed, not kept beside it with
# a second uninstall entry of the same version. And a launch condition refuses, saying so, a
# Windows older than 7 SP1 (VersionNT 601 with service pack 1): the program calls
# GetTickCount64, and the installer needs Windows Installer 5.0; without it such a system fails
# the install without saying why. "Installed" lets it be removed wherever it is.
upgrade_code=$(msiinfo export "$work/orvane.msi" Property | awk -F'\t' '$1 == "UpgradeCode" { print $2 }' | tr -d '\r')
[[ $upgrade_code =~ ^\{[0-9A-F-]{36}\}$ ]] || { echo "$0: no upgrade code in the installer" >&2; exit 1; }
minimum_windows='Installed OR VersionNT > 601 OR (VersionNT = 601 AND ServicePackLevel >= 1)'
(cd "$work" && msibuild orvane.msi \
  -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'" \
  -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`)
      VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')" \
  -q "INSERT INTO \`LaunchCondition\` (\`Condition\`, \`Description\`)
      VALUES ('$minimum_windows', 'Orvane内存整理器 需要 Windows 7 SP1 或更新版本的 Windows。')")
# The table's two header lines are empty; its one row is the codepage and the table's name.
printf '\r\n\r\n936\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
(cd "$work" && msibuild orvane.msi -i _ForceCodepage.idt)
mv "$work/orvane.msi" "$out"
