#!/usr/bin/env bash
# The Debian package as a user gets it: built from the built tree, unpacked
# into a temporary root (dpkg -x, no installation), its menu entry and
# AppStream data validated, its files where the desktop and man look for
# them, and the installed kelmora-batch run on the installed demo scenario.
# Usage: package_test.sh <build folder>  (exit 77: a needed tool is missing)
set -uo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
debs=("$work"/out/kelmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single kelmora_*.deb in the output" >&2; exit 1; }
deb="${debs[0]}"
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }

# Dependencies: the libraries from shlibdeps and Qt's run-time plugins.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6charts6 libc6 libstdc++6 qt6-qpa-plugins libqt6svg6; do
  grep -q "$needed" <<< "$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = kelmora ] || fail "package name"

share="$root/usr/share"
expected=(
  usr/bin/kelmora usr/bin/kelmora-batch
  usr/share/applications/org.kelmora.Kelmora.desktop
  usr/share/metainfo/org.kelmora.Kelmora.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/org.kelmora.Kelmora.svg
  usr/share/man/man1/kelmora-batch.1.gz
  usr/share/kelmora/scenarios/demo/war.ini
  usr/share/doc/kelmora/scenario-format.md
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.kelmora.Kelmora.png")
done
for path in "${expected[@]}"; do
  [ -s "$root/$path" ] || fail "missing $path"
done
# Each icon has the size of its folder.
for size in 16 48 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/org.kelmora.Kelmora.png"
  [ -s "$png" ] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
  [ "$width $height" = "$size $size" ] || fail "icon ${size}x${size} is ${width}x${height}"
done
# Nothing of the build or the tests rides along.
extra="$(cd "$root" && find . -type f | grep -E '_test|bench|render-icon|\.a$' || true)"
[ -z "$extra" ] || fail "unexpected files: $extra"

desktop-file-validate "$share/applications/org.kelmora.Kelmora.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.kelmora.Kelmora.metainfo.xml" > "$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
if command -v groff > /dev/null; then
  warnings="$(gzip -dc "$share/man/man1/kelmora-batch.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "manual page: $warnings"
fi
gzip -dc "$share/man/man1/kelmora-batch.1.gz" | grep -q 'Kelmora [0-9]' || fail "manual page without the version"

# The installed tool on the installed demo: links system libraries only.
missing="$(ldd "$root/usr/bin/kelmora-batch" | grep 'not found' || true)"
[ -z "$missing" ] || fail "kelmora-batch: $missing"
if (cd "$work" && "$root/usr/bin/kelmora-batch" --dir "$share/kelmora/scenarios/demo" --runs 2 > batch.out 2> batch.err); then
  grep -q '^Количество испытаний: 2.00$' "$work/batch.out" || fail "no report of 2 runs: $(head -c 400 "$work/batch.out")"
else
  fail "installed kelmora-batch failed: $(cat "$work/batch.err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): contents, menu entry, AppStream data and the installed tool are right"
