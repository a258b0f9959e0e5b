#!/usr/bin/env bash
# Speed and memory of a local installation by the unattended installer.
#
# 1. A real PHP application (the files of Debian's phpMyAdmin and Roundcube packages, a few
#    thousand files) packed by tarnwick-pack: the median time of `tarnwick-install` installing it
#    into an empty folder, divided by the median time of `tar xzf` of the same .tar.gz (section 2
#    of the package) into an empty folder, both measured alternately in this run. Target: <= 1.3.
# 2. A package holding one 500 MB file: the peak resident memory of tarnwick-install while it
#    installs it (/usr/bin/time -v). Target: below 64 MB.
#
#   bash bench/local-install.sh [RUNS]      (default 5; BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
build=${BUILD_DIR:-build}
source bench/lib/php-app.sh

cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target tarnwick-install tarnwick-pack -j2 >/dev/null
install="$root/$build/src/install/tarnwick-install"
pack="$root/$build/src/tools/tarnwick-pack"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-local-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The installer's private folders and its record store stay inside the work folder.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

php_app_tree "$work/php" phpmyadmin roundcube-core
php_app_package "$pack" "$work/php" "PHP bench" "$work/php.run"
section_two "$work/php.run" "$work/php.tar.gz"
echo "package: phpmyadmin roundcube-core: $(find "$work/php/app" -type f | wc -l) files, $(du -h "$work/php.tar.gz" | cut -f1) gzip tar"

printf 'install-type local\nlocal-dir %s\n' "$work/target" > "$work/settings"
ours() {
  rm -rf "$work/target" && mkdir -p "$work/target"
  "$install" --yes --settings "$work/settings" "$work/php.run" >/dev/null
}
theirs() {
  rm -rf "$work/tar" && mkdir -p "$work/tar"
  tar xzf "$work/php.tar.gz" -C "$work/tar"
}
# Both must produce the same tree before their times mean anything.
ours; theirs
diff -r "$work/target/phpapp" "$work/tar/phpmyadmin" >/dev/null || { echo "local-install: trees differ" >&2; exit 1; }

timing() {  # command name -> start and end (bash's clock, microseconds)
  local start=$EPOCHREALTIME
  "$1"
  echo "$start $EPOCHREALTIME"
}
: > "$work/times"
for _ in $(seq 1 "$runs"); do
  echo "ours $(timing ours)" >> "$work/times"
  echo "tar $(timing theirs)" >> "$work/times"
done
/usr/bin/python3 - "$work/times" "$runs" <<'PY'
import statistics, sys
ours, tar = [], []
for line in open(sys.argv[1]):
    kind, start, end = line.split()
    (ours if kind == "ours" else tar).append(float(end) - float(start))
o, t = statistics.median(ours), statistics.median(tar)
print(f"median of {sys.argv[2]}: tarnwick-install {o*1000:.0f} ms, tar xzf {t*1000:.0f} ms")
print(f"ratio tarnwick-install / tar xzf: {o/t:.2f} (target <= 1.3)")
PY

# One 500 MB file: memory must not grow with the file.
mkdir -p "$work/big/app/bigapp"
head -c 500M /dev/zero > "$work/big/app/bigapp/big.bin"
php_app_package "$pack" "$work/big" "Big bench" "$work/big.run"
rm -rf "$work/big/app"
printf 'install-type local\nlocal-dir %s\n' "$work/bigtarget" > "$work/bigsettings"
mkdir -p "$work/bigtarget"
/usr/bin/time -v "$install" --yes --settings "$work/bigsettings" "$work/big.run" >/dev/null 2>"$work/time.txt"
rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
[ "$(stat -c %s "$work/bigtarget/phpapp/big.bin")" = 524288000 ] || { echo "local-install: big file incomplete" >&2; exit 1; }
echo "one 500 MB file: peak resident memory $((rss / 1024)) MB (target < 64 MB)"
