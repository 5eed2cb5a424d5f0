#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of --sweep: every variant's runs are those of a plain
# series with the variant's overrides (same rows, same report for the
# first), the variants come in the order of the combinations, the tables
# are written; a refused sweep ends the tool with status 2 before any run.
# Usage: batch_sweep.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
demo="$2/scenarios/demo"

# The table's rows without its header comment and, for a sweep, those of
# one variant without the variant column.
rows() { grep -v '^# ' "$1"; }
variant_rows() {
  local file="$1" variant="$2"
  grep -v '^# ' "$file" | awk -v v="$variant" 'NR == 1 || index($0, v ",") == 1' | cut -d, -f2-
}

common=(--dir "$demo" --runs 4 --rng philox --seed 7 --first-run 3)
"$batch" "${common[@]}" --set set_radar.importance=4 --sweep set_sam.maxR=20000,30000 \
  --csv "$work/sweep.csv" --report "$work/sweep.txt" --sweep-csv "$work/table.csv" > "$work/sweep.out"
for value in 20000 30000; do
  "$batch" "${common[@]}" --set set_radar.importance=4 --set set_sam.maxR=$value \
    --csv "$work/plain$value.csv" --report "$work/plain$value.txt" > "$work/plain$value.out"
done
cmp -s <(variant_rows "$work/sweep.csv" 1) <(rows "$work/plain20000.csv") ||
  fail "the first variant's rows differ from a plain series with its overrides"
cmp -s <(variant_rows "$work/sweep.csv" 2) <(rows "$work/plain30000.csv") ||
  fail "the second variant's rows differ from a plain series with its overrides"
cmp -s "$work/sweep.txt" "$work/plain20000.txt" || fail "the report file is not the first variant's"
# stdout begins as the first variant's plain series does, up to the line
# that names the generator.
cmp -s <(sed -n '/^Generator:/q;p' "$work/sweep.out") <(sed -n '/^Generator:/q;p' "$work/plain20000.out") ||
  fail "stdout does not begin with the first variant's report"
grep -q '^-- Comparison of variants' "$work/sweep.out" || fail "stdout has no comparison table"
printf '%s\r\n' '# override: set_radar.importance=4' '# sweep: set_sam.maxR=20000,30000' \
  '# variant 1: set_radar.importance=4; set_sam.maxR=20000' \
  '# variant 2: set_radar.importance=4; set_sam.maxR=30000' > "$work/comments"
head -n 4 "$work/sweep.csv" | cmp -s - "$work/comments" || fail "the per-run table's header comment is wrong"
[ "$(sed -n 5p "$work/sweep.csv" | cut -d, -f1-2)" = "variant,run" ] || fail "no variant column"
[ "$(wc -l < "$work/table.csv")" -eq 3 ] || fail "the comparison table does not hold one row per variant"
grep -q '^2,set_radar.importance=4; set_sam.maxR=30000,4,' "$work/table.csv" || fail "the comparison table's rows"

# Two swept keys: every combination, the first key varying slowest.
"$batch" --dir "$demo" --runs 2 --rng philox --sweep set_sam.maxR=20000,30000 --sweep set_radar.importance=2,3,4 \
  --csv "$work/two.csv" > /dev/null
grep '^# variant' "$work/two.csv" | tr -d '\r' > "$work/two.variants"
cat > "$work/two.expected" <<'VARIANTS'
# variant 1: set_sam.maxR=20000; set_radar.importance=2
# variant 2: set_sam.maxR=20000; set_radar.importance=3
# variant 3: set_sam.maxR=20000; set_radar.importance=4
# variant 4: set_sam.maxR=30000; set_radar.importance=2
# variant 5: set_sam.maxR=30000; set_radar.importance=3
# variant 6: set_sam.maxR=30000; set_radar.importance=4
VARIANTS
cmp -s "$work/two.variants" "$work/two.expected" || fail "the combinations: $(cat "$work/two.variants")"
[ "$(grep -vc '^# ' "$work/two.csv")" -eq 13 ] || fail "six variants of two runs do not give twelve rows"

# Refused sweeps: status 2, the message, and no run (no table written).
while IFS='|' read -r arguments message; do
  status=0
  read -ra args <<< "$arguments"
  "$batch" --dir "$demo" "${args[@]}" --csv "$work/refused.csv" > "$work/refused.out" 2> "$work/refused.err" ||
    status=$?
  [ "$status" -eq 2 ] || fail "'$arguments' gives exit $status, expected 2"
  grep -qF -- "$message" "$work/refused.err" || fail "'$arguments': $(cat "$work/refused.err")"
  [ ! -e "$work/refused.csv" ] || fail "'$arguments' ran the scenario"
  rm -f "$work/refused.csv"
