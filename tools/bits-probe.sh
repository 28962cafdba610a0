#!/usr/bin/env bash
# Runs the runner of build folder BUILD over every sample ensemble under a few
# switch sets and keeps what it writes (output ensemble, trajectory, energy
# log) in the new folder OUT. Two builds that compute the same bits leave
# folders that `diff -r` finds equal; CI compares the Debian 12 and Debian 13
# builds this way, and the runner on this CPU with the same runner under
# QEMU's x86-64 emulation (tools/qemu-check.sh).
#
# Usage: tools/bits-probe.sh BUILD OUT
# RUNNER_WRAPPER (a space-separated command, such as "qemu-x86_64 -cpu max")
# runs the runner through it; PROBE_STEPS sets the steps of each run (150).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2
runner=$build/orvanta-run
[ -x "$runner" ] || { echo "bits-probe: no runner at $runner" >&2; exit 1; }
mkdir "$out"

# shellcheck source=lib/switch-sets.sh
source "$root/tools/lib/switch-sets.sh"
for example in "$root"/examples/*.ato; do
  name=$(basename "$example" .ato)
  for set in "${switch_sets[@]}"; do
    label=${set%%|*}
    read -r -a switches <<<"${set#*|}"
    base=$out/$name-$label
    # shellcheck disable=SC2086
    ${RUNNER_WRAPPER:-} "$runner" -q -n "${PROBE_STEPS:-150}" "${switches[@]}" -o "$base.ato" --trajectory "$base.xyz" --every 50 \
      --log "$base.log" "$example" || echo "status $?" >"$base.status"
  done
done
echo "bits-probe: $(find "$out" -type f | wc -l) files in $out"
