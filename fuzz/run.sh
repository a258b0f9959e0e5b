#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time
# (default 60 s each; FUZZ_SECONDS or the first argument changes it). Seeds are small valid
# inputs made here; the corpora grow in build-fuzz/corpus/. Prints the time run and the outcome
# of each target, and exits non-zero when any target found a crash, leak or timeout.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-60}}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DTARNWICK_FUZZ=ON -DTARNWICK_BUILD_TESTS=OFF \
    -DTARNWICK_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" --target fuzz_item_file fuzz_package -j2 >/dev/null || {
  echo "fuzz: build failed"; exit 1; }

corpus="$build/corpus"
mkdir -p "$corpus/fuzz_item_file" "$corpus/fuzz_package"
# Seeds: an item file with each value type, and installation executables with a gzip tar and
# a zip section (made with Debian's python3, whose standard library writes both formats).
/usr/bin/python3 - "$corpus" <<'PY'
import io, struct, sys, tarfile, zipfile, zlib
out = sys.argv[1]
def item(i, kind, value=b"", children=()):
    b = struct.pack("<iB", i, kind)
    if kind & 0x80: b += struct.pack("<h", len(children))
    return b + value + b"".join(children)
heap = zlib.compress(b"<?php echo 1;") + b"stored"
z = len(heap) - 6
items = [item(1000, 4, struct.pack("<i", 4) + b"Shop"), item(1033, 3, struct.pack("<i", 7)),
         item(1011, 1, b"\x01"), item(1004, 0x80, b"", [item(1, 0x25, struct.pack("<iii", 0, z, 13)),
         item(2, 4, struct.pack("<i", 8) + b"ping.php")]), item(1031, 0x80, b"", [item(0, 4, struct.pack("<i", 3) + b"a.c")]),
         item(1280, 0x80, b"", [item(1, 0x80, b"", [item(1, 5, struct.pack("<iii", z, 6, 6)), item(2, 2, b"\x01\x00")])])]
itemfile = heap + b"\0" + struct.pack("<i", len(items)) + b"".join(items) + struct.pack("<i", len(heap))
open(f"{out}/fuzz_item_file/seed", "wb").write(itemfile)
def tgz(entries):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz", format=tarfile.GNU_FORMAT) as t:
        for name, data in entries:
            info = tarfile.TarInfo(name); info.size = len(data); info.mode = 0o1644
            t.addfile(info, io.BytesIO(data))
    return buf.getvalue()
def zipped(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries: z.writestr(name, data)
    return buf.getvalue()
files = [("index.php", b"<?php echo 1;"), ("a/" + "l" * 120 + ".txt", b"long")]
loc = tgz([("locale-files/de/readme.txt", b"Hallo")])
for name, archive in (("tar", tgz(files)), ("zip", zipped(files))):
    desc = zlib.compress(itemfile)
    s1 = 8; s2 = s1 + len(desc); s3 = s2 + len(archive)
    exe = b"STUBSTUB" + desc + archive + loc + struct.pack("<iiii", 0, s1, s2, s3)
    open(f"{out}/fuzz_package/seed-{name}", "wb").write(exe)
PY

status=0
for target in fuzz_item_file fuzz_package; do
  log="$build/$target.log"
  start=$(date +%s)
  "$build/fuzz/$target" "$corpus/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -artifact_prefix="$build/$target-" >"$log" 2>&1
  rc=$?
  elapsed=$(( $(date +%s) - start ))
  runs=$(grep -oE '#[0-9]+' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "$target: ran ${elapsed}s, ${runs#\#} inputs, no crash"
  else
    echo "$target: ran ${elapsed}s, FAILED (exit $rc), see $log"; status=1
    grep -m3 -E 'ERROR|SUMMARY' "$log"
  fi
done
exit $status
