#!/usr/bin/env bash
# The runner of build folder BUILD with --math x87 gives, on this machine, the
# bytes that the runner of version 1.1 gives: it builds 1.1's runner from the
# repository's history and runs both over every sample ensemble under a few
# switch sets. The ensemble files must be equal; the trajectories and logs
# too but for the math that 2.0 names in them. And a checkpoint written by
# 1.1 goes on under 2.0, without --math, exactly as 1.1 goes on from it.
#
# Usage: tools/x87-check.sh BUILD   (needs the history: not a shallow clone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
# The last commit of version 1.1.
v11=1cb2d8ecf350b6b77a980af9ac094cae8396992d
if ! git -C "$root" cat-file -e "$v11^{commit}" 2>/dev/null; then
  echo "x87-check: commit $v11 (version 1.1) is not in this repository's history;" \
    "a shallow clone cannot run this check (git fetch --unshallow)" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-x87.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src"
git -C "$root" archive "$v11" | tar -x -C "$scratch/src"
cmake -S "$scratch/src" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_UI=OFF \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF -DORVANTA_BUILD_PYTHON=OFF \
  -DORVANTA_BUILD_MAN=OFF >"$scratch/cmake.log"
cmake --build "$scratch/build" -j "$(nproc)" --target orvanta-run >"$scratch/build.log"
old=$scratch/build/orvanta-run
new=$build/orvanta-run
"$old" --version | grep -q ' 1\.1' || { echo "x87-check: not version 1.1: $("$old" --version)" >&2; exit 1; }

# shellcheck source=lib/switch-sets.sh
source "$root/tools/lib/switch-sets.sh"
status=0
runs=0
differ() {
  echo "x87-check: $1" >&2
  status=1
}
for example in "$root"/examples/*.ato; do
  name=$(basename "$example" .ato)
  for set in "${switch_sets[@]}"; do
    label=${set%%|*}
    read -r -a switches <<<"${set#*|}"
    a=$scratch/$name-$label-1.1
    b=$scratch/$name-$label-2.0
    "$old" -q -n 300 "${switches[@]}" -o "$a.ato" --trajectory "$a.xyz" --every 100 \
      --log "$a.csv" "$example" || echo "status $?" >"$a.status"
    "$new" -q -n 300 --math x87 "${switches[@]}" -o "$b.ato" --trajectory "$b.xyz" --every 100 \
      --log "$b.csv" "$example" || echo "status $?" >"$b.status"
    runs=$((runs + 1))
    cmp -s "$a.ato" "$b.ato" || differ "$name $label: the ensemble files differ"
    sed 's/ Math=x87 / /' "$b.xyz" | cmp -s "$a.xyz" - || differ "$name $label: the trajectories differ"
    tail -n +2 "$b.csv" | cmp -s "$a.csv" - || differ "$name $label: the logs differ"
    [ "$(head -1 "$b.csv")" = "# math=x87" ] || differ "$name $label: the log does not name the x87 math"
    if [ -e "$a.status" ] || [ -e "$b.status" ]; then
      [ "$(cat "$a.status" 2>/dev/null)" = "$(cat "$b.status" 2>/dev/null)" ] ||
        differ "$name $label: the exit statuses differ"
    fi
  done
  # 1.1's checkpoint after 150 steps, gone on from by 2.0 for 150 more.
  c=$scratch/$name-chain
  "$old" -q -n 150 --boundary hot --checkpoint "$c-1.1.ato" "$example" || true
  if [ -e "$c-1.1.ato" ]; then
    "$old" -q -n 150 --boundary hot -o "$c-1.1-end.ato" "$c-1.1.ato" || true
    "$new" -q -n 150 --boundary hot -o "$c-2.0-end.ato" "$c-1.1.ato" || true
    cmp -s "$c-1.1-end.ato" "$c-2.0-end.ato" ||
      differ "$name: a 1.1 checkpoint does not go on under 2.0 as under 1.1"
  fi
done
[ "$status" -eq 0 ] && echo "x87-check: --math x87 gave version 1.1's bytes in $runs runs," \
  "and 1.1's checkpoints went on exactly"
exit "$status"
