#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages of Kelmora into build/package/ as the
# distribution would: from what scripts/install-deps.sh --package installs
# (Open MPI's development files included, so that kelmora-batch-mpi is
# always made), with the distribution's hardening flags (dpkg-buildflags).
# The packages' definitions are those of the source package (debian/);
# the distribution builds from that with dpkg-buildpackage (README,
# "Installing"). Install them with:
#   sudo apt install ./build/package/kelmora-batch_<version>_<arch>.deb
#   sudo apt install ./build/package/kelmora_<version>_<arch>.deb   (the window)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMORA_BUILD_DIR:-$root/build}/package"

bash "$root/scripts/install-deps.sh" --package
# Every hardening feature: with BIND_NOW, which the default set leaves out.
# The C preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's, as
# CMake takes no CPPFLAGS. NDEBUG: assertions are for the test builds.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Time stamps (the window's compiled resources, the archives) are the
# changelog's, so that rebuilding a commit gives the same packages.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$root/debian/changelog" -STimestamp)"
export SOURCE_DATE_EPOCH
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -DNDEBUG"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
mkdir -p "$build"
rm -f "$build"/*.deb
# Installed under /usr, where the packages put the files: the programs name
# the installed demonstration.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DKELMORA_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DKELMORA_BUILD_BENCH=OFF -DKELMORA_REQUIRE_MPI=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
cmake --build "$build" --target package
ls "$build"/*.deb
