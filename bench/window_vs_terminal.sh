#!/usr/bin/env bash
# The menu in the session's window beside the menu in the terminal, all
# through ZOLT306 on the demo drives, side by side in one run: the window on
# a 1920 x 1080 virtual X server (Xvfb) with a window manager (openbox), the
# terminal an 80 x 25 pseudo-terminal read by bench/ptybench.c.
#
#   first picture   from the start of ZOLT306 to the menu's first picture:
#                   window: a new window, the first menu picture that the
#                   window program sent to the display (ZOLT_WINDOW_TRACE);
#                   terminal: the title and the ten rows stand on the
#                   screen. Median of RUNS starts of each, taken in turns.
#                   Window at most 100 ms.
#   picture back    after a launch: entry 1's hand-over batch runs one host
#                   program, which writes the time (CLOCK_MONOTONIC) as its
#                   last act; from then to the menu's picture back (the
#                   window: sent to the display; the terminal: on the
#                   screen). Median of RUNS launches; window at most 1.2 x
#                   the terminal's.
#   full frame      a 640 x 400 frame composed and presented at 2x in the
#                   window (build/bench/bench_window_frame on this display),
#                   median wall time; at most 2 ms.
#   idle CPU        utime+stime of the menu program and the window program
#                   over IDLE seconds without a key while the clock runs; at
#                   most 0.5 % of one core.
#
# Builds into build-h as packagers build it (Release; ZOLT_BENCH_BUILD to
# change the folder); needs xvfb, openbox,
# xdotool and libvterm-dev (scripts/deps.sh). Environment: RUNS (default
# 15), IDLE (seconds, default 20). Exit status 0 when every limit holds, 1
# when one is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-15}
idle=${IDLE:-20}

bash scripts/deps.sh
echo "== building into $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLT_BENCH=ON >/dev/null
cmake --build "$build" -j "${ZOLT_JOBS:-4}" --target ZOLT306 ZOLT_EXE COMMAND zolt_window_program make_demo \
  bench_window_frame >/dev/null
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
# zstamp: appends CLOCK_MONOTONIC in nanoseconds to $ZOLT_BENCH_STAMP.
mkdir -p "$work/tools"
cat >"$work/zstamp.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
int main(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  FILE *f = fopen(getenv("ZOLT_BENCH_STAMP"), "a");
  if (!f) return 1;
  fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
  return fclose(f) != 0;
}
EOF
cc -O2 -o "$work/tools/zstamp" "$work/zstamp.c"
drives=$("$bin/make_demo" "$work/demo")
# Entry 1's batch: a line of text (so that the window shows its console),
# then the stamp.
printf '@ECHO launched\r\n@zstamp\r\n' >"$work/demo/c/APPS/CLOCK/AUTOEXEC.CLK"
mkdir -p "$work/home/tmp"

Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 250); do [ -s "$work/display" ] && break; sleep 0.02; done
display=":$(head -n 1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 2; }
DISPLAY=$display openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 250); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.02
done

stamp="$work/stamp"
trace="$work/trace"
base_env=("PATH=$work/tools:/usr/bin:/bin" "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "HOME=$work/home"
          "TMPDIR=$work/home/tmp" "ZOLT_DRIVES=$drives" "ZOLT_BENCH_STAMP=$stamp")
window_env=("DISPLAY=$display" ZOLT_DISPLAY=window SDL_AUDIODRIVER=dummy "ZOLT_WINDOW_TRACE=$trace")
launcher=("$bin/ZOLT306" 'C:\ZOLT')

