#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each of them.
#   scripts/fuzz.sh SECONDS [-runs N] [-j JOBS] [-w WORKERS] [TARGET...]   a timed run (CI: 5 s)
#   scripts/fuzz.sh -runs N [-j JOBS] [-w WORKERS] [TARGET...]            depth: each target to N runs
# A timed run gives each target SECONDS (or N executions, whichever comes first); the depth
# mode has no time limit. WORKERS processes (default 1) share each target's runs and corpus:
# each makes N/WORKERS runs and picks up what the others find; the table adds their runs and
# rates. JOBS targets run at a time (default 4), each on its corpus in
# build/fuzz/corpus/TARGET, which is kept between runs and seeded from fuzz/seeds/ and the
# project's own fixtures. A crash, leak, hang or undefined behaviour fails the run; the input is
# left in build/fuzz/artifacts/. Each target's line is shown as it ends, and the table of all of
# them (runs, runs per second, coverage, result) at the end, also kept in build/fuzz/table.txt.
# The runs are niced: the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 SECONDS [-runs N] [-j JOBS] [-w WORKERS] [TARGET...] | $0 -runs N [-j JOBS] [-w WORKERS] [TARGET...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
seconds=0
if [[ $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
runs=""
jobs=4
workers=1
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    -runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    -runs=*) runs=${1#-runs=}; shift ;;
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -w) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
    -w*) workers=${1#-w}; shift ;;
    -*) usage ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ -n "$runs" ] && { [[ $runs =~ ^[0-9]+$ ]] || usage; }
[[ $jobs =~ ^[0-9]+$ ]] && [ "$jobs" -ge 1 ] || usage
[[ $workers =~ ^[0-9]+$ ]] && [ "$workers" -ge 1 ] || usage
[ "$seconds" -gt 0 ] || [ -n "$runs" ] || usage

CXX=${ZERL_FUZZ_CXX:-clang++-14}
command -v "$CXX" >/dev/null || { echo "fuzz: $CXX not found (scripts/setup.sh installs it)" >&2; exit 1; }
# ZERL_FUZZ_BUILD: another build folder (a long run keeps its own binaries while the sources move on).
out=${ZERL_FUZZ_BUILD:-build/fuzz}
cmake -S fuzz -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
jobs_build=$(nproc); [ "$jobs_build" -gt 6 ] && jobs_build=6
cmake --build "$out" -j "$jobs_build" >/dev/null || cmake --build "$out" -j 1

if [ ${#targets[@]} -eq 0 ]; then
  for t in "$out"/fuzz_*; do
    [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built" >&2; exit 1; }

# Fixtures that make good seeds, per target (the files of fuzz/seeds/NAME, NAME being the
# target without "fuzz_", come on top).
fixtures() {
  case $1 in
    fuzz_ini) echo tests/fixtures/ini/* data/zerl.ini tools/zerl-sim/instruments/*.zsim \
                   tests/fixtures/editor/*.ini fuzz/seeds/import/* ;;
    fuzz_datafile) echo tests/fixtures/files/* tests/fixtures/editor/*.tav tools/zerl-sim/instruments/*.tav ;;
    fuzz_import) echo tests/fixtures/ini/* ;;
    fuzz_template) echo tests/fixtures/editor/*.ini ;;
    fuzz_statusmon) echo tests/fixtures/editor/*.ini ;;
  esac
}

# One line of the table: runs, runs per second, coverage (edges, features), time, result. With
# several workers the runs and rates are added and the largest coverage is shown.
result_of() {
  local t=$1 result=$2 execs=0 speed=0 cov=0 ft=0 secs log e v
  for log in "$out/logs/$t.log" "$out/logs/$t".w*.log; do
    [ -f "$log" ] || continue
    e=$(grep 'stat::number_of_executed_units:' "$log" | tail -1 | awk '{print $2}')
    execs=$(( execs + ${e:-0} ))
    v=$(grep 'stat::average_exec_per_sec:' "$log" | tail -1 | awk '{print $2}')
    speed=$(( speed + ${v:-0} ))
    v=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    [ "${v:-0}" -gt "$cov" ] && cov=$v
    v=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    [ "${v:-0}" -gt "$ft" ] && ft=$v
  done
  secs=$(cat "$out/logs/$t.seconds" 2>/dev/null || true)
  [ "$result" = ok ] || result="FAILED (see $out/logs/$t*.log)"
  [ "$execs" -gt 0 ] || execs=-
  [ "$speed" -gt 0 ] || speed=-
  [ "$cov" -gt 0 ] || cov=-
  [ "$ft" -gt 0 ] || ft=-
  printf '%-22s %12s %8s %8s %8s %8s  %s\n' "$t" "$execs" "$speed" "$cov" "$ft" "${secs:--}" "$result"
}
header() { printf '%-22s %12s %8s %8s %8s %8s  %s\n' target runs runs/s cov ft seconds result; }

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

mkdir -p "$out/artifacts" "$out/logs"
rm -f "$out"/logs/*.line
run_one() {
  local t=$1 corpus=$out/corpus/$1 seeds=$out/seeds/$1
  mkdir -p "$corpus"
  rm -rf "$seeds"
  mkdir -p "$seeds"
  [ -d "fuzz/seeds/${t#fuzz_}" ] && cp -r "fuzz/seeds/${t#fuzz_}/." "$seeds/"
  for f in $(fixtures "$t"); do
    [ -f "$f" ] && cp "$f" "$seeds/$(echo "$f" | tr / _)"
  done
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096
              -artifact_prefix="$out/artifacts/$t-")
  [ -n "$runs" ] && args+=(-runs="$(( (runs + workers - 1) / workers ))")
  local start rc=0 w log pids=()
  rm -f "$out/logs/$t".w*.log
  start=$(date +%s)
  for (( w = 1; w <= workers; w++ )); do
    log=$out/logs/$t.log
    [ "$w" -gt 1 ] && log=$out/logs/$t.w$w.log
    nice -n "${ZERL_FUZZ_NICE:-10}" "$out/$t" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1 &
    pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || rc=$?; done
  echo $(( $(date +%s) - start )) >"$out/logs/$t.seconds"
  local verdict=ok
  [ "$rc" -eq 0 ] || verdict=FAILED
  result_of "$t" "$verdict" | tee "$out/logs/$t.line"
  return "$rc"
}

declare -A pid_of
failed=()
for t in "${targets[@]}"; do
  if [ ! -x "$out/$t" ]; then
    echo "fuzz: no target $t" >&2
    failed+=("$t")
    printf '%-22s %12s %8s %8s %8s %8s  %s\n' "$t" - - - - - "FAILED (no such target)" >"$out/logs/$t.line"
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
done
for t in "${!pid_of[@]}"; do
  if ! wait "${pid_of[$t]}"; then failed+=("$t"); fi
done

{
  header
  for t in "${targets[@]}"; do
    [ -f "$out/logs/$t.line" ] && cat "$out/logs/$t.line"
  done
} | tee "$out/table.txt"

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "== $t ==" >&2
    for log in "$out/logs/$t.log" "$out/logs/$t".w*.log; do
      [ -f "$log" ] && grep -v '^#[0-9]' "$log" | tail -40 >&2
    done
  done
  exit 1
fi
