#!/usr/bin/env bash
# Puts an OpenSSH server program where the SFTP tests look for it, without installing Debian's
# openssh-server package: that package would set up, enable and start the system's ssh service,
# and a service the user runs (or does not) is none of the tests' business. The package is
# fetched with apt-get download and unpacked with dpkg-deb into a folder of ours; its libraries
# are those of openssh-client, which install-deps.sh installs. The tests start that sshd with a
# configuration, host key and accounts of their own (tests/support/SshDaemon.cpp).
#
#   scripts/fetch-sshd.sh            # into $TARNWICK_SSHD_ROOT or /var/cache/tarnwick/openssh-server
# Safe to run again: an unpacked sshd that runs is kept.
set -euo pipefail

root=${TARNWICK_SSHD_ROOT:-/var/cache/tarnwick/openssh-server}
sshd="$root/usr/sbin/sshd"
if [ -x "$sshd" ] && "$sshd" -V 2>&1 | grep -q OpenSSH; then
  echo "fetch-sshd: $sshd is there"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt's download user cannot write into a private temporary folder.
chmod 755 "$work"
# A machine whose package lists were never fetched knows no package yet.
(cd "$work" && apt-get download openssh-server >/dev/null 2>&1) ||
  { apt-get update -q >/dev/null && (cd "$work" && apt-get download openssh-server >/dev/null 2>&1); } || {
  echo "fetch-sshd: apt-get download openssh-server failed (run apt-get update first)" >&2; exit 1; }
mkdir -p "$root"
dpkg-deb -x "$work"/openssh-server_*.deb "$root"
if ! "$sshd" -V 2>&1 | grep -q OpenSSH; then
  echo "fetch-sshd: $sshd does not run:" >&2
  "$sshd" -V >&2 || true
  exit 1
fi
echo "fetch-sshd: $sshd ready"
