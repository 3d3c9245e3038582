# shellcheck shell=bash
# Sourced by the benchmark scripts: start_private_display starts an Xvfb of our own and
# exports DISPLAY for it; stop_private_display ends that one server (by its pid, never by
# name: other X servers may run on the machine). The display number is the first free one
# from a high base, so that servers started by hand on the usual low numbers are not in
# the way.
private_display_pid=

start_private_display() {
  local n
  for ((n = 140; n < 240; ++n)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    private_display_pid=$!
    local i
    for ((i = 0; i < 100; ++i)); do
      if [[ -e /tmp/.X11-unix/X$n ]]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$private_display_pid" 2>/dev/null || break  # lost a race for the number
      sleep 0.05
    done
    kill "$private_display_pid" 2>/dev/null || true
    wait "$private_display_pid" 2>/dev/null || true
  done
  echo "no free display for Xvfb" >&2
  return 1
}

stop_private_display() {
  [[ -n $private_display_pid ]] || return 0
  kill "$private_display_pid" 2>/dev/null || true
  wait "$private_display_pid" 2>/dev/null || true
  private_display_pid=
}
