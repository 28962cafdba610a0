#!/usr/bin/env bash
# Proves the README's two commands on a brand-new minimal Debian machine.
#
# Makes a root of RELEASE (bookworm = Debian 12, trixie = Debian 13) that holds
# nothing but apt, clones this checkout's committed state into it and, inside
# it as root with a clean environment, runs the README's commands in the
# README's order: the start command (tools/start.sh) with the offscreen
# platform until the window is up, the test command (tools/test.sh), the
# start command again on a virtual X display with the xcb platform until its
# window is mapped, then a benchmark of docs/performance.md, then the fuzz
# stage for a few seconds a target (its clang build needs packages of its
# own), and last the runner over the sample ensembles (tools/bits-probe.sh),
# whose outputs CI compares between the releases. Any failure is printed and
# makes the exit status non-zero.
#
# The bare root comes from tools/lib/fresh-root.sh: a tarball kept in
# $ORVANTA_ROOT_CACHE (/var/cache/orvanta by default), checked before use and
# made anew when it is missing or not a tarball of a root.
#
# Usage: tools/fresh-machine.sh [RELEASE [OUT]]
#   RELEASE  bookworm (default) or trixie
#   OUT      a new folder that receives window.png (the window under X) and
#            bits/ (the runner's outputs); optional
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-bookworm}
out=${2:-}
# shellcheck source=lib/fresh-root.sh
source "$checkout/tools/lib/fresh-root.sh"
case "$release" in
  bookworm) debian="Debian 12" display=57 ;;
  trixie) debian="Debian 13" display=58 ;;
  *) echo "fresh-machine: unknown release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac

fail() {
  echo "fresh-machine ($release): $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "must run as root (it makes a root file system and mounts in it)"
git -C "$checkout" rev-parse --verify -q HEAD >/dev/null || fail "$checkout is not a git checkout with a commit"
tarball=$(fresh_root_tarball "$release") || fail "no bare root"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/orvanta-fresh-$release.XXXXXX")
trap 'fresh_root_remove "$work/root"; rmdir "$work" 2>/dev/null || true' EXIT
root=$work/root
fresh_root_unpack "$tarball" "$root" || fail "could not unpack $tarball"
git clone -q "$checkout" "$root/orvanta"
echo "fresh-machine: checking commit $(git -C "$root/orvanta" log -1 --format='%h %s') on $debian"

# What runs inside the root, as root, with nothing of the host's environment.
# The X display number differs between releases, so two checks can run side
# by side (X's abstract sockets are shared between the roots).
cat >"$root/check.sh" <<INSIDE
display=$display
INSIDE
cat >>"$root/check.sh" <<'INSIDE'
set -uo pipefail
cd /orvanta
step() { echo; echo "---- fresh machine: $*"; }

# The README's start command, in the background until the window is up
# (UP_CHECK, run every second, says so), then ended; $1 names the run.
start_until_up() {
  local name=$1 up_check=$2 starter up=0
  bash tools/start.sh >"/tmp/$name.log" 2>&1 &
  starter=$!
  for _ in $(seq 1 900); do
    if ! kill -0 "$starter" 2>/dev/null; then break; fi
    if $up_check; then
      up=1
      break
    fi
    sleep 1
  done
  if [ "$up" -eq 1 ]; then "${after_up:-true}"; fi
  kill "$starter" 2>/dev/null
  wait "$starter" 2>/dev/null
  if [ "$up" -ne 1 ]; then
    tail -n 40 "/tmp/$name.log" >&2
    echo "FAILED: bash tools/start.sh ($name) did not bring the window up" >&2
    exit 1
  fi
  echo "the window came up"
}

# Offscreen, the window is up once the program has loaded its platform
# plugin and is still running a few seconds later.
offscreen_up() {
  local comm pid
  # No pgrep: procps comes only with the packages the start command installs.
  for comm in /proc/[0-9]*/comm; do
    [ "$(cat "$comm" 2>/dev/null)" = orvanta ] || continue
    pid=${comm#/proc/}
    pid=${pid%/comm}
    grep -q libqoffscreen "/proc/$pid/maps" 2>/dev/null || continue
    sleep 3
    kill -0 "$pid" 2>/dev/null
    return
  done
  return 1
}

# Under X, once a window of that name is mapped.
x_up() {
  DISPLAY=":$display" xdotool search --onlyvisible --name '^Orvanta$' >/dev/null 2>&1
}
x_picture() {
  sleep 2
  DISPLAY=":$display" import -window root /fresh-window.png
}

# The README's order: start, test, start again. The first start installs
# what is missing; a brand-new root has no X server before that, so that
# start is offscreen and the second one on a virtual X display.
step "the README's start command: bash tools/start.sh (offscreen, until the window is up)"
QT_QPA_PLATFORM=offscreen start_until_up start-first offscreen_up

step "the README's test command: bash tools/test.sh"
if ! bash tools/test.sh; then
  echo "FAILED: bash tools/test.sh" >&2
  exit 1
fi

step "the README's start command again, on an X display with the xcb platform"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
DISPLAY=":$display" QT_QPA_PLATFORM=xcb after_up=x_picture start_until_up start-again x_up

step "the benchmarks of docs/performance.md after the start command"
if ! cmake --build build -j "$(nproc)" >/tmp/bench-build.log 2>&1 ||
  ! build/bench/step_bench --benchmark_filter='BM_FastStepPresent/present:10/' \
    --benchmark_min_time=0.05 >/tmp/bench.log 2>&1; then
  tail -n 40 /tmp/bench-build.log /tmp/bench.log >&2
  echo "FAILED: the benchmark commands after the start command" >&2
  exit 1
fi
grep BM_FastStepPresent /tmp/bench.log

step "the fuzz stage's build and a short run of every target: FUZZ_SECONDS=5 bash tools/fuzz.sh"
if ! FUZZ_SECONDS=5 bash tools/fuzz.sh; then
  echo "FAILED: bash tools/fuzz.sh" >&2
  exit 1
fi

step "the runner over the sample ensembles: tools/bits-probe.sh"
if ! bash tools/bits-probe.sh build /fresh-bits; then
  echo "FAILED: tools/bits-probe.sh" >&2
  exit 1
fi
INSIDE

status=0
fresh_root_run "$root" /check.sh || status=$?

if [ -n "$out" ]; then
  mkdir -p "$out"
  [ -f "$root/fresh-window.png" ] && cp "$root/fresh-window.png" "$out/window.png"
  [ -d "$root/fresh-bits" ] && cp -r "$root/fresh-bits" "$out/bits"
fi
if [ "$status" -ne 0 ]; then
  fail "the README's commands failed on a fresh $debian root (see above)"
fi
echo "fresh-machine: both README commands work on a fresh $debian root"
