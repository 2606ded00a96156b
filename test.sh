#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# an optimised build, and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target briefly.
# Fails when any step fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs="$(nproc)"
werror=OFF
[ "${CI:-}" = true ] && werror=ON

configure_and_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DWERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== optimised build"
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== sanitizer build"
configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DSANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

echo "== fuzz targets"
CC=clang CXX=clang++ configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON
shopt -s nullglob
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"; format="${name#fuzz_}"
  work="build/fuzz/corpus-$format"; mkdir -p "$work"
  [ -d "fuzz/corpus/$format" ] && cp -r "fuzz/corpus/$format/." "$work/"
  echo "-- $name"
  "$target" -max_total_time="${FUZZ_SECONDS:-10}" -print_final_stats=0 "$work" 2>"build/fuzz/$name.log" \
    || { tail -50 "build/fuzz/$name.log"; exit 1; }
done
echo "all test runs passed"
