#!/usr/bin/env bash
# check_arrows.sh LAYER_GRAPH ALLOWED_ARROWS
# Every layer the link lines let a layer reach (LAYER_GRAPH: "layer archive reached-layer...",
# a line each, as cmake/layer_graph.cmake writes it) must be one the table of allowed arrows
# lets it reach: directly, or through the layers those arrows lead to. A layer the table does
# not know is a fault too, so a new layer comes with its arrows.
set -euo pipefail
graph=$1 table=$2
awk '
  FNR == NR {
    sub(/#.*/, "")
    if (NF == 0) next
    layer = $1
    sub(/:$/, "", layer)
    known[layer] = 1
    arrows[layer] = ""
    for (i = 2; i <= NF; ++i) arrows[layer] = arrows[layer] " " $i
    next
  }
  NF >= 2 {
    layer = $1
    if (!(layer in known)) {
      print layer " is not in the table of allowed arrows"
      faults++
      next
    }
    # What the table lets this layer reach: its arrows, and theirs, and so on.
    delete allowed
    pending = arrows[layer]
    while (split(pending, queue, " ") > 0) {
      pending = ""
      for (i in queue) {
        next_layer = queue[i]
        if (next_layer in allowed) continue
        allowed[next_layer] = 1
        pending = pending " " arrows[next_layer]
      }
    }
    for (i = 3; i <= NF; ++i) {
      if (!($i in allowed)) {
        print layer " reaches " $i ", an arrow the table does not allow"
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
