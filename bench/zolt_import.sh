#!/usr/bin/env bash
# zolt import on documents of every kind: the peak memory (maximum resident
# set size) and the time of one run, the lines it prints, and whether it
# wrote. The limits of the issue: at most 100 problems reported, with a count
# of the rest, and memory bounded for any input; our figure for that bound
# is 64 MB (a document of the two files is refused unread above 1 MB, so
# what toml++ holds of one stays within a few tens of MB).
#
#   demo        the demo's two files as a document (imported)
#   keys-1MB    1 MB of distinct unknown keys: some 92,000 problems
#   tables-1MB  1 MB of tables [tN]
#   ints-1MB    1 MB of one list of integers
#   big-24MB    24 MB of lines (refused unread)
#   stdin-24MB  the same on standard input
#
# Builds zolt into build-h (ZOLT_BENCH_BUILD to change it); installs GNU time
# with apt-get when it is missing. Exit status 0 when every limit holds, 1
# when one is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
memory_limit_kb=$((64 * 1024))

if [ ! -x /usr/bin/time ]; then
  echo "== installing: time"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq time >/dev/null
fi

echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target zolt make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
drives=$("$bin/make_demo" "$work/demo")
export ZOLT_DRIVES="$drives"
cd "$work/demo/c"
"$bin/zolt" export -o "$work/demo.toml" 'C:\ZOLT'

awk 'BEGIN { for (n = 0; size < 1000000; n++) { l = "k" n " = 1"; print l; size += length(l) + 1 } }' > "$work/keys-1MB.toml"
awk 'BEGIN { for (n = 0; size < 1000000; n++) { l = "[t" n "]"; print l; size += length(l) + 1 } }' > "$work/tables-1MB.toml"
awk 'BEGIN { printf "a = ["; for (n = 0; n < 333000; n++) printf "1,"; print "1]" }' > "$work/ints-1MB.toml"
awk 'BEGIN { for (n = 0; n < 4000000; n++) print "k = 1" }' > "$work/big-24MB.toml"

status=0
printf '%-12s %10s %8s %8s  %s\n' input "peak KB" seconds lines result
run() {
  local name=$1 file=$2
  local out="$work/out.txt" times="$work/time.txt"
  if [ "$file" = - ]; then
    /usr/bin/time -o "$times" -f '%M %e' "$bin/zolt" import - 'C:\ZOLT' < "$work/big-24MB.toml" > "$out" 2>&1 || true
  else
    /usr/bin/time -o "$times" -f '%M %e' "$bin/zolt" import "$file" 'C:\ZOLT' > "$out" 2>&1 || true
  fi
  read -r kb seconds < <(tail -n 1 "$times")
  local lines result
  lines=$(wc -l < "$out")
  result=$(tail -n 1 "$out")
  local verdict="holds"
  if [ "$kb" -gt "$memory_limit_kb" ] || [ "$lines" -gt 103 ]; then verdict="MISSED"; status=1; fi
  printf '%-12s %10s %8s %8s  %s (%s)\n' "$name" "$kb" "$seconds" "$lines" "$result" "$verdict"
}
run demo "$work/demo.toml"
run keys-1MB "$work/keys-1MB.toml"
run tables-1MB "$work/tables-1MB.toml"
run ints-1MB "$work/ints-1MB.toml"
run big-24MB "$work/big-24MB.toml"
run stdin-24MB -
echo "limits: peak memory at most $((memory_limit_kb / 1024)) MB, at most 100 problems and 3 lines more printed"
exit $status
