#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The source package as a distribution takes it: the upstream tarball of a
# commit (scripts/release.sh), unpacked, built with dpkg-buildpackage into
# the source package and the binary packages with their -dbgsym packages,
# and lintian --pedantic on the .changes (source and binaries): no error,
# no warning. The programs are checked for the hardening features when
# hardening-check (devscripts) is installed.
#   source_package.sh [--source-only] [commit, default HEAD]
# --source-only: the source package alone (a minute), no binaries.
# A full build takes about a quarter of an hour of both cores; the CI runs it
# only when asked (KELMORA_SOURCE_PACKAGE=1 bash scripts/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source_only=0
if [ "${1:-}" = --source-only ]; then source_only=1; shift; fi
ref="${1:-HEAD}"
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/checks.bash"

tarball="$(bash "$root/scripts/release.sh" "$ref" "$work" 2> "$work/release.err")" \
  || { cat "$work/release.err" >&2; exit 1; }
tar -xzf "$tarball" -C "$work"
tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'kelmora-*')"
# The packaging, from the same commit, over the upstream source.
git -C "$root" archive --format=tar "$ref" debian | tar -xf - -C "$tree"
version="$(cd "$tree" && dpkg-parsechangelog -SVersion)"
arch="$(dpkg --print-architecture)"
if [ "$source_only" -eq 1 ]; then
  options=(-S)
  changes="$work/kelmora_${version}_source.changes"
else
  options=()
  changes="$work/kelmora_${version}_${arch}.changes"
fi
(cd "$tree" && dpkg-buildpackage -us -uc "${options[@]}" > "$work/build.log" 2>&1) \
  || { tail -60 "$work/build.log" >&2; echo "FAIL: dpkg-buildpackage ${options[*]}" >&2; exit 1; }

# What the build must make.
expected=("kelmora_${version}.dsc" "kelmora_${version}.debian.tar.xz" "$(basename "$changes")")
if [ "$source_only" -eq 0 ]; then
  for package in kelmora kelmora-batch kelmora-batch-mpi python3-kelmora; do
    expected+=("${package}_${version}_${arch}.deb" "${package}-dbgsym_${version}_${arch}.deb")
  done
fi
for file in "${expected[@]}"; do
  [ -s "$work/$file" ] || fail "the build did not make $file"
done

lintian --pedantic --display-info "$changes" > "$work/lintian.log" 2>&1 || true
echo "lintian --pedantic --display-info $(basename "$changes"):"
sed 's/^/  /' "$work/lintian.log"
flagged="$(grep -E '^[EW]: ' "$work/lintian.log" || true)"
[ -z "$flagged" ] || fail "lintian: $flagged"

if [ "$source_only" -eq 0 ] && command -v hardening-check > /dev/null; then
  mkdir "$work/root"
  for package in kelmora kelmora-batch kelmora-batch-mpi python3-kelmora; do
    dpkg-deb -x "$work/${package}_${version}_${arch}.deb" "$work/root"
  done
  for program in "$work"/root/usr/bin/* "$work"/root/usr/lib/python3/dist-packages/kelmora/*.so; do
    hardening-check "$program" > "$work/hardening.log" 2>&1 \
      || { cat "$work/hardening.log" >&2; fail "hardening-check $(basename "$program")"; }
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the source package failed" >&2
  exit 1
fi
echo "source package kelmora $version: built from $(basename "$tarball"), lintian clean"
