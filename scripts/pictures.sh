#!/usr/bin/env bash
# Writes every window picture of the program into one folder (default build/normal/pictures/),
# building the normal build first when needed. Usage: scripts/pictures.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/normal
out=${1:-$build/pictures}
jobs=${ZERL_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$jobs"

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.png
export ZERL_PICTURES_DIR=$out

# The picture-only suites, and the real tests that save a picture on the way.
filter='Pictures*'
filter+=':ButtonScreens.DialogCaptionAndSenderMarksTheFailedDevice'
filter+=':ReadSetInstrument.ThreeButtonModesAfterARealExchange'
filter+=':ToolWindows.TerminalShowsItsReviewAndTheChecksumWindowAFrame'
filter+=':frmScriptTest.ALoggingLoopRunsToTheEndWithoutAMessage'
filter+=':EditorWindowTest.OpensThePendingFileAndShowsItsPages'
filter+=':AdapterWatch.PluggedAdaptersAreNumberedAndShownGreenPulledOnesRed'
filter+=':PanelTest.The64xTickFetchesOnlyChangedLinesAndTheBitmap'
filter+=':PanelTest.The62xReadsTheScreenOnAChangeAndEvery25thTickOtherwise'
filter+=':PatternistTest.WindowNeedsAChoiceBeforeItAnswers'

status=0
for t in "$build"/tests/test_*; do
  [ -f "$t" ] && [ -x "$t" ] || continue
  if ! "$t" --gtest_filter="$filter" --gtest_brief=1 >"$out/.$(basename "$t").log" 2>&1; then
    echo "pictures: $(basename "$t") failed, see $out/.$(basename "$t").log" >&2
    status=1
  fi
done
shopt -s nullglob
pictures=("$out"/*.png)
for p in "${pictures[@]}"; do echo "${p#"$out"/}"; done
echo "pictures: ${#pictures[@]} in $out"
exit $status
