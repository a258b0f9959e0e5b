#!/usr/bin/env bash
# A whole remote installation over SFTP as the user runs it, against lftp over SFTP, on the same
# data and server: a real PHP application (WordPress's files from its Debian package) installed
# by tarnwick-install (server test, upload over the default 5 connections, permissions, tidy,
# timed from start to exit) and sent by `lftp -e "mirror -R --parallel=5"` (over sftp, through
# the ssh client), both to one OpenSSH server with a chrooted SFTP-only account (bench/lib/sshd.sh)
# inside a private network namespace whose loopback has a RTT_MS round trip
# (../shared/tools/netns-rtt). Rounds alternate ours / lftp; prints the medians, the ratio ours /
# lftp (target: at most 0.70) and our peak resident memory (target: within the FTP figure in
# bench/RESULTS.md). Ours runs twice a round: file by file (no web address, as the FTP benchmark
# runs), and with a web address in archive mode (a php -S running as the account's user serves
# the account's folder, as a host's PHP would, and the unpack helper unpacks the archive sent
# over SFTP). Results: bench/RESULTS.md.
#
#   bash bench/sftp-install.sh       BUILD_DIR=build  ROUNDS=3  RTT_MS=20  APP=wordpress
# Needs root (sshd's chroot and accounts, namespaces) and the sshd of scripts/fetch-sshd.sh
# (TARNWICK_SSHD names another).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
rounds=${ROUNDS:-3}
rtt=${RTT_MS:-20}
app=${APP:-wordpress}
netns_rtt=${NETNS_RTT:-$root/../shared/tools/netns-rtt}
sshd=${TARNWICK_SSHD:-/var/cache/tarnwick/openssh-server/usr/sbin/sshd}

if [ "${1:-}" = "--inner" ]; then
  # Inside the namespace: one sshd, alternating rounds. Prints "KIND SECONDS PEAK_KB" per run.
  work=$2; program=$3
  source "$root/bench/lib/sshd.sh"
  bench_sshd "$work" "$sshd"
  echo "$known" > "$work/known_hosts"
  webport=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  setpriv --reuid="$uid" --regid="$uid" --clear-groups -- php -S 127.0.0.1:$webport -t "$account" \
    >"$work/php.out" 2>&1 &
  web=$!
  trap 'kill $web $daemon 2>/dev/null; wait $web $daemon 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$webport) 2>/dev/null && break; sleep 0.1; done
  ours() {  # kind: ours (file by file) or archive
    rm -rf "$account/site" "$work/home"
    mkdir -p "$work/home/.ssh"
    cp "$work/known_hosts" "$work/home/.ssh/known_hosts"
    printf 'ftp-protocol sftp\nftp-host 127.0.0.1\nftp-port %s\nftp-user %s\nftp-dir site\n' "$port" "$user" \
      > "$work/settings"
    if [ "$1" = archive ]; then
      printf 'upload-mode archive\nhttp-url http://127.0.0.1:%s/site/\n' "$webport" >> "$work/settings"
    else
      printf 'upload-mode files\n' >> "$work/settings"
    fi
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
      TARNWICK_FTP_PASSWORD=$password /usr/bin/time -f "%e %M" -o "$work/time" \
      "$program" --settings "$work/settings" --yes "$work/package.run" >"$work/out-ours" 2>&1 \
      || { echo "tarnwick-install failed:" >&2; cat "$work/out-ours" >&2
           find "$work/home" -name 'QuorvexInstallerLog_*' -exec grep -v '] phpapp/' {} + | tail -40 >&2; exit 1; }
    diff -r "$work/app/$app" "$account/site/phpapp" >/dev/null \
      || { echo "sftp-install: the installed tree differs from the package's" >&2; exit 1; }
    echo "$1 $(cat "$work/time")"
  }
  theirs() {
    rm -rf "$account/lftp"
    mkdir "$account/lftp"
    chown "$uid:$uid" "$account/lftp"
    /usr/bin/time -f "%e %M" -o "$work/time" lftp -u "$user,$password" -p "$port" \
      -e "set sftp:connect-program 'ssh -a -x -o UserKnownHostsFile=$work/known_hosts -o StrictHostKeyChecking=yes'; set net:max-retries 5; set net:reconnect-interval-base 1; mirror -R --parallel=5 $work/app/$app lftp/$app; quit" \
      sftp://127.0.0.1 >"$work/out-lftp" 2>&1 \
      || { echo "lftp failed:" >&2; cat "$work/out-lftp" >&2; exit 1; }
    diff -r "$work/app/$app" "$account/lftp/$app" >/dev/null \
      || { echo "sftp-install: lftp's tree differs from the package's" >&2; exit 1; }
    echo "lftp $(cat "$work/time")"
  }
  for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then ours ours; ours archive; theirs; else theirs; ours archive; ours ours; fi
  done
  exit 0
fi

source "$root/bench/lib/bench-work.sh"
bench_work sftp-install tarnwick-install src/install/tarnwick-install
source "$root/bench/lib/php-app.sh"
php_app_tree "$work" "$app"
echo "tree: $(find "$work/app" -type f | wc -l) files, $(find "$work/app" -type d | wc -l) folders, $(du -sh "$work/app" | cut -f1)"
php_app_package "$pack" "$work" "SFTP bench" "$work/package.run"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$netns_rtt" "$rtt" -- bash "$0" --inner "$work" "$program" > "$work/rounds.txt"
cat "$work/rounds.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 - "$work/rounds.txt" "$rtt" <<'PY'
import statistics, sys
runs = {"ours": [], "archive": [], "lftp": []}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) == 3 and f[0] in runs: runs[f[0]].append((float(f[1]), int(f[2])))
ours = statistics.median(t for t, _ in runs["ours"])
lftp = statistics.median(t for t, _ in runs["lftp"])
peak = max(m for _, m in runs["ours"]) / 1024
print(f"{sys.argv[2]} ms round trip, {len(runs['ours'])} rounds, medians: tarnwick-install {ours:.2f} s "
      f"({' '.join(f'{t:.2f}' for t, _ in runs['ours'])}), lftp mirror -R --parallel=5 over sftp {lftp:.2f} s, "
      f"ratio {ours / lftp:.2f} (target <= 0.70); our peak RSS {peak:.1f} MB")
if runs["archive"]:
    archive = statistics.median(t for t, _ in runs["archive"])
    peak = max(m for _, m in runs["archive"]) / 1024
    print(f"  with a web address, archive mode: {archive:.2f} s "
          f"({' '.join(f'{t:.2f}' for t, _ in runs['archive'])}), ratio {archive / lftp:.2f}; peak RSS {peak:.1f} MB")
PY
