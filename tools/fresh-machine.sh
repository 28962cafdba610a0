#!/usr/bin/env bash
# Proves the README's two commands on a brand-new minimal Debian 12 machine.
#
# Makes a Debian 12 root that holds nothing but apt (mmdebstrap --variant=apt),
# clones this checkout's committed state into it and, inside it as root with a
# clean environment, runs the README's test command (tools/test.sh), then its
# start command (tools/start.sh) with the offscreen platform until the window is
# up, then the built program on a virtual X display with the xcb platform until
# its window is mapped, then the fuzz stage for a few seconds a target (its
# clang build needs packages of its own). Any failure is printed and makes the
# exit status non-zero.
#
# The bare root is kept as a tarball in $ORVANTA_ROOT_CACHE (/var/cache/orvanta
# by default), so only the first run on a machine pays for making it. Every
# mount the root needs is made in a private mount and PID namespace, so nothing
# stays mounted on the host and no process outlives the check, whatever happens.
#
# Usage: tools/fresh-machine.sh [SCREENSHOT.png]
#   SCREENSHOT.png  where to copy the screenshot of the window under X (optional)
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
shot_out=${1:-}
cache=${ORVANTA_ROOT_CACHE:-/var/cache/orvanta}
tarball=$cache/debian12-apt.tar
mirror=http://deb.debian.org/debian

fail() {
  echo "fresh-machine: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "must run as root (it makes a root file system and mounts in it)"
git -C "$checkout" rev-parse --verify -q HEAD >/dev/null || fail "$checkout is not a git checkout with a commit"

if ! command -v mmdebstrap >/dev/null; then
  echo "fresh-machine: installing mmdebstrap"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

if [ ! -s "$tarball" ]; then
  echo "fresh-machine: making the bare Debian 12 root (kept in $tarball)"
  mkdir -p "$cache"
  mmdebstrap --quiet --variant=apt bookworm "$tarball.partial" \
    "deb $mirror bookworm main" \
    "deb $mirror bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main" ||
    fail "mmdebstrap could not make the root"
  mv "$tarball.partial" "$tarball"
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/orvanta-fresh.XXXXXX")
remove_work() {
  # The mounts lived in a namespace that is gone by now; refuse to delete if
  # anything is still mounted below the root all the same (it would be /dev).
  if findmnt -rn -o TARGET | grep -q "^$work"; then
    echo "fresh-machine: something is still mounted below $work; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap remove_work EXIT
root=$work/root
mkdir "$root"
tar -xf "$tarball" -C "$root"
git clone -q "$checkout" "$root/orvanta"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "fresh-machine: checking commit $(git -C "$root/orvanta" log -1 --format='%h %s')"

# What runs inside the root, as root, with nothing of the host's environment.
cat >"$root/check.sh" <<'INSIDE'
set -uo pipefail
cd /orvanta
step() { echo; echo "---- fresh machine: $*"; }

step "the README's test command: bash tools/test.sh"
if ! bash tools/test.sh; then
  echo "FAILED: bash tools/test.sh" >&2
  exit 1
fi

step "the README's start command: bash tools/start.sh (offscreen, until the window is up)"
QT_QPA_PLATFORM=offscreen bash tools/start.sh >/tmp/start.log 2>&1 &
starter=$!
# The window is up once the program has loaded its platform plugin and is
# still running a few seconds later.
up=0
for _ in $(seq 1 600); do
  if ! kill -0 "$starter" 2>/dev/null; then break; fi
  pid=$(pgrep -x orvanta | head -n1 || true)
  if [ -n "$pid" ] && grep -q libqoffscreen "/proc/$pid/maps" 2>/dev/null; then
    sleep 3
    if kill -0 "$pid" 2>/dev/null; then up=1; fi
    break
  fi
  sleep 1
done
kill "$starter" 2>/dev/null
wait "$starter" 2>/dev/null
if [ "$up" -ne 1 ]; then
  tail -n 40 /tmp/start.log >&2
  echo "FAILED: bash tools/start.sh did not bring the window up" >&2
  exit 1
fi
echo "the window came up"

step "the window on an X display with the xcb platform"
Xvfb :57 -screen 0 1280x800x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X57 ] && break; sleep 0.2; done
DISPLAY=:57 QT_QPA_PLATFORM=xcb ./build/orvanta >/tmp/xcb.log 2>&1 &
program=$!
if ! DISPLAY=:57 timeout 60 xdotool search --sync --onlyvisible --name '^Orvanta$' >/dev/null; then
  tail -n 40 /tmp/xcb.log >&2
  echo "FAILED: the window did not appear under X with the xcb platform" >&2
  exit 1
fi
sleep 2
DISPLAY=:57 import -window root /fresh-window.png
kill "$program" 2>/dev/null
echo "the window appeared under X"

step "the fuzz stage's build and a short run of every target: FUZZ_SECONDS=5 bash tools/fuzz.sh"
if ! FUZZ_SECONDS=5 bash tools/fuzz.sh; then
  echo "FAILED: bash tools/fuzz.sh" >&2
  exit 1
fi
INSIDE

status=0
unshare --mount --pid --fork --propagation private bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t sysfs sysfs "$root/sys"
  exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash /check.sh
' fresh "$root" || status=$?

if [ -n "$shot_out" ] && [ -f "$root/fresh-window.png" ]; then
  cp "$root/fresh-window.png" "$shot_out"
fi
if [ "$status" -ne 0 ]; then
  fail "the README's commands failed on a fresh Debian 12 root (see above)"
fi
echo "fresh-machine: both README commands work on a fresh Debian 12 root"
