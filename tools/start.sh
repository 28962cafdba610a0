#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF
cmake --build "$root/build" -j "$(nproc)" --target orvanta
exec "$root/build/orvanta"
