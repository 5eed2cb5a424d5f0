#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The upstream tarball of a release, made from a tag with git archive, as the
# source package (debian/) builds from it:
#   release.sh <tag or commit> [output folder]
# writes <output folder>/kelmora_<version>.orig.tar.gz (default: the
# repository's parent folder, where dpkg-buildpackage looks for it), with
# every file under kelmora-<version>/ but debian/, which the source package
# adds (its changes to the upstream source). The version is the project's version
# in CMakeLists.txt at that ref; debian/changelog at that ref must begin with
# an entry of that version. The tarball is the same bytes for the same ref:
# git archive takes the commit's time for its files and gzip -n leaves out
# its own name and time.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: release.sh <tag or commit> [output folder]" >&2; exit 2; }
ref="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${2:-$(dirname "$root")}"
[ -d "$out" ] || { echo "release.sh: no folder '$out'" >&2; exit 2; }
commit="$(git -C "$root" rev-parse --verify --quiet "$ref^{commit}")" \
  || { echo "release.sh: '$ref' is not a tag or commit of $root" >&2; exit 2; }

version="$(git -C "$root" show "$commit:CMakeLists.txt" \
  | sed -n 's/^project(Kelmora VERSION \([0-9.]*\) .*/\1/p')"
[ -n "$version" ] || { echo "release.sh: no project version in CMakeLists.txt at $ref" >&2; exit 1; }
debian_head="$(git -C "$root" show "$commit:debian/changelog" | sed -n 1p)"
case "$debian_head" in
  "kelmora ($version-"*) ;;
  *) echo "release.sh: debian/changelog at $ref begins '$debian_head', not version $version-<revision>" >&2
     exit 1 ;;
esac
if [ "$(git -C "$root" cat-file -t "$ref")" != tag ] && ! git -C "$root" describe --exact-match --tags "$commit" \
  > /dev/null 2>&1; then
  echo "release.sh: note: $ref is not a tag; a published release is made from its tag v$version" >&2
fi

tarball="$out/kelmora_$version.orig.tar.gz"
temporary="$(mktemp "$tarball.XXXXXX")"
trap 'rm -f "$temporary"' EXIT
git -C "$root" archive --format=tar --prefix="kelmora-$version/" "$commit" -- . ':(exclude)debian' \
  | gzip -9 -n > "$temporary"
# A tarball that lacks the build's own files is not a release.
listing="$(tar -tzf "$temporary")"
for file in CMakeLists.txt LICENSE packaging/changelog scenarios/demo/war.ini; do
  grep -qx "kelmora-$version/$file" <<< "$listing" || { echo "release.sh: the tarball lacks $file" >&2; exit 1; }
done
! grep -q "^kelmora-$version/debian/" <<< "$listing" || { echo "release.sh: the tarball holds debian/" >&2; exit 1; }
chmod 644 "$temporary"
mv "$temporary" "$tarball"
trap - EXIT
echo "$tarball"
