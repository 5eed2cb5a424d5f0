#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of kelmora-batch at its boundaries: the files it writes
# beside its outputs, files that fail while they are read, signals, option
# texts that would forge a line, counts that would run away, and the manual
# page. Every case must end with its documented status and a message naming
# what failed, never in terminate or a wait without end.
# Usage: batch_boundaries.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
root="$2"
demo="$root/scenarios/demo"

# Runs the tool; sets status, and the output in $work/out, $work/err. A
# minute is far more than any case here takes: past it the tool hangs.
run() {
  status=0
  timeout 60 "$batch" "$@" > "$work/out" 2> "$work/err" || status=$?
}
expect() {  # name status message
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2 ($(head -c 300 "$work/err"))"
  grep -qF -- "$3" "$work/err" || fail "$1: stderr: $(head -c 300 "$work/err")"
  grep -q "terminate called" "$work/err" && fail "$1: ended in terminate"
  return 0
}

# --- Side files are outputs ---------------------------------------------
# The series' partial table is written beside --csv while the runs go on: an
# output or a scenario file of that name would be deleted or overwritten,
# and a link or a pipe of that name must be neither followed nor opened.
mkdir -p "$work/side"
cp "$demo/war.ini" "$work/side/war.ini"
csv="$work/side/runs.csv"
run --dir "$work/side" --runs 2 --csv "$csv" --report "$csv.partial"
expect "report named as the partial table" 2 "name the same file '$csv.partial'"
[ -e "$csv.partial" ] && fail "report named as the partial table: a file was written"
run --dir "$work/side" --runs 2 --csv "$csv" --log "$csv.partial.new"
expect "log named as the partial table's rewrite" 2 "name the same file '$csv.partial.new'"

mkdir -p "$work/included"
printf '; nothing\n' > "$work/included/runs.csv.partial"
{ printf '{runs.csv.partial}\n'; cat "$demo/war.ini"; } > "$work/included/war.ini"
run --dir "$work/included" --runs 2 --csv "$work/included/runs.csv"
expect "include named as the partial table" 2 "is the scenario's file"
grep -qxF '; nothing' "$work/included/runs.csv.partial" || fail "include named as the partial table: overwritten"

printf 'keep me\n' > "$work/victim"
ln -s "$work/victim" "$csv.partial"
run --dir "$work/side" --runs 2 --csv "$csv"
expect "stale link as the partial table" 2 "a link, pipe or device has the name of the series' partial table"
grep -qxF 'keep me' "$work/victim" || fail "stale link as the partial table: its target was written"
rm -f "$csv.partial"
ln -s "$work/victim" "$csv.partial.new"
run --dir "$work/side" --runs 2 --csv "$csv"
expect "stale link as the rewrite" 2 "a link, pipe or device has the name of the series' partial table"
rm -f "$csv.partial.new"
mkfifo "$csv.partial"
run --dir "$work/side" --runs 2 --csv "$csv"
expect "stale pipe as the partial table" 2 "a link, pipe or device has the name of the series' partial table"
rm -f "$csv.partial"

# A stale partial table (a killed series') is replaced, then removed.
printf 'stale\n' > "$csv.partial"
printf 'stale\n' > "$csv.partial.new"
run --dir "$work/side" --runs 2 --csv "$csv"
[ "$status" -eq 0 ] || fail "stale partial table: exit status $status ($(head -c 300 "$work/err"))"
[ -e "$csv.partial" ] && fail "stale partial table: left behind"
grep -q '^run,' "$csv" || fail "stale partial table: no table"

# A replaced output keeps its permissions.
report="$work/side/report.txt"
run --dir "$work/side" --runs 2 --csv "$csv" --report "$report"
chmod 600 "$csv" "$report"
run --dir "$work/side" --runs 2 --csv "$csv" --report "$report"
[ "$status" -eq 0 ] || fail "kept modes: exit status $status"
for file in "$csv" "$report"; do
  [ "$(stat -c %a "$file")" = 600 ] || fail "kept modes: $(basename "$file") is now $(stat -c %a "$file")"
done

# --- Files that fail as they are read ------------------------------------
# A run that cannot read a file names the file and the reason; the series
# goes on to its end, status 1.
mkdir -p "$work/unreadable" "$work/huge" "$work/nul" "$work/longline"
{ cat "$demo/war.ini"; printf '{/proc/self/mem}\n'; } > "$work/unreadable/war.ini"
{ cat "$demo/war.ini"; printf '{huge.ini}\n'; } > "$work/huge/war.ini"
truncate -s 4G "$work/huge/huge.ini"
{ cat "$demo/war.ini"; printf '{zeros.ini}\n'; } > "$work/nul/war.ini"
head -c 4000000 /dev/zero > "$work/nul/zeros.ini"
{ cat "$demo/war.ini"; printf '[x]\nx = "%s"\n' "$(head -c 70000 /dev/zero | tr '\0' a)"; } > "$work/longline/war.ini"
long=$(($(wc -l < "$demo/war.ini") + 2))
while IFS='|' read -r name message; do
  run --dir "$work/$name" --runs 2
  expect "$name" 1 "kelmora-batch: run 2: ${message/LONG/$long}"
