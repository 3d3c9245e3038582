# shellcheck shell=bash
# Sourced by the benchmarks: figures of a running process read with the shell's builtins, so
# the sampling starts no programs and costs the measured process nothing.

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
