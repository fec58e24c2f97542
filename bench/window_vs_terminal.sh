#!/usr/bin/env bash
# The menu in the window (ZOLT_DISPLAY=window on a virtual X server, Xvfb)
# beside the menu in the terminal (an 80 x 25 pseudo-terminal read by
# bench/ptybench.c), on the demo drives:
#
#   first frame  time from the start of the menu program ZOLT_EXE.EXE to its
#                first complete main screen, median of RUNS starts of each,
#                taken in turns; window: the moment the picture it waits on
#                has been written to ZOLT_SNAPSHOT (so the PNG's writing is
#                counted too); terminal: the title and the ten rows stand on
#                the screen. The window's at most 100 ms.
#   idle CPU     utime+stime of the menu in the window over IDLE seconds
#                without a key while the clock runs; at most 1 % of one core.
#
# The frame itself is measured by build/bench/bench_window_frame (a full
# frame composed and presented in at most 2 ms).
# Builds into build-h (ZOLT_BENCH_BUILD to change it); needs xvfb and
# libvterm-dev (scripts/deps.sh). Environment: RUNS (default 15), IDLE
# (seconds, default 20). Exit status 0 when every limit holds, 1 when one is
# missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-15}
idle=${IDLE:-20}

bash scripts/deps.sh
echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZOLT_EXE COMMAND make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
pids=()
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

cc -O2 -Wall -Wextra -o "$work/ptybench" bench/ptybench.c -lvterm -lutil
drives=$("$bin/make_demo" "$work/demo")
mkdir -p "$work/home/tmp"

Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 250); do [ -s "$work/display" ] && break; sleep 0.02; done
display=":$(head -n 1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 2; }

base_env=("PATH=/usr/bin:/bin" "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "HOME=$work/home" "TMPDIR=$work/home/tmp"
          "ZOLT_DRIVES=$drives")
menu=("$bin/ZOLT_EXE.EXE" C 'C:\ZOLT')

now_ns() { date +%s%N; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One start in the window: ms until the first picture is written.
window_frame() {
  local shot="$work/shot.png" start pid ms
  rm -f "$shot"
  start=$(now_ns)
  env -i -C "$work/demo/c" "${base_env[@]}" DISPLAY="$display" ZOLT_DISPLAY=window SDL_AUDIODRIVER=dummy \
    ZOLT_SNAPSHOT="$shot" "${menu[@]}" </dev/null >/dev/null 2>&1 &
  pid=$!
  while [ ! -e "$shot" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the menu ended early" >&2; return 2; }
    sleep 0.001
  done
  ms=$(( ($(now_ns) - start) / 1000 ))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v us="$ms" 'BEGIN { printf "%.1f\n", us / 1000 }'
}

zolt_frame=(-f 'ＺＯＬＴ <<Version 3.06>>' -f 'Ｐａｇｅ：１'
            -f '   １   日付と時刻を表示する' -f '   ６   ファイルの一覧')
for digit in ２ ３ ４ ５ ７ ８ ９ ０; do zolt_frame+=(-f "   $digit"); done
terminal_frame() {
  env -i -C "$work/demo/c" "${base_env[@]}" TERM=xterm-256color "$work/ptybench" "${zolt_frame[@]}" -- "${menu[@]}" \
    | sed -n 's/^frame_ms=//p' | head -n 1
}

echo "== first frame: $runs starts of each, in turns (after one of each to warm up)"
window_frame >/dev/null
terminal_frame >/dev/null
: >"$work/window_frames"
: >"$work/terminal_frames"
for ((i = 0; i < runs; ++i)); do
  window_frame >>"$work/window_frames"
  terminal_frame >>"$work/terminal_frames"
done
window_ms=$(median <"$work/window_frames")
terminal_ms=$(median <"$work/terminal_frames")

echo "== idle in the window for $idle s"
env -i -C "$work/demo/c" "${base_env[@]}" DISPLAY="$display" ZOLT_DISPLAY=window SDL_AUDIODRIVER=dummy \
  "${menu[@]}" </dev/null >/dev/null 2>&1 &
menu_pid=$!
pids+=("$menu_pid")
sleep 2
ticks() { awk '{ print $14 + $15 }' "/proc/$menu_pid/stat"; }
before=$(ticks)
sleep "$idle"
after=$(ticks)
hz=$(getconf CLK_TCK)
cpu=$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$idle" 'BEGIN { printf "%.2f\n", (b - a) / hz / s * 100 }')

verdict() { if awk -v m="$1" -v l="$2" 'BEGIN { exit !(m <= l) }'; then echo PASS; else echo FAIL; fi; }
frame_verdict=$(verdict "$window_ms" 100)
cpu_verdict=$(verdict "$cpu" 1)
printf '%-34s %10s %10s  %s\n' "" window terminal ""
printf '%-34s %10s %10s  %s\n' "first frame, median (ms)" "$window_ms" "$terminal_ms" "$frame_verdict (window <= 100)"
printf '%-34s %10s %10s  %s\n' "idle CPU with the clock (% core)" "$cpu" "" "$cpu_verdict (<= 1)"
[ "$frame_verdict" = PASS ] && [ "$cpu_verdict" = PASS ]
