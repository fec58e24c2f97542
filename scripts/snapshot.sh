#!/usr/bin/env bash
# Makes a snapshot of the demo's main screen in the window: builds the
# programs, lays out the demo drives in a temporary folder, starts ZOLT306
# there with ZOLT_DISPLAY=window under SDL's offscreen video driver (no
# display needed) and ZOLT_SNAPSHOT, and ends it once the picture is written.
#
#   bash scripts/snapshot.sh [FILE.png]      (default docs/demo-main-screen.png)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=${1:-docs/demo-main-screen.png}
case "$out" in /*) ;; *) out="$repo/$out" ;; esac
mkdir -p "$(dirname "$out")"

bash scripts/deps.sh
bash scripts/demo_build.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-snapshot.XXXXXX")
pid=""
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  if [ -n "$pid" ]; then kill -TERM -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

drives=$(build-demo/bin/make_demo "$work/demo")
mkdir -p "$work/demo/home/tmp"
shot="$work/shot.png"
(
  cd "$work/demo/c"
  exec env -u DISPLAY -u WAYLAND_DISPLAY ZOLT_DRIVES="$drives" HOME="$work/demo/home" TMPDIR="$work/demo/home/tmp" \
    ZOLT_DISPLAY=window SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ZOLT_SNAPSHOT="$shot" \
    setsid "$repo/build-demo/bin/ZOLT306" 'C:\ZOLT' </dev/null >"$work/log" 2>&1
) &
pid=$!
for _ in $(seq 1 500); do
  [ -s "$shot" ] && break
  sleep 0.02
done
if [ ! -s "$shot" ]; then
  echo "snapshot.sh: no picture was written" >&2
  cat "$work/log" >&2
  exit 1
fi
cp "$shot" "$out"
echo "$out ($(stat -c %s "$out") bytes)"
