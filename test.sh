#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# an optimised build, and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the thread and monitor tests under
# ThreadSanitizer; then runs every fuzz target briefly.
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

passed=0
failed=0
# Runs ctest in a build folder (further arguments go to ctest) and adds its
# counts to the totals.
run_ctest() {
  local dir="$1" log; shift
  log="$(mktemp)"
  local rc=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" 2>&1 | tee "$log" || rc=$?
  local total fails
  total="$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
  fails="$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)"
  rm -f "$log"
  passed=$((passed + ${total:-0} - ${fails:-0}))
  failed=$((failed + ${fails:-0}))
  return "$rc"
}

echo "== optimised build"
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
run_ctest build/release

echo "== sanitizer build"
configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DSANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build/asan

echo "== thread sanitizer build (threads and monitors)"
# Only the binaries that hold the thread, monitor and game-lock tests are built;
# the program runs of GameProgram start the whole runtime, its threads and
# its end in a child.
thread_tests='^(ThreadTest|MonitorTest|JavaThreadTest|Modes/StopTheWorldTest|TimerTest|RandomTest|KeysTest|XprThread|XprHostState)\.|^GameTest\.(Lifecycle|PauseAndResume|MusicPlaying)|^GameProgram\.'
cmake -S . -B build/tsan -G Ninja -DWERROR="$werror" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target test_runtime test_classlib test_gamelib test_game
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build/tsan -R "$thread_tests"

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
echo "tests: $passed passed, $failed failed"
