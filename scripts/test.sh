#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the integration and simulator tests once
# more with ThreadSanitizer (ZERL_SKIP_TSAN=1 skips that), then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${ZERL_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # shellcheck disable=SC2086 # ZERL_CTEST_ARGS holds separate arguments
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300 ${ZERL_CTEST_ARGS:-})
}

echo "== normal build =="
run_suite build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UBSan build =="
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DZERL_SANITIZE=ON -DZERL_BUILD_BENCH=OFF

if [ "${ZERL_SKIP_TSAN:-0}" != 1 ]; then
  echo "== ThreadSanitizer build =="
  # Only the two test programs where the simulator serves on its own thread beside the test
  # (and what they link). Any race report fails its test: ThreadSanitizer's exit code 66.
  # Left out here: QuitProcess.EveryLongLoopEndsAtOnceAndCleanly, whose limits on how soon the
  # real program ends (2 s) are checks of speed that a ThreadSanitizer build, 5-15 times slower,
  # cannot meet; it runs the program and the simulator as processes of their own, so no thread
  # of the test program is involved. It runs in the two builds above.
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan-suppressions.txt halt_on_error=0 exitcode=66" \
  ZERL_CTEST_ARGS="-E ^QuitProcess\\.EveryLongLoopEndsAtOnceAndCleanly$" \
    run_suite build/tsan -DZERL_TSAN=ON -DZERL_BUILD_BENCH=OFF "-DZERL_TEST_DIRS=integration;sim"
fi

if [ -x scripts/fuzz.sh ] && [ "${ZERL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzz smoke run =="
  bash scripts/fuzz.sh 5
fi