done << 'EOF'
unreadable|Cannot read file "/proc/self/mem": Input/output error
huge|Cannot read file "huge.ini": 4294967296 bytes, more than the 16777216 a scenario file may hold
nul|Parse error (file zeros.ini, line 1,
longline|Parse error (file war.ini, line LONG
EOF
grep -qF "line $long is longer than the 65536 bytes a line may hold" "$work/err" || fail "longline: $(head -c 300 "$work/err")"

# --- Signals --------------------------------------------------------------
# A closed terminal (SIGHUP) stops a series as Ctrl-C does: the finished
# runs reported and written, status 130, no temporary left.
rm -f "$work/hup.csv" "$work/hup.txt"
"$batch" --dir "$root/scenarios/large" --runs 1000 --csv "$work/hup.csv" --report "$work/hup.txt" \
  --trace "$work/hup.trace" > "$work/out" 2> "$work/err" &
pid=$!
wait_for_lines "$work/hup.csv.partial" 2
kill -HUP "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "SIGHUP: exit status $status ($(head -c 300 "$work/err"))"
grep -q '^Interrupted after [0-9]* of 1000 runs$' "$work/out" || fail "SIGHUP: no interrupted line"
[ -f "$work/hup.txt" ] && [ -f "$work/hup.csv" ] && [ -f "$work/hup.trace" ] || fail "SIGHUP: outputs lost"
leftovers="$(find "$work" -maxdepth 1 -name 'hup.*' ! -name hup.csv ! -name hup.txt ! -name hup.trace)"
[ -z "$leftovers" ] || fail "SIGHUP: left behind: $leftovers"

# --- Option texts ---------------------------------------------------------
# A control character in an override would forge a line in the table's
# header and the report: refused, naming the option, before any run.
for value in $'1\n# forged' $'1\r' $'a\x01b' $'a\x7f' $'"x\ny"'; do
  rm -f "$work/forged.csv"
  run --dir "$demo" --runs 1 --csv "$work/forged.csv" --set "obj_radar_east.name=$value"
  expect "override $(printf %q "$value")" 2 "kelmora-batch: --set "
  grep -qF 'holds a control character' "$work/err" || fail "override $(printf %q "$value"): $(cat "$work/err")"
  [ "$(grep -c '' "$work/err")" -eq 1 ] || fail "override $(printf %q "$value"): the message spans lines"
  [ -e "$work/forged.csv" ] && fail "override $(printf %q "$value"): a table was written"
done
run --dir "$demo" --runs 1 --set $'set_radar\n.maxR=1'
expect "override key with a line break" 2 "kelmora-batch: --set "

# --- Counts that would run away -------------------------------------------
# Counted from the options, before anything is built for them.
values="$(seq -s, 1 25)"
run --dir "$demo" --rng philox --sweep "set_radar.maxR=$values" --sweep "set_sam.maxR=$values" \
  --sweep "set_radar.minR=$values"
expect "sweep variants" 2 "--sweep: the lists make more than 10000 variants"
run --dir "$demo" --rng philox --runs 100000 --sweep "set_radar.maxR=$(seq -s, 1000 1000 11000)"
expect "sweep runs" 2 "--sweep: 11 variants of 100000 runs are more than the 1000000 runs one sweep may take"

# --- Threads under a memory limit -------------------------------------------
# Threads that cannot be made leave the runs to those that could: the series
# ends, with what one thread prints, unless a run itself found no memory,
# which it then says. (A sanitizer's shadow memory needs more address space
# than any such limit leaves.)
if ! LC_ALL=C grep -qaE '__(a|t)san_init' "$batch"; then
  "$batch" --dir "$demo" --rng philox --runs 60 --quiet > "$work/one.out" 2> /dev/null || true
  status=0
  (ulimit -v 1200000 && timeout 120 "$batch" --dir "$demo" --rng philox --runs 60 --jobs 1024 --quiet) \
    > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" -eq 1 ]; then
    grep -vqE '^kelmora-batch: run [0-9]+: Out of memory$' "$work/err" \
      && fail "1024 threads under a memory limit: $(head -c 300 "$work/err")"
  else
    [ "$status" -eq 0 ] || fail "1024 threads under a memory limit: exit status $status ($(head -c 300 "$work/err"))"
    cmp -s "$work/one.out" "$work/out" || fail "1024 threads under a memory limit: the report differs from one thread's"
  fi
fi

# --- Values accepted and wrong --------------------------------------------
mkdir -p "$work/quoted" "$work/far" "$work/fast"
sed 's/^maxR = .*/maxR = "5000"/' "$demo/war.ini" > "$work/quoted/war.ini"
sed '0,/^X = .*/s//X = 1000000000/' "$demo/war.ini" > "$work/far/war.ini"
sed '0,/^view_period = .*/s//view_period = 0.001/' "$demo/war.ini" > "$work/fast/war.ini"
while IFS='|' read -r name message; do
  run --dir "$work/$name" --runs 1
  expect "$name" 1 "kelmora-batch: run 1: $message"
done << 'EOF'
quoted|Wrong type (file war.ini, line
far|Bad value of "X" in set "Steel works": must be within 10000 km of the map's origin
fast|Bad value of "view_period" in set "Surveillance radar": brings the radar looks of a run that may last 172800 s (max_model_time) to 172800000
EOF

# --- The manual page ------------------------------------------------------
# Rendered as man shows it: no control character but the line breaks (a
# form feed once printed "FILE.partiaR,").
if command -v groff > /dev/null; then
  for page in "$root"/packaging/*.1; do
    groff -man -Tutf8 -P-cbou "$page" > "$work/page" 2> "$work/groff.err" || fail "$(basename "$page"): groff failed"
    [ -s "$work/page" ] || fail "$(basename "$page"): rendered empty"
    tr -d '\n' < "$work/page" | LC_ALL=C grep -q '[[:cntrl:]]' \
      && fail "$(basename "$page"): a control character in the rendered page"
    LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$page" && fail "$(basename "$page"): a control character in the source"
    [ -s "$work/groff.err" ] && fail "$(basename "$page"): groff warns: $(head -c 300 "$work/groff.err")"
  done
fi

finish "boundary checks passed"
