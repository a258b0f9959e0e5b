# Shared by the SFTP benchmarks: one OpenSSH sftp server with one chrooted SFTP-only account on a
# free loopback port, as the tests run it (tests/support/SshDaemon): the account, the server's
# privilege separation user and its /run exist only for the server, in a mount namespace of its
# own where copies of /etc/passwd, /etc/group and /etc/shadow (an overlay on /etc) and a /run of
# ours are mounted over the system's. Source it from bash.
#
#   bench_sshd WORK SSHD   starts SSHD (scripts/fetch-sshd.sh unpacks one) below WORK/sshd-<port>;
#                          sets port, user, password, uid, account (the account's folder on disk,
#                          its login folder), known (its known_hosts line) and daemon; stops it on
#                          exit and returns once it listens
bench_sshd() {
  local work=$1 sshd=$2
  [ -x "$sshd" ] || { echo "no sshd at $sshd (run scripts/fetch-sshd.sh)" >&2; return 1; }
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  local dir="$work/sshd-$port"
  user=tarnwick-bench
  uid=64200
  while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null || getent passwd $((uid + 1)) >/dev/null; do
    uid=$((uid + 2))
  done
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  mkdir -p "$dir/run/sshd" "$dir/run/sftp/home" "$dir/run/keys" "$dir/etc"
  chmod 755 "$dir" "$dir/run" "$dir/run/sshd" "$dir/run/sftp" "$dir/run/keys"
  account="$dir/run/sftp/home"
  chown "$uid:$uid" "$account"
  cp /etc/passwd /etc/group /etc/shadow "$dir/etc/"
  echo "$user:x:$uid:$uid::/home:/usr/sbin/nologin" >> "$dir/etc/passwd"
  grep -q '^sshd:' /etc/passwd || echo "sshd:x:$((uid + 1)):65534::/run/sshd:/usr/sbin/nologin" >> "$dir/etc/passwd"
  echo "$user:x:$uid:" >> "$dir/etc/group"
  echo "$user:$(openssl passwd -6 "$password"):20000:0:99999:7:::" >> "$dir/etc/shadow"
  chmod 600 "$dir/etc/shadow"
  : > "$dir/run/keys/$user"
  ssh-keygen -q -t ed25519 -N '' -C tarnwick-bench-host -f "$dir/host_key" </dev/null >/dev/null
  known="[127.0.0.1]:$port $(cut -d' ' -f1-2 "$dir/host_key.pub")"
  cat > "$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile none
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $user
AuthorizedKeysFile /run/keys/%u
Subsystem sftp internal-sftp
ForceCommand internal-sftp
ChrootDirectory /run/sftp
AllowTcpForwarding no
X11Forwarding no
PermitTTY no
MaxStartups 100
MaxSessions 20
CONF
  # /etc as an overlay with our three files on top, not a bind mount on each file: a bind mount
  # holds the file it was made on, and the next useradd (or anything else that replaces
  # /etc/passwd by renaming a new file over it) leaves the server's /etc/passwd without its users.
  mkdir -p "$dir/etc-work"
  unshare --mount --propagation private /bin/sh -c "set -e
mount -t overlay overlay -o lowerdir=/etc,upperdir='$dir/etc',workdir='$dir/etc-work' /etc
mount --bind '$dir/run' /run
exec '$sshd' -D -e -f '$dir/sshd_config'" >"$dir/sshd.log" 2>&1 &
  daemon=$!
  trap 'kill $daemon 2>/dev/null; wait $daemon 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && return 0; sleep 0.1; done
  echo "sshd did not start:" >&2; cat "$dir/sshd.log" >&2; return 1
}
