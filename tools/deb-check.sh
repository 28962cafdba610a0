#!/usr/bin/env bash
# Proves the Debian packages on brand-new minimal roots of RELEASE (bookworm
# for Debian 12, trixie for Debian 13), as root:
#   1. in one root that holds nothing but apt, with the checkout's committed
#      state cloned into it: the commands of the README's Installing as they
#      stand, as root (apt-get update, build-dep, dpkg-buildpackage, apt
#      install), the packages they make, lintian (no error allowed) and a
#      short reference run of the build tree (tools/deb-check-build.sh);
#   2. in a second such root: the same commands as a user with sudo, then
#      the programs, the module, the window under X, the manual page and the
#      desktop's databases, then apt purge and a search for anything left,
#      and last the module with pip from a clone of the checkout
#      (tools/deb-check-install.sh).
# The packages and lintian's report are copied to OUT (default: no copy).
# Usage: tools/deb-check.sh RELEASE [OUT]
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
release=${1:?usage: tools/deb-check.sh bookworm|trixie [OUT]}
out=${2:-}
# shellcheck source=lib/fresh-root.sh
. "$checkout/tools/lib/fresh-root.sh"

fail() {
  echo "deb-check: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "must run as root (it makes root file systems and mounts in them)"
git -C "$checkout" rev-parse --verify -q HEAD >/dev/null || fail "$checkout is not a git checkout with a commit"
# The X display of the window check: the abstract sockets of X servers are
# shared by all roots, so each release has its own, apart from those of
# tools/fresh-machine.sh (57, 58), with which it may run side by side.
case "$release" in
  bookworm) display=67 ;;
  trixie) display=68 ;;
  *) fail "unknown release '$release' (bookworm or trixie)" ;;
esac
version=$(sed -n 's/^project(Orvanta VERSION \([0-9.]*\) .*/\1/p' "$checkout/CMakeLists.txt")
[ -n "$version" ] || fail "no project(Orvanta VERSION ...) in CMakeLists.txt"

# The commands of the README's Installing: its first code block.
commands=$(awk '/^## Installing/ { section = 1 } section && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$checkout/README.md")
grep -q dpkg-buildpackage <<<"$commands" || fail "no dpkg-buildpackage in the first block of the README's Installing"

tarball=$(fresh_root_tarball "$release")
work=$(mktemp -d "${TMPDIR:-/var/tmp}/orvanta-deb-check.XXXXXX")
cleanup() {
  local dir
  for dir in "$work/build" "$work/install"; do
    [ ! -d "$dir" ] || fresh_root_remove "$dir" || true
  done
  rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

start=$SECONDS
fresh_root_unpack "$tarball" "$work/build"
git clone -q "$checkout" "$work/build/orvanta"
printf '%s\n' "$commands" >"$work/build/install-commands.sh"
echo "deb-check: $release, commit $(git -C "$work/build/orvanta" log -1 --format='%h %s')"
fresh_root_run "$work/build" /orvanta/tools/deb-check-build.sh "$version" ||
  fail "the packages did not build on $release (see above)"
built=$((SECONDS - start))

fresh_root_unpack "$tarball" "$work/install"
cp -a "$work/build/debs" "$work/install/debs"
cp "$work/build/orvanta/tools/deb-check-install.sh" "$work/install/deb-check-install.sh"
cp "$work/build/install-commands.sh" "$work/install/install-commands.sh"
git clone -q "$checkout" "$work/install/orvanta"
[ -z "$out" ] || { mkdir -p "$out" && cp "$work/build/debs/"* "$out/"; }
fresh_root_run "$work/install" /deb-check-install.sh "$version" "$display" ||
  fail "the packages do not install, work or remove cleanly on $release (see above)"
echo "deb-check: $release: built in $built s, installed, checked and removed in $((SECONDS - start - built)) s"
