#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${ZERL_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300)
}

echo "== normal build =="
run_suite build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UBSan build =="
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DZERL_SANITIZE=ON -DZERL_BUILD_BENCH=OFF

if [ -x scripts/fuzz.sh ] && [ "${ZERL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzz smoke run =="
  bash scripts/fuzz.sh 5
fi
