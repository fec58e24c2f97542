#!/usr/bin/env bash
# A DOS program through the DOS runner beside DOSBox doing nothing:
#
#   runner  COMMAND /C HELLO: the demo's HELLO.COM run in DOSBox without a
#           display (work folder, configuration, helper, result and output
#           included), from the demo drives
#   bare    dosbox -c "MOUNT ..." -c EXIT with the same mounts and the same
#           dummy video and audio: DOSBox's own start and end
#
# Median of RUNS starts of each, taken in turns; the runner at most 10 %
# above the bare DOSBox. Builds the programs into build-h (ZOLT_BENCH_BUILD
# to change it), lays out the demo drives in a temporary folder and removes
# it at the end. Environment: RUNS (default 15).
# Exit status 0 when the limit holds, 1 when it is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
runs=${RUNS:-15}

command -v dosbox >/dev/null || { echo "dos_runner.sh: dosbox is not installed (scripts/deps.sh)" >&2; exit 2; }
echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target COMMAND make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP
drives=$("$bin/make_demo" "$work/demo")
mkdir -p "$work/home" "$work/tmp"
c="$work/demo/c"

unset DISPLAY WAYLAND_DISPLAY ZOLT_DOS_RUNNER ZOLT_DOS_TIMEOUT COMSPEC ZOLT_DOS_PATH
export HOME="$work/home" TMPDIR="$work/tmp" ZOLT_DRIVES="$drives"

# Seconds of one run of the command line given (to the millisecond).
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

runner_ms=()
bare_ms=()
cd "$c"
for _ in $(seq "$runs"); do
  runner_ms+=("$(seconds "$bin/COMMAND" /C 'C:\APPS\HELLO\HELLO')")
  bare_ms+=("$(seconds env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -c "MOUNT C \"$c\"" -c EXIT)")
done
[ -f "$c/HELLO.TXT" ] || { echo "dos_runner.sh: HELLO.COM did not run" >&2; exit 2; }

runner=$(printf '%s\n' "${runner_ms[@]}" | median)
bare=$(printf '%s\n' "${bare_ms[@]}" | median)
limit=$(( bare * 110 / 100 ))
echo "runner (COMMAND /C HELLO)   ${runner} ms   median of $runs"
echo "bare   (dosbox -c EXIT)     ${bare} ms   median of $runs"
echo "limit                       ${limit} ms   (bare + 10 %)"
if [ "$runner" -le "$limit" ]; then
  echo "ok"
  exit 0
fi
echo "missed: the runner takes more than 10 % above DOSBox's own start"
exit 1
