#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# ZOLT_JOBS limits the build and test jobs (all processors by default).
jobs=${ZOLT_JOBS:-$(nproc)}

# The normal stage builds what packagers build (Release, -O3), so that a
# warning only the optimiser raises fails here too; -Werror is on in every
# build of this command.
echo "== build (Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

if ls build-asan/fuzz/fuzz_* >/dev/null 2>&1; then
  echo "== fuzz targets"
  for target in build-asan/fuzz/fuzz_*; do
    "$target" -seconds=5
  done
fi
echo "all tests passed"
