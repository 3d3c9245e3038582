#!/usr/bin/env bash
# check_windows_includes.sh SOURCE_DIR
# <windows.h> stays inside the Windows folders (windows/, backends/win32/), and each file that
# includes it asks for NOMINMAX and WIN32_LEAN_AND_MEAN first: min/max as macros break the
# standard library's, and the rest of the system's headers bring more macros that would rewrite
# names of ours.
set -euo pipefail
cd "$1"
faults=0
while IFS= read -r file; do
  case /$file in
    */windows/* | */win32/*) ;;
    *)
      echo "$file includes <windows.h> outside the Windows folders"
      faults=$((faults + 1))
      continue
      ;;
  esac
  include_line=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' "$file" | head -1 | cut -d: -f1 || true)
  for macro in NOMINMAX WIN32_LEAN_AND_MEAN; do
    defined_line=$(grep -n "^[[:space:]]*#[[:space:]]*define[[:space:]]\+$macro\b" "$file" | head -1 | cut -d: -f1 || true)
    if [[ -z $defined_line || $defined_line -gt $include_line ]]; then
      echo "$file includes <windows.h> without defining $macro before it"
      faults=$((faults + 1))
    fi
  done
done < <(grep -rl --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' \
           app controls platform resources sampler toolkit tools tests bench | LC_ALL=C sort)
if ((faults > 0)); then
  exit 1
fi
echo "<windows.h> is included only in the Windows folders, each time after NOMINMAX and WIN32_LEAN_AND_MEAN"
