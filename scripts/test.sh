#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
#   BUILD_DIR=build (default)   TARNWICK_SANITIZE=1 builds with ASan + UBSan
#   extra arguments go to ctest (for example -R package. or -L ftp)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Clones in other folders (CI) share compiled objects through ccache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

sanitize=${TARNWICK_SANITIZE:-0}
build_dir=${BUILD_DIR:-build}
if [ "$sanitize" = 1 ] && [ -z "${BUILD_DIR:-}" ]; then build_dir=build-asan; fi
jobs=${JOBS:-$(nproc)}

# A real PHP application (WordPress as Debian ships it) for the remote test of several thousand
# files; unpacked once per machine. Without it that one test is skipped.
real_app=${TARNWICK_REAL_APP:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick/wordpress}
if [ ! -f "$real_app/.complete" ]; then
  rm -rf "$real_app"
  if (source bench/lib/php-app.sh && php_app_tree "$real_app" wordpress); then
    rm -rf "$real_app/debs" "$real_app/unpacked"
    touch "$real_app/.complete"
  else
    echo "warning: could not unpack WordPress; the real-application test will be skipped" >&2
  fi
fi
export TARNWICK_REAL_APP=$real_app

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTARNWICK_SANITIZE=$([ "$sanitize" = 1 ] && echo ON || echo OFF) >/dev/null
cmake --build "$build_dir" -j "$jobs"

# GUI tests need a display: start a private Xvfb unless one is given.
source scripts/lib/xvfb.sh
trap stop_private_xvfb EXIT
if [ -z "${DISPLAY:-}" ]; then start_private_xvfb 90 110 1280x1024x24 || true; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@"
