# shellcheck shell=bash
# Sourced by the test command and the benchmark scripts: start_private_display [SCREEN]
# starts an X server of our own (scripts/xvfb.sh) and exports DISPLAY for it, or says why
# not and returns 1; stop_private_display ends that one server (by its pid, never by name:
# other X servers may run on the machine).
private_display_pid=
private_display_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck disable=SC2120  # the screen is optional
start_private_display() {
  local screen=${1:-1024x768x24} ready log number='' i
  ready=$(mktemp)
  log=$(mktemp)
  "$private_display_lib/../xvfb.sh" 3 "$screen" 3>"$ready" >/dev/null 2>"$log" &
  private_display_pid=$!
  # The number arrives once the server accepts connections: within seconds, or never.
  for ((i = 0; i < 200; ++i)); do
    if read -r number <"$ready" && [[ $number =~ ^[0-9]+$ ]]; then
      rm -f "$ready" "$log"
      export DISPLAY=":$number"
      return 0
    fi
    if ! kill -0 "$private_display_pid" 2>/dev/null; then
      wait "$private_display_pid" 2>/dev/null || true
      private_display_pid=
      echo "Xvfb ended before it accepted connections:" >&2
      tail -5 "$log" >&2
      rm -f "$ready" "$log"
      return 1
    fi
    sleep 0.05
  done
  stop_private_display
  echo "Xvfb did not accept connections within 10 s:" >&2
  tail -5 "$log" >&2
  rm -f "$ready" "$log"
  return 1
}

stop_private_display() {
  [[ -n $private_display_pid ]] || return 0
  kill "$private_display_pid" 2>/dev/null || true
  wait "$private_display_pid" 2>/dev/null || true
  private_display_pid=
}
