#!/usr/bin/env bash
# A whole remote installation as the user runs it, against lftp, on the same data and server.
#
# The data: WordPress as Debian ships it (about 2,500 files, most of them small PHP files),
# packed by tarnwick-pack into a tar.gz package. Ours: `tarnwick-install --yes` with a remote
# settings file, timed from start to exit (server test, upload over the default 5 connections,
# permissions, tidy). Theirs: `lftp -e "mirror -R --parallel=5"` of the unpacked tree, once as it
# comes (it sets each file's mode and time) and once with --no-perms. All go to one vsftpd in
# alternating rounds, first on plain loopback, then inside a private network namespace whose
# loopback has a round trip of RTT_MS (../shared/tools/netns-rtt). Prints the medians, the ratios
# ours / lftp and our peak resident memory (/usr/bin/time), and at the end the peak memory of one
# installation of a package with twice the files (memory must not grow with the file count).
#
# Each round also installs in archive mode (upload-mode archive; the archive unpacked on the server
# by the driver's helper, with a php -S that runs as the FTP account's user serving its folder).
#
#   bash bench/ftp-upload.sh [--rounds N] [--rtt MS]... [--no-double]
#        (defaults: 3 rounds, 20 ms; --rtt may be given more than once: --rtt 20 --rtt 100;
#         BUILD_DIR picks the build folder)
# Targets: 20 ms: <= 0.70 of lftp, <= 0.85 of lftp --no-perms; loopback: <= 1.0 of lftp;
# archive mode at 100 ms: <= 0.15 of lftp;
# peak RSS <= 32 MB and within 10 % between the package and the one of twice its files.
# Results and where the time goes: bench/RESULTS.md. Needs root (vsftpd chroots, namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
netns_rtt=${NETNS_RTT:-$root/../shared/tools/netns-rtt}

if [ "${1:-}" = "--inner" ]; then
  # Inside the namespace (or on plain loopback): one vsftpd, alternating rounds of every client.
  # Prints one line per run: "KIND SECONDS PEAK_KB".
  work=$2; install=$3; rounds=$4; packages=$5
  source "$root/bench/lib/vsftpd.sh"
  bench_vsftpd "$work"
  # The account's web server for archive mode: PHP as the account's user, serving its folder.
  webport=$((port + 201))
  setpriv --reuid=ftp --regid=ftp --clear-groups -- php -S 127.0.0.1:$webport -t "$ftp/anon/pub" \
    >"$ftp/php.out" 2>&1 &
  web=$!
  trap 'kill $daemon $web 2>/dev/null; wait $daemon $web 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$webport) 2>/dev/null && break; sleep 0.1; done
  printf 'install-type remote\nftp-host 127.0.0.1\nftp-port %s\nftp-user anonymous\nftp-dir pub/ours/\n' \
    "$port" > "$work/settings-$port"
  printf 'http-url http://127.0.0.1:%s/ours/\nupload-mode archive\n' "$webport" |
    cat "$work/settings-$port" - > "$work/settings-archive-$port"
  ours() {  # package, label, settings file
    rm -rf "$ftp/anon/pub/ours"
    TARNWICK_FTP_PASSWORD=bench@example /usr/bin/time -f "%e %M" -o "$work/time" \
      "$install" --yes --settings "${3:-$work/settings-$port}" "$1" > "$work/ours.out" 2>&1 ||
      { echo "tarnwick-install failed:" >&2; cat "$work/ours.out" >&2; exit 1; }
    echo "$2 $(cat "$work/time")"
  }
  same_tree() {
    diff -r "$work/app/wordpress" "$ftp/anon/pub/ours/phpapp" >/dev/null ||
      { echo "ftp-upload: the uploaded tree differs from the package's ($1)" >&2; exit 1; }
  }
  lftp_run() {  # label, extra mirror options
    rm -rf "$ftp/anon/pub/lftp"; mkdir -p "$ftp/anon/pub/lftp"; chown ftp:ftp "$ftp/anon/pub/lftp"
    /usr/bin/time -f "%e %M" -o "$work/time" lftp -u anonymous,bench@example -p "$port" 127.0.0.1 \
      -e "set net:max-retries 2; mirror -R --parallel=5 $2 $work/app/wordpress pub/lftp/wordpress; quit" >/dev/null
    echo "$1 $(cat "$work/time")"
  }
  for _ in $(seq 1 "$rounds"); do
    ours "$work/package.run" archive "$work/settings-archive-$port"
    # The same tree as lftp received it: nothing lost on the way.
    same_tree "archive mode"
    grep -q "Upload mode: archive" "$HOME"/data/tarnwick/install/QuorvexInstallerLog_*.txt ||
      { echo "ftp-upload: archive mode was not used" >&2; exit 1; }
    rm -f "$HOME"/data/tarnwick/install/QuorvexInstallerLog_*.txt
    ours "$work/package.run" ours
    same_tree "files mode"
    lftp_run lftp ""
    lftp_run lftp-noperms "--no-perms"
  done
  if [ "$packages" = double ]; then ours "$work/double.run" double; fi
  exit 0
