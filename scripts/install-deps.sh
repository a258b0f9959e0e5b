#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev
  # libraries of the core and the GUI
  libwxgtk3.2-dev libcurl4-openssl-dev zlib1g-dev libisal-dev libtar-dev libzzip-dev
  nlohmann-json3-dev libssl-dev
  # tests
  libgtest-dev libgmock-dev googletest
  vsftpd openssh-client openssl python3 python3-pyftpdlib php-cli zip unzip tar
  xvfb xauth x11-utils imagemagick xdotool
  # end-to-end tests: the wizard driven over the accessibility bus under a window manager
  dbus-daemon at-spi2-core libatk-adaptor python3-pyatspi gir1.2-atspi-2.0 openbox wmctrl
  # benchmarks and tools
  lftp time gettext iproute2 iptables libnetfilter-queue-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The SFTP tests' OpenSSH server is unpacked, not installed (see fetch-sshd.sh).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  $SUDO "$here/fetch-sshd.sh"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# Daemons that come with a package (vsftpd) must not start: the tests run their own on loopback,
# and a service the user already runs is none of this script's business. Debian's maintainer
# scripts ask policy-rc.d before they start anything; 101 means "not allowed". A policy the
# machine has already is left as it is; ours goes when the script ends, however it ends.
policy=${TARNWICK_POLICY_RC_D:-/usr/sbin/policy-rc.d}
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by install-deps.sh for the time of its apt-get run.\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
$SUDO "$here/fetch-sshd.sh"
