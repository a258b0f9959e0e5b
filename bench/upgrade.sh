#!/usr/bin/env bash
# An upgrade of an installed application against the tools users have for it, on the same data
# and server.
#
# The data: WordPress as Debian ships it is version 1; version 2 is a copy with 2 % of its files
# changed, 1 % added and 1 % removed (chosen by their place in the sorted file list, so every run
# gets the same ones; changed and added files are an hour newer). Both are packed by
# tarnwick-pack with their product versions.
# Ours: version 1 installed with `tarnwick-install --yes` (not timed), then
# `tarnwick-install --upgrade --yes` of version 2 timed from start to exit, in archive mode (the
# unpack helper under a php -S that runs as the FTP account's user) and in files mode; and a
# fresh installation of version 2 for comparison (first round only). Theirs: version 1 copied into
# the account with its files' times, as lftp's own mirror leaves it (not timed), then
# `lftp -e "mirror -R --only-newer --parallel=5"` of version 2 timed. Every one of ours must
# end with the server's package folder byte-identical to version 2's tree.
#
# A real user account that may SITE CHMOD, as on a hosting account: a throwaway system user with a
# PAM service of its own (both removed on exit). Rounds alternate the clients, first on plain
# loopback, then inside a private network namespace whose loopback has a round trip of RTT_MS
# (../shared/tools/netns-rtt). Prints the medians and the ratios.
#
#   bash bench/upgrade.sh [--rounds N] [--rtt MS]...   (defaults: 3 rounds, --rtt 20 --rtt 100;
#                                                       BUILD_DIR picks the build folder;
#                                                       BENCH_LOGS names a folder that keeps the
#                                                       timed runs' logs; BENCH_FRESH=0 leaves
#                                                       the fresh installation out)
# Target: the upgrade in archive mode at 20 ms at most 0.1 of lftp. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
netns_rtt=${NETNS_RTT:-$root/../shared/tools/netns-rtt}

if [ "${1:-}" = "--inner" ]; then
  # Inside the namespace (or on plain loopback). Prints one line per run: "KIND SECONDS".
  work=$2; install=$3; rounds=$4; user=$5; service=$6
  home=$work/account
  source "$root/bench/lib/vsftpd.sh"
  bench_vsftpd "$work" "local_enable=YES
