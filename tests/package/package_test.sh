#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages as a user gets them: built from the built tree,
# unpacked into a temporary root (dpkg -x, no installation), each checked for
# its files, its dependencies and lintian's verdict; the menu entry, the
# AppStream data and the manual pages validated; the installed tools run on
# the installed scenarios.
# Usage: package_test.sh <build folder>  (exit 77: a needed tool is missing)
set -uo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/checks.bash"

if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the packages" >&2
  exit 1
fi
# The Debian version: the project's version and the revision of debian/changelog.
upstream="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
revision="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
version="$upstream-$revision"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="$(dpkg --print-architecture)"
deb_of() { echo "$work/out/${1}_${version}_${arch}.deb"; }

# The packages this build makes: kelmora-batch always, the others when their
# program was built.
packages=(kelmora-batch)
[ -x "$build/kelmora-batch-mpi" ] && packages+=(kelmora-batch-mpi)
[ -x "$build/ui/kelmora" ] && packages+=(kelmora)
grep -q '^set(CPACK_COMPONENTS_ALL ".*python' "$build/CPackConfig.cmake" && packages+=(python3-kelmora)
made="$(cd "$work/out" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')"
expected_debs="$(for package in "${packages[@]}"; do basename "$(deb_of "$package")"; done | sort | tr '\n' ' ')"
[ "$made" = "$expected_debs" ] || fail "cpack made '$made', expected '$expected_debs'"

root="$work/root"
for package in "${packages[@]}"; do
  deb="$(deb_of "$package")"
  [ -f "$deb" ] || continue
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $package"
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$package: Package field"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package: Version field"
  # The description: a synopsis and an extended text of lines that fit.
  long_lines="$(dpkg-deb -f "$deb" Description | awk 'length > 80')"
  [ -z "$long_lines" ] || fail "$package: description lines over 80 characters: $long_lines"
  # The description is the source package's, to the character (a semicolon
  # once went missing on the way).
  control_description="$(awk -v package="$package" '
    /^Package: / { inside = ($2 == package) }
    inside && /^Description: / { sub(/^Description: /, ""); print; more = 1; next }
    inside && more && /^ / { print; next }
    { more = 0 }' "$source_root/debian/control")"
  [ "$(dpkg-deb -f "$deb" Description)" = "$control_description" ] \
    || fail "$package: the description differs from debian/control's: $(dpkg-deb -f "$deb" Description)"
  # Every package says under which licence it comes, and what changed.
  doc="$root/usr/share/doc/$package"
  grep -q '^License: GPL-3+$' "$doc/copyright" 2> /dev/null || fail "$package: copyright without GPL-3+"
  gzip -dc "$doc/changelog.Debian.gz" 2> /dev/null | head -1 | grep -q "^kelmora ($version) " \
    || fail "$package: changelog.Debian.gz does not begin with version $version"
  gzip -dc "$doc/changelog.gz" 2> /dev/null | head -1 | grep -q "^kelmora ($upstream) " \
    || fail "$package: changelog.gz does not begin with version $upstream"
done

# Files, by package: what must be there.
declare -A contents=(
  [kelmora-batch]="usr/bin/kelmora-batch usr/share/man/man1/kelmora-batch.1.gz
    usr/share/kelmora/scenarios/demo/war.ini usr/share/kelmora/scenarios/large/war.ini
    usr/share/kelmora/scenarios/large/sets.ini usr/share/doc/kelmora-batch/scenario-format.md
    usr/share/doc/kelmora-batch/mpi.md usr/share/doc/kelmora-batch/README.md"
  [kelmora-batch-mpi]="usr/bin/kelmora-batch-mpi usr/share/man/man1/kelmora-batch-mpi.1.gz"
  [kelmora]="usr/bin/kelmora usr/share/man/man1/kelmora.1.gz
    usr/share/applications/org.kelmora.Kelmora.desktop usr/share/metainfo/org.kelmora.Kelmora.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.kelmora.Kelmora.svg"
  [python3-kelmora]=""
)
for size in 16 24 32 48 64 128 256; do
  contents[kelmora]+=" usr/share/icons/hicolor/${size}x${size}/apps/org.kelmora.Kelmora.png"
