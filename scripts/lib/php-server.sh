# PHP's built-in web server on loopback. Source it from bash.
#
#   start_php_server ROOT LOG   serves the folder ROOT on http://127.0.0.1:<free port>/, appending
#                               its request log to LOG; sets php_server_pid and php_server_port
#                               (returns 1 when it does not start)
#   stop_php_server PID         stops that server (safe to call with an empty PID)
#
# The port is one the system called free a moment ago; a server that cannot take it ends, and
# another port is tried. The wait for it to listen is bounded.

php_server_pid=""
php_server_port=""

php_server_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

php_server_listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start_php_server() {
  local root=$1 log=$2 attempt _
  for attempt in 1 2 3 4 5; do
    php_server_port=$(php_server_free_port)
    php -S "127.0.0.1:$php_server_port" -t "$root" >>"$log" 2>&1 </dev/null &
    php_server_pid=$!
    for _ in $(seq 1 100); do
      if php_server_listening "$php_server_port"; then return 0; fi
      kill -0 "$php_server_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_php_server "$php_server_pid"
  done
  php_server_pid=""
  return 1
}

stop_php_server() {
  if [ -n "${1:-}" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
