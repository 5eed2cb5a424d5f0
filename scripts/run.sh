#!/usr/bin/env bash
# Builds Kelmora and launches the program on the bundled demo scenario.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMORA_BUILD_DIR:-$root/build}/release"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMORA_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target kelmora
cd "$root/scenarios/demo"
exec "$build/ui/kelmora"
