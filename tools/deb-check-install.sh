#!/usr/bin/env bash
# Runs inside a second brand-new Debian root (tools/deb-check.sh), with what
# the first one made in /debs: a user with sudo runs the commands of the
# README's Installing as they stand (/install-commands.sh) in a copy of the
# checkout, which build and install the packages; then the programs, the
# module, the window under X, the manual page and the desktop's databases
# are checked, and the packages removed, with nothing of them left. Last,
# in the checkout in /orvanta, the module with pip into a virtual
# environment, with the commands of docs/python.md.
# Usage: deb-check-install.sh VERSION DISPLAY_NUMBER
set -euo pipefail
version=$1
display=${2:-57}
export DEBIAN_FRONTEND=noninteractive
step() { echo; echo "---- deb-check install: $*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
work=/tmp/deb-check
mkdir -p "$work/home"
# Everything the checks run writes its configuration and caches here, which
# the inventory leaves out: user files are no package's leftovers.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config

# Every path of the root but the kernel's, the temporary ones, apt's and
# dpkg's bookkeeping, which installing anything changes, and man's cache of
# formatted pages, which man-db's daily job clears of pages unread for a week,
# and the users' homes.
inventory() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /debs -o -path /var/log -o -path /var/cache/apt -o -path /var/cache/debconf \
    -o -path /var/cache/man -o -path /home \
    -o -path /var/lib/apt -o -path '/var/lib/dpkg/*-old' -o -path /root \) -prune -o -print |
    sort
}

step "the tools of the checks (not part of the packages): Xvfb, xdotool, man, gio, sudo, useradd"
apt-get update -qq
# useradd comes with passwd, which a bare Debian 13 root lacks.
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool man-db libglib2.0-bin sudo \
  passwd >/dev/null
# A user with sudo, as on a desktop machine, with the checkout in /tmp (the
# build folders it makes are no package's files either).
useradd --create-home --shell /bin/bash builder
echo 'builder ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/builder
mkdir -p /tmp/builder
cp -a /orvanta /tmp/builder/orvanta
chown -R builder: /tmp/builder
inventory >"$work/before.txt"
dpkg-query -W -f='${Package}\n' | sort >"$work/packages-before.txt"

step "the README's Installing as a user with sudo"
runuser -l builder -c 'cd /tmp/builder/orvanta && bash -e /install-commands.sh' \
  >"$work/install-commands.log" 2>&1 || {
  tail -n 60 "$work/install-commands.log" >&2
  fail "the README's Installing as a user with sudo"
}
for package in orvanta python3-orvanta; do
  [ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] || fail "$package is not installed"
done
echo "built and installed as builder"
mapfile -t owned < <(dpkg -L orvanta python3-orvanta | sort -u)

step "versions"
[ "$(orvanta-run --version)" = "orvanta-run $version" ] || fail "orvanta-run --version: $(orvanta-run --version)"
[ "$(orvanta --version)" = "orvanta $version" ] || fail "orvanta --version: $(orvanta --version)"
[ "$(dpkg-query -W -f='${Version}' orvanta)" = "$version" ] || fail "package orvanta is not $version"
[ "$(dpkg-query -W -f='${Version}' python3-orvanta)" = "$version" ] || fail "package python3-orvanta is not $version"
echo "orvanta $version everywhere"

step "a run of the installed runner gives the build tree's file"
examples=/usr/share/orvanta/examples
orvanta-run -q -n 50 -o "$work/runner.ato" "$examples/cloud.ato"
cmp /debs/reference.ato "$work/runner.ato" || fail "the installed runner's 50 steps differ from the build tree's"
orvanta-run --print "$work/runner.ato" | cmp /debs/reference.txt - || fail "--print differs"
echo "50 steps of the cloud: the same bytes"

step "python3 -c 'import orvanta' and a run"
python3 - "$examples/cloud.ato" "$work/module.ato" "$version" <<'PY' || fail "the installed module"
import sys
import orvanta
given, out, version = sys.argv[1:]
assert orvanta.__file__.startswith("/usr/lib/python3/dist-packages/orvanta/"), orvanta.__file__
assert orvanta.__version__ == version, orvanta.__version__
ensemble = orvanta.load(given)
assert ensemble.run(50) == 50
ensemble.save(out)
# A sweep of the installed module, on worker processes of its own.
assert orvanta.sweep(lambda e: e.run(5), [ensemble, ensemble], workers=2) == [5, 5]
print("the module ran 50 steps and a sweep from", orvanta.__file__)
PY
cmp /debs/reference.ato "$work/module.ato" || fail "the module's 50 steps differ from the build tree's"

step "the window under X with a file on the command line"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
DISPLAY=:$display QT_QPA_PLATFORM=xcb orvanta "$examples/contact.ato" >"$work/window.log" 2>&1 &
window=$!
if ! DISPLAY=:$display timeout 60 xdotool search --sync --onlyvisible --name '^Orvanta$' >/dev/null; then
  cat "$work/window.log" >&2
  fail "the window did not appear under X"