fi

rounds=3; rtts=""; double=double
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --rtt) rtts="$rtts $2"; shift 2 ;;
    --no-double) double=single; shift ;;
    *) echo "usage: bash bench/ftp-upload.sh [--rounds N] [--rtt MS]... [--no-double]" >&2; exit 2 ;;
  esac
done
source "$root/bench/lib/bench-work.sh"
bench_work ftp-upload tarnwick-install src/install/tarnwick-install
install=$program
# The installer's private folders and its record store stay inside the work folder.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

# The application: WordPress's files from its Debian package (downloaded, not installed).
source "$root/bench/lib/php-app.sh"
php_app_tree "$work" wordpress
echo "tree: $(find "$work/app" -type f | wc -l) files, $(find "$work/app" -type d | wc -l) folders, $(du -sh "$work/app" | cut -f1)"
php_app_package "$pack" "$work" "WordPress bench" "$work/package.run"
if [ "$double" = double ]; then
  # Twice the files: the tree and a copy of it inside it.
  mkdir -p "$work/double"
  cp -a "$work/app" "$work/double/app"
  cp -a "$work/app/wordpress" "$work/double/app/wordpress/copy"
  php_app_package "$pack" "$work/double" "WordPress bench" "$work/double.run"
fi

report() {  # label, file of "KIND SECONDS PEAK_KB" lines
  /usr/bin/python3 - "$1" "$2" <<'PY'
import statistics, sys
label, path = sys.argv[1], sys.argv[2]
runs = {}
for line in open(path):
    f = line.split()
    if len(f) == 3: runs.setdefault(f[0], []).append((float(f[1]), int(f[2])))
if not all(k in runs for k in ("ours", "lftp", "lftp-noperms")):
    print(f"{label}: no result"); sys.exit(1)
med = {k: statistics.median(t for t, _ in v) for k, v in runs.items()}
peak = {k: max(m for _, m in v) / 1024 for k, v in runs.items()}
print(f"{label} ({len(runs['ours'])} rounds, medians):")
print(f"  tarnwick-install {med['ours']:.2f} s ({' '.join(f'{t:.2f}' for t, _ in runs['ours'])}), peak RSS {peak['ours']:.1f} MB")
print(f"  lftp mirror -R --parallel=5 {med['lftp']:.2f} s, ratio {med['ours'] / med['lftp']:.2f}")
print(f"  lftp mirror -R --parallel=5 --no-perms {med['lftp-noperms']:.2f} s, ratio {med['ours'] / med['lftp-noperms']:.2f}")
if "archive" in runs:
    a = med["archive"]
    print(f"  tarnwick-install upload-mode archive {a:.2f} s ({' '.join(f'{t:.2f}' for t, _ in runs['archive'])}), "
          f"ratio {a / med['lftp']:.2f} of lftp, {a / med['ours']:.2f} of files mode, peak RSS {peak['archive']:.1f} MB")
if "double" in runs:
    d = peak["double"]
    print(f"  twice the files: {runs['double'][0][0]:.2f} s, peak RSS {d:.1f} MB ({(d / peak['ours'] - 1) * 100:+.0f} % against the package)")
PY
}

bash "$0" --inner "$work" "$install" "$rounds" "$double" > "$work/plain.txt"
report "loopback" "$work/plain.txt"
for rtt in ${rtts:-20}; do
  "$netns_rtt" "$rtt" -- bash "$0" --inner "$work" "$install" "$rounds" single > "$work/rtt.txt"
  report "loopback with ${rtt} ms round trip" "$work/rtt.txt"
done
