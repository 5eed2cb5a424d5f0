#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of --set: a series with overrides gives the same CSV,
# trace and report as the same series on an edited copy of the files, for
# keys the file gives, keys it leaves to their default and keys of an
# included file; a refused override ends the tool with status 2 before any
# run, with a message that names the section and the key.
# Usage: batch_overrides.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
scenarios="$2/scenarios"

# Writes "key = value" into [section] of the file, right after its header,
# and drops the section's own lines of that key.
edit() {
  local file="$1" section="$2" key="$3" value="$4"
  awk -v header="[$section]" -v key="$key" -v value="$value" '
    /^\[/ { inside = ($0 == header); print; if (inside) print key " = " value; next }
    inside && $0 ~ "^" key "[ \t]*=" { next }
    { print }' "$file" > "$file.new"
  mv "$file.new" "$file"
}

# Runs both folders with the same arguments; the overrides go to the first.
same_as_edited() {
  local name="$1" original="$2" edited="$3" runs="$4"
  shift 4
  local sets=("$@")
  "$batch" --dir "$original" --runs "$runs" "${sets[@]}" --csv "$work/$name.set.csv" \
    --trace "$work/$name.set.trace" --report "$work/$name.set.txt" > "$work/$name.set.out"
  "$batch" --dir "$edited" --runs "$runs" --csv "$work/$name.edit.csv" \
    --trace "$work/$name.edit.trace" --report "$work/$name.edit.txt" > "$work/$name.edit.out"
  # The overrides head the table as comment lines, one per --set; the rows
  # below them are those of the edited copy.
  local set count=0
  for set in "${sets[@]}"; do
    [ "$set" = --set ] || { printf '# override: %s\r\n' "$set"; count=$((count + 1)); }
  done > "$work/$name.comments"
  head -n "$count" "$work/$name.set.csv" | cmp -s - "$work/$name.comments" ||
    fail "$name: the table's header comment does not name the overrides"
  grep -v '^# ' "$work/$name.set.csv" > "$work/$name.rows.csv"
  mv "$work/$name.rows.csv" "$work/$name.set.csv"
  for kind in csv trace txt; do
    cmp -s "$work/$name.set.$kind" "$work/$name.edit.$kind" || fail "$name: the $kind differs from the edited copy"
  done
  cmp -s "$work/$name.set.csv" "$work/$name.plain.csv" && fail "$name: the overrides change nothing"
  return 0
}

# The demo: a number the file gives, a number it leaves to the default, a
# string.
cp -r "$scenarios/demo" "$work/demo"
"$batch" --dir "$work/demo" --runs 3 --csv "$work/demo.plain.csv" > /dev/null
cp -r "$scenarios/demo" "$work/demo-edited"
edit "$work/demo-edited/war.ini" set_sam maxR 20000
edit "$work/demo-edited/war.ini" set_radar importance 4
edit "$work/demo-edited/war.ini" obj_sam_1 name '"Battery"'
same_as_edited demo "$work/demo" "$work/demo-edited" 3 \
  --set set_sam.maxR=20000 --set set_radar.importance=4 --set obj_sam_1.name=Battery
grep -qx 'Override: set_sam.maxR=20000' "$work/demo.set.out" || fail "stdout does not name the override"
grep -q "^Battery$" "$work/demo.set.out" || fail "the report does not use the overridden name"

# The later of two overrides of one key wins, as in a file.
"$batch" --dir "$work/demo" --runs 3 --set set_sam.maxR=1 --set set_sam.maxR=20000 \
  --csv "$work/twice.csv" > /dev/null
"$batch" --dir "$work/demo" --runs 3 --set set_sam.maxR=20000 --csv "$work/once.csv" > /dev/null
cmp -s <(grep -v '^# ' "$work/twice.csv") <(grep -v '^# ' "$work/once.csv") ||
  fail "the later override of a key does not win"

# The large scenario: its sets are in an included file.
cp -r "$scenarios/large" "$work/large"
"$batch" --dir "$work/large" --runs 2 --csv "$work/large.plain.csv" > /dev/null
cp -r "$scenarios/large" "$work/large-edited"
edit "$work/large-edited/sets.ini" set_sam num_channels 1
same_as_edited large "$work/large" "$work/large-edited" 2 --set set_sam.num_channels=1

# Refused overrides: status 2, the message, and no run (the trace stays
# unwritten).
while IFS='|' read -r override message; do
  status=0
  "$batch" --dir "$work/demo" --set "$override" --trace "$work/refused.trace" \
    > "$work/refused.out" 2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "--set '$override' gives exit $status, expected 2"
  grep -qF -- "$message" "$work/refused.err" || fail "--set '$override': $(cat "$work/refused.err")"
  [ ! -e "$work/refused.trace" ] || fail "--set '$override' ran the scenario"
  rm -f "$work/refused.trace"
done <<'CASES'
no_such_section.maxR=1|no_such_section.maxR: the scenario has no section [no_such_section]
set_sam.no_such_key=1|set_sam.no_such_key: unknown key
set_interceptor.importance=2|set_interceptor.importance: unknown key
obj_plant.fighters=2|obj_plant.fighters: unknown key
set_sam.maxR=far|set_sam.maxR: takes a number
set_sam.maxR="45000"|set_sam.maxR: takes a number
set_radar.importance=high|set_radar.importance: takes a number
set_sam.maxR=-5|set_sam.maxR=-5: Bad value of "maxR" in set "SAM battalion"
obj_plant.tth=Nothing|obj_plant.tth=Nothing: Unknown class id
set_sam.maxR=|set_sam.maxR: empty value
set_sam.maxR|'set_sam.maxR' is not an override
set_sam=1|'set_sam=1' is not an override
set_sam.max-R=1|is not an override
CASES

# A series stopped by Ctrl-C keeps the table of its finished runs, headed by
# the overrides they ran with, as the complete table would be.
"$batch" --dir "$scenarios/large" --runs 1000 --set set_sam.destroyP=0.5 --csv "$work/int.csv" \
  > /dev/null 2>&1 &
pid=$!
wait_for_lines "$work/int.csv.partial" 2
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "interrupted series with --set: exit status $status"
[ "$(head -n 1 "$work/int.csv")" = $'# override: set_sam.destroyP=0.5\r' ] ||
  fail "interrupted series with --set: the table begins with $(head -n 1 "$work/int.csv")"

finish "batch override checks passed"
