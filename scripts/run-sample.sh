#!/usr/bin/env bash
# Sets up the machine, builds the project and the built-in sample package, and installs the
# sample into out/sample-install on this machine, with no internet needed:
#   - a local web server (php -S on 127.0.0.1) serves out/sample-install, as the installation's
#     web address (the sample's post-install script and Loader test run there);
#   - a local stand-in for the vendor's Loader download hosts (php -S on 127.0.0.1, the project's
#     fixtures/php/vendor script) gives the Loaders;
#   - with a display, the wizard runs on the sample, its install folder and web address filled
#     in: choose "Install to this machine" and go on with Next; without a display the unattended
#     installer (tarnwick-install --yes) does the same.
# Both servers are stopped (by process id) when the wizard or the installer ends; the exit status
# is the installer's.
#
#   BUILD_DIR=build            the build folder
#   RUN_SAMPLE_SETUP=0         skip the setup and the build (they are done)
#   RUN_SAMPLE_TARGET=DIR      install into DIR instead of out/sample-install
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/php-server.sh

build_dir=${BUILD_DIR:-build}
if [ "${RUN_SAMPLE_SETUP:-1}" != 0 ]; then
  bash scripts/install-deps.sh
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
fi

package=$build_dir/sample/tarnwick-sample.run
if [ ! -f "$package" ]; then
  echo "run-sample: the sample package was not built ($package)" >&2
  exit 1
fi

target=${RUN_SAMPLE_TARGET:-$PWD/out/sample-install}
mkdir -p "$target"
target=$(cd "$target" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-run-sample.XXXXXX")
web_pid=""
vendor_pid=""
cleanup() {
  stop_php_server "$web_pid"
  stop_php_server "$vendor_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if ! start_php_server "$target" "$work/web.log"; then
  echo "run-sample: the local web server (php -S) did not start" >&2
  exit 1
fi
web_pid=$php_server_pid
web_url="http://127.0.0.1:$php_server_port/"

mkdir -p "$work/vendor"
cp fixtures/php/vendor/loader-controller-3.php "$work/vendor/"
if ! start_php_server "$work/vendor" "$work/vendor.log"; then
  echo "run-sample: the local Loader download host (php -S) did not start" >&2
  exit 1
fi
vendor_pid=$php_server_pid
# Plain http, because the address says so; both hosts are the stand-in.
export TARNWICK_LOADER_HOST_PRIMARY="http://127.0.0.1:$php_server_port"
export TARNWICK_LOADER_HOST_SECONDARY="http://127.0.0.1:$php_server_port"

echo "run-sample: web server for the installation: $web_url serving $target (php -S, process $web_pid)"
echo "run-sample: Loader download host stand-in: $TARNWICK_LOADER_HOST_PRIMARY/ (php -S, process $vendor_pid)"

status=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The driver reads the settings file and deletes it.
  printf 'local-dir %s\nhttp-url %s\n' "$target" "$web_url" >"$work/prefill"
  echo "run-sample: starting the wizard; choose \"Install to this machine\", the folder and web address are filled in"
  "$package" "$work/prefill" || status=$?
  if [ "$status" = 0 ]; then
    echo "run-sample: the wizard finished; the sample is in $target/tarnwick-sample"
  else
    echo "run-sample: the wizard ended with status $status"
  fi
else
  printf 'install-type local\nlocal-dir %s\nhttp-url %s\n' "$target" "$web_url" >"$work/settings"
  echo "run-sample: no display; installing without the wizard (tarnwick-install --yes)"
  "$build_dir/src/install/tarnwick-install" --yes --settings "$work/settings" "$package" || status=$?
  if [ "$status" = 0 ]; then echo "run-sample: installed into $target/tarnwick-sample"; fi
fi
echo "run-sample: stopping the web server and the Loader download host"
exit $status
