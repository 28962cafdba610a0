#!/usr/bin/env bash
# Runs inside a brand-new Debian root (tools/deb-check.sh), as root, where
# there is no sudo: runs the commands of the README's Installing as they
# stand (/install-commands.sh) in the checkout in /orvanta, which build the
# packages with Debian's own tools and install them; checks that the
# packages made are the four the README names; puts them in /debs with
# lintian's report on them and the output of a short run of the build
# tree's runner for the install check to compare with. Any error of lintian
# fails.
# Usage: deb-check-build.sh VERSION
set -euo pipefail
version=$1
export DEBIAN_FRONTEND=noninteractive
step() { echo; echo "---- deb-check build: $*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cd /orvanta

step "the README's Installing, as root without sudo, on $(nproc) CPUs"
command -v sudo >/dev/null && fail "this root has sudo; the check is of a root without it"
sed 's/^/  /' /install-commands.sh
start=$SECONDS
bash -e /install-commands.sh >/tmp/install-commands.log 2>&1 || {
  tail -n 60 /tmp/install-commands.log >&2
  fail "the README's Installing as root"
}
echo "built and installed in $((SECONDS - start)) s"
for package in orvanta python3-orvanta; do
  [ "$(dpkg-query -W -f='${Status} ${Version}' "$package")" = "install ok installed $version" ] ||
    fail "$package $version is not installed"
done

step "the packages made are the ones the README names"
made=$(cd / && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
named=""
for package in orvanta orvanta-dbgsym python3-orvanta python3-orvanta-dbgsym; do
  named+="${package}_${version}_amd64.deb"$'\n'
  grep -q "\`${package}_VERSION_amd64.deb\`" README.md || fail "the README does not name ${package}_VERSION_amd64.deb"
done
named=$(sort <<<"${named%$'\n'}" | tr '\n' ' ')
[ "$made" = "$named" ] || fail "dpkg-buildpackage made $made, the README names $named"
echo "$made"
mkdir -p /debs
mv /*.deb /*.changes /*.buildinfo /debs/

build=obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
step "the Python module is compiled with the hardening flags"
# debian/python3-orvanta.lintian-overrides says why lintian finds no checked
# call in it all the same; this is what makes that so.
module=$(grep '"command"' "$build/compile_commands.json" | grep '_orvanta\.dir/' || true)
[ -n "$module" ] || fail "no compile command of the module in $build/compile_commands.json"
for flag in -D_FORTIFY_SOURCE= -fstack-protector-strong -O2; do
  ! grep -v -q -e "$flag" <<<"$module" || fail "a source of the module is compiled without $flag"
done
echo "its $(grep -c . <<<"$module") sources: -D_FORTIFY_SOURCE, -fstack-protector-strong, -O2"

step "lintian --pedantic --info"
apt-get install -y -qq --no-install-recommends lintian >/dev/null
lintian --fail-on error --pedantic --info /debs/*.changes | tee /debs/lintian.txt
[ -s /debs/lintian.txt ] || echo "lintian: no tags at all"

step "the reference run of the build tree: 50 steps of the cloud"
"$build/orvanta-run" -q -n 50 -o /debs/reference.ato examples/cloud.ato
"$build/orvanta-run" --print /debs/reference.ato >/debs/reference.txt
