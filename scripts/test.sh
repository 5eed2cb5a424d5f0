#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kelmora and runs every test: a normal build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the thread tests under
# ThreadSanitizer, and a bounded fuzzing session of the scenario reader and
# loader. It first checks that every source is laid out by .clang-format.
# Every build treats compiler warnings as errors.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMORA_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
fuzz_seconds="${KELMORA_FUZZ_SECONDS:-60}"

bash "$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"

# configure_and_test NAME [--target TARGET] [CTEST ARGS...] -- [CMAKE ARGS...]
# builds everything, or only TARGET and what it needs.
configure_and_test() {
  local name="$1"; shift
  local build_args=()
  if [ "$1" = "--target" ]; then build_args=(--target "$2"); shift 2; fi
  local ctest_args=()
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  echo "=== $name build"
  cmake -S "$root" -B "$build/$name" -G Ninja -DKELMORA_WERROR=ON "$@" > "$build/$name.configure.log" 2>&1 \
    || { cat "$build/$name.configure.log"; exit 1; }
  cmake --build "$build/$name" -j "$jobs" "${build_args[@]}"
  echo "=== $name tests"
  (cd "$build/$name" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

echo "=== source layout"
bash "$root/scripts/check-format.sh"

mkdir -p "$build"
configure_and_test normal -- -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_and_test asan -- -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=address,undefined -DKELMORA_BUILD_BENCH=OFF
configure_and_test tsan --target kelmora_thread_tests -L thread -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMORA_SANITIZE=thread -DKELMORA_BUILD_BENCH=OFF

if ls "$root"/fuzz/*_fuzz.cpp > /dev/null 2>&1; then
  KELMORA_BUILD_DIR="$build" bash "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi
# The source package and the reproducibility of its packages: three full
# builds, so only when asked.
if [ "${KELMORA_SOURCE_PACKAGE:-0}" = 1 ]; then
  echo "=== source package"
  bash "$root/tests/package/source_package.sh"
  echo "=== reproducible packages"
  bash "$root/tests/package/reproducible.sh"
fi
echo "All test stages passed."
