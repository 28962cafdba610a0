#!/usr/bin/env bash
# Installs what is missing, builds everything (the benchmarks too) and runs
# every test; ends with how many passed. No test found is a failure.
# BUILD_DIR, BUILD_TYPE and EXTRA_CMAKE_ARGS (a space-separated list, given
# after the shared options of tools/lib/configure.sh) choose another build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# shellcheck source=lib/configure.sh
source "$root/tools/lib/configure.sh"
bash "$root/tools/install-deps.sh"
# shellcheck disable=SC2086
orvanta_configure "$root" "$build" ${EXTRA_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600 |
  tee "$log" || status=$?
# ctest's summary: "100% tests passed, 0 tests failed out of N".
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
  failed=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
  # ctest counts a skipped test as passed and lists it as "N - NAME (Skipped)".
  skipped=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  echo "test.sh: $((total - failed - skipped)) of $total tests passed, $skipped skipped, $failed failed in $build"
else
  echo "test.sh: ctest ran no tests in $build" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
