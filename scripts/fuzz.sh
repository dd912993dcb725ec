#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each of them.
#   scripts/fuzz.sh SECONDS [-runs N] [-j JOBS] [TARGET...]
# Each target runs for SECONDS (or N executions, whichever comes first), JOBS targets at a time
# (default 4), on its corpus in build/fuzz/corpus/TARGET, which is kept between runs and seeded
# from fuzz/seeds/ and the project's own fixtures. A crash, leak or undefined behaviour
# fails the run; the input is left in build/fuzz/artifacts/. The figures of each run are shown at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 SECONDS [-runs N] [-j JOBS] [TARGET...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
seconds=$1; shift
[[ $seconds =~ ^[0-9]+$ ]] || usage
runs=""
jobs=4
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    -runs) runs=$2; shift 2 ;;
    -runs=*) runs=${1#-runs=}; shift ;;
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -*) usage ;;
    *) targets+=("$1"); shift ;;
  esac
done

CXX=${ZERL_FUZZ_CXX:-clang++-14}
command -v "$CXX" >/dev/null || { echo "fuzz: $CXX not found (scripts/setup.sh installs it)" >&2; exit 1; }
out=build/fuzz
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
  esac
}

mkdir -p "$out/artifacts" "$out/logs"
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
  [ -n "$runs" ] && args+=(-runs="$runs")
  "$out/$t" "${args[@]}" "$corpus" "$seeds" >"$out/logs/$t.log" 2>&1
}

declare -A pid_of
failed=()
for t in "${targets[@]}"; do
  [ -x "$out/$t" ] || { echo "fuzz: no target $t" >&2; failed+=("$t"); continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
done
for t in "${!pid_of[@]}"; do
  if ! wait "${pid_of[$t]}"; then failed+=("$t"); fi
done

printf '%-16s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for t in "${targets[@]}"; do
  log=$out/logs/$t.log
  [ -f "$log" ] || continue
  execs=$(grep 'stat::number_of_executed_units:' "$log" | tail -1 | awk '{print $2}')
  speed=$(grep 'stat::average_exec_per_sec:' "$log" | tail -1 | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  result=ok
  [[ " ${failed[*]} " == *" $t "* ]] && result="FAILED (see $log)"
  printf '%-16s %12s %8s %8s %8s  %s\n' "$t" "${execs:--}" "${speed:--}" "${cov:--}" "${ft:--}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "== $t ==" >&2
    [ -f "$out/logs/$t.log" ] && grep -v '^#[0-9]' "$out/logs/$t.log" | tail -40 >&2
  done
  exit 1
fi
