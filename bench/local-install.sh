#!/usr/bin/env bash
# Speed and memory of a local installation by the unattended installer, against tar and unzip.
#
# 1. WordPress as Debian ships it (bench/lib/php-app.sh), packed by tarnwick-pack twice: as a
#    tar.gz package and as a zip package. Ours: `tarnwick-install --yes` installing each into an
#    empty folder, timed from start to exit. Theirs: `tar xzf` of the tar.gz package's archive
#    (section 2) and `unzip -q` of the zip package's archive, into an empty folder. Rounds
#    alternate; the medians and the ratios ours / theirs are printed. Targets: <= 1.0 each.
# 2. A package holding one 500 MB file: the peak resident memory of tarnwick-install while it
#    installs it (/usr/bin/time). Target: below 64 MB.
#
#   bash bench/local-install.sh [--rounds N] [--no-big]    (default 3; BUILD_DIR picks the build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
rounds=3; big=1
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --no-big) big=0; shift ;;
    *) echo "usage: bash bench/local-install.sh [--rounds N] [--no-big]" >&2; exit 2 ;;
  esac
done
source bench/lib/php-app.sh

install="$root/$build/src/install/tarnwick-install"
pack="$root/$build/src/tools/tarnwick-pack"
[ -x "$install" ] && [ -x "$pack" ] || { echo "build $build first (targets tarnwick-install tarnwick-pack)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-local-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The installer's private folders and its record store stay inside the work folder.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

php_app_tree "$work/php" wordpress
for kind in tar zip; do
  php_app_package "$pack" "$work/php" "PHP bench" "$work/$kind.run" "$kind"
  section_two "$work/$kind.run" "$work/archive.$kind"
done
echo "package: wordpress: $(find "$work/php/app" -type f | wc -l) files, tar.gz $(du -h "$work/archive.tar" | cut -f1), zip $(du -h "$work/archive.zip" | cut -f1)"

printf 'install-type local\nlocal-dir %s\n' "$work/target" > "$work/settings"
ours() {  # tar or zip
  rm -rf "$work/target" && mkdir -p "$work/target"
  "$install" --yes --settings "$work/settings" "$work/$1.run" >/dev/null
}
theirs() {  # tar or zip
  rm -rf "$work/theirs" && mkdir -p "$work/theirs"
  if [ "$1" = tar ]; then tar xzf "$work/archive.tar" -C "$work/theirs"
  else unzip -q "$work/archive.zip" -d "$work/theirs"; fi
}
# Each pair must produce the same tree before their times mean anything.
for kind in tar zip; do
  ours $kind; theirs $kind
  diff -r "$work/target/phpapp" "$work/theirs/wordpress" >/dev/null || { echo "local-install: $kind trees differ" >&2; exit 1; }
done

timing() {  # label, command... -> label, start and end (bash's clock)
  local label=$1; shift
  local start=$EPOCHREALTIME
  "$@"
  echo "$label $start $EPOCHREALTIME"
}
: > "$work/times"
for _ in $(seq 1 "$rounds"); do
  for kind in tar zip; do
    # Let the previous run's writes reach the disk first, so no run pays for another's.
    sync
    timing "ours-$kind" ours $kind >> "$work/times"
    sync
    timing "theirs-$kind" theirs $kind >> "$work/times"
  done
done
/usr/bin/python3 - "$work/times" "$rounds" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    kind, start, end = line.split()
    runs.setdefault(kind, []).append(float(end) - float(start))
med = {k: statistics.median(v) for k, v in runs.items()}
print(f"median of {sys.argv[2]} rounds:")
for kind, tool in (("tar", "tar xzf"), ("zip", "unzip")):
    o, t = med[f"ours-{kind}"], med[f"theirs-{kind}"]
    print(f"  {kind} package: tarnwick-install {o*1000:.0f} ms, {tool} {t*1000:.0f} ms, ratio {o/t:.2f} (target <= 1.0)")
PY
# Peak memory of one WordPress installation.
rm -rf "$work/target" && mkdir -p "$work/target"
/usr/bin/time -f "%M" -o "$work/rss" "$install" --yes --settings "$work/settings" "$work/tar.run" >/dev/null
echo "  peak resident memory (tar package): $(( $(cat "$work/rss") / 1024 )) MB"

[ "$big" = 1 ] || exit 0
# One 500 MB file: memory must not grow with the file.
mkdir -p "$work/big/app/bigapp"
head -c 500M /dev/zero > "$work/big/app/bigapp/big.bin"
php_app_package "$pack" "$work/big" "Big bench" "$work/big.run"
rm -rf "$work/big/app"
printf 'install-type local\nlocal-dir %s\n' "$work/bigtarget" > "$work/bigsettings"
mkdir -p "$work/bigtarget"
/usr/bin/time -f "%M" -o "$work/rss" "$install" --yes --settings "$work/bigsettings" "$work/big.run" >/dev/null
[ "$(stat -c %s "$work/bigtarget/phpapp/big.bin")" = 524288000 ] || { echo "local-install: big file incomplete" >&2; exit 1; }
echo "one 500 MB file: peak resident memory $(( $(cat "$work/rss") / 1024 )) MB (target < 64 MB)"
