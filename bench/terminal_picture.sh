#!/usr/bin/env bash
# The menu's picture in a terminal that shows sixel images, beside its cell
# picture, on 80 x 25 pseudo-terminals of cells of 8 x 16 pixels: the real
# menu started through ZOLT306 on the demo drives.
#
#   first frame  the time from the start to the complete first sixel frame
#                (bench/sixelbench.c: a pty that answers as a sixel terminal,
#                every pixel of the 640 x 400 painted), against the cell
#                picture's first frame (bench/ptybench.c: a libvterm screen,
#                which answers the query without sixel; the title and the ten
#                rows shown) plus the time libsixel's own img2sixel takes to
#                encode the same picture from its PNG (the window's snapshot);
#                medians of RUNS of each, in turns. The first sixel frame is
#                also held against the snapshot (outside the clock's box).
#   clock tick   the bytes of each tick over TICKS seconds without a key,
#   cursor step  of each of 5 Down keys, against the least that repaints
#                the bands that changed (libsixel's encoding of just those
#                bands, see bench/sixelbench.c): the worst ratio at most 1.2
#   saver frame  the screen saver ("/"), once for each pattern for SECS
#                seconds: all its bytes against the least of all its frames
#                at most 1.2 (the worst single update shown beside it: an
#                update of a few bytes has its image's placement on top, and
#                two frames that come in one burst show as one), the menu's
#                CPU at most 5 % of a core, and its bytes per second.
#
# Builds the programs into build-h (ZOLT_BENCH_BUILD to change it) and lays
# out the demo drives in a temporary folder, removed at the end. Needs
# libvterm-dev, libsixel-dev, libsixel-bin and libpng-dev (scripts/deps.sh).
# Environment: RUNS (default 9), TICKS (default 10), SECS (default 10).
# Exit status 0 when every limit holds, 1 when one is missed, 2 on an error.
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-9}
ticks=${TICKS:-10}
secs=${SECS:-10}

bash scripts/deps.sh
echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target ZOLT306 ZOLT_EXE COMMAND ZOL ADDDRV DELDRV ATTRIB zolt_window_program make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
snapshot_pid=""
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  if [ -n "$snapshot_pid" ]; then kill -TERM -- "-$snapshot_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

cc -O2 -Wall -Wextra -o "$work/ptybench" bench/ptybench.c -lvterm -lutil
# shellcheck disable=SC2046  # pkg-config's words
cc -O2 -Wall -Wextra -o "$work/sixelbench" bench/sixelbench.c $(pkg-config --cflags --libs libsixel libpng) -lutil
# The saver's pattern of each seed 0-59 (see bench/saver_viewer.sh).
cat >"$work/patterns.cpp" <<'CPP'
#include <cstdio>
#include <random>
int main() {
  for (unsigned s = 0; s < 60; ++s) {
    std::mt19937 g(s);
    std::printf("%u %d\n", s, static_cast<int>(static_cast<double>(g()) / 4294967296.0 * 3 + 1));
  }
}
CPP
c++ -O2 -o "$work/patterns" "$work/patterns.cpp"
"$work/patterns" >"$work/pattern_of_seed"

drives=$("$bin/make_demo" "$work/demo")
mkdir -p "$work/home/tmp"
base_env=("PATH=/usr/bin:/bin" "TERM=xterm-256color" "LANG=C.UTF-8" "LC_ALL=C.UTF-8"
          "HOME=$work/home" "TMPDIR=$work/home/tmp" "ZOLT_DRIVES=$drives")
prog=(-- "$bin/ZOLT306" 'C:\ZOLT')
cells=(env -i -C "$work/demo/c" "${base_env[@]}" "$work/ptybench")
cells_frame=(-f 'ＺＯＬＴ <<Version 3.06>>' -f 'Ｐａｇｅ：１'
             -f '   １   日付と時刻を表示する' -f '   ６   ファイルの一覧')
for digit in ２ ３ ４ ５ ７ ８ ９ ０; do cells_frame+=(-f "   $digit"); done
sixel=(env -i -C "$work/demo/c" "${base_env[@]}" "$work/sixelbench")

