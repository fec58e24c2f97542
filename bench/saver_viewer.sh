#!/usr/bin/env bash
# The screen saver and the start-up-file viewer of the real menu on an
# 80 x 25 pseudo-terminal (bench/ptybench.c: a pty read into a libvterm
# screen), beside the idle menu:
#
#   idle menu     utime+stime of ZOLT_EXE.EXE and bytes per second written to
#                 the terminal over SECS seconds without a key (the clock runs)
#   saver         the same with the built-in saver running ("/"), once for
#                 each pattern; CPU at most 5 % of one core
#   viewer step   bytes written for one Down key in the viewer (SHIFT+RETURN
#                 on the demo's first entry, whose AUTOEXEC is replaced by 200
#                 lines of 80 bytes of full-width text), the largest of 5; at
#                 most 4,096
#
# The pattern of a saver run comes from the first number of the menu's
# generator, which is seeded with the seconds of the time of day at start:
# the menu is started at the beginning of a second whose seed gives the
# pattern wanted.
#
# Builds the programs into build-h (ZOLT_BENCH_BUILD to change it) and lays
# out the demo drives in a temporary folder, removed at the end. Needs
# libvterm-dev (installed with apt-get when missing).
# Environment: SECS (default 10).
# Exit status 0 when every limit holds, 1 when one is missed, 2 on an error.
set -euo pipefail
export LC_ALL=C.UTF-8   # the digits below are cut by characters
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
secs=${SECS:-10}

if ! dpkg-query -W -f='${Status}' libvterm-dev 2>/dev/null | grep -q 'install ok installed'; then
  echo "== installing: libvterm-dev"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq libvterm-dev >/dev/null
fi

echo "== building into $build/"
cmake -S . -B "$build" -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target ZOLT306 ZOLT_EXE COMMAND ZOL ADDDRV DELDRV ATTRIB make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP

cc -O2 -Wall -Wextra -o "$work/ptybench" bench/ptybench.c -lvterm -lutil
# The pattern of each seed 0-59: the generator is std::mt19937, its first
# number taken as n / 2^32, the pattern k = int(RND * 3 + 1) (1: polygon).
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
# 200 lines of 40 full-width digits (80 bytes of Shift-JIS each), each line
# shifted by one digit against the one before, so that every row changes at
# every step.
digits=０１２３４５６７８９
for ((i = 0; i < 200; ++i)); do
  r=$((i % 10))
  one="${digits:$r}${digits:0:$r}"
  printf '%s%s%s%s\r\n' "$one" "$one" "$one" "$one"
done | iconv -f UTF-8 -t CP932 >"$work/demo/c/APPS/CLOCK/AUTOEXEC.CLK"

env_=(env -i -C "$work/demo/c" "PATH=/usr/bin:/bin" "TERM=xterm-256color" "LANG=C.UTF-8" "LC_ALL=C.UTF-8"
      "HOME=$work/home" "TMPDIR=$work/home/tmp" "ZOLT_DRIVES=$drives" "$work/ptybench")
frame=(-f 'ＺＯＬＴ <<Version 3.06>>' -f '日付と時刻を表示する' -p ZOLT_EXE.EXE)
prog=(-- "$bin/ZOLT306" 'C:\ZOLT')

value() {  # key file
  sed -n "s/^$1=//p" "$2" | head -n 1
}
# Waits for the start of a second whose seed gives pattern $1.
wait_for_pattern_second() {
  for ((tries = 0; tries < 1300; ++tries)); do
    local s
    s=$(date +%S)
    s=$((10#$s))
    if [ "$(awk -v s="$s" '$1 == s { print $2 }' "$work/pattern_of_seed")" = "$1" ]; then
      local ns
      ns=$(date +%N)
      # early enough in the second that the menu starts within it
      if [ $((10#$ns)) -lt 300000000 ]; then return 0; fi
    fi
    sleep 0.05
  done
  return 1
}

echo "== idle menu, $secs s"
"${env_[@]}" "${frame[@]}" -i "$secs" "${prog[@]}" >"$work/idle" || exit 2
echo "== saver, polygon pattern, $secs s"
wait_for_pattern_second 1 || exit 2
"${env_[@]}" "${frame[@]}" -k / -i "$secs" "${prog[@]}" >"$work/polygon" || exit 2
echo "== saver, line pattern, $secs s"
wait_for_pattern_second 2 || exit 2
"${env_[@]}" "${frame[@]}" -k / -i "$secs" "${prog[@]}" >"$work/lines" || exit 2
echo "== viewer, 5 steps"
# SHIFT+RETURN as a terminal without modified-key reports sends it: Alt+Enter.
"${env_[@]}" "${frame[@]}" -k '\e\r' -s 5 "${prog[@]}" >"$work/viewer" || exit 2

verdict() {  # measured limit -> PASS/FAIL (measured <= limit)
  if awk -v m="$1" -v l="$2" 'BEGIN { exit !(m <= l) }'; then echo PASS; else echo FAIL; fi
}
per_second() {  # file
  awk -v b="$(value idle_bytes "$1")" -v s="$(value idle_seconds "$1")" 'BEGIN { printf "%.0f", b / s }'
}
poly_verdict=$(verdict "$(value idle_cpu_pct "$work/polygon")" 5)
lines_verdict=$(verdict "$(value idle_cpu_pct "$work/lines")" 5)
step_verdict=$(verdict "$(value step_bytes_max "$work/viewer")" 4096)

echo
printf '%-30s %14s %16s %16s %10s  %s\n' "" "CPU (% core)" "bytes/s" "screen changes" "limit" "result"
printf '%-30s %14s %16s %16s\n' "idle menu" "$(value idle_cpu_pct "$work/idle")" "$(per_second "$work/idle")" \
  "$(value idle_screen_changes "$work/idle")"
printf '%-30s %14s %16s %16s %10s  %s\n' "saver, polygon (50 ms frames)" "$(value idle_cpu_pct "$work/polygon")" \
  "$(per_second "$work/polygon")" "$(value idle_screen_changes "$work/polygon")" "<= 5" "$poly_verdict"
printf '%-30s %14s %16s %16s %10s  %s\n' "saver, lines (15 ms frames)" "$(value idle_cpu_pct "$work/lines")" \
  "$(per_second "$work/lines")" "$(value idle_screen_changes "$work/lines")" "<= 5" "$lines_verdict"
printf '%-30s %14s %16s %16s %10s  %s\n' "viewer step, max (bytes)" "" "$(value step_bytes_max "$work/viewer")" \
  "" "<= 4096" "$step_verdict"
printf '%-30s %14s %16s\n' "  each of 5 steps" "" "$(value step_bytes "$work/viewer")"
result=0
for v in "$poly_verdict" "$lines_verdict" "$step_verdict"; do
  [[ $v == FAIL* ]] && result=1
done
exit "$result"
