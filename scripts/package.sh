#!/usr/bin/env bash
# Builds the Debian package of Kelmora into build/package/ and names it.
# Install it with: sudo apt install ./build/package/kelmora_<version>_<arch>.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMORA_BUILD_DIR:-$root/build}/package"

bash "$root/scripts/install-deps.sh" --run-only
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMORA_BUILD_TESTS=OFF \
  -DKELMORA_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
cmake --build "$build" --target package
ls "$build"/kelmora_*.deb
