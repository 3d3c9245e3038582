#!/usr/bin/env bash
# program_segments_test.sh PROGRAM [READELF]
# The program's loadable segments as the linker laid them out: only code is mapped executable.
# Read-only data (.rodata with the glyph table and the bitmaps, the unwind tables) and the ELF
# headers must lie in segments without the execute flag, as the distribution's default linker
# keeps them; a linker that packs them into the code's segment (gold does) hands an attacker
# several hundred kilobytes of executable bytes to build gadgets from.
set -euo pipefail
program=$1
readelf=${2:-readelf}

# "name flags" for each section, from `readelf -SW` (its flags column may be empty).
sections=$("$readelf" -SW "$program" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '
  NF >= 9 { flags = $(NF - 3); if (flags ~ /[0-9]/) flags = ""; print $1, flags }')
# "index flags" for each LOAD segment and "index section..." for every segment, from `readelf -lW`.
program_headers=$("$readelf" -lW "$program")
loads=$(awk '
  /^Program Headers:/ { in_headers = 1; index_ = -1; next }
  in_headers && /^ *Type/ { next }
  in_headers && NF == 0 { in_headers = 0 }
  in_headers && /^ *\[/ { next }  # the interpreter line belongs to the header above
  in_headers {
    ++index_
    if ($1 != "LOAD") next
    flags = ""
    for (i = 7; i < NF; ++i) flags = flags $i
    print index_, flags, $2
  }' <<<"$program_headers")
mapping=$(sed -n '/Section to Segment mapping:/,$p' <<<"$program_headers" | awk '$1 ~ /^[0-9]+$/')

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

[[ -n $loads ]] || fail "$program has no LOAD segment (is it an ELF program?)"
while read -r index flags offset; do
  [[ $flags == *E* ]] || continue
  ((offset != 0)) || fail "the ELF headers lie in executable segment $index ($flags)"
  members=$(awk -v i="$index" '$1 + 0 == i { $1 = ""; print }' <<<"$mapping")
  data=()
  for section in $members; do
    section_flags=$(awk -v s="$section" '$1 == s { print $2; exit }' <<<"$sections")
    [[ $section_flags == *X* ]] || data+=("$section")
  done
  ((${#data[@]} == 0)) || fail "sections that are not code lie in executable segment $index: ${data[*]}"
done <<<"$loads"
# The check means something only if the read-only data is loaded at all.
grep -qE '(^| )\.rodata( |$)' <<<"$mapping" || fail ".rodata lies in no segment"

if ((failures > 0)); then
  echo "$failures fault(s) in the segments of $program" >&2
  exit 1
fi
echo "only code is executable in $program"