value() {  # key file
  sed -n "s/^$1=//p" "$2" | head -n 1
}
median() {  # numbers, one a line on stdin
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
now_ms() { echo "${EPOCHREALTIME/./}" | awk '{ printf "%.3f", $1 / 1000 }'; }

echo "== the window's snapshot of the main screen"
snapshot="$work/snapshot.png"
(
  cd "$work/demo/c"
  exec env -u DISPLAY -u WAYLAND_DISPLAY "${base_env[@]}" ZOLT_DISPLAY=window SDL_VIDEODRIVER=offscreen \
    SDL_AUDIODRIVER=dummy ZOLT_SNAPSHOT="$snapshot" setsid "$bin/ZOLT306" 'C:\ZOLT' </dev/null >"$work/window.log" 2>&1
) &
snapshot_pid=$!
for _ in $(seq 1 500); do
  [ -s "$snapshot" ] && break
  sleep 0.02
done
kill -TERM -- "-$snapshot_pid" 2>/dev/null || true
wait "$snapshot_pid" 2>/dev/null || true
snapshot_pid=""
if [ ! -s "$snapshot" ]; then
  cat "$work/window.log" >&2
  exit 2
fi

echo "== first frame: $runs starts of each, in turns (after one of each to warm up)"
"${cells[@]}" "${cells_frame[@]}" "${prog[@]}" >/dev/null || exit 2
"${sixel[@]}" "${prog[@]}" >/dev/null || exit 2
img2sixel "$snapshot" >/dev/null
: >"$work/cells_ms"
: >"$work/sixel_ms"
: >"$work/img2sixel_ms"
for ((i = 0; i < runs; ++i)); do
  "${cells[@]}" "${cells_frame[@]}" "${prog[@]}" >"$work/one" || exit 2
  value frame_ms "$work/one" >>"$work/cells_ms"
  "${sixel[@]}" -S "$snapshot" "${prog[@]}" >"$work/one" || exit 2
  value frame_ms "$work/one" >>"$work/sixel_ms"
  frame_bytes=$(value frame_bytes "$work/one")
  snapshot_diff=$(value snapshot_diff "$work/one")
  t0=$(now_ms)
  img2sixel "$snapshot" >"$work/img2sixel.six"
  t1=$(now_ms)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/img2sixel_ms"
done
cells_ms=$(median <"$work/cells_ms")
sixel_ms=$(median <"$work/sixel_ms")
img2sixel_ms=$(median <"$work/img2sixel_ms")
frame_limit=$(awk -v c="$cells_ms" -v e="$img2sixel_ms" 'BEGIN { printf "%.3f", c + e }')

echo "== clock ticks for $ticks s, then 5 cursor steps"
"${sixel[@]}" -i "$ticks" -s 5 "${prog[@]}" >"$work/session" || exit 2

# Waits for the start of a second whose seed gives pattern $1.
wait_for_pattern_second() {
  for ((tries = 0; tries < 1300; ++tries)); do
    local s
    s=$(date +%S)
    s=$((10#$s))
    if [ "$(awk -v s="$s" '$1 == s { print $2 }' "$work/pattern_of_seed")" = "$1" ]; then
      local ns
      ns=$(date +%N)
      if [ $((10#$ns)) -lt 300000000 ]; then return 0; fi
    fi
    sleep 0.05
  done
  return 1
}
echo "== saver, polygon pattern, $secs s"
wait_for_pattern_second 1 || exit 2
"${sixel[@]}" -k / -c "$secs" -p ZOLT_EXE.EXE "${prog[@]}" >"$work/polygon" || exit 2
echo "== saver, line pattern, $secs s"
wait_for_pattern_second 2 || exit 2
"${sixel[@]}" -k / -c "$secs" -p ZOLT_EXE.EXE "${prog[@]}" >"$work/lines" || exit 2

verdict() {  # measured limit -> PASS/FAIL (measured <= limit)
  if awk -v m="$1" -v l="$2" 'BEGIN { exit !(m <= l) }'; then echo PASS; else echo FAIL; fi
}
s=$work/session
frame_verdict=$(verdict "$sixel_ms" "$frame_limit")
shows_verdict=$(verdict "$snapshot_diff" 0)
tick_verdict=$(verdict "$(value tick_ratio_max "$s")" 1.2)
step_verdict=$(verdict "$(value step_ratio_max "$s")" 1.2)
poly_verdict=$(verdict "$(value saver_ratio "$work/polygon")" 1.2)
lines_verdict=$(verdict "$(value saver_ratio "$work/lines")" 1.2)
poly_cpu_verdict=$(verdict "$(value saver_cpu_pct "$work/polygon")" 5)
lines_cpu_verdict=$(verdict "$(value saver_cpu_pct "$work/lines")" 5)

echo
printf '%-34s %16s %16s %10s  %s\n' "" "measured" "against" "limit" "result"
printf '%-34s %16s %16s %10s  %s\n' "first sixel frame (ms)" "$sixel_ms" "$frame_limit" "<=" "$frame_verdict"
printf '%-34s %16s\n' "  cell picture's first frame (ms)" "$cells_ms"
printf '%-34s %16s\n' "  img2sixel of the snapshot (ms)" "$img2sixel_ms"
printf '%-34s %16s %16s\n' "  bytes (img2sixel's)" "$frame_bytes" "$(stat -c %s "$work/img2sixel.six")"
printf '%-34s %16s %16s %10s  %s\n' "  pixels unlike the snapshot" "$snapshot_diff" "0" "=" "$shows_verdict"
printf '%-34s %16s %16s %10s  %s\n' "clock tick, worst (bytes/least)" "$(value tick_ratio_max "$s")" "" "<= 1.2" \
  "$tick_verdict"
printf '%-34s %16s %16s\n' "  all $(value tick_updates "$s") ticks: bytes, least" "$(value tick_bytes "$s")" \
  "$(value tick_least "$s")"
printf '%-34s %16s %16s %10s  %s\n' "cursor step, worst (bytes/least)" "$(value step_ratio_max "$s")" "" "<= 1.2" \
  "$step_verdict"
printf '%-34s %16s %16s\n' "  all 5 steps: bytes, least" "$(value step_bytes "$s")" "$(value step_least "$s")"
for pattern in polygon lines; do
  f=$work/$pattern
  if [ "$pattern" = polygon ]; then rv=$poly_verdict cv=$poly_cpu_verdict; else rv=$lines_verdict cv=$lines_cpu_verdict; fi
  printf '%-34s %16s %16s %10s  %s\n' "saver, $pattern: bytes/least" "$(value saver_ratio "$f")" "" "<= 1.2" "$rv"
  printf '%-34s %16s %16s\n' "  bytes/s, least/s" "$(value saver_bytes_per_s "$f")" "$(value saver_least_per_s "$f")"
  printf '%-34s %16s\n' "  updates; the worst one's ratio" "$(value saver_updates "$f"); $(value saver_ratio_max "$f")"
  printf '%-34s %16s %16s %10s  %s\n' "  CPU (% of a core)" "$(value saver_cpu_pct "$f")" "" "<= 5" "$cv"
done
result=0
for v in "$frame_verdict" "$shows_verdict" "$tick_verdict" "$step_verdict" "$poly_verdict" "$lines_verdict" \
         "$poly_cpu_verdict" "$lines_cpu_verdict"; do
  [[ $v == FAIL* ]] && result=1
done
exit "$result"
