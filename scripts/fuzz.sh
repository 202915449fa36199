#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, its own build folder) and runs each for
# a while, starting from its committed seed corpus in fuzz/corpus/<target>/.
# New inputs it finds are kept in <build>/corpus/<target>/ (never committed);
# a crash is saved in <build>/crashes/<target>/ and makes the script fail:
# turn it into a test case and fix the reader.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]   (default 60, all)
#   FUZZ_BUILD=build-fuzz  FUZZ_JOBS=<build jobs>
#   FUZZ_WERROR=ON: a warning from the project's own files fails the build
#   (the test command's run)
#   FUZZ_PARALLEL=<targets run side by side> (default: the number of cores)
#   FUZZ_SEED=<n>: a fixed random seed, so a short run (the test command's)
#   explores the same inputs every time and fails only on a real regression
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
shift || true
BUILD="${FUZZ_BUILD:-build-fuzz}"
JOBS="${FUZZ_JOBS:-$(nproc)}"
CC_BIN="$(command -v clang-14 || command -v clang)"
CXX_BIN="$(command -v clang++-14 || command -v clang++)"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAVESA_FUZZ=ON \
  -DTRAVESA_WERROR="${FUZZ_WERROR:-OFF}" -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: its run's log in <build>/fuzz-<target>.log, its result in
# <build>/fuzz-<target>.rc.
fuzz_one() {
  local t="$1" bin="$BUILD/fuzz/fuzz_$1" work="$BUILD/corpus/$1" crashes="$BUILD/crashes/$1"
  local log="$BUILD/fuzz-$t.log" rc=0
  mkdir -p "$work" "$crashes"
  "$bin" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  echo "$rc" >"$BUILD/fuzz-$t.rc"
}

# Each target runs single-threaded for its full time; as many run side by
# side as there are cores (FUZZ_PARALLEL), and the results are told in order.
PARALLEL="${FUZZ_PARALLEL:-$(nproc)}"
failed=()
running=0
for t in "${targets[@]}"; do
  rm -f "$BUILD/fuzz-$t.rc"
  [ -x "$BUILD/fuzz/fuzz_$t" ] || continue
  if ((running >= PARALLEL)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait || true

for t in "${targets[@]}"; do
  bin="$BUILD/fuzz/fuzz_$t"
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; failed+=("$t"); continue; }
  crashes="$BUILD/crashes/$t"
  log="$BUILD/fuzz-$t.log"
  if [ "$(cat "$BUILD/fuzz-$t.rc" 2>/dev/null)" = 0 ]; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
    echo "fuzz $t: ${SECONDS_EACH}s, ${runs:-?} runs, ${cov:-cov: ?}, no crash"
  else
    echo "fuzz $t: CRASH, input in $crashes/ (log $log)" >&2
    grep -E 'ERROR|SUMMARY|runtime error|terminate|#[0-9] ' "$log" | head -20 >&2 || true
    failed+=("$t")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
