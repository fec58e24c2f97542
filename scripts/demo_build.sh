#!/usr/bin/env bash
# Builds what the demo needs (the demo_programs target) into build-demo/, a
# folder of its own, so that the demo and the test command (build/, Release)
# never rebuild each other's programs. When nothing under src/ or cmake/ and
# no CMakeLists.txt changed since the last build here, the build is not even
# asked: a second start of the demo waits for no build tool.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-demo
stamp=$build/.demo-built
# Two demos started at once build one after the other: the second finds the
# first one's stamp and builds nothing.
mkdir -p "$build"
exec 9>"$build/.demo-build.lock"
flock 9
if [ -f "$stamp" ] && [ -x "$build/bin/ZOLT306" ] && [ -z "$(find src cmake CMakeLists.txt -newer "$stamp" -print -quit)" ]; then
  exit 0
fi
echo "== building into $build/"
# The stamp is taken before the build, so that a file changed while it runs
# counts as changed next time.
touch "$stamp.new"
# What the build tools say is shown only when the build fails.
log=$build/demo-build.log
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_BENCH=OFF; } >"$log" 2>&1 ||
   ! cmake --build "$build" -j "$(nproc)" --target demo_programs >>"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed (its output above, and in $log)" >&2
  exit 1
fi
mv "$stamp.new" "$stamp"
