#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts the window.
# build/ is configured as the test command configures it (tools/lib/configure.sh),
# so the two run in either order; this one builds only the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/configure.sh
source "$root/tools/lib/configure.sh"
bash "$root/tools/install-deps.sh"
orvanta_configure "$root" "$root/build"
cmake --build "$root/build" -j "$(nproc)" --target orvanta
exec "$root/build/orvanta" "$@"