chmod_enable=YES
local_umask=022
pam_service_name=$service
userlist_enable=NO
local_root=$home
chroot_local_user=YES
allow_writeable_chroot=YES"
  webport=$((port + 201))
  setpriv --reuid="$user" --regid="$user" --clear-groups -- php -S 127.0.0.1:$webport -t "$home" \
    >"$work/php.out" 2>&1 &
  web=$!
  trap 'kill $daemon $web 2>/dev/null; wait $daemon $web 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$webport) 2>/dev/null && break; sleep 0.1; done
  printf 'install-type remote\nftp-host 127.0.0.1\nftp-port %s\nftp-user %s\nftp-dir ours/\nupload-mode files\n' \
    "$port" "$user" > "$work/settings-files"
  sed 's/^upload-mode files$/upload-mode archive/' "$work/settings-files" > "$work/settings-archive"
  printf 'http-url http://127.0.0.1:%s/ours/\n' "$webport" >> "$work/settings-archive"
  export TARNWICK_FTP_PASSWORD
  TARNWICK_FTP_PASSWORD=$(cat "$work/password")

  # A run of tarnwick-install with a fresh record store unless told to keep it: label, settings,
  # package, more options. Timed when the label is not "-".
  ours() {
    local label=$1 settings=$2 package=$3; shift 3
    local timing=()
    [ "$label" = - ] || timing=(/usr/bin/time -f "%e" -o "$work/time")
    touch "$work/time.start"
    "${timing[@]}" "$install" --yes --settings "$settings" "$@" "$package" > "$work/ours.out" 2>&1 ||
      { echo "tarnwick-install $* failed:" >&2; cat "$work/ours.out" >&2; exit 1; }
    [ "$label" = - ] || echo "$label $(cat "$work/time")"
    # The timed runs' logs (their times and commands) for a look afterwards.
    if [ "$label" != - ] && [ -n "${BENCH_LOGS:-}" ]; then
      local log
      log=$(find "$HOME" -name 'QuorvexInstallerLog_*.txt' -newer "$work/time.start" -print -quit 2>/dev/null || true)
      [ -z "$log" ] || cp "$log" "$BENCH_LOGS/$label-$(date +%s%N).log"
    fi
  }
  fresh_account() {
    rm -rf "$home/ours" "$home/lftp" "$HOME"
    mkdir -p "$HOME"
  }
  same_tree() {
    diff -rq "$work/v2/wordpress" "$home/ours/phpapp" > "$work/diff" ||
      { echo "upgrade: the server's tree differs from version 2 ($1):" >&2; head -n 5 "$work/diff" >&2
        grep -h 'Upgrade\|inventory\|failed' "$BENCH_LOGS"/*.log 2>/dev/null | tail -n 20 >&2; exit 1; }
  }
  for round in $(seq 1 "$rounds"); do
    for mode in archive files; do
      fresh_account
      # Version 1 goes in archive mode whatever the upgrade's mode: the same files, sooner.
      ours - "$work/settings-archive" "$work/v1.run"
      ours "upgrade-$mode" "$work/settings-$mode" "$work/v2.run" --upgrade
      same_tree "upgrade, $mode mode"
    done
    # The fresh installation's time hardly moves between rounds (one connection pool, the same
    # files): the first round's stands for all.
    if [ "$round" = 1 ] && [ "${BENCH_FRESH:-1}" != 0 ]; then
      fresh_account
      ours fresh "$work/settings-files" "$work/v2.run"
      same_tree "fresh installation"
    fi
    fresh_account
    # Version 1 as lftp's own mirror leaves it (the files' times kept), copied in place.
    setpriv --reuid="$user" --regid="$user" --clear-groups -- mkdir -p "$home/lftp"
    cp -a "$work/v1/wordpress" "$home/lftp/wordpress"
    chown -R "$user:$user" "$home/lftp"
    /usr/bin/time -f "%e" -o "$work/time" lftp -u "$user,$TARNWICK_FTP_PASSWORD" -p "$port" 127.0.0.1 \
      -e "set net:max-retries 2; mirror -R --only-newer --parallel=5 $work/v2/wordpress lftp/wordpress; quit" >/dev/null
    echo "lftp $(cat "$work/time")"
  done
  exit 0
fi

rounds=3; rtts=""
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --rtt) rtts="$rtts $2"; shift 2 ;;
    *) echo "usage: bash bench/upgrade.sh [--rounds N] [--rtt MS]..." >&2; exit 2 ;;
  esac
done
source "$root/bench/lib/bench-work.sh"
bench_work upgrade tarnwick-install src/install/tarnwick-install
install=$program
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

# The account: a system user of its own, its password random, logged in through a PAM service
# that checks the password only.
user=twbench$$
service=tarnwick-bench-$$
head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$work/password"
chmod 600 "$work/password"
mkdir -p "$work/account"
useradd --no-create-home --home-dir "$work/account" --shell /usr/sbin/nologin "$user"
trap 'userdel "$user" 2>/dev/null || true; rm -f "/etc/pam.d/$service"; rm -rf "$work"' EXIT
printf '%s:%s\n' "$user" "$(cat "$work/password")" | chpasswd
printf 'auth required pam_unix.so\naccount required pam_unix.so\nsession required pam_permit.so\n' \
  > "/etc/pam.d/$service"
chown "$user:$user" "$work/account"

# Version 1: WordPress's files; version 2: every 50th file changed, every 100th removed, and as
# many added, next to existing ones.
source "$root/bench/lib/php-app.sh"
php_app_tree "$work" wordpress
mkdir -p "$work/v1" "$work/v2"
cp -a "$work/app/wordpress" "$work/v1/wordpress"
cp -a "$work/app/wordpress" "$work/v2/wordpress"
/usr/bin/python3 - "$work/v2/wordpress" <<'PY'
import os, shutil, sys, time
top = sys.argv[1]
files = sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)
later = time.time() + 3600
changed = added = removed = 0
for i, path in enumerate(files):
    full = os.path.join(top, path)
    if i % 100 == 3:
        os.remove(full); removed += 1
    elif i % 50 == 7:
        with open(full, "ab") as f: f.write(b"\n/* version 2 */\n")
        os.utime(full, (later, later)); changed += 1
    elif i % 100 == 5:
        copy = full + ".v2.txt"
        shutil.copyfile(full, copy)
        os.utime(copy, (later, later)); added += 1
print(f"version 2: {changed} changed, {added} added, {removed} removed of {len(files)} files")
PY
# The same package name with another product version: the record of version 1 asks for an upgrade.
for version in 1 2; do
  mkdir -p "$work/pack$version"
  ln -s "$work/v$version" "$work/pack$version/app"
  php_app_package "$pack" "$work/pack$version" "WordPress bench" "$work/v$version.run"
  sed -i "s/\"package_name\": \"WordPress bench\"/&, \"product_version\": \"$version.0\"/" "$work/pack$version/manifest.json"
  "$pack" build -m "$work/pack$version/manifest.json" -o "$work/v$version.run" --no-driver >/dev/null
done
chmod -R a+rX "$work"

report() {  # label, file of "KIND SECONDS" lines
  /usr/bin/python3 - "$1" "$2" <<'PY'
import statistics, sys
label, path = sys.argv[1], sys.argv[2]
runs = {}
for line in open(path):
    f = line.split()
    if len(f) == 2: runs.setdefault(f[0], []).append(float(f[1]))
if not all(k in runs for k in ("upgrade-archive", "upgrade-files", "lftp")):
    print(f"{label}: no result"); sys.exit(1)
med = {k: statistics.median(v) for k, v in runs.items()}
print(f"{label} ({len(runs['lftp'])} rounds, medians):")
print(f"  lftp mirror -R --only-newer --parallel=5 {med['lftp']:.2f} s")
if "fresh" in med: print(f"  fresh installation of version 2 {med['fresh']:.2f} s")
for kind in ("upgrade-archive", "upgrade-files"):
    fresh = f", {med[kind] / med['fresh']:.2f} of a fresh installation" if "fresh" in med else ""
    print(f"  tarnwick-install --upgrade ({kind[8:]} mode) {med[kind]:.2f} s ({' '.join(f'{t:.2f}' for t in runs[kind])}), "
          f"ratio {med[kind] / med['lftp']:.2f} of lftp{fresh}")
PY
}

bash "$0" --inner "$work" "$install" "$rounds" "$user" "$service" > "$work/plain.txt"
report "loopback" "$work/plain.txt"
for rtt in ${rtts:-20 100}; do
  "$netns_rtt" "$rtt" -- bash "$0" --inner "$work" "$install" "$rounds" "$user" "$service" > "$work/rtt.txt"
  report "loopback with ${rtt} ms round trip" "$work/rtt.txt"
done
