#!/usr/bin/env bash
# Builds the programs and starts the demo in this terminal: ZOLT306 on the
# demo drives under demo/ (made afresh by make_demo each time). Nothing
# outside demo/ (and the build folder build-demo/) is touched: the drives map
# only the demo folders, and HOME and the temporary folder of the programs
# lie in demo/home. With --window the menu shows in a window of its own
# (ZOLT_DISPLAY=window).
set -euo pipefail
display=""
[ "${1:-}" = "--window" ] && display=window
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo.sh: run it in a terminal (the menu is a full-screen program)" >&2
  exit 1
fi

bash scripts/deps.sh
bash scripts/demo_build.sh

drives=$(build-demo/bin/make_demo "$repo/demo")

export ZOLT_DRIVES="$drives"
export HOME="$repo/demo/home"
export TMPDIR="$repo/demo/home/tmp"
mkdir -p "$TMPDIR"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
unset ZOLT ZOLEXT COMSPEC ZOL_BOOT ZOLT_DISPLAY ZOLT_DOS_PATH ZOLT_DRIVER_STATE
[ -n "$display" ] && export ZOLT_DISPLAY="$display"
cd "$repo/demo/c"
exec "$repo/build-demo/bin/ZOLT306" 'C:\ZOLT'
