#!/usr/bin/env bash
# The main menu beside `dialog --menu` of ten entries, both on an 80 x 25
# pseudo-terminal of the same kind (bench/ptybench.c: a pty read into a
# libvterm screen):
#
#   first frame  time from the start to the first complete frame (ZOLT: the
#                title and the ten rows of page 1; dialog: its ten items and
#                buttons), median of RUNS starts of each, taken in turns;
#                ZOLT started as the user starts it, through the launcher
#                ZOLT306, at most dialog's; the menu program ZOLT_EXE.EXE
#                started alone is shown beside it
#   idle CPU     utime+stime of the menu process (ZOLT_EXE.EXE, the child of
#                ZOLT306) over IDLE seconds without a key while the clock
#                runs; at most 0.5 % of one core
#   cursor step  bytes written to the terminal for one Down key, against the
#                least that can repaint the rows it changed (ptybench -s
#                computes that from the rows' cells and colour runs); the
#                largest ratio of 5 steps at most 1.10
#   peak memory  VmHWM of the menu process, median of its value at the end of
#                each start through ZOLT306 and of the idle session; at most
#                dialog's, taken the same way
#
# Every figure is shown with its ratio to what it is held against (dialog's
# figure, the least repaint, or the fixed limit).
# Builds the programs into build-h (ZOLT_BENCH_BUILD to change it), lays out
# the demo drives in a temporary folder and removes it at the end. Installs
# dialog and libvterm-dev with apt-get when they are missing.
# Environment: RUNS (default 15), IDLE (seconds, default 30).
# Exit status 0 when every limit holds, 1 when one is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-15}
idle=${IDLE:-30}

need=()
for pkg in dialog libvterm-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZOLT306 ZOLT_EXE COMMAND ZOL ADDDRV DELDRV ATTRIB make_demo >/dev/null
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

# The same plain environment for both programs.
base_env=("PATH=/usr/bin:/bin" "TERM=xterm-256color" "LANG=C.UTF-8" "LC_ALL=C.UTF-8"
          "HOME=$work/home" "TMPDIR=$work/home/tmp")

zolt_frame=(-f 'ＺＯＬＴ <<Version 3.06>>' -f 'Ｐａｇｅ：１'
            -f '   １   日付と時刻を表示する' -f '   ６   ファイルの一覧')
for digit in ２ ３ ４ ５ ７ ８ ９ ０; do zolt_frame+=(-f "   $digit"); done
# Each a simple command, so that a job started with & is ptybench itself.
zolt_cmd=(env -i -C "$work/demo/c" "${base_env[@]}" "ZOLT_DRIVES=$drives" "$work/ptybench")
zolt_prog=(-- "$bin/ZOLT306" 'C:\ZOLT')
# The menu program alone, started with the words the launcher gives it.
menu_prog=(-- "$bin/ZOLT_EXE.EXE" C 'C:\ZOLT')

items=(日付と時刻を表示する マウスとサウンドを組み込む ＺＯＬで再起動する例 ＺＯＬで再起動
       別システムで再起動 ファイルの一覧 エディタ ファイラ シェル メモ帳)
dialog_args=(--title 'ＺＯＬＴ' --menu 'Version 3.06' 20 60 10)
dialog_frame=(-f 'OK' -f 'Cancel')
for i in "${!items[@]}"; do
  dialog_args+=("$(( (i + 1) % 10 ))" "${items[$i]}")
  dialog_frame+=(-f "${items[$i]}")
done
dialog_cmd=(env -i -C "$work" "${base_env[@]}" "$work/ptybench")
dialog_prog=(-- "$(command -v dialog)" "${dialog_args[@]}")

