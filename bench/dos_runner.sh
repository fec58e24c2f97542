#!/usr/bin/env bash
# DOS programs through the DOS runner, sandbox included, beside DOSBox doing
# nothing:
#
#   one     COMMAND /C HELLO: the demo's HELLO.COM run in DOSBox in its
#           sandbox without a display (work folder, configuration, helper,
#           result and output included), from the demo drives
#   bare    dosbox -c "MOUNT ..." -c EXIT with the same mounts (the drive and
#           a work folder) and the same dummy video and audio: DOSBox's own
#           start and end, without a sandbox
#   five    COMMAND /C FIVE: a batch of five HELLO lines, one DOS session
#   idle    the emulator of a session while the batch runs a host program
#           (sleep) between two DOS lines: its processor time over that
#           wait, as a share of one core
#
# Median of RUNS starts of each, taken in turns. Limits: one at most 10 %
# above bare; five at most 1.5 times one; idle at most 2 % of a core.
# Builds the programs into build-h (ZOLT_BENCH_BUILD to change it), lays out
# the demo drives in a temporary folder and removes it at the end.
# Environment: RUNS (default 15), IDLE_SECONDS (default 5).
# Exit status 0 when every limit holds, 1 when one is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-15}
idle_seconds=${IDLE_SECONDS:-5}

command -v dosbox >/dev/null || { echo "dos_runner.sh: dosbox is not installed (scripts/deps.sh)" >&2; exit 2; }
command -v bwrap >/dev/null || { echo "dos_runner.sh: bubblewrap is not installed (scripts/deps.sh)" >&2; exit 2; }
echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target COMMAND make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP
drives=$("$bin/make_demo" "$work/demo")
mkdir -p "$work/home" "$work/tmp" "$work/bare-work"
c="$work/demo/c"
printf '@ECHO OFF\r\nC:\\APPS\\HELLO\\HELLO\r\nC:\\APPS\\HELLO\\HELLO\r\nC:\\APPS\\HELLO\\HELLO\r\nC:\\APPS\\HELLO\\HELLO\r\nC:\\APPS\\HELLO\\HELLO\r\n' >"$c/FIVE.BAT"
printf '@ECHO OFF\r\nC:\\APPS\\HELLO\\HELLO\r\nsleep %s\r\nC:\\APPS\\HELLO\\HELLO\r\n' "$((idle_seconds + 2))" >"$c/IDLE.BAT"

unset DISPLAY WAYLAND_DISPLAY ZOLT_DOS_RUNNER ZOLT_DOS_TIMEOUT ZOLT_DOS_SANDBOX COMSPEC ZOLT_DOS_PATH
export HOME="$work/home" TMPDIR="$work/tmp" ZOLT_DRIVES="$drives" ZOLT_DRIVER_STATE="$work/drivers"

# Milliseconds of one run of the command line given.
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

one_ms=()
five_ms=()
bare_ms=()
cd "$c"
for _ in $(seq "$runs"); do
  one_ms+=("$(milliseconds "$bin/COMMAND" /C 'C:\APPS\HELLO\HELLO')")
  five_ms+=("$(milliseconds "$bin/COMMAND" /C FIVE)")
  bare_ms+=("$(milliseconds env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox \
    -c "MOUNT Y \"$work/bare-work\"" -c "MOUNT C \"$c\"" -c EXIT)")
done
[ -f "$c/HELLO.TXT" ] || { echo "dos_runner.sh: HELLO.COM did not run" >&2; exit 2; }

# The waiting emulator: the processor time (schedstat, nanoseconds) of the
# emulator and of bubblewrap around it while the batch's host line sleeps
# (read with the shell's own read: mawk does not open these files).
"$bin/COMMAND" /C IDLE >/dev/null 2>&1 &
batch=$!
emulator=""
for _ in $(seq 100); do
  for p in /proc/[0-9]*; do
    if { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null | grep -q "^/usr/bin/dosbox -conf $TMPDIR/"; then
      emulator=${p#/proc/}
    fi
  done
  [ -n "$emulator" ] && pgrep -P "$batch" -x sleep >/dev/null && break
  sleep 0.1
done
[ -n "$emulator" ] || { echo "dos_runner.sh: no emulator found for the idle batch" >&2; wait "$batch"; exit 2; }
monitor=$(awk '{ print $4 }' "/proc/$emulator/stat")
cpu_ns() { local total=0 run; for f in "/proc/$emulator/schedstat" "/proc/$monitor/schedstat"; do read -r run _ <"$f"; total=$((total + run)); done; echo "$total"; }
sleep 0.5
before=$(cpu_ns)
start=$(date +%s%N)
sleep "$idle_seconds"
after=$(cpu_ns)
end=$(date +%s%N)
wait "$batch" || true
idle_permille=$(( (after - before) * 1000 / (end - start) ))

one=$(printf '%s\n' "${one_ms[@]}" | median)
five=$(printf '%s\n' "${five_ms[@]}" | median)
bare=$(printf '%s\n' "${bare_ms[@]}" | median)
one_limit=$(( bare * 110 / 100 ))
five_limit=$(( one * 150 / 100 ))
echo "one   (COMMAND /C HELLO)      ${one} ms   median of $runs; limit ${one_limit} ms (bare + 10 %)"
echo "bare  (dosbox -c EXIT)        ${bare} ms   median of $runs"
echo "five  (five HELLO lines)      ${five} ms   median of $runs; limit ${five_limit} ms (1.5 x one)"
printf 'idle  (waiting emulator)      %d.%d %% of a core over %s s (%d us of processor time); limit 2 %%\n' \
  $((idle_permille / 10)) $((idle_permille % 10)) "$idle_seconds" $(( (after - before) / 1000 ))
status=0
if [ "$one" -le "$one_limit" ]; then echo "ok: one DOS line"; else echo "missed: one DOS line"; status=1; fi
if [ "$five" -le "$five_limit" ]; then echo "ok: five DOS lines"; else echo "missed: five DOS lines"; status=1; fi
if [ "$idle_permille" -le 20 ]; then echo "ok: waiting emulator"; else echo "missed: waiting emulator"; status=1; fi
exit $status
