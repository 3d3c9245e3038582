#!/usr/bin/env bash
# check_arrows.sh LAYER_GRAPH ALLOWED_ARROWS
# Every layer the link lines let a layer reach (LAYER_GRAPH: "layer archive reached-layer...",
# a line each, as cmake/layer_graph.cmake writes it) must be one the table of allowed arrows
# lets it reach: directly, or through the layers those arrows lead to. A layer the table does
# not know is a fault too, so a new layer comes with its arrows. A name in the table with "*"
# stands for every layer it matches (orvane_backend_*: each display backend); a layer's own
# line wins over a pattern.
set -euo pipefail
graph=$1 table=$2
awk '
  # Whether layer `name` is the table entry `entry`: the same name, or matched by its pattern.
  function is(name, entry,    pattern) {
    if (name == entry) return 1
    if (index(entry, "*") == 0) return 0
    pattern = entry
    gsub(/\*/, ".*", pattern)
    return name ~ ("^" pattern "$")
  }
  # The table entry whose arrows layer `name` has: its own line, else the first pattern.
  function entry_of(name,    i) {
    if (name in arrows) return name
    for (i = 1; i <= patterns; ++i)
      if (is(name, pattern_entry[i])) return pattern_entry[i]
    return ""
  }
  FNR == NR {
    sub(/#.*/, "")
    if (NF == 0) next
    layer = $1
    sub(/:$/, "", layer)
    arrows[layer] = ""
    if (index(layer, "*") > 0) pattern_entry[++patterns] = layer
    for (i = 2; i <= NF; ++i) arrows[layer] = arrows[layer] " " $i
    next
  }
  NF >= 2 {
    layer = entry_of($1)
    if (layer == "") {
      print $1 " is not in the table of allowed arrows"
      faults++
      next
    }
    # What the table lets this layer reach: its arrows, and theirs, and so on (an arrow to a
    # pattern leads on along the pattern line).
    delete allowed
    pending = arrows[layer]
    while (split(pending, queue, " ") > 0) {
      pending = ""
      for (i in queue) {
        next_layer = queue[i]
        if (next_layer in allowed) continue
        allowed[next_layer] = 1
        entry = entry_of(next_layer)
        if (entry != "") pending = pending " " arrows[entry]
      }
    }
    for (i = 3; i <= NF; ++i) {
      reachable = 0
      for (entry in allowed) if (is($i, entry)) { reachable = 1; break }
      if (!reachable) {
        print $1 " reaches " $i ", an arrow the table does not allow"
        faults++
      }
    }
    layers++
  }
  END {
    if (faults > 0) {
      print faults " arrow(s) against the table" > "/dev/stderr"
      exit 1
    }
    print "the " layers " layers reach only what the table of allowed arrows lets them"
  }' "$table" "$graph"
