#!/usr/bin/env bash
# The installed program: cmake --install into a temporary prefix (stripped,
# as a packager installs it) and the Debian package of cpack -G DEB, each
# checked for its files in their standard places and then run as a user
# runs it: the demo drives made by the installed make_demo, ZOLT306 started
# through its link in bin on the PATH, headless, launching the demo's entry
# with two drivers (the menu, COMMAND, ADDDRV and DELDRV.EXE found beside
# each other) and quitting.
#
#   install.sh BUILD-FOLDER VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-install-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files of an installed tree under ROOT (the prefix).
check_tree() {
  local root=$1 name
  for name in ZOLT306 zolt; do
    [ "$(readlink "$root/bin/$name")" = "../libexec/zolt/$name" ] ||
      fail "$root/bin/$name is not a link to ../libexec/zolt/$name"
  done
  # Every program of the build (as the build lists them) lies in the
  # system's own folder.
  [ -s "$build/installed_programs.txt" ] || fail "the build lists no programs to install"
  while IFS= read -r name; do
    [ -f "$root/libexec/zolt/$name" ] || fail "$name is not in $root/libexec/zolt"
  done < "$build/installed_programs.txt"
  # The menu exactly as built: the launcher checks its size.
  cmp -s "$build/bin/ZOLT_EXE.EXE" "$root/libexec/zolt/ZOLT_EXE.EXE" ||
    fail "the installed ZOLT_EXE.EXE is not the one built"
  for name in man1/ZOLT306.1.gz man1/zolt.1.gz man5/zolt-drives.5.gz; do
    [ -f "$root/share/man/$name" ] || fail "no manual page $root/share/man/$name"
  done
  for name in "$source_dir"/share/applications/*.desktop; do
    [ -f "$root/share/applications/${name##*/}" ] || fail "no ${name##*/} in $root/share/applications"
  done
  [ -f "$root/share/doc/zolt/README.md" ] || fail "no README.md in $root/share/doc/zolt"
}

# The manual pages: every usual section, and no warning from groff.
check_manual_pages() {
  local root=$1 page section warnings
  for page in "$root"/share/man/man*/*.gz; do
    for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
      zcat "$page" | grep -qx "\.SH \"\?$section\"\?" || fail "${page##*/} has no section $section"
    done
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on ${page##*/}: $warnings"
    warnings=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
    [ -z "$warnings" ] || fail "groff -ww on ${page##*/}: $warnings"
    zcat "$page" | grep -q "@PROJECT_VERSION@" && fail "${page##*/} has no version"
  done
  # Every variable of the README's table is in ZOLT306(1).
  for name in $(sed -n 's/^| `\([A-Z_]*\)` |.*/\1/p' "$source_dir/README.md"); do
    zcat "$root/share/man/man1/ZOLT306.1.gz" | grep -q "^\.B $name\$" ||
      fail "ZOLT306(1) does not describe $name"
  done
}

# The demo from the installed programs under ROOT: the keys launch entry 2,
# and once its batch has loaded the drivers the keys are swapped for the
# exit, which the next run of the menu takes.
run_demo() {
  local root=$1 out=$work/demo-out drives status=0 waited=0
  rm -rf "$work/demo"
  drives=$("$root/libexec/zolt/make_demo" "$work/demo")
  mkdir -p "$work/demo/home/tmp"
  printf 'WAIT:300\n2\nWAIT:100\nRETURN\n' >"$work/keys"
  (
    cd "$work/demo/c"
    exec env -i PATH="$root/bin:/usr/bin:/bin" HOME="$work/demo/home" TMPDIR="$work/demo/home/tmp" \
      ZOLT_DRIVES="$drives" ZOLT_DISPLAY=none ZOLT_KEYS="$work/keys" \
      timeout 60 ZOLT306 'C:\ZOLT'
  ) >"$out" 2>"$work/demo-err" &
  local pid=$!
  until grep -q 'MOUSE.COM: loaded' "$out" 2>/dev/null || [ $waited -ge 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  printf 'WAIT:300\nESC\nWAIT:300\nRETURN\n' >"$work/keys.new"
  mv "$work/keys.new" "$work/keys"
  wait $pid || status=$?
  local text
  text=$(iconv -f CP932 -t UTF-8 <"$out" || cat "$out")
  [ $status -eq 0 ] || fail "the installed demo ended with status $status: $(cat "$work/demo-err") $text"
  case "$text" in *'C:\DRIVERS\MOUSE.COM: loaded'*'C:\DRIVERS\SOUND.COM: loaded'*) ;;
    *) fail "ADDDRV did not load the demo's drivers: $text" ;; esac
  case "$text" in *'マウスとサウンドのドライバを組み込みました。'*) ;;
    *) fail "the demo's batch did not run: $text" ;; esac
  case "$text" in *'MOUSE.COM: unloaded'*) ;; *) fail "DELDRV.EXE did not unload the drivers: $text" ;; esac
  case "$text" in *'ファイルサイズが違います'*) fail "the launcher found another menu size: $text" ;; esac
  [ ! -e "$work/demo/c/ZOLT_BAT.BAT" ] || fail "the hand-over batch was left behind"
  [ ! -s "$work/demo-err" ] || fail "the installed demo wrote to standard error: $(cat "$work/demo-err")"
}

echo "== cmake --install --strip --prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
check_tree "$prefix"
check_manual_pages "$prefix"
for name in "$prefix"/share/applications/*.desktop; do
  desktop-file-validate "$name" || fail "desktop-file-validate ${name##*/}"
done
answer=$(PATH="$prefix/bin:/usr/bin:/bin" ZOLT306 --version)
[ "$answer" = "ZOLT306 (ZOLT) $version" ] || fail "ZOLT306 --version says \"$answer\""
answer=$(PATH="$prefix/bin:/usr/bin:/bin" zolt --version)
[ "$answer" = "zolt (ZOLT) $version" ] || fail "zolt --version says \"$answer\""
run_demo "$prefix"

echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/zolt_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libsdl2-2.0-0 libfreetype6 libpng16-16; do
  case ", $depends," in *", $package "*|*", $package,"*) ;; *) fail "the package does not depend on $package: $depends" ;; esac
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "xfonts-shinonome, unifont, dosbox, bubblewrap" ] || fail "the package recommends \"$recommends\""
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr"
run_demo "$work/root/usr"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the installed tree, its manual pages, the package and the installed demo hold"
