#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reproducibility of the Debian packages: two clones of a commit in folders
# of different names and depths each build the binary packages with
# dpkg-buildpackage (SOURCE_DATE_EPOCH from debian/changelog), and every
# .deb of one build must equal the other's byte for byte, the -dbgsym
# packages included. A difference is explained by diffoscope when it is
# installed. Prints the checksums of both builds.
#   reproducible.sh [commit, default HEAD]
# Two full builds: about half an hour of both cores. KELMORA_REPRO_DIR keeps
# the builds in the given (empty or new) folder instead of a temporary one.
# No compiler cache: a second build served from the first one's objects
# would prove nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
ref="${1:-HEAD}"
commit="$(git -C "$root" rev-parse --verify --quiet "$ref^{commit}")" \
  || { echo "reproducible.sh: '$ref' is not a commit of $root" >&2; exit 2; }
for tool in dpkg-buildpackage dh git; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

if [ -n "${KELMORA_REPRO_DIR:-}" ]; then
  work="$KELMORA_REPRO_DIR"
  mkdir -p "$work"
  [ -z "$(ls -A "$work")" ] || { echo "reproducible.sh: $work is not empty" >&2; exit 2; }
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

# Each build in its own folder: dpkg-buildpackage writes beside the tree.
build() {  # folder
  mkdir -p "$1"
  git clone --quiet --no-checkout "$root" "$1/kelmora"
  git -C "$1/kelmora" checkout --quiet --detach "$commit"
  (cd "$1/kelmora" && dpkg-buildpackage -us -uc -b > "$1/build.log" 2>&1) \
    || { tail -40 "$1/build.log" >&2; echo "reproducible.sh: the build in $1 failed (log: $1/build.log)" >&2; return 1; }
}
first="$work/a"
second="$work/second/build/tree"
build "$first"
build "$second"

failures=0
(cd "$first" && ls ./*.deb) | sed 's|^\./||' > "$work/first.list"
(cd "$second" && ls ./*.deb) | sed 's|^\./||' > "$work/second.list"
cmp -s "$work/first.list" "$work/second.list" \
  || { echo "FAIL: the builds made different packages: $(paste -d' ' "$work/first.list" "$work/second.list")" >&2
       failures=$((failures + 1)); }
echo "checksums (sha256) of the first build, in $first:"
(cd "$first" && sha256sum ./*.deb)
echo "checksums (sha256) of the second build, in $second:"
(cd "$second" && sha256sum ./*.deb)
while read -r deb; do
  [ -f "$second/$deb" ] || continue
  cmp -s "$first/$deb" "$second/$deb" && continue
  echo "FAIL: $deb differs between the builds" >&2
  failures=$((failures + 1))
  if command -v diffoscope > /dev/null; then
    diffoscope --text "$work/${deb%.deb}.diffoscope.txt" "$first/$deb" "$second/$deb" > /dev/null 2>&1 || true
    head -n 60 "$work/${deb%.deb}.diffoscope.txt" >&2
  fi
done < "$work/first.list"
[ -s "$work/first.list" ] || { echo "FAIL: no packages were built" >&2; failures=$((failures + 1)); }
if [ "$failures" -ne 0 ]; then
  echo "$failures difference(s) between the builds of $commit" >&2
  exit 1
fi
echo "$(wc -l < "$work/first.list") packages of $commit are the same bytes from $first and $second"