value() {  # key file
  sed -n "s/^$1=//p" "$2" | head -n 1
}
median() {  # numbers... (one a line on stdin)
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== first frame: $runs starts of each, in turns (after one start of each to warm up)"
"${zolt_cmd[@]}" "${zolt_frame[@]}" "${zolt_prog[@]}" >/dev/null || exit 2
"${dialog_cmd[@]}" "${dialog_frame[@]}" "${dialog_prog[@]}" >/dev/null || exit 2
: >"$work/zolt_frames"
: >"$work/dialog_frames"
: >"$work/menu_frames"
: >"$work/zolt_memory"
: >"$work/dialog_memory"
for ((i = 0; i < runs; ++i)); do
  "${zolt_cmd[@]}" "${zolt_frame[@]}" -p ZOLT_EXE.EXE "${zolt_prog[@]}" >"$work/one" || exit 2
  value frame_ms "$work/one" >>"$work/zolt_frames"
  value vmhwm_kb "$work/one" >>"$work/zolt_memory"
  "${dialog_cmd[@]}" "${dialog_frame[@]}" "${dialog_prog[@]}" >"$work/one" || exit 2
  value frame_ms "$work/one" >>"$work/dialog_frames"
  value vmhwm_kb "$work/one" >>"$work/dialog_memory"
  "${zolt_cmd[@]}" "${zolt_frame[@]}" "${menu_prog[@]}" >"$work/one" || exit 2
  value frame_ms "$work/one" >>"$work/menu_frames"
done
menu_ms=$(median <"$work/menu_frames")
menu_min=$(sort -g "$work/menu_frames" | head -n 1)
zolt_ms=$(median <"$work/zolt_frames")
dialog_ms=$(median <"$work/dialog_frames")
zolt_min=$(sort -g "$work/zolt_frames" | head -n 1)
dialog_min=$(sort -g "$work/dialog_frames" | head -n 1)

echo "== idle for $idle s, then 5 cursor steps (both programs at once)"
"${zolt_cmd[@]}" "${zolt_frame[@]}" -p ZOLT_EXE.EXE -i "$idle" -s 5 "${zolt_prog[@]}" >"$work/zolt_session" 2>"$work/zolt_err" &
pids+=($!)
"${dialog_cmd[@]}" "${dialog_frame[@]}" -i "$idle" -s 5 "${dialog_prog[@]}" >"$work/dialog_session" 2>"$work/dialog_err" &
pids+=($!)
status=0
wait "${pids[0]}" || status=$?
wait "${pids[1]}" || status=$?
pids=()
if [ "$status" -ne 0 ]; then
  cat "$work/zolt_err" "$work/dialog_err" >&2
  exit 2
fi
z=$work/zolt_session
d=$work/dialog_session

verdict() {  # measured limit -> PASS/FAIL (measured <= limit)
  if awk -v m="$1" -v l="$2" 'BEGIN { exit !(m <= l) }'; then echo PASS; else echo FAIL; fi
}
ratio() {  # measured reference -> measured / reference
  awk -v m="$1" -v r="$2" 'BEGIN { if (r > 0) printf "%.2f\n", m / r; else print "-" }'
}
clock_ok=$(awk -v c="$(value idle_screen_changes "$z")" -v s="$idle" 'BEGIN { print (c >= s - 2) ? "yes" : "no" }')

# Peak memory: the session's figure joins those of the starts.
value vmhwm_kb "$z" >>"$work/zolt_memory"
value vmhwm_kb "$d" >>"$work/dialog_memory"
zolt_kb=$(median <"$work/zolt_memory")
dialog_kb=$(median <"$work/dialog_memory")
step_ratio=$(value step_ratio_max "$z")

frame_verdict=$(verdict "$zolt_ms" "$dialog_ms")
cpu_verdict=$(verdict "$(value idle_cpu_pct "$z")" 0.5)
[ "$clock_ok" = yes ] || cpu_verdict="FAIL (clock still)"
step_verdict=$(verdict "$step_ratio" 1.10)
[ "$(value step_idle_bytes "$z")" = 0 ] || step_verdict="$step_verdict (other output in the window)"
mem_verdict=$(verdict "$zolt_kb" "$dialog_kb")

echo
printf '%-28s %14s %14s %8s %11s  %s\n' "" "ZOLT" "against" "ratio" "limit" "result"
printf '%-28s %14s %14s %8s %11s  %s\n' "first frame via ZOLT306 (ms)" "$zolt_ms" "$dialog_ms" \
  "$(ratio "$zolt_ms" "$dialog_ms")" "<= 1 dialog" "$frame_verdict"
printf '%-28s %14s %14s %8s\n' "  fastest" "$zolt_min" "$dialog_min" "$(ratio "$zolt_min" "$dialog_min")"
printf '%-28s %14s %14s %8s\n' "  menu program alone" "$menu_ms" "$dialog_ms" "$(ratio "$menu_ms" "$dialog_ms")"
printf '%-28s %14s %14s %8s\n' "  menu alone, fastest" "$menu_min" "$dialog_min" "$(ratio "$menu_min" "$dialog_min")"
printf '%-28s %14s %14s %8s %11s  %s\n' "idle CPU, ${idle} s (% core)" "$(value idle_cpu_pct "$z")" "0.5" \
  "$(ratio "$(value idle_cpu_pct "$z")" 0.5)" "<= 1 limit" "$cpu_verdict"
printf '%-28s %14s %14s\n' "  dialog" "$(value idle_cpu_pct "$d")" ""
printf '%-28s %14s %14s\n' "  screen changes, bytes" "$(value idle_screen_changes "$z"), $(value idle_bytes "$z")" \
  "$(value idle_screen_changes "$d"), $(value idle_bytes "$d")"
printf '%-28s %14s %14s %8s %11s  %s\n' "cursor step (bytes)" "$(value step_bytes_max "$z")" \
  "$(value step_worst_least_bytes "$z")" "$step_ratio" "<= 1.10 least" "$step_verdict"
printf '%-28s %14s %14s\n' "  each of 5 steps" "$(value step_bytes "$z")" "$(value step_least_bytes "$z")"
printf '%-28s %14s %14s\n' "  dialog's steps" "$(value step_bytes "$d")" "$(value step_least_bytes "$d")"
printf '%-28s %14s %14s %8s %11s  %s\n' "peak memory, VmHWM (kB)" "$zolt_kb" "$dialog_kb" \
  "$(ratio "$zolt_kb" "$dialog_kb")" "<= 1 dialog" "$mem_verdict"
printf '%-28s %14s %14s %8s\n' "  at the end of the session" "$(value vmhwm_kb "$z")" "$(value vmhwm_kb "$d")" \
  "$(ratio "$(value vmhwm_kb "$z")" "$(value vmhwm_kb "$d")")"
echo "(against: dialog's figure; for the cursor step the least repaint of the largest ratio; for idle CPU the limit)"
result=0
for v in "$frame_verdict" "$cpu_verdict" "$step_verdict" "$mem_verdict"; do
  [[ $v == FAIL* ]] && result=1
done
exit "$result"
