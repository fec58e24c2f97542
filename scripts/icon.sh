#!/usr/bin/env bash
# Makes the desktop icon share/icons/hicolor/256x256/apps/zolt.png afresh from
# the program's own screen: a snapshot of the demo's main screen
# (scripts/snapshot.sh), of which the title box and the first two entries'
# digit and name boxes are enlarged three times, dot for dot, onto the
# screen's grey.
#
#   bash scripts/icon.sh [FILE.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-share/icons/hicolor/256x256/apps/zolt.png}
work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash scripts/snapshot.sh "$work/main.png" >/dev/null
convert "$work/main.png" -crop 72x24+212+12 +repage -sample 216x72 "$work/title.png"
convert "$work/main.png" -crop 80x24+20+76 +repage -sample 240x72 "$work/row1.png"
convert "$work/main.png" -crop 80x24+20+108 +repage -sample 240x72 "$work/row2.png"
mkdir -p "$(dirname "$out")"
convert -size 256x256 'xc:rgb(153,153,153)' \
  "$work/title.png" -geometry +20+12 -composite \
  "$work/row1.png" -geometry +8+96 -composite \
  "$work/row2.png" -geometry +8+176 -composite -strip "$out"
echo "$out"
