#!/usr/bin/env bash
# Fuzzes every target of fuzz/ for a bounded time: a clang build with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then all targets
# at once, each over a fresh copy of its seeds. Prints the executions of every
# target and exits non-zero when one of them found a crash (the input is kept
# under the build folder's artifacts/).
#
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
#   FUZZ_TARGETS   targets to run (default: record numtext options startfile paint files trajectory
#                  checkpoint session)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

bash "$root/tools/install-deps.sh"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANTA_FUZZ=ON -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF -DORVANTA_BUILD_UI=ON \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
targets=${FUZZ_TARGETS:-record numtext options startfile paint files trajectory checkpoint session}
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t" "fuzz_${t}_seeds"); done
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"

# Fuzzes target $1 over a fresh copy of its seeds; its output goes to its log.
fuzz_one() {
  local t=$1 corpus="$build/corpus/$1" max_len=8192
  # A checkpoint is 15324 bytes: room for it and for a few bytes beyond.
  if [ "$t" = checkpoint ]; then max_len=16384; fi
  rm -rf "$corpus"
  "$build/fuzz/fuzz_${t}_seeds" --write-seeds "$corpus" >/dev/null
  if [ "$t" = record ]; then cp "$root"/examples/*.ato "$corpus"/ 2>/dev/null || true; fi
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$corpus" </dev/null >"$build/logs/$t.log" 2>&1
}

# The targets run side by side, so the stage takes about FUZZ_SECONDS.
declare -A pids
echo "== fuzz $targets for ${seconds}s side by side"
for t in $targets; do
  fuzz_one "$t" &
  pids[$t]=$!
done

failed=0
summary=""
for t in $targets; do
  status=0
  wait "${pids[$t]}" || status=$?
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "== $t failed; the end of $log:"
    tail -n 40 "$log"
    summary+="$t: CRASH after ${execs:-?} executions (status $status, log $log)"$'\n'
  else
    summary+="$t: ${execs:-?} executions, no crash"$'\n'
  fi
done
echo "== fuzz results"
printf '%s' "$summary"
exit "$failed"
