# Shared by the benchmarks: a real PHP application's files, from Debian packages, and an
# installation executable built from them with tarnwick-pack. Source it from bash.
#
#   php_app_tree WORK PACKAGE...   apt-get download the packages into WORK/debs, unpack them with
#                                  dpkg-deb and leave their files, without links, in
#                                  WORK/app/<first package>/ (one top folder, as packages have)
#   php_app_package PACK WORK NAME OUTPUT [ARCHIVE]
#                                  builds OUTPUT from WORK/app with tarnwick-pack (tar by default)
#   section_two PACKAGE OUTPUT     copies the application archive (section 2) out of a package

php_app_tree() {
  local work=$1; shift
  local top=$1
  mkdir -p "$work/debs" "$work/unpacked" "$work/app/$top"
  (cd "$work/debs" && apt-get download "$@" >/dev/null 2>&1) || {
    echo "apt-get download $* failed (run apt-get update first)" >&2; return 1; }
  local deb
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/unpacked"; done
  # Links point into other packages; every tool gets the same plain tree.
  find "$work/unpacked" -type l -delete
  cp -a "$work/unpacked/." "$work/app/$top/"
}

php_app_package() {
  local pack=$1 work=$2 name=$3 output=$4 archive=${5:-tar}
  printf '<?php echo "pong";' > "$work/ping.php"
  printf '<?php // untar' > "$work/untar.php"
  cat > "$work/manifest.json" <<JSON
{"application_folder": "app", "archive": "$archive", "package_name": "$name", "package_folder_name": "phpapp",
 "ping_script": {"name": "ping.php", "file": "ping.php"}, "untar_script": {"name": "untar.php", "file": "untar.php"}}
JSON
  "$pack" build -m "$work/manifest.json" -o "$output" --no-driver >/dev/null
}

section_two() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
_, first, second, third = struct.unpack("<iiii", data[-16:])
open(sys.argv[2], "wb").write(data[second:third])
PY
}
