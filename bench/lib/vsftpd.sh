# Shared by the FTP benchmarks: one vsftpd for anonymous uploads on a free loopback port. Source
# it from bash.
#
#   bench_vsftpd WORK [EXTRA_CONFIG]   starts vsftpd below WORK/ftp-<port> (account folder
#                                      anon/pub, owned by "ftp") with EXTRA_CONFIG's lines added to
#                                      its configuration; sets port, ftp and daemon, stops it on
#                                      exit and returns once it listens
bench_vsftpd() {
  local work=$1 extra=${2:-}
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  ftp="$work/ftp-$port"
  mkdir -p "$ftp/anon/pub" "$ftp/empty"; chmod 711 "$ftp"; chmod 755 "$ftp/anon"; chown ftp:ftp "$ftp/anon/pub"
  cat > "$ftp/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$ftp/anon
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$((port + 1))
pasv_max_port=$((port + 200))
seccomp_sandbox=NO
secure_chroot_dir=$ftp/empty
max_per_ip=0
max_clients=0
idle_session_timeout=300
$extra
CONF
  /usr/sbin/vsftpd "$ftp/vsftpd.conf" >"$ftp/vsftpd.out" 2>&1 &
  daemon=$!
  trap 'kill $daemon 2>/dev/null; wait $daemon 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done
}