done
for package in "${packages[@]}"; do
  listing="$(dpkg-deb -c "$(deb_of "$package")" | awk '{print $6}' | sed 's|^\./||')"
  for path in ${contents[$package]}; do
    grep -qx "$path" <<< "$listing" || fail "$package lacks $path"
  done
  # The window's files stay out of the headless packages, and nothing of the
  # build or the tests rides along.
  stray="$(grep -E '_test|bench|render-icon|\.a$|(^|/)CMake' <<< "$listing" || true)"
  [ -z "$stray" ] || fail "$package: unexpected files: $stray"
  if [ "$package" != kelmora ]; then
    stray="$(grep -E 'bin/kelmora$|applications/|icons/|metainfo/' <<< "$listing" || true)"
    [ -z "$stray" ] || fail "$package holds files of the window: $stray"
  fi
  if [ "$package" = python3-kelmora ]; then
    grep -qE '^usr/lib/python3/dist-packages/kelmora/_kelmora[^/]*\.so$' <<< "$listing" \
      || fail "python3-kelmora lacks the module in usr/lib/python3/dist-packages/kelmora"
    grep -qx 'usr/lib/python3/dist-packages/kelmora/__init__.py' <<< "$listing" \
      || fail "python3-kelmora lacks the package's __init__.py"
  fi
done
[ -L "$root/usr/share/man/man1/kelmora-batch-mpi.1.gz" ] || [ ! -e "$(deb_of kelmora-batch-mpi)" ] \
  || fail "kelmora-batch-mpi.1.gz is not a link to the page of kelmora-batch"

# Dependencies. A package that lacks one breaks at start-up; the headless
# package must not bring Qt, X or MPI to a server, neither itself nor
# through what it depends on.
depends_of() { dpkg-deb -f "$(deb_of "$1")" Depends; }
declare -A needs=(
  [kelmora-batch]="libc6;libstdc++6"
  [kelmora-batch-mpi]="libopenmpi3;kelmora-batch (= $version)"
  [kelmora]="libqt6widgets6;libqt6charts6;qt6-qpa-plugins;libqt6svg6;kelmora-batch (= $version)"
  [python3-kelmora]="python3;python3-pandas"
)
for package in "${packages[@]}"; do
  depends="$(depends_of "$package")"
  # The explicit relations and those found from the links must not repeat
  # one another: a package named without a version is named once (a range
  # of versions names it twice, each time with a version).
  twice="$(tr ',' '\n' <<< "$depends" | awk '{ count[$1]++ } !/\(/ { bare[$1] = 1 }
    END { for (name in bare) if (count[name] > 1) printf "%s ", name }')"
  [ -z "$twice" ] || fail "$package: Depends names $twice more than once: $depends"
  IFS=';' read -ra needed <<< "${needs[$package]}"
  for one in "${needed[@]}"; do
    grep -qF "$one" <<< "$depends" || fail "$package: Depends lacks '$one': $depends"
  done
done
# The module's package brings the scenarios' package, not the other way.
[ ! -e "$(deb_of python3-kelmora)" ] || [ "$(dpkg-deb -f "$(deb_of python3-kelmora)" Recommends)" = kelmora-batch ] \
  || fail "python3-kelmora does not recommend kelmora-batch"
headless_forbidden='qt6|libqt|libx11|libxcb|libgl|libopenmpi|libhwloc'
batch_depends="$(depends_of kelmora-batch)"
! grep -qE "$headless_forbidden" <<< "$batch_depends" || fail "kelmora-batch depends on Qt, X or MPI: $batch_depends"
# The whole closure, where apt knows the packages (not in every container).
if apt-cache show libc6 > /dev/null 2>&1; then
  names="$(sed 's/([^)]*)//g; s/|/,/g; s/,/ /g' <<< "$batch_depends")"
  # shellcheck disable=SC2086
  closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $names 2> /dev/null | grep -v '^ ' | sort -u)"
  pulled="$(grep -E "$headless_forbidden" <<< "$closure" | tr '\n' ' ')"
  [ -z "$pulled" ] || fail "installing kelmora-batch pulls $pulled"
fi

