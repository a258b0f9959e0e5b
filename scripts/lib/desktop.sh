# A private desktop on the current DISPLAY for end-to-end tests. Source it from bash.
#
#   start_private_desktop   starts a session bus, the accessibility bus on it and a window
#                           manager (openbox); exports DBUS_SESSION_BUS_ADDRESS and
#                           XDG_RUNTIME_DIR; returns 1 (desktop_problem says why) when one fails
#   stop_private_desktop    stops them and whatever they started, by process id (safe to call
#                           when none was started)
#
# Waits poll a condition, each bounded.

desktop_dir=""
desktop_pids=()
desktop_problem=""

# The process ids below pid (children first, then theirs), read from /proc.
desktop_descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    desktop_descendants "$child"
  done
}

# Polls "$@" up to 100 times, 0.1 s apart; 0 once it succeeds.
desktop_poll() {
  local _
  for _ in $(seq 1 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

start_private_desktop() {
  desktop_dir=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-desktop.XXXXXX")
  chmod 700 "$desktop_dir"
  export XDG_RUNTIME_DIR=$desktop_dir
  # The window manager's own settings and caches stay in the folder too.
  export XDG_CONFIG_HOME=$desktop_dir/config XDG_CACHE_HOME=$desktop_dir/cache XDG_DATA_HOME=$desktop_dir/data

  dbus-daemon --session --nofork --nopidfile --address="unix:path=$desktop_dir/bus" >"$desktop_dir/dbus.log" 2>&1 &
  desktop_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$desktop_dir/bus"
  if ! desktop_poll dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId; then
    desktop_problem="the session bus did not start: $(cat "$desktop_dir/dbus.log")"
    return 1
  fi

  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$desktop_dir/at-spi.log" 2>&1 &
  desktop_pids+=($!)
  if ! desktop_poll dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress; then
    desktop_problem="the accessibility bus did not start: $(cat "$desktop_dir/at-spi.log")"
    return 1
  fi

  openbox --sm-disable >"$desktop_dir/openbox.log" 2>&1 &
  desktop_pids+=($!)
  if ! desktop_poll wmctrl -m; then
    desktop_problem="the window manager did not start: $(cat "$desktop_dir/openbox.log")"
    return 1
  fi
  return 0
}

stop_private_desktop() {
  local i pid all
  # Last started first; each with what it started (the accessibility bus's own daemon and
  # registry, services the session bus activated).
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    pid=${desktop_pids[$i]}
    all="$(desktop_descendants "$pid") $pid"
    # shellcheck disable=SC2086
    kill $all 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  desktop_pids=()
  if [ -n "$desktop_dir" ]; then rm -rf "$desktop_dir"; desktop_dir=""; fi
}