fi
sleep 1
kill -0 "$window" 2>/dev/null || fail "the window ended on its own"
# The file given is the one opened: it is named in the start file.
read -r opened <"$XDG_CONFIG_HOME/orvanta/Start.-am-" || true
[ "$opened" = "$examples/contact.ato" ] || fail "the window did not open the file given: '$opened'"
kill "$window" "$xvfb"
wait "$window" "$xvfb" 2>/dev/null || true
echo "the window came up with $opened"

step "man orvanta-run"
# Each command's whole output is taken before it is searched: grep -q ends at
# the first match, and under pipefail the writer's broken pipe would fail it.
page=$(man -P cat orvanta-run 2>/dev/null || true)
grep -q -- '--trajectory' <<<"$page" || fail "man orvanta-run shows no --trajectory"
page=$(man -P cat orvanta 2>/dev/null || true)
grep -q -- '--version' <<<"$page" || fail "man orvanta shows no --version"
echo "both manual pages are there"

step "file managers offer Orvanta for .ato files"
# A sample's bytes: an empty file is plain text to the desktop, whatever its name.
cp "$examples/cloud.ato" "$work/x.ato"
type=$(gio info -a standard::content-type "$work/x.ato" | sed -n 's/^ *standard::content-type: //p')
[ "$type" = "application/x-orvanta-ensemble" ] || fail "x.ato is of type '$type'"
handlers=$(gio mime application/x-orvanta-ensemble 2>&1 || true)
grep -q 'orvanta.desktop' <<<"$handlers" ||
  fail "no application is registered for .ato files: $handlers"
grep -q '^application/x-orvanta-ensemble=.*orvanta.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "update-desktop-database did not run"
echo "x.ato is an Orvanta ensemble, opened by orvanta.desktop"

step "apt purge --autoremove orvanta python3-orvanta (the README's command)"
apt purge -y -q --autoremove orvanta python3-orvanta >"$work/apt-purge.log" 2>&1 || {
  cat "$work/apt-purge.log" >&2
  fail "apt purge"
}
status=$(dpkg-query -W -f='${Status}\n' orvanta python3-orvanta 2>/dev/null || true)
# A package that is gone is unknown to dpkg-query or "not-installed".
if grep -v -q -e 'not-installed$' -e '^$' <<<"$status"; then
  fail "a package is still installed"
fi
left=()
for path in "${owned[@]}"; do
  # Folders such as /usr/bin belong to other packages as well.
  if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
  if [ -d "$path" ] && [[ $path == *orvanta* ]]; then left+=("$path"); fi
done
inventory >"$work/after.txt"
new=$(comm -13 "$work/before.txt" "$work/after.txt")
while read -r path; do
  [ -n "$path" ] && left+=("$path")
done < <(grep -i orvanta <<<"$new" || true)
for cache in /usr/share/applications/mimeinfo.cache /usr/share/mime/globs2; do
  if [ -f "$cache" ] && grep -q orvanta "$cache"; then left+=("$cache names orvanta"); fi
done
if [ ${#left[@]} -ne 0 ]; then
  printf '  %s\n' "${left[@]}" >&2
  fail "left behind after the removal"
fi
# What else is new belongs to the build's dependencies, which the build-dep
# command installed, and to packages that apt keeps because an installed
# package recommends them; they are counted, not failed.
kept=$(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/packages-before.txt" - | grep -c . || true)
echo "nothing of Orvanta is left; $(grep -c . <<<"$new" || true) other new paths come with the $kept packages that apt keeps"

step "pip install . into a virtual environment, as docs/python.md gives it"
apt install -y cmake g++ python3-dev python3-numpy python3-cloudpickle python3-venv \
  python3-setuptools python3-wheel pybind11-dev >"$work/apt-pip.log" 2>&1 || {
  cat "$work/apt-pip.log" >&2
  fail "apt install of what pip needs"
}
cd /orvanta
python3 -m venv --system-site-packages ~/orvanta-env
~/orvanta-env/bin/pip install --no-build-isolation . >"$work/pip.log" 2>&1 || {
  tail -n 40 "$work/pip.log" >&2
  fail "pip install --no-build-isolation ."
}
steps=$(~/orvanta-env/bin/python -c "import orvanta; print(orvanta.load('examples/cloud.ato').run(10))")
[ "$steps" = 10 ] || fail "the module that pip installed ran '$steps' steps, not 10"
[ "$(~/orvanta-env/bin/python -c 'import importlib.metadata as m; print(m.version("orvanta"))')" = "$version" ] ||
  fail "pip's orvanta is not version $version"
echo "pip installed orvanta $version, which ran 10 steps"
echo
echo "deb-check install: all checks passed"
