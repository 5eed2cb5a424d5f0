#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of --save-scenario: the folder it writes runs as the
# scenario runs with the same --set (table, trace and report alike); only
# the lines of the overridden keys differ from the files read, in war.ini
# or in the file that holds the key; with no --set the files are copied
# byte for byte. A folder that is the scenario's own or would take one of
# its files, a refused override and an option of a run end the tool with
# status 2 and nothing written.
# Usage: batch_save_scenario.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
scenarios="$2/scenarios"

# The lines of the second file that the first lacks, and the other way.
changed_lines() {
  diff "$1" "$2" | grep '^[<>]' || true
}

# Runs the saved folder and the source with the overrides; everything the
# runs write must be the same.
same_runs() {
  local name="$1" source="$2" saved="$3"
  shift 3
  "$batch" --dir "$source" --runs 3 "$@" --csv "$work/$name.set.csv" --trace "$work/$name.set.trace" \
    --report "$work/$name.set.txt" > /dev/null
  "$batch" --dir "$saved" --runs 3 --csv "$work/$name.saved.csv" --trace "$work/$name.saved.trace" \
    --report "$work/$name.saved.txt" > /dev/null
  # The overrides head the table of the source's run as comments.
  grep -v '^# ' "$work/$name.set.csv" > "$work/$name.rows.csv" || true
  cmp -s "$work/$name.rows.csv" "$work/$name.saved.csv" || fail "$name: the table differs from the run with --set"
  for kind in trace txt; do
    cmp -s "$work/$name.set.$kind" "$work/$name.saved.$kind" || fail "$name: the $kind differs from the run with --set"
  done
}

# The demo: numbers the file gives (one of a set shared by three sites), a
# string, and an object moved.
"$batch" --dir "$scenarios/demo" --set set_sam.maxR=20000 --set set_radar.importance=4 \
  --set obj_sam_1.name=Battery --set obj_sam_1.X=101234.5 --save-scenario "$work/demo-saved" > "$work/demo.out" ||
  fail "demo: --save-scenario failed"
[ -s "$work/demo.out" ] && fail "demo: --save-scenario printed something on standard output"
changed_lines "$scenarios/demo/war.ini" "$work/demo-saved/war.ini" > "$work/demo.diff"
cat > "$work/demo.expected" << 'EOF'
< importance = 1
> importance = 4
< maxR = 45000            ; outer range of the fire sector
> maxR = 20000            ; outer range of the fire sector
< name = "SAM-1"
> name = "Battery"
< X = 100000
> X = 101234.5
EOF
cmp -s "$work/demo.diff" "$work/demo.expected" ||
  fail "demo: other lines changed: $(cat "$work/demo.diff")"
same_runs demo "$scenarios/demo" "$work/demo-saved" --set set_sam.maxR=20000 --set set_radar.importance=4 \
  --set obj_sam_1.name=Battery --set obj_sam_1.X=101234.5

# The large scenario: a key of the included sets.ini; war.ini stays as it is.
"$batch" --dir "$scenarios/large" --set set_radar.maxR=90000 --save-scenario "$work/large-saved" ||
  fail "large: --save-scenario failed"
cmp -s "$scenarios/large/war.ini" "$work/large-saved/war.ini" || fail "large: war.ini changed"
[ "$(changed_lines "$scenarios/large/sets.ini" "$work/large-saved/sets.ini" | wc -l)" -eq 2 ] ||
  fail "large: sets.ini changed in more than one line"
same_runs large "$scenarios/large" "$work/large-saved" --set set_radar.maxR=90000

# No overrides: a copy, byte for byte; an existing folder is written into.
"$batch" --dir "$2/tests/golden/radar_raid" --save-scenario "$work/copy" || fail "copy: --save-scenario failed"
"$batch" --dir "$2/tests/golden/radar_raid" --save-scenario "$work/copy" || fail "copy: a second save failed"
for file in war.ini sets.ini; do
  cmp -s "$2/tests/golden/radar_raid/$file" "$work/copy/$file" || fail "copy: $file differs from the source"
done

# Refusals: status 2, a message, nothing written.
refused() {  # name expected-message args...
  local name="$1" message="$2"
  shift 2
  local status=0
  "$batch" "$@" > /dev/null 2> "$work/$name.err" || status=$?
  [ "$status" -eq 2 ] || fail "$name: status $status, not 2"
  grep -qF -- "$message" "$work/$name.err" || fail "$name: no '$message' in: $(cat "$work/$name.err")"
}
mkdir -p "$work/own/inner"
cp "$scenarios/demo/war.ini" "$work/own/war.ini"
# war.ini saved into own/inner would go over the file it includes.
printf '{inner/war.ini}\n' >> "$work/own/war.ini"
printf '; nothing but a comment\n' > "$work/own/inner/war.ini"
cp -r "$work/own" "$work/own.before"
refused own-folder "is the scenario's own folder" --dir "$work/own" --save-scenario "$work/own/."
refused own-file "is a file of the scenario itself" --dir "$work/own" --save-scenario "$work/own/inner"
diff -r "$work/own" "$work/own.before" > /dev/null || fail "a refused save changed the scenario's folder"
refused bad-set "set_sam.maxR" --dir "$scenarios/demo" --set set_sam.maxR=fast --save-scenario "$work/bad-set"
refused with-report "cannot be used with --report" --dir "$scenarios/demo" --save-scenario "$work/r" --report "$work/r.txt"
refused empty "--save-scenario needs a non-empty value" --dir "$scenarios/demo" --save-scenario ""
mkdir -p "$work/empty-scenario"
printf '; no objects\n' > "$work/empty-scenario/war.ini"
refused no-objects "No objects in the scenario" --dir "$work/empty-scenario" --save-scenario "$work/no-objects"
for name in bad-set r no-objects; do
  [ -e "$work/$name" ] && fail "$name: a refused save wrote $work/$name"
done

finish "save-scenario: the saved folders run as --set runs; only the overridden lines change; refusals write nothing"
