# shellcheck shell=bash
# Sourced by the test command: the label choices given to it (`-L REGEX`, `-LE REGEX`, or their
# long forms) merged with the ones of its own runs. ctest 3.25 keeps only the last -L and the
# last -LE it is given, so an exclusion passed beside the command's own `-LE wine` would be
# dropped without a word; here every exclusion becomes one expression instead.
#
# split_label_arguments ARGS...: sets label_include (the -L given, empty for none),
# label_exclude (every -LE given, joined by "|", empty for none) and ctest_arguments (the
# other arguments, in order). Returns 1, saying why, on a second -L, which no one expression
# can join to the first (a test must match both).
# runs_label LABEL: whether the choices given select tests that carry LABEL.
# set_label_arguments OWN_INCLUDE OWN_EXCLUDE: sets label_arguments, the -L and -LE of one of
# the command's ctest runs: its own include when it has one (the run is made only where
# runs_label says the choices given want its label), else the one given; its own exclusion and
# the ones given as one expression.
label_include='' label_exclude=''
ctest_arguments=() label_arguments=()

split_label_arguments() {
  label_include='' label_exclude=''
  ctest_arguments=()
  while [[ $# -gt 0 ]]; do
    case $1 in
      -L | --label-regex)
        [[ $# -ge 2 ]] || { echo "test.sh: $1 needs a regular expression" >&2; return 1; }
        if [[ -n $label_include ]]; then
          echo "test.sh: one -L only (ctest keeps the last; write one expression)" >&2
          return 1
        fi
        label_include=$2
        shift 2
        ;;
      -LE | --label-exclude)
        [[ $# -ge 2 ]] || { echo "test.sh: $1 needs a regular expression" >&2; return 1; }
        label_exclude=${label_exclude:+$label_exclude|}$2
        shift 2
        ;;
      *)
        ctest_arguments+=("$1")
        shift
        ;;
    esac
  done
}

runs_label() {
  if [[ -n $label_include ]] && ! [[ $1 =~ $label_include ]]; then return 1; fi
  if [[ -n $label_exclude ]] && [[ $1 =~ $label_exclude ]]; then return 1; fi
  return 0
}

set_label_arguments() {
  local include=${1:-$label_include} exclude=${2:-}
  if [[ -n $label_exclude ]]; then exclude=${exclude:+$exclude|}$label_exclude; fi
  label_arguments=()
  if [[ -n $include ]]; then label_arguments+=(-L "$include"); fi
  if [[ -n $exclude ]]; then label_arguments+=(-LE "$exclude"); fi
}
