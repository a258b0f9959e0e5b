#!/usr/bin/env bash
# The cost of FTP over TLS: the whole remote installation (tarnwick-install: server test, upload
# over the parallel pool, permissions, tidy) of a real PHP application, over TLS against the same
# installation in plain FTP, on one vsftpd inside a private network namespace whose loopback has
# a 20 ms round trip (../shared/tools/netns-rtt). The server offers TLS with a certificate of a
# test authority made here; the TLS runs trust it through ftp-tls-ca-file and use ftp-tls
# required, the plain runs ftp-tls off. Rounds alternate TLS and plain; prints the median of each
# and the ratio TLS / plain (target: at most 1.15). Results: bench/RESULTS.md.
#
#   bash bench/ftp-tls-install.sh       BUILD_DIR=build  ROUNDS=3  RTT_MS=20  APP=wordpress
# APP names the Debian package whose files are installed. Needs root (vsftpd chroots, namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
rounds=${ROUNDS:-3}
rtt=${RTT_MS:-20}
app=${APP:-wordpress}
netns_rtt=${NETNS_RTT:-$root/../shared/tools/netns-rtt}

if [ "${1:-}" = "--inner" ]; then
  work=$2; program=$3
  source "$root/bench/lib/vsftpd.sh"
  bench_vsftpd "$work" "ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
require_ssl_reuse=YES
rsa_cert_file=$work/server.pem
rsa_private_key_file=$work/server.key"
  run() {  # label, ftp-tls mode
    rm -rf "$ftp/anon/pub/phpapp" "$work/home"
    mkdir -p "$work/home"
    printf 'ftp-host 127.0.0.1\nftp-port %s\nftp-user anonymous\nftp-dir pub\nftp-tls %s\nftp-tls-ca-file %s\n' \
      "$port" "$2" "$work/authority.pem" > "$work/settings"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
      TARNWICK_FTP_PASSWORD=bench@example /usr/bin/time -f "%e" -o "$work/time" \
      "$program" --settings "$work/settings" --yes "$work/package.run" >"$work/out-$1" 2>&1 \
      || { echo "tarnwick-install ($1) failed:" >&2; cat "$work/out-$1" >&2; exit 1; }
    echo "$1 $(cat "$work/time")"
  }
  for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then run tls required; run plain off; else run plain off; run tls required; fi
  done
  exit 0
fi

source "$root/bench/lib/bench-work.sh"
bench_work ftp-tls-install tarnwick-install src/install/tarnwick-install

# The certificates: a test authority and the server's, for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Bench Authority' \
  -keyout "$work/authority.key" -out "$work/authority.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' > "$work/server.ext"
openssl x509 -req -days 2 -in "$work/server.csr" -CA "$work/authority.pem" -CAkey "$work/authority.key" \
  -CAcreateserial -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

source "$root/bench/lib/php-app.sh"
php_app_tree "$work" "$app"
echo "tree: $(find "$work/app" -type f | wc -l) files, $(du -sh "$work/app" | cut -f1)"
php_app_package "$pack" "$work" "TLS bench" "$work/package.run"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

"$netns_rtt" "$rtt" -- bash "$0" --inner "$work" "$program" > "$work/rounds.txt"
cat "$work/rounds.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 - "$work/rounds.txt" "$rtt" <<'PY'
import statistics, sys
times = {"tls": [], "plain": []}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) == 2 and f[0] in times: times[f[0]].append(float(f[1]))
t, p = statistics.median(times["tls"]), statistics.median(times["plain"])
print(f"{sys.argv[2]} ms round trip: TLS {t:.2f} s, plain {p:.2f} s, ratio TLS/plain {t / p:.2f} (target <= 1.15)")
PY
