#!/usr/bin/env bash
# A 1 MB paste into a field of the menu beside the same paste into
# `dialog --inputbox`, each on an 80 x 25 pseudo-terminal of the same kind
# (bench/ptybench.c -P):
#
#   the menu     ZOLT306 on the demo drives, TAB (the environment settings:
#                the cursor in the work editor's field), then the paste as a
#                terminal sends it to a program that asked for bracketed
#                paste (ESC [200~ TEXT ESC [201~); measured: ZOLT_EXE.EXE
#   dialog       dialog --inputbox, the paste as a terminal sends it to a
#                program that did not ask (the text alone)
#
# TEXT is 1 MB (SIZE bytes) of letters, one line. Figures, each with its
# limit:
#   memory  the menu's VmHWM after the paste at most 1 MB above its VmHWM
#           before it (the idle menu with the dialog open)
#   time    the menu's CPU time over the paste (until its CPU stands still)
#           at most dialog's for the same paste
# Builds the programs into build-h (ZOLT_BENCH_BUILD to change it), lays out
# the demo drives in a temporary folder and removes it at the end. Installs
# dialog and libvterm-dev with apt-get when they are missing.
# Exit status 0 when both limits hold, 1 when one is missed, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${ZOLT_BENCH_BUILD:-build-h}
size=${SIZE:-1048576}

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
cmake --build "$build" -j "$(nproc)" --target ZOLT306 ZOLT_EXE COMMAND make_demo >/dev/null
bin="$repo/$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP

cc -O2 -Wall -Wextra -o "$work/ptybench" bench/ptybench.c -lvterm -lutil
drives=$("$bin/make_demo" "$work/demo")
mkdir -p "$work/home/tmp"

# The text: letters, no line end (a line end would end dialog's input box).
yes abcdefghijklmnopqrstuvwxyz | tr -d '\n' | head -c "$size" >"$work/text" || true
{ printf '\033[200~'; cat "$work/text"; printf '\033[201~'; } >"$work/bracketed"

base_env=("PATH=/usr/bin:/bin" "TERM=xterm-256color" "LANG=C.UTF-8" "LC_ALL=C.UTF-8"
          "HOME=$work/home" "TMPDIR=$work/home/tmp")
value() {  # key file
  sed -n "s/^$1=//p" "$2" | head -n 1
}

echo "== the menu: TAB, then a bracketed paste of $size bytes into the work editor's field"
env -i -C "$work/demo/c" "${base_env[@]}" "ZOLT_DRIVES=$drives" "$work/ptybench" \
  -f 'ＺＯＬＴ <<Version 3.06>>' -k $'\t' -p ZOLT_EXE.EXE -P "$work/bracketed" \
  -- "$bin/ZOLT306" 'C:\ZOLT' >"$work/menu" || exit 2
echo "== dialog --inputbox: the same text, unbracketed"
env -i -C "$work" "${base_env[@]}" "$work/ptybench" -f 'OK' -P "$work/text" \
  -- "$(command -v dialog)" --inputbox 'Work editor' 10 60 '' >"$work/dialog" || exit 2

menu_before=$(value paste_vmhwm_before_kb "$work/menu")
menu_after=$(value vmhwm_kb "$work/menu")
menu_cpu=$(value paste_cpu_ms "$work/menu")
menu_wall=$(value paste_wall_ms "$work/menu")
dialog_before=$(value paste_vmhwm_before_kb "$work/dialog")
dialog_after=$(value vmhwm_kb "$work/dialog")
dialog_cpu=$(value paste_cpu_ms "$work/dialog")
dialog_wall=$(value paste_wall_ms "$work/dialog")

growth=$((menu_after - menu_before))
status=0
verdict() {  # holds?
  if [ "$1" = 1 ]; then echo "holds"; else echo "MISSED"; status=1; fi
}
echo
printf '%-34s %10s %10s\n' '' 'menu' 'dialog'
printf '%-34s %10s %10s\n' 'VmHWM before the paste (KB)' "$menu_before" "$dialog_before"
printf '%-34s %10s %10s\n' 'VmHWM after the paste (KB)' "$menu_after" "$dialog_after"
printf '%-34s %10s %10s\n' 'CPU over the paste (ms)' "$menu_cpu" "$dialog_cpu"
printf '%-34s %10s %10s\n' 'time to the last output (ms)' "$menu_wall" "$dialog_wall"
echo
echo "memory: the menu grew by $growth KB over the paste (limit 1024 KB): $(verdict "$([ "$growth" -le 1024 ] && echo 1)")"
ratio=$(awk -v a="$menu_cpu" -v b="$dialog_cpu" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
echo "time: the menu's CPU is $ratio of dialog's (limit 1.000): $(verdict "$([ "$menu_cpu" -le "$dialog_cpu" ] && echo 1)")"
exit $status
