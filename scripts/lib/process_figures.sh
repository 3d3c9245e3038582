# shellcheck shell=bash
# Sourced by the benchmarks: figures of a running process from /proc. The run times, sampled
# while the programs are measured, are read with the shell's builtins, so sampling starts no
# program; the memory rollup, read once a measure is over, with awk.

# Run time in ns of all threads of process $1.
run_ns() {
  local ns=0 run task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$task" 2>/dev/null && ns=$((ns + run))
  done
  echo "$ns"
}

# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# The line $2 ("Rss", "Pss") of /proc/$1/smaps_rollup, in kB.
rollup_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }
