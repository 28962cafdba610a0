#!/usr/bin/env bash
# Runs inside a brand-new Debian root (tools/deb-check.sh): installs what the
# package build needs, with Debian's own tools, builds the packages from the
# checkout in /orvanta with dpkg-buildpackage and puts them in /debs, with
# lintian's report on them, and the output of a short run of the build tree's
# runner for the install check to compare with. Any error of lintian fails.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
step() { echo; echo "---- deb-check build: $*"; }
cd /orvanta

step "installing dpkg-dev, debhelper, lintian and the build dependencies"
apt-get update -qq
apt-get install -y -qq --no-install-recommends dpkg-dev debhelper lintian >/dev/null
# apt reads the Build-Depends of debian/control in the folder given.
apt-get build-dep -y -qq --no-install-recommends ./ >/dev/null

step "dpkg-buildpackage -us -uc -b on $(nproc) CPUs"
start=$SECONDS
# No debug symbol packages: the install check has no use for them.
DEB_BUILD_OPTIONS="parallel=$(nproc) noautodbgsym" \
  dpkg-buildpackage -us -uc -b >/tmp/dpkg-buildpackage.log 2>&1 || {
  tail -n 60 /tmp/dpkg-buildpackage.log >&2
  echo "FAILED: dpkg-buildpackage" >&2
  exit 1
}
echo "built in $((SECONDS - start)) s"
mkdir -p /debs
mv ../*.deb ../*.changes ../*.buildinfo /debs/
ls -l /debs

step "the reference run of the build tree: 50 steps of the cloud"
build=obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
"$build/orvanta-run" -q -n 50 -o /debs/reference.ato examples/cloud.ato
"$build/orvanta-run" --print /debs/reference.ato >/debs/reference.txt

step "lintian"
lintian --fail-on error --info /debs/*.changes | tee /debs/lintian.txt
