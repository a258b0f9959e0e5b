#!/usr/bin/env bash
# Speed of the package archive reader against GNU tar: the time of a full SkipEntry walk of
# section 2 (tarnwick-archive-walk) divided by the time of `tar tzf` on the same .tar.gz,
# median of several runs made alternately in one go. Target: at most 1.2.
#
# The application is a real one: the files of Debian's PHP application packages (phpMyAdmin and
# Roundcube, a few thousand files), fetched with apt-get download and unpacked with dpkg-deb.
# The installation executable is assembled here: a stub, a small description, the .tar.gz made
# by GNU tar, an empty localised-files section and the 16-byte trailer.
#
#   bench/archive-walk.sh [RUNS]        (default 7; BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
build="${BUILD_DIR:-build}"
packages=(phpmyadmin roundcube-core)

cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target tarnwick-archive-walk -j2 >/dev/null
walker="$build/bench/tarnwick-archive-walk"

work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/app"
(cd "$work/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1) || {
  echo "archive-walk: apt-get download ${packages[*]} failed (run apt-get update first)"; exit 1; }
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/app"; done
files=$(find "$work/app" -type f | wc -l)

(cd "$work/app" && tar -czf "$work/app.tar.gz" .)
/usr/bin/python3 - "$work" <<'PY'
import struct, sys, tarfile, io, zlib
work = sys.argv[1]
stub = b"MZ" + b"\0" * 4094
description = zlib.compress(b"\0" + struct.pack("<i", 0) + struct.pack("<i", 0))
archive = open(f"{work}/app.tar.gz", "rb").read()
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode="w:gz") as t:
    pass
localised = buf.getvalue()
s1 = len(stub); s2 = s1 + len(description); s3 = s2 + len(archive)
with open(f"{work}/setup.exe", "wb") as f:
    f.write(stub + description + archive + localised + struct.pack("<iiii", 0, s1, s2, s3))
PY

# The walk must see what tar sees before its speed means anything.
walked=$("$walker" "$work/setup.exe")
listed=$(tar tzf "$work/app.tar.gz" | wc -l)
echo "package: ${packages[*]}: $files files, $(du -h "$work/app.tar.gz" | cut -f1) gzip tar"
echo "walk: $walked; tar tzf: $listed entries"
[ "${walked%% entries*}" = "$listed" ] || { echo "archive-walk: entry counts differ"; exit 1; }

/usr/bin/python3 - "$runs" "$walker" "$work" <<'PY'
import statistics, subprocess, sys, time
runs, walker, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
walk, tar = [], []
timed([walker, f"{work}/setup.exe"]); timed(["tar", "tzf", f"{work}/app.tar.gz"])  # warm the cache
for _ in range(runs):
    walk.append(timed([walker, f"{work}/setup.exe"]))
    tar.append(timed(["tar", "tzf", f"{work}/app.tar.gz"]))
w, t = statistics.median(walk), statistics.median(tar)
print(f"median of {runs}: SkipEntry walk {w*1000:.1f} ms, tar tzf {t*1000:.1f} ms")
print(f"ratio walk/tar: {w/t:.2f} (target <= 1.2)")
PY
