# Source from a benchmark script after setting root and build. bench_work NAME TARGET PATH:
# checks that the script runs as root and that the program (PATH below the build folder, built
# by TARGET) and tarnwick-pack are built; makes the work folder, removed when the script exits.
# Sets program, pack and work.
bench_work() {
  local name=$1 target=$2 path=$3
  [ "$(id -u)" = 0 ] || { echo "$name: needs root" >&2; exit 2; }
  program="$root/$build/$path"
  pack="$root/$build/src/tools/tarnwick-pack"
  [ -x "$program" ] && [ -x "$pack" ] || { echo "build $build first (targets $target tarnwick-pack)" >&2; exit 2; }
  work=$(mktemp -d "/tmp/tarnwick-$name.XXXXXX")
  chmod 755 "$work"
  trap 'rm -rf "$work"' EXIT
}
