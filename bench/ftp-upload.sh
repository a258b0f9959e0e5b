#!/usr/bin/env bash
# Upload speed of a remote installation against lftp, on the same data and the same server.
#
# The data: WordPress as Debian ships it (about 2,500 files, most of them small PHP files),
# packed by tarnwick-pack. Ours: tarnwick-ftp-upload, the engine's remote road (server test, then
# the timed package upload over the parallel pool, driven like the progress page drives it).
# Theirs: lftp -e "mirror -R --parallel=5" of the same tree. Both go to one vsftpd on loopback,
# in alternating rounds, first on plain loopback, then inside a private network namespace whose
# loopback has a 20 ms round trip (../shared/tools/netns-rtt). Prints the median of each side,
# the ratio ours / lftp (targets: at most 1.2 on loopback, at most 0.8 with 20 ms) and our peak
# resident memory (target: below 64 MB). Ours runs with the installer's default of 5
# connections, as many as lftp's --parallel=5. Measured results and where the time goes:
# bench/RESULTS.md.
#
#   bash bench/ftp-upload.sh            BUILD_DIR=build  ROUNDS=3  RTT_MS=20
# Needs root (vsftpd chroots, network namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
rounds=${ROUNDS:-3}
rtt=${RTT_MS:-20}
netns_rtt=${NETNS_RTT:-$root/../shared/tools/netns-rtt}

if [ "${1:-}" = "--inner" ]; then
  # Inside the namespace (or on plain loopback): one vsftpd, alternating rounds of both clients.
  work=$2; program=$3
  source "$root/bench/lib/vsftpd.sh"
  bench_vsftpd "$work"
  for round in $(seq 1 "$rounds"); do
    rm -rf "$ftp/anon/pub/ours"
    # The program prints the upload's own time; %M is its peak resident set in KB.
    out=$(TARNWICK_FTP_PASSWORD=bench@example /usr/bin/time -f "%M" -o "$work/time" \
          "$program" "$work/package.run" 127.0.0.1 "$port" anonymous "pub/ours/")
    echo "ours $out $(cat "$work/time")"
    rm -rf "$ftp/anon/pub/lftp"; mkdir -p "$ftp/anon/pub/lftp"; chown ftp:ftp "$ftp/anon/pub/lftp"
    /usr/bin/time -f "%e" -o "$work/time" lftp -u anonymous,bench@example -p "$port" 127.0.0.1 \
         -e "set net:max-retries 2; mirror -R --parallel=5 $work/app/wordpress pub/lftp/wordpress; quit" >/dev/null
    echo "lftp $(cat "$work/time")"
  done
  exit 0
fi

source "$root/bench/lib/bench-work.sh"
bench_work ftp-upload tarnwick-ftp-upload bench/tarnwick-ftp-upload

# The application: WordPress's files from its Debian package (downloaded, not installed).
source "$root/bench/lib/php-app.sh"
php_app_tree "$work" wordpress
echo "tree: $(find "$work/app" -type f | wc -l) files, $(du -sh "$work/app" | cut -f1)"
php_app_package "$pack" "$work" "WordPress bench" "$work/package.run"

report() {  # label, file of "ours S KB" / "lftp S" lines
  /usr/bin/python3 - "$1" "$2" <<'PY'
import statistics, sys
label, path = sys.argv[1], sys.argv[2]
ours, theirs, rss = [], [], []
for line in open(path):
    f = line.split()
    if f and f[0] == "ours": ours.append(float(f[1])); rss.append(int(f[2]))
    if f and f[0] == "lftp": theirs.append(float(f[1]))
if not ours or not theirs:
    print(f"{label}: no result"); sys.exit(1)
o, t = statistics.median(ours), statistics.median(theirs)
print(f"{label}: ours {o:.2f} s, lftp {t:.2f} s, ratio ours/lftp {o / t:.2f}, our peak RSS {max(rss) / 1024:.1f} MB")
PY
}

bash "$0" --inner "$work" "$program" > "$work/plain.txt"
report "loopback" "$work/plain.txt"
"$netns_rtt" "$rtt" -- bash "$0" --inner "$work" "$program" > "$work/rtt.txt"
report "loopback with ${rtt} ms round trip" "$work/rtt.txt"
