#!/usr/bin/env bash
# Screenshots of the driver for a reviewer: runs the sample installation executable under a
# private Xvfb and writes PNGs of the intro, licence, notes and installation-type pages and of
# the error dialog into out/screenshots (or the folder given as the first argument); then the GUI
# test program draws the FTP account and install location pages, the package folder dialog and
# the FTP folder browser (on a vsftpd of its own, when run as root) in English and German.
#
# The sample is packed anew with two pictures (made here with ImageMagick) so that the intro
# page shows the package's side picture with its name and version drawn on it, and the page
# headers their picture. The pages are moved through with xdotool, as a user would.
#   BUILD_DIR=build (default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${BUILD_DIR:-build}
out=$(realpath -m "${1:-out/screenshots}")
mkdir -p "$out"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target tarnwick-pack tarnwick-stub tarnwick-driver test_gui -j "$(nproc)" >/dev/null

work=$(mktemp -d)
source "$root/scripts/lib/xvfb.sh"
run_pid=""
cleanup() {
  if [ -n "$run_pid" ]; then kill "$run_pid" 2>/dev/null || true; wait "$run_pid" 2>/dev/null || true; fi
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# --- the package: the sample with a side picture (164x314) and a header picture (53x53) ---
convert -size 164x314 gradient:'#dce9f7-#5b86b8' "$work/side.png"
convert -size 53x53 xc:'#5b86b8' -fill white -draw 'rectangle 12,12 40,40' "$work/header.png"
/usr/bin/python3 - "$root/sample/manifest.json" "$work" <<'PY'
import json, os, sys
manifest_path, work = sys.argv[1], sys.argv[2]
sample = os.path.dirname(manifest_path)
m = json.load(open(manifest_path))
def absolute(value):
    return value if os.path.isabs(value) else os.path.normpath(os.path.join(sample, value))
for key in ("application_folder", "localised_files"):
    if key in m: m[key] = absolute(m[key])
for value in m.values():
    if isinstance(value, dict) and "file" in value: value["file"] = absolute(value["file"])
    if isinstance(value, list):
        for item in value:
            if isinstance(item, dict) and "file" in item and not item["file"].endswith(".mo"):
                item["file"] = absolute(item["file"])
m["wizard_images"] = {"1": {"file": os.path.join(work, "side.png")},
                      "2": {"file": os.path.join(work, "header.png")}}
json.dump(m, open(os.path.join(work, "manifest.json"), "w"), indent=1)
PY
msgfmt -o "$work/de_DE.mo" "$root/sample/po/de_DE.po"
"$build_dir/src/tools/tarnwick-pack" build -m "$work/manifest.json" -o "$work/sample.run" \
  --stub "$build_dir/src/stub/tarnwick-stub" --driver "$build_dir/src/app/tarnwick-driver" \
  --search-dir "$work" >/dev/null

# --- a private display ---
start_private_xvfb 150 199 1024x768x24 || { echo "screenshots: no free display" >&2; exit 1; }

# A fresh store, data and opener for the run: nothing of the user's is read or changed.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TARNWICK_OPENER=/bin/true
export TARNWICK_STUB_SEMAPHORE="tarnwick_screenshots_$$"
mkdir -p "$work/run"
(cd "$work/run" && exec "$work/sample.run") &
run_pid=$!

wizard=""
for _ in $(seq 1 100); do
  wizard=$(xdotool search --name "^Installation - " 2>/dev/null | head -1 || true)
  [ -n "$wizard" ] && break
  sleep 0.2
done
[ -n "$wizard" ] || { echo "screenshots: the wizard did not appear" >&2; exit 1; }

shot() {  # shot NAME: waits for the window to settle, then captures the screen
  sleep 1
  import -window root "$out/$1.png"
  echo "screenshots: $out/$1.png"
}
key() { xdotool windowactivate --sync "$wizard" >/dev/null 2>&1 || true; xdotool key --window "$wizard" "$@"; }

shot 1-intro
key alt+n                 # Next: the licence page
shot 2-licence
key Up                    # the focus is on "I do not accept": Up selects "I accept"
key alt+n                 # the installation notes
shot 3-notes
key alt+n                 # the installation type
shot 4-installation-type
key alt+c                 # Cancel: the exit prompt
shot 5-cancel-prompt
key Escape
kill "$run_pid" 2>/dev/null || true
wait "$run_pid" 2>/dev/null || true
run_pid=""

# The error dialog as the wizard shows it for a failed task, drawn by the GUI test program.
TARNWICK_SCREENSHOT_DIR="$out" "$build_dir/tests/test_gui" --gtest_filter='Screenshot.*' >/dev/null
echo "screenshots: $out/6-error-dialog.png"
# The location pages, the package folder dialog and the FTP folder browser, in both languages.
TARNWICK_SCREENSHOT_DIR="$out" "$build_dir/tests/test_gui" --gtest_filter='ScreenshotLocation.*' | grep '^screenshots:'
