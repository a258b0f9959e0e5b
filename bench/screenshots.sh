#!/usr/bin/env bash
# Screenshots of the driver for a reviewer, in English and German, into out/screenshots (or the
# folder given as the first argument):
#   - {en,de}-run-*.png: the sample installation executable run for real under a private Xvfb,
#     moved through with xdotool as a user would: intro, licence, notes, installation type and
#     the exit prompt;
#   - {en,de}-N-PAGE.png and -smallest.png: every page by the GUI test program over the sample
#     package with saved installations, at the normal and the smallest wizard size;
#   - {en,de}-dialog-*.png: every dialog (error, contact details, login details);
#   - 7-configuration-tool-{en,de}.png, 8-configuration-editor-{en,de}.png: the configuration
#     tool over a local installation of the sample, and its editor.
#   - {7-web-server,8-review,9-progress,10-done}-{en,de}.png: the web server, review,
#     progress and done pages over the sample package.
#   - {11-ftp-account,12-install-location,13-package-folder,14-ftp-browser}-{en,de}.png: the
#     location pages with their settings filled in, the package folder dialog and the FTP folder
#     browser (listing a vsftpd of its own, when one can run here);
#     11-ftp-account-sftp{,-smallest}-{en,de}.png: the FTP account page for an SFTP account at
#     the normal and the smallest size, and 11-sftp-host-key-{en,de}.png: the question about an
#     SFTP server's unknown host key.
#
# The sample is packed anew with two pictures (made here with ImageMagick) so that the intro
# page shows the package's side picture with its name and version drawn on it, and the page
# headers their picture.
#   BUILD_DIR=build (default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${BUILD_DIR:-build}
out=$(realpath -m "${1:-out/screenshots}")
mkdir -p "$out"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target tarnwick-pack tarnwick-stub tarnwick-driver driver_catalog sample_package test_gui \
  -j "$(nproc)" >/dev/null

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
cp "$build_dir/sample/de_DE.mo" "$work/de_DE.mo"
"$build_dir/src/tools/tarnwick-pack" build -m "$work/manifest.json" -o "$work/sample.run" \
  --stub "$build_dir/src/stub/tarnwick-stub" --driver "$build_dir/src/app/tarnwick-driver" \
  --search-dir "$work" >/dev/null

# --- a private display ---
start_private_xvfb 150 199 1024x768x24 || { echo "screenshots: no free display" >&2; exit 1; }

# A fresh store, data and opener for each run: nothing of the user's is read or changed.
export TARNWICK_OPENER=/bin/true
export TARNWICK_STUB_SEMAPHORE="tarnwick_screenshots_$$"

shot() {  # shot NAME: waits for the window to settle, then captures the screen
  sleep 1
  import -window root "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

run_real() {  # run_real PREFIX LANG NEXT-KEY
  local prefix=$1 lang=$2 next=$3 wizard=""
  rm -rf "$work/config" "$work/data" "$work/run"
  mkdir -p "$work/run"
  (cd "$work/run" && XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LANG=$lang LANGUAGE= \
     exec "$work/sample.run") &
  run_pid=$!
  for _ in $(seq 1 100); do
    wizard=$(xdotool search --name "^Installation - " 2>/dev/null | head -1 || true)
    [ -n "$wizard" ] && break
    sleep 0.2
  done
  [ -n "$wizard" ] || { echo "screenshots: the wizard did not appear" >&2; exit 1; }
  key() { xdotool windowactivate --sync "$wizard" >/dev/null 2>&1 || true; xdotool key --window "$wizard" "$@"; }
  shot "$prefix-run-1-intro"
  key "$next"               # Next: the licence page
  shot "$prefix-run-2-licence"
  key Up                    # the focus is on "I do not accept": Up selects "I accept"
  key "$next"
  shot "$prefix-run-3-notes"
  key "$next"
  shot "$prefix-run-4-installation-type"
  key alt+c                 # Cancel ("Abbre&chen" in German): the exit prompt
  shot "$prefix-run-5-cancel-prompt"
  key Escape
  # The driver is the stub's child: end it by its window's process, then the stub.
  local driver_pid
  driver_pid=$(xdotool getwindowpid "$wizard" 2>/dev/null || true)
  if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null || true; fi
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
}

run_real en C.UTF-8 alt+n      # "&Next >"
run_real de de_DE.UTF-8 alt+w  # "&Weiter >"

# Every page and dialog, drawn by the GUI test program over the sample package.
TARNWICK_SCREENSHOT_DIR="$out" "$build_dir/tests/test_gui" --gtest_filter='Languages/Screenshot.*' >/dev/null
ls "$out"/*-dialog-*.png "$out"/[ed][ne]-[0-9]-*.png | sed 's/^/screenshots: /'

# The configuration tool with its editor in English and German, drawn by the GUI test program.
mkdir -p "$work/catalogs/de_DE"
cp "$work/de_DE.mo" "$work/catalogs/de_DE/driver.mo"
for picture in ConfigurationToolScreenshot.ToolEnglish:7-configuration-tool-en \
               ConfigurationToolScreenshot.ToolGerman:7-configuration-tool-de \
               ConfigurationToolScreenshot.EditorEnglish:8-configuration-editor-en \
               ConfigurationToolScreenshot.EditorGerman:8-configuration-editor-de; do
  TARNWICK_SCREENSHOT_DIR="$out" TARNWICK_SCREENSHOT_CATALOGS="$work/catalogs" \
    "$build_dir/tests/test_gui" --gtest_filter="${picture%%:*}" >/dev/null
  echo "screenshots: $out/${picture#*:}.png"
done

# The web server, review, progress and done pages in English and German, drawn by the GUI test
# program over the sample package.
TARNWICK_SCREENSHOT_DIR="$out" "$build_dir/tests/test_gui" --gtest_filter='PageScreenshots.*' >/dev/null
for page in 7-web-server 8-review 9-progress 10-done; do
  for language in en de; do echo "screenshots: $out/$page-$language.png"; done
done

# The location pages, the package folder dialog and the FTP folder browser, in both languages.
TARNWICK_SCREENSHOT_DIR="$out" "$build_dir/tests/test_gui" --gtest_filter='ScreenshotLocation.*' | grep '^screenshots:'
