#!/usr/bin/env bash
# Runs an end-to-end test (or any command) on a desktop of its own: a private X display (Xvfb),
# a window manager (openbox: title bars, Alt+F4), a private session bus and the accessibility
# bus on it. Everything it starts is stopped by process id when the command ends, however it ends.
#
#   tests/e2e/run.sh tests/e2e/test_local_install.py [unittest arguments]
#   tests/e2e/run.sh COMMAND [ARGUMENTS]
#
#   E2E_DISPLAYS="FIRST LAST"   display numbers to try (default "130 169")
#   TARNWICK_BINARY_DIR         the build folder (default: build below the source folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
export TARNWICK_SOURCE_DIR=${TARNWICK_SOURCE_DIR:-$source_dir}
export TARNWICK_BINARY_DIR=${TARNWICK_BINARY_DIR:-$source_dir/build}
# shellcheck source=../../scripts/lib/xvfb.sh
source "$source_dir/scripts/lib/xvfb.sh"
# shellcheck source=../../scripts/lib/desktop.sh
source "$source_dir/scripts/lib/desktop.sh"

if [ $# -eq 0 ]; then
  echo "usage: $0 TEST.py [ARGUMENTS] | COMMAND [ARGUMENTS]" >&2
  exit 2
fi

child=""
trap 'stop_private_desktop; stop_private_xvfb' EXIT
# A stop request (ctest's timeout, Ctrl-C) goes to the test first, so that it stops what it
# started; then the desktop goes.
trap 'if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null; wait "$child"; fi; exit 130' INT TERM HUP

read -r first last <<<"${E2E_DISPLAYS:-130 169}"
if ! start_private_xvfb "$first" "$last" 1280x1024x24; then
  echo "run.sh: no free display in $first..$last" >&2
  exit 1
fi
if ! start_private_desktop; then
  echo "run.sh: $desktop_problem" >&2
  exit 1
fi

status=0
if [[ "$1" == *.py ]]; then
  # The system's Python: the accessibility bindings are Debian packages.
  /usr/bin/python3 "$@" &
else
  "$@" &
fi
child=$!
wait "$child" || status=$?
child=""
exit $status