# lintian, pedantic: informational notes may stay, warnings and errors not.
# One call for all: lintian's start-up is most of its time.
debs=()
for package in "${packages[@]}"; do debs+=("$(deb_of "$package")"); done
lintian --pedantic --display-info "${debs[@]}" > "$work/lintian.log" 2>&1
flagged="$(grep -E '^[EW]: ' "$work/lintian.log" || true)"
[ -z "$flagged" ] || fail "lintian: $flagged"

share="$root/usr/share"
if [ -e "$share/applications/org.kelmora.Kelmora.desktop" ]; then
  # Each icon has the size of its folder.
  for size in 16 48 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/org.kelmora.Kelmora.png"
    [ -s "$png" ] || continue
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$width $height" = "$size $size" ] || fail "icon ${size}x${size} is ${width}x${height}"
  done
  # A session without a language shows the default name.
  grep -qx 'Name=Kelmora' "$share/applications/org.kelmora.Kelmora.desktop" || fail "menu entry: Name is not Kelmora"
  if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$share/applications/org.kelmora.Kelmora.desktop" || fail "desktop-file-validate"
  fi
  metainfo="$share/metainfo/org.kelmora.Kelmora.metainfo.xml"
  grep -q "<release version=\"$upstream\" date=\"[0-9-]*\"" "$metainfo" || fail "metainfo: no release $upstream"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo: licence"
  if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 \
      || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
  fi
fi
for page in "$share"/man/man1/*.1.gz; do
  [ -L "$page" ] && continue
  if command -v groff > /dev/null; then
    warnings="$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1)"
    [ -z "$warnings" ] || fail "manual page $(basename "$page"): $warnings"
  fi
  gzip -dc "$page" | grep -q "Kelmora $upstream\"" || fail "manual page $(basename "$page") without the version"
  gzip -dc "$page" | grep -qE '^\.TH [A-Z-]+ 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}" ' \
    || fail "manual page $(basename "$page") without its date"
done

# The installed tools on the installed scenarios: system libraries only, and
# the MPI build, started without a launcher, gives the same output.
for tool in kelmora-batch kelmora-batch-mpi; do
  [ -x "$root/usr/bin/$tool" ] || continue
  missing="$(ldd "$root/usr/bin/$tool" | grep 'not found' || true)"
  [ -z "$missing" ] && continue
  fail "$tool: $missing"
done
for scenario in demo large; do
  if (cd "$work" && "$root/usr/bin/kelmora-batch" --dir "$share/kelmora/scenarios/$scenario" --runs 2 \
    > "$scenario.out" 2> "$scenario.err"); then
    grep -q '^Количество испытаний: 2.00$' "$work/$scenario.out" \
      || fail "$scenario: no report of 2 runs: $(head -c 400 "$work/$scenario.out")"
  else
    fail "installed kelmora-batch failed on $scenario: $(cat "$work/$scenario.err")"
  fi
done
if [ -d "$root/usr/lib/python3/dist-packages" ]; then
  PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c 'import kelmora' > "$work/python.log" 2>&1 \
    || fail "the installed module does not import: $(cat "$work/python.log")"
  # Its distribution's metadata: what pip and importlib see of it.
  metadata="$(PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import importlib.metadata as m
print(m.version("kelmora"), *m.requires("kelmora"))' 2>&1)"
  [ "$metadata" = "$upstream pandas" ] || fail "the installed module's metadata: '$metadata', expected '$upstream pandas'"
fi
# Started where there is no scenario, the tool says where the installed
# demonstration is.
mkdir "$work/empty"
(cd "$work/empty" && "$root/usr/bin/kelmora-batch" > /dev/null 2> "$work/empty.err")
grep -qF "installed in $share/kelmora/scenarios/demo)" "$work/empty.err" \
  || fail "kelmora-batch without a scenario: $(cat "$work/empty.err")"
if [ -x "$root/usr/bin/kelmora-batch-mpi" ]; then
  (cd "$work" && "$root/usr/bin/kelmora-batch-mpi" --dir "$share/kelmora/scenarios/demo" --runs 2 > mpi.out 2>&1) \
    || fail "installed kelmora-batch-mpi failed: $(cat "$work/mpi.out")"
  cmp -s "$work/demo.out" "$work/mpi.out" || fail "kelmora-batch-mpi without mpirun differs from kelmora-batch"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages ${packages[*]}: contents, dependencies, lintian, menu entry, AppStream data, manual pages" \
  "and the installed tools are right"
