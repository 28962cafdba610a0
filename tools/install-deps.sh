#!/usr/bin/env bash
# Installs the Debian packages of tools/debian-packages.txt that are missing,
# as root or through sudo; without either it names them and says what to do.
# A line "NAME [RELEASE ...]" names a package of the listed releases only
# (bookworm, trixie); a line without brackets holds for every release.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
wanted=()
while read -r name rest; do
  case "$name" in '' | '#'*) continue ;; esac
  if [ -n "$rest" ]; then
    releases=${rest#[}
    releases=${releases%]}
    case " $releases " in *" $release "*) ;; *) continue ;; esac
  fi
  wanted+=("$name")
done <"$here/debian-packages.txt"
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    {
      echo "install-deps: these Debian packages are missing, and installing them needs root:"
      echo "  ${missing[*]}"
      echo "Run 'bash tools/install-deps.sh' as root (su -c 'bash tools/install-deps.sh'), or"
      echo "install sudo as root (apt-get install sudo; usermod -aG sudo $(id -un); log in again)"
      echo "and run it again."
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
