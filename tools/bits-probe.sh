#!/usr/bin/env bash
# Runs the runner of build folder BUILD over every sample ensemble under a few
# switch sets and keeps what it writes (output ensemble, trajectory, energy
# log) in the new folder OUT. Two builds that compute the same bits leave
# folders that `diff -r` finds equal; CI compares the Debian 12 and Debian 13
# builds this way.
#
# Usage: tools/bits-probe.sh BUILD OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2
runner=$build/orvanta-run
[ -x "$runner" ] || { echo "bits-probe: no runner at $runner" >&2; exit 1; }
mkdir "$out"

# name and switches of each set
sets=(
  "plain|"
  "hot-exp|--boundary hot --exp-part"
  "current|--boundary elcurrent1 --blockade --cool"
  "cold-scope|--boundary cold --taoscope"
  "current2|--boundary elcurrent2 --exp-part --blockade"
)
for example in "$root"/examples/*.ato; do
  name=$(basename "$example" .ato)
  for set in "${sets[@]}"; do
    label=${set%%|*}
    read -r -a switches <<<"${set#*|}"
    base=$out/$name-$label
    "$runner" -q -n 150 "${switches[@]}" -o "$base.ato" --trajectory "$base.xyz" --every 50 \
      --log "$base.log" "$example" || echo "status $?" >"$base.status"
  done
done
echo "bits-probe: $(find "$out" -type f | wc -l) files in $out"
