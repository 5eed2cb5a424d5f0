#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Kelmora needs on Debian 12. Safe to rerun: it only installs
# packages that are missing.
#   install-deps.sh                       building, testing, packaging, fuzzing
#   install-deps.sh --run-only            building and running the program only
#   install-deps.sh --package             building the Debian packages
#   install-deps.sh --with-display-tools  also Xvfb and screenshot tools
set -euo pipefail

# Compiler, build tools, the header-only libraries of the model and of
# kelmora-batch, Qt with Charts and SVG, Qt's own Russian texts and a font
# with Cyrillic letters.
packages=(
  build-essential cmake ninja-build pkg-config
  librandom123-dev libcli11-dev libboost-math-dev libsqlite3-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6
  qt6-translations-l10n fonts-dejavu-core adwaita-icon-theme
)
# What the packages are built with beyond that: Open MPI for
# kelmora-batch-mpi, pybind11 for the Python module, the tools of CPack's
# dependency search.
package_packages=(libopenmpi-dev pybind11-dev python3-dev dpkg-dev file)
# The source package's build and its checks (KELMORA_SOURCE_PACKAGE=1):
# debhelper with dh-python, hardening-check, diffoscope.
source_packages=(debhelper dh-python devscripts diffoscope-minimal lintian git)
# Tests, benchmarks, MPI, sanitizer and fuzzing runtimes, the layout check,
# the package checks, the Python module with its tests and example.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  openmpi-bin
  clang libclang-rt-14-dev clang-format
  desktop-file-utils appstream groff-base lintian
  pybind11-dev python3-dev python3-pandas python3-numpy python3-pytest python3-matplotlib
  python3-tqdm python3-venv python3-pip python3-setuptools python3-build jupyter-nbconvert python3-ipykernel
)
case "${1:-}" in
  --run-only) ;;
  --package) packages+=("${package_packages[@]}") ;;
  --with-display-tools) packages+=("${package_packages[@]}" "${test_packages[@]}" xvfb xauth imagemagick x11-utils) ;;
  "") packages+=("${package_packages[@]}" "${test_packages[@]}")
      if [ "${KELMORA_SOURCE_PACKAGE:-0}" = 1 ]; then packages+=("${source_packages[@]}"); fi ;;
  *) echo "install-deps.sh: unknown option '$1' (--run-only, --package, --with-display-tools)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing ${#missing[@]} packages with apt-get: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
