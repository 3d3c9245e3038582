#!/usr/bin/env bash
# check_link_lines.sh NM LAYER_GRAPH
# The layers' link lines must hold every arrow the code has: each symbol a layer's objects
# need from another layer of the program is defined in a layer it links (directly or through
# the ones it links), and no layer reaches itself. A call or a global read across layers that
# the link lines do not show (an arrow the wrong way, a layer that leans on another only
# because the program links both) is reported with the layer that defines the symbol.
# LAYER_GRAPH is the build tree's layer_graph.txt: "layer archive reached-layer...", a line each.
set -euo pipefail
nm_tool=$1 graph=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The symbols an archive defines or leaves undefined, from nm's portable format
# ("name type value size"; the archive's member headers have one field).
symbols() {
  "$nm_tool" -g -P "$2" | awk -v want="$1" 'NF >= 2 && length($2) == 1 {
      if (($2 == "U") == (want == "undefined")) print $1 }' | LC_ALL=C sort -u
}

faults=0
while read -r layer archive reached; do
  [[ -n $layer ]] || continue
  for other in $reached; do
    if [[ $other == "$layer" ]]; then
      echo "$layer reaches itself through its link lines (a cycle)"
      faults=$((faults + 1))
    fi
  done
  symbols defined "$archive" >"$work/$layer.defined"
  symbols undefined "$archive" | LC_ALL=C comm -23 - "$work/$layer.defined" >"$work/$layer.needed"
  echo "$layer $reached" >>"$work/reach"
done <"$graph"

# symbol -> the layers defining it
for defined in "$work"/*.defined; do
  layer=$(basename "$defined" .defined)
  awk -v layer="$layer" '{ print $1, layer }' "$defined"
done >"$work/owners"

while read -r layer reached; do
  # Each needed symbol that some layer defines: fine when one of the defining layers is
  # reached, a fault otherwise.
  if ! awk -v layer="$layer" -v reached="$reached" '
      BEGIN { n = split(reached, r, " "); for (i = 1; i <= n; ++i) ok[r[i]] = 1 }
      FNR == NR { owners[$1] = owners[$1] " " $2; if ($2 in ok) found[$1] = 1; next }
      ($1 in owners) && !($1 in found) {
        print layer " uses " $1 " of" owners[$1] " without linking it"; bad = 1 }
      END { exit bad }' "$work/owners" "$work/$layer.needed" >"$work/report"; then
    c++filt <"$work/report" 2>/dev/null || cat "$work/report"
    faults=$((faults + $(wc -l <"$work/report")))
  fi
done <"$work/reach"

if ((faults > 0)); then
  echo "$faults arrow(s) missing from the link lines" >&2
  exit 1
fi
echo "every arrow between the $(wc -l <"$work/reach") layers is in their link lines"
