#!/usr/bin/env bash
# tools/install-deps.sh run by a user who is not root and has no sudo, with a
# package missing: it names the package, says how to go on and fails, before
# apt is touched. Runs as nobody when the test runs as root.
# Usage: check_install_deps.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tools" "$work/bin"
cp "$source_dir/tools/install-deps.sh" "$work/tools/"
echo "orvanta-no-such-package" >"$work/tools/debian-packages.txt"
# A PATH with what the script needs and no sudo.
for tool in bash dirname id dpkg-query grep; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
chmod -R a+rX "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
status=0
"${as_user[@]}" env -i PATH="$work/bin" HOME=/ bash "$work/tools/install-deps.sh" \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
fail() {
  echo "install-deps.sh without root and sudo: $*" >&2
  echo "standard output:" >&2
  cat "$work/out.txt" >&2
  echo "standard error:" >&2
  cat "$work/err.txt" >&2
  exit 1
}
[ "$status" -eq 1 ] || fail "status $status, not 1"
[ ! -s "$work/out.txt" ] || fail "it wrote to standard output"
grep -q '^  orvanta-no-such-package$' "$work/err.txt" || fail "the missing package is not named"
grep -q "as root" "$work/err.txt" || fail "it does not say to run it as root"
grep -q "install sudo" "$work/err.txt" || fail "it does not say to install sudo"
! grep -q "command not found" "$work/err.txt" || fail "it ran a command that is not there"
echo "install-deps.sh without root and sudo names the missing package and says what to do"
