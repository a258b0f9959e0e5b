# A private virtual display for GUI tests and screenshots. Source it from bash.
#
#   start_private_xvfb FIRST LAST GEOMETRY   starts Xvfb on the first free display number in
#                                            FIRST..LAST, exports DISPLAY, sets xvfb_pid;
#                                            returns 1 when none is free
#   stop_private_xvfb                        stops it (safe to call when none was started)
#
# -noreset: without it the server resets whenever its last client leaves, and a program starting
# at that moment is refused.

xvfb_pid=""

start_private_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb ":$n" -screen 0 "$3" -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 50); do
        [ -e /tmp/.X11-unix/X$n ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
      # Another run may have taken the number a moment before: then the next one.
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
        continue
      fi
      export DISPLAY=":$n"
      return 0
    fi
  done
  return 1
}

stop_private_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}