now_ns() { ZOLT_BENCH_STAMP=$stamp "$work/tools/zstamp" && tail -n 1 "$stamp"; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The first trace line of KIND ("menu") after nanosecond AFTER; waits for it.
trace_after() {
  local after=$1 line
  for _ in $(seq 1 2000); do
    line=$(awk -v t="$after" '$2 == "menu" && $1 > t { print $1; exit }' "$trace" 2>/dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.005
  done
  echo "no menu picture in the window" >&2
  return 2
}
# Starts a session in the window as from a desktop (no terminal).
start_session() {
  : >"$trace"
  env -i -C "$work/demo/c" "${base_env[@]}" "${window_env[@]}" setsid "${launcher[@]}" </dev/null >"$work/log" 2>&1 &
  session=$!
}
end_session() {
  kill "$session" 2>/dev/null || true
  wait "$session" 2>/dev/null || true
}

# One new window: ms from the start of ZOLT306 to its first menu picture.
window_first() {
  : >"$stamp"
  local start shown
  start=$(now_ns)
  start_session
  shown=$(trace_after "$start") || { cat "$work/log" >&2; return 2; }
  end_session
  awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.2f\n", (b - a) / 1e6 }'
}

zolt_frame=(-f 'ＺＯＬＴ <<Version 3.06>>' -f 'Ｐａｇｅ：１'
            -f '   １   日付と時刻を表示する' -f '   ６   ファイルの一覧')
for digit in ２ ３ ４ ５ ７ ８ ９ ０; do zolt_frame+=(-f "   $digit"); done
terminal_first() {
  env -i -C "$work/demo/c" "${base_env[@]}" TERM=xterm-256color "$work/ptybench" "${zolt_frame[@]}" -- \
    "${launcher[@]}" | sed -n 's/^frame_ms=//p' | head -n 1
}
# One launch in the terminal: ms from the batch's stamp to the menu back.
terminal_back() {
  : >"$stamp"
  local back
  back=$(env -i -C "$work/demo/c" "${base_env[@]}" TERM=xterm-256color "$work/ptybench" "${zolt_frame[@]}" \
    -k '\r' -b -- "${launcher[@]}" | sed -n 's/^back_at_ns=//p' | head -n 1)
  [ -n "$back" ] || { echo "the terminal's menu did not come back" >&2; return 2; }
  awk -v a="$(tail -n 1 "$stamp")" -v b="$back" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 }'
}

echo "== first picture: $runs starts of each, in turns (after one of each to warm up)"
window_first >/dev/null
terminal_first >/dev/null
: >"$work/window_first"
: >"$work/terminal_first"
for ((i = 0; i < runs; ++i)); do
  window_first >>"$work/window_first"
  terminal_first >>"$work/terminal_first"
done
window_first_ms=$(median <"$work/window_first")
terminal_first_ms=$(median <"$work/terminal_first")

echo "== picture back after a launch: $runs launches of each, in turns (the window's in one session)"
: >"$stamp"
start_session
pids+=("$session")
trace_after 0 >/dev/null
# One launch in the window session: ms from the batch's stamp to the new
# run's first picture.
window_back() {
  local lines stamped shown
  sleep 0.3
  lines=$(wc -l <"$stamp")
  DISPLAY=$display xdotool key Return
  for _ in $(seq 1 2000); do [ "$(wc -l <"$stamp")" -gt "$lines" ] && break; sleep 0.005; done
  stamped=$(tail -n 1 "$stamp")
  shown=$(trace_after "$stamped")
  awk -v a="$stamped" -v b="$shown" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 }'
}
: >"$work/terminal_back"
: >"$work/window_back"
for ((i = 0; i < runs; ++i)); do
  window_back >>"$work/window_back"
  terminal_back >>"$work/terminal_back"
done
window_back_ms=$(median <"$work/window_back")
terminal_back_ms=$(median <"$work/terminal_back")

echo "== idle in the window for $idle s"
sleep 2
menu_pid=$(pgrep -n -f "^$bin/ZOLT_EXE.EXE" || true)
window_pid=$(pgrep -n -f "^$bin/zolt-window" || true)
[ -n "$menu_pid" ] && [ -n "$window_pid" ] || { echo "the session's programs are not running" >&2; exit 2; }
ticks() { awk '{ s += $14 + $15 } END { print s }' "/proc/$menu_pid/stat" "/proc/$window_pid/stat"; }
before=$(ticks)
sleep "$idle"
after=$(ticks)
hz=$(getconf CLK_TCK)
cpu=$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$idle" 'BEGIN { printf "%.2f\n", (b - a) / hz / s * 100 }')
end_session

echo "== full frame at 2x on $display"
frame_ms=$(DISPLAY=$display "$repo/$build/bench/bench_window_frame" --benchmark_filter=BM_FullFrameComposedAndPresented \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '$1 ~ /_median$/ { print ($3 == "ms") ? $2 : ($3 == "us") ? $2 / 1000 : $2 }')
[ -n "$frame_ms" ] || { echo "bench_window_frame gave no figure" >&2; exit 2; }

verdict() { if awk -v m="$1" -v l="$2" 'BEGIN { exit !(m <= l) }'; then echo PASS; else echo FAIL; fi; }
back_limit=$(awk -v t="$terminal_back_ms" 'BEGIN { printf "%.3f", t * 1.2 }')
first_verdict=$(verdict "$window_first_ms" 100)
back_verdict=$(verdict "$window_back_ms" "$back_limit")
frame_verdict=$(verdict "$frame_ms" 2)
cpu_verdict=$(verdict "$cpu" 0.5)
printf '%-40s %10s %10s  %s\n' "" window terminal ""
printf '%-40s %10s %10s  %s\n' "first picture, median (ms)" "$window_first_ms" "$terminal_first_ms" \
  "$first_verdict (window <= 100)"
printf '%-40s %10s %10s  %s\n' "picture back after a launch, median (ms)" "$window_back_ms" "$terminal_back_ms" \
  "$back_verdict (window <= 1.2 x terminal = $back_limit)"
printf '%-40s %10s %10s  %s\n' "full frame at 2x, median (ms)" "$frame_ms" "" "$frame_verdict (<= 2)"
printf '%-40s %10s %10s  %s\n' "idle CPU with the clock (% core)" "$cpu" "" "$cpu_verdict (<= 0.5)"
[ "$first_verdict" = PASS ] && [ "$back_verdict" = PASS ] && [ "$frame_verdict" = PASS ] && [ "$cpu_verdict" = PASS ]
