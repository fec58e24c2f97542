#!/usr/bin/env bash
# Each room of src/ includes only its own files and the rooms below it. The
# rooms, each with what it may include besides itself (generated/ is the
# build's own output and may be included anywhere):
set -u
cd "$(dirname "$0")/../.."
declare -A below=(
  [platform]=""
  [launcher]="platform"
  [menu/model]="platform"
  [menu/ui]="platform menu/model"
  [menu/screens/launch]="platform menu/model menu/ui"
  [menu/screens/info]="platform menu/model menu/ui"
  [menu/screens/settings]="platform menu/model menu/ui menu/screens/launch"
  [menu/program]="platform menu/model menu/ui menu/screens/launch menu/screens/info menu/screens/settings"
  [tools/dos_runner]="platform"
  [tools/interpreter]="platform tools/dos_runner"
  [tools/programs]="platform tools/dos_runner tools/interpreter"
  [tools/zolt]="platform tools/dos_runner tools/interpreter menu/model menu/screens/launch"
  [demo]="platform menu/model"
)
# The room of a path under src/: the longest key that is a prefix of it.
room_of() {
  local path=$1 best="" key
  for key in "${!below[@]}"; do
    case "$path" in "$key"/*) [ ${#key} -gt ${#best} ] && best=$key ;; esac
  done
  printf '%s' "$best"
}
bad=0
while IFS= read -r file; do
  rel=${file#src/}
  room=$(room_of "$rel")
  if [ -z "$room" ]; then
    echo "$file: in no room (add its folder to tests/layout/rooms.sh)"
    bad=1
    continue
  fi
  while IFS= read -r included; do
    case "$included" in generated/*) continue ;; esac
    target=$(room_of "$included")
    ok=0
    for allowed in "$room" ${below[$room]}; do
      [ "$target" = "$allowed" ] && ok=1
    done
    if [ $ok -eq 0 ]; then
      echo "$file includes $included: room ${target:-?} is not below $room"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.cpp' -o -name '*.h' | sort)
[ $bad -eq 0 ] && echo "every include goes to its own room or one below"
exit $bad
