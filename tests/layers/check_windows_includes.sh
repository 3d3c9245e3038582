#!/usr/bin/env bash
# check_windows_includes.sh SOURCE_DIR [WINDOWS_COMPILE_COMMANDS]
# <windows.h> stays inside the Windows folders (windows/, backends/win32/), and it is always
# seen with NOMINMAX and WIN32_LEAN_AND_MEAN defined: min/max as macros break the standard
# library's, and the rest of the system's headers bring more macros that would rewrite names of
# ours. The two are compile definitions of the Windows targets, so no file defines them itself;
# given a Windows build's compile_commands.json, every file of the Windows folders compiled
# there must have both on its command line.
set -euo pipefail
cd "$1"
commands=${2:-}
faults=0
while IFS= read -r file; do
  case /$file in
    */windows/* | */win32/*) ;;
    *)
      echo "$file includes <windows.h> outside the Windows folders"
      faults=$((faults + 1))
      ;;
  esac
done < <(grep -rl --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' \
           app controls platform resources sampler toolkit tools tests bench | LC_ALL=C sort)

while IFS= read -r file; do
  echo "$file defines NOMINMAX or WIN32_LEAN_AND_MEAN itself (they are the Windows targets' compile definitions)"
  faults=$((faults + 1))
done < <(grep -rlE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*define[[:space:]]+(NOMINMAX|WIN32_LEAN_AND_MEAN)\b' \
           app controls platform resources sampler toolkit tools tests bench | LC_ALL=C sort)

if [[ -n $commands ]]; then
  # compile_commands.json as CMake writes it: "command" before "file" in each entry.
  checked=0
  while IFS=$'\t' read -r file missing; do
    checked=$((checked + 1))
    if [[ $missing != - ]]; then
      echo "${file#"$PWD"/} is compiled without$missing"
      faults=$((faults + 1))
    fi
  done < <(awk '
      /"command":/ { command = $0 }
      /"file":/ {
        file = $0
        sub(/^[^:]*: *"/, "", file); sub(/",? *$/, "", file)
        if (file !~ /\/(windows|win32)\/[^\/]*\.cpp$/) next
        missing = ""
        if (command !~ /-DNOMINMAX( |")/) missing = missing " NOMINMAX"
        if (command !~ /-DWIN32_LEAN_AND_MEAN( |")/) missing = missing " WIN32_LEAN_AND_MEAN"
        print file "\t" (missing == "" ? "-" : missing)
      }' "$commands")
  if ((checked == 0)); then
    echo "$commands lists no file of the Windows folders"
    faults=$((faults + 1))
  fi
fi
if ((faults > 0)); then
  exit 1
fi
echo "<windows.h> is included only in the Windows folders, always with NOMINMAX and WIN32_LEAN_AND_MEAN from the build"
