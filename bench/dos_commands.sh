#!/usr/bin/env bash
# The interpreter's DOS commands and filters beside the host's own tools,
# each the real binary on a drive in a temporary folder:
#
#   COPY BIG.DAT BIG2.DAT      (100 MB)              at most 1.2 x  cp
#   COPY SRC DST               (10,000 small files)  at most 1.5 x  cp -r src dst
#   FOR %%F IN (SRC\*.DAT) DO ECHO %%F   (10,000)    at most 1.2 x  bash: for f in src/*.DAT; do echo "$f"; done
#   SORT < IN.TXT > OUT.TXT    (100,000 lines)       at most 2 x    LC_ALL=C sort
#
# Each figure is the median of RUNS runs (default 5), taken in turns with
# what it is held against; the output goes to a file on the same drive.
# Builds COMMAND and SORT into build-bench (ZOLT_BENCH_BUILD to change it,
# Release). Exit status 0 when every limit holds, 1 when one is missed, 2 on
# an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-bench}
runs=${RUNS:-5}

echo "== building into $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target COMMAND SORT >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench-dos.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP
c="$work/c"
mkdir -p "$c/SRC"
unset ZOLT_DOS_PATH COMSPEC
export ZOLT_DRIVES="C=$c"
cd "$c"

echo "== laying out the files"
head -c $((100 * 1024 * 1024)) /dev/urandom > BIG.DAT
for i in $(seq 1 10000); do printf 'file %05d\r\n' "$i" > "SRC/F$i.DAT"; done
awk 'BEGIN { srand(26); for (i = 0; i < 100000; i++) { s = ""; n = 8 + int(rand() * 40);
     for (k = 0; k < n; k++) s = s sprintf("%c", 32 + int(rand() * 95)); printf "%s\r\n", s } }' > IN.TXT
printf '@ECHO OFF\r\nMD DST\r\nCOPY SRC DST >NUL\r\n' > COPYALL.BAT
printf '@ECHO OFF\r\nFOR %%%%F IN (SRC\\*.DAT) DO ECHO %%%%F\r\n' > FORALL.BAT

# Milliseconds of one run of the command given (to the millisecond).
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

big_ours=(); big_cp=(); many_ours=(); many_cp=(); for_ours=(); for_bash=(); sort_ours=(); sort_gnu=()
for _ in $(seq "$runs"); do
  rm -f BIG2.DAT big3.dat; sync
  big_ours+=("$(ms "$bin/COMMAND" /C 'COPY BIG.DAT BIG2.DAT')")
  big_cp+=("$(ms cp BIG.DAT big3.dat)")
  rm -rf DST dst; sync
  many_ours+=("$(ms "$bin/COMMAND" /C COPYALL.BAT)")
  many_cp+=("$(ms cp -r SRC dst)")
  for_ours+=("$(ms sh -c "\"$bin/COMMAND\" /C FORALL.BAT > FOR.OUT")")
  for_bash+=("$(ms bash -c 'for f in SRC/*.DAT; do echo "$f"; done > for.out')")
  sort_ours+=("$(ms sh -c "\"$bin/SORT\" < IN.TXT > OUT.TXT")")
  sort_gnu+=("$(ms sh -c 'LC_ALL=C sort < IN.TXT > out.txt')")
done
[ "$(cmp BIG.DAT BIG2.DAT && echo same)" = same ] || { echo "dos_commands.sh: COPY did not copy BIG.DAT" >&2; exit 2; }
[ "$(ls DST | wc -l)" -eq 10000 ] || { echo "dos_commands.sh: COPY did not copy the 10,000 files" >&2; exit 2; }
[ "$(wc -l < FOR.OUT)" -eq 10000 ] || { echo "dos_commands.sh: FOR did not see the 10,000 files" >&2; exit 2; }
[ "$(wc -l < OUT.TXT)" -eq 100000 ] || { echo "dos_commands.sh: SORT lost lines" >&2; exit 2; }

status=0
report() {   # name ours theirs limit-percent what
  local ours theirs limit
  ours=$(printf '%s\n' $2 | median)
  theirs=$(printf '%s\n' $3 | median)
  limit=$(( theirs * $4 / 100 ))
  [ "$limit" -lt 1 ] && limit=1
  local verdict="ok"
  if [ "$ours" -gt "$limit" ]; then verdict="MISSED"; status=1; fi
  printf '%-34s %6d ms   %-26s %6d ms   limit %6d ms (%d.%02dx)   %s\n' "$1" "$ours" "$5" "$theirs" "$limit" \
    $(( $4 / 100 )) $(( $4 % 100 )) "$verdict"
}
echo "== medians of $runs runs"
report "COPY of a 100 MB file"      "${big_ours[*]}"  "${big_cp[*]}"   120 "cp"
report "COPY of 10,000 small files" "${many_ours[*]}" "${many_cp[*]}"  150 "cp -r"
report "FOR over 10,000 files"      "${for_ours[*]}"  "${for_bash[*]}" 120 "bash for"
report "SORT of 100,000 lines"      "${sort_ours[*]}" "${sort_gnu[*]}" 200 "LC_ALL=C sort"
exit $status
