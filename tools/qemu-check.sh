#!/usr/bin/env bash
# The runner of build folder BUILD gives the same bytes on this CPU and under
# QEMU's user-mode x86-64 emulation, which computes the x87's instructions in
# software: once as a CPU with every feature QEMU knows (AVX2 among them) and
# once as one without AVX2. With the correctly rounded math no result may
# depend on who made the processor or which of its paths the code takes.
# The x87 math of version 1.1 is shown to differ, as a check that the
# emulation really computes other bits there.
#
# Usage: tools/qemu-check.sh BUILD   (installs qemu-user when it is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
if ! command -v qemu-x86_64 >/dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends qemu-user
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-qemu.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

steps=${PROBE_STEPS:-150}
PROBE_STEPS=$steps bash "$root/tools/bits-probe.sh" "$build" "$scratch/native"
status=0
for cpu in max Westmere; do
  RUNNER_WRAPPER="qemu-x86_64 -cpu $cpu" PROBE_STEPS=$steps \
    bash "$root/tools/bits-probe.sh" "$build" "$scratch/$cpu"
  if diff -r "$scratch/native" "$scratch/$cpu" >"$scratch/$cpu.diff"; then
    echo "qemu-check: the runner under qemu-x86_64 -cpu $cpu wrote the same" \
      "$(find "$scratch/native" -type f | wc -l) files as on this CPU"
  else
    echo "qemu-check: under qemu-x86_64 -cpu $cpu the runner wrote other bytes:" >&2
    head -20 "$scratch/$cpu.diff" >&2
    status=1
  fi
done

# The x87 math is the processor's: under the emulation it gives other bits.
"$build/orvanta-run" -q -n "$steps" --math x87 -o "$scratch/x87-native.ato" "$root/examples/cloud.ato"
qemu-x86_64 -cpu max "$build/orvanta-run" -q -n "$steps" --math x87 -o "$scratch/x87-qemu.ato" \
  "$root/examples/cloud.ato"
if cmp -s "$scratch/x87-native.ato" "$scratch/x87-qemu.ato"; then
  echo "qemu-check: note: the x87 math gave the same bytes under the emulation too"
else
  echo "qemu-check: the x87 math of version 1.1 gives other bytes under the emulation, as expected"
fi
exit "$status"