done <<'CASES'
--sweep set_sam.maxR=1000,2000|--sweep needs --rng philox
--rng classic --sweep set_sam.maxR=1000,2000|--sweep needs --rng philox
--rng philox --sweep set_sam.maxR=|set_sam.maxR: empty value
--rng philox --sweep set_sam.maxR=1000,,2000|set_sam.maxR: empty value in the list '1000,,2000'
--rng philox --sweep set_sam.maxR=1000,|set_sam.maxR: empty value in the list
--rng philox --sweep set_sam.no_such_key=1,2|set_sam.no_such_key: unknown key
--rng philox --sweep no_such_section.maxR=1,2|no_such_section.maxR: the scenario has no section [no_such_section]
--rng philox --sweep set_sam.maxR=20000,far|set_sam.maxR: takes a number
--rng philox --sweep set_sam=1,2|is not an override: write SECTION.KEY=VALUE
--rng philox --sweep maxR|is not an override
--rng philox --set set_sam.nokey=1 --sweep set_sam.maxR=1,2|set_sam.nokey: unknown key
--rng philox --sweep-csv x.csv|--sweep-csv needs --sweep
--rng philox --sweep set_sam.maxR=1,2 --trace t.txt|--trace follows one series
--rng philox --sweep set_sam.maxR=1000,2000 --sweep set_sam.maxR=3000|--sweep set_sam.maxR is swept twice
--rng philox --sweep set_sam.maxR=1000 --sweep set_radar.importance=2 --sweep set_sam.maxR=1000,2000|--sweep set_sam.maxR is swept twice
--rng philox --sweep set_sam.maxR=1000,2000,1000|--sweep set_sam.maxR: the value 1000 is given twice
CASES

# --max-model-time bounds every run of every variant as it bounds a plain
# series: the demo raid cannot end in 0.5 s, so every run fails, the first
# variant is reported as its plain series reports it (no figures, no report
# file) and the status says so.
status=0
"$batch" --dir "$demo" --runs 2 --rng philox --max-model-time 0.5 --sweep set_sam.maxR=20000,30000 \
  --csv "$work/limit.csv" --report "$work/limit.txt" > "$work/limit.out" 2> "$work/limit.err" || status=$?
[ "$status" -eq 1 ] || fail "sweep with --max-model-time: exit status $status"
[ "$(grep -c 'did not end within max_model_time = 0.5 s' "$work/limit.err")" -eq 4 ] ||
  fail "sweep with --max-model-time: not every run failed: $(cat "$work/limit.err")"
"$batch" --dir "$demo" --runs 2 --rng philox --max-model-time 0.5 --set set_sam.maxR=20000 \
  --csv "$work/limit1.csv" > "$work/limit1.out" 2> /dev/null || true
cmp -s <(sed -n '/^Generator:/q;p' "$work/limit.out") "$work/limit1.out" ||
  fail "sweep with --max-model-time: stdout differs from the plain series: $(head -3 "$work/limit.out")"
cmp -s <(variant_rows "$work/limit.csv" 1) <(rows "$work/limit1.csv") ||
  fail "sweep with --max-model-time: the first variant's rows differ from the plain series'"
[ -e "$work/limit.txt" ] && fail "sweep with --max-model-time: a report of failed runs was written"

# An output lost after the runs: status 1, as for a plain series, with the
# message; never success.
sweep=(--dir "$demo" --runs 2 --rng philox --sweep set_sam.maxR=20000,30000)
while IFS='|' read -r target message; do
  status=0
  if [ "$target" = stdout ]; then
    "$batch" "${sweep[@]}" > /dev/full 2> "$work/full.err" || status=$?
  else
    "$batch" "${sweep[@]}" "$target" /dev/full > /dev/null 2> "$work/full.err" || status=$?
  fi
  [ "$status" -eq 1 ] || fail "$target on a full disk: exit status $status"
  grep -qxF "kelmora-batch: $message" "$work/full.err" || fail "$target on a full disk: $(cat "$work/full.err")"
done <<'CASES'
--log|cannot write '/dev/full': No space left on device
--csv|cannot write '/dev/full': No space left on device
--report|cannot write '/dev/full': No space left on device
--sweep-csv|cannot write '/dev/full': No space left on device
stdout|cannot write standard output: No space left on device
CASES

# Ctrl-C (or SIGTERM) during a sweep: the run under way is abandoned and no
# other starts; an unfinished sweep has no comparison, so it says so, prints
# and writes no report or table, and ends with the interrupt status.
interrupt_sweep() {  # signal
  local signal="$1"
  rm -f "$work"/int.*
  "$batch" --dir "$2/scenarios/large" --runs 1000 --rng philox --sweep set_sam.destroyP=0.8,0.9 \
    --csv "$work/int.csv" --sweep-csv "$work/int.sweep" --report "$work/int.txt" \
    > "$work/int.out" 2> "$work/int.err" &
  local pid=$!
  sleep 2
  kill "-$signal" "$pid"
  local signalled=$SECONDS
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 130 ] || fail "$signal during a sweep: exit status $status ($(cat "$work/int.err"))"
  [ $((SECONDS - signalled)) -le 20 ] || fail "$signal during a sweep: it went on for $((SECONDS - signalled)) s"
  grep -qE '^kelmora-batch: the sweep was interrupted after [0-9]+ of 2000 runs: no report$' "$work/int.err" ||
    fail "$signal during a sweep: $(cat "$work/int.err")"
  [ -s "$work/int.out" ] && fail "$signal during a sweep: an unfinished sweep was reported"
  for file in "$work/int.csv" "$work/int.sweep" "$work/int.txt"; do
    [ -e "$file" ] && fail "$signal during a sweep: $(basename "$file") was written"
  done
  return 0
}
interrupt_sweep INT "$2"
interrupt_sweep TERM "$2"

finish "batch sweep: variants equal to plain series, combinations, refused sweeps, limits, lost outputs, Ctrl-C"
