#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of repeated runs with the classic generator: on the
# repulse golden fixture run 98 starts where run 31 did, and from there the
# series goes round a cycle of 67 runs. One warning, the repeats named in the
# CSV, the intervals over the distinct runs, the report file untouched by it.
# Usage: batch_repeats.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
fixture="$2/tests/golden/repulse"

"$batch" --dir "$fixture" --runs 110 --csv "$work/runs.csv" --report "$work/report.txt" > "$work/out" 2> "$work/err"

[ "$(wc -l < "$work/err")" -eq 1 ] || fail "expected one line on stderr, got: $(cat "$work/err")"
grep -qxF 'kelmora-batch: run 98 starts where run 31 did and repeats it: the series repeats a cycle of 67 runs and has 97 distinct runs of 110 (--rng philox avoids this)' \
  "$work/err" || fail "warning: $(cat "$work/err")"

grep -qxF 'Runs: 110, of which 97 distinct, ended by an error: 0' "$work/out" \
  || fail "confidence section: $(grep '^Runs:' "$work/out")"
grep -q '^Run 98 repeats run 31 (a cycle of 67 runs)' "$work/out" || fail "no repeat line on stdout"

# Column 7 names the repeated run; the repeated rows equal the earlier ones
# apart from run number and that column.
head -n 1 "$work/runs.csv" | cut -d, -f6-7 | grep -qx 'error,repeat_of' || fail "header: $(head -n 1 "$work/runs.csv")"
column() { sed -n "$(($1 + 1))p" "$work/runs.csv" | cut -d, -f7; }
values() { sed -n "$(($1 + 1))p" "$work/runs.csv" | cut -d, -f2-6,8-; }
for run in 1 31 97; do
  [ -z "$(column "$run")" ] || fail "run $run is marked as a repeat of $(column "$run")"
done
for pair in 98:31 99:32 110:43; do
  run="${pair%:*}" earlier="${pair#*:}"
  [ "$(column "$run")" = "$earlier" ] || fail "run $run: repeat_of '$(column "$run")', expected $earlier"
  [ "$(values "$run")" = "$(values "$earlier")" ] || fail "run $run does not equal run $earlier"
done

# The report file keeps its format: nothing of the repeats in it.
grep -qi 'repeat\|повтор' "$work/report.txt" && fail "the report file mentions repeats"

finish "batch_repeats: repeats detected at run 98"
