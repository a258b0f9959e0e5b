#!/usr/bin/env bash
# Sets up the machine, builds the project and the built-in sample package, and runs the main
# job on it: an unattended local installation into out/sample-install (or, while the
# installer is not built yet, an inspection of the sample installation executable).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

package=build/sample/tarnwick-sample.run
if [ ! -f "$package" ]; then
  echo "run-sample: the sample package was not built" >&2
  exit 1
fi

if [ -x build/src/install/tarnwick-install ]; then
  target=$PWD/out/sample-install
  mkdir -p "$target"
  settings=$(mktemp)
  trap 'rm -f "$settings"' EXIT
  printf 'install-type=local\nlocal-dir=%s\n' "$target" >"$settings"
  build/src/install/tarnwick-install --yes --settings "$settings" "$package"
  echo "run-sample: installed into $target"
else
  build/src/tools/tarnwick-pack inspect "$package"
fi
