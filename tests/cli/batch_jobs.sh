# SPDX-License-Identifier: GPL-3.0-or-later
# Runs of one process on several threads (--jobs): the same stdout, status,
# report, per-run table, run log and event trace for 1 to 4 threads, for a
# series, a series from run 5, a series with failed runs, a sweep with failed
# runs and more threads than runs; the classic generator on one thread; the
# option's range; Ctrl-C with several threads.
# Usage: batch_jobs.sh <kelmora-batch> <source root>
source "$(dirname "$0")/common.bash" "$1"
root="$2"
fixture="$root/tests/golden/repulse"
dir="$fixture"

# series <threads> <name> <options...>: outputs in $work/<name>.*, the
# status in $work/<name>.status.
series() {
  local threads="$1" name="$2"
  shift 2
  local status=0
  "$batch" --dir "$dir" --jobs "$threads" --report "$work/$name.report" --csv "$work/$name.csv" \
    --log "$work/$name.log" "$@" > "$work/$name.out" 2> "$work/$name.err" || status=$?
  echo "$status" > "$work/$name.status"
}
# The log without its time stamps ("dd/mm/yyyy hh:mm:ss ").
untimed() { cut -c21- "$1"; }

same_outputs() {
  local a="$1" b="$2"
  for ext in status out err report csv sweep trace; do
    [ -e "$work/$a.$ext" ] || [ -e "$work/$b.$ext" ] || continue
    cmp -s "$work/$a.$ext" "$work/$b.$ext" || fail "$b.$ext differs from $a.$ext"
  done
  cmp -s <(untimed "$work/$a.log") <(untimed "$work/$b.log") || fail "$b.log differs from $a.log"
  [ -e "$work/$b.csv.partial" ] && fail "$b left its partial table behind"
  return 0
}

# every <name> <options...>: the same call on 1 to 4 threads.
every() {
  local name="$1"
  shift
  for threads in 1 2 3 4; do
    series "$threads" "$name$threads" "$@"
    [ "$threads" -gt 1 ] && same_outputs "${name}1" "$name$threads"
  done
  return 0
}

for threads in 1 2 3 4; do
  series "$threads" "traced$threads" --rng philox --seed 11 --runs 9 --trace "$work/traced$threads.trace"
  [ "$(cat "$work/traced$threads.status")" = 0 ] || fail "traced, $threads threads: $(cat "$work/traced$threads.err")"
  [ "$threads" -gt 1 ] && same_outputs traced1 "traced$threads"
done
[ -s "$work/traced1.log" ] || fail "the fixture writes no run log: the log comparison proves nothing"
[ "$(grep -c '^RUN ' "$work/traced1.trace")" = 9 ] || fail "the trace does not hold 9 runs"

every from --rng philox --seed 11 --runs 4 --first-run 5
head -2 "$work/from4.csv" | tail -1 | grep -q '^5,11:5,' || fail "--first-run 5: the table does not start at run 5"

# More threads than runs.
every few --rng philox --seed 11 --runs 2

# A sweep of 4 variants with failed runs in the last two.
dir="$work/limited"
mkdir "$dir"
{ cat "$fixture/war.ini"; printf '\n[run]\nsection_type = "run"\nmax_model_time = 600\n'; } > "$dir/war.ini"

# Failed runs: a series goes on past them, names each on standard error in
# run order and ends with status 1, whatever the number of threads.
every failing --rng philox --seed 11 --runs 8 --set run.max_model_time=60
[ "$(cat "$work/failing1.status")" = 1 ] || fail "failed runs: status $(cat "$work/failing1.status"), expected 1"
[ "$(grep -c '^kelmora-batch: run [0-9]*: Model time limit' "$work/failing1.err")" -ge 2 ] ||
  fail "the fixture has fewer than two failed runs: $(cat "$work/failing1.err")"

for threads in 1 2 3 4; do
  series "$threads" "swept$threads" --rng philox --seed 11 --runs 5 --first-run 2 \
    --sweep run.max_model_time=600,60 --sweep set_sam.destroyP=0.5,0.9 --sweep-csv "$work/swept$threads.sweep"
  [ "$threads" -gt 1 ] && same_outputs swept1 "swept$threads"
done
[ "$(cat "$work/swept1.status")" = 1 ] || fail "sweep: status $(cat "$work/swept1.status"), expected 1"
grep -q '^kelmora-batch: variant 3, run [0-9]*: Model time limit' "$work/swept1.err" ||
  fail "the sweep fixture has no failed run: $(cat "$work/swept1.err")"
dir="$fixture"

# The classic generator's runs follow from one another: asked for threads,
# it says so and computes as on one; by default it says nothing.
series 1 classic1 --runs 4
series 3 classic3 --runs 4
grep -q 'classic generator computes one run after another' "$work/classic3.err" ||
  fail "classic, --jobs 3: no note: $(cat "$work/classic3.err")"
grep -v 'classic generator' "$work/classic3.err" > "$work/classic3.rest"
mv "$work/classic3.rest" "$work/classic3.err"
same_outputs classic1 classic3
"$batch" --dir "$dir" --runs 2 > /dev/null 2> "$work/default.err" || fail "classic by default: status $?"
[ -s "$work/default.err" ] && fail "classic by default: $(cat "$work/default.err")"

for bad in 0 1025 -1 two 2.5; do
  status=0
  "$batch" --dir "$dir" --rng philox --jobs "$bad" > "$work/bad.out" 2> "$work/bad.err" || status=$?
  [ "$status" = 2 ] || fail "--jobs $bad: status $status, expected 2"
  grep -q -- '--jobs takes a whole number from 1 to 1024' "$work/bad.err" || fail "--jobs $bad: $(cat "$work/bad.err")"
done

# Progress on a terminal only: runs done, rate and time left on one line
# rewritten in place; --quiet drops it. A file never gets it.
grep -q 'run [0-9]* of' "$work/traced2.err" && fail "progress written to a file: $(cat "$work/traced2.err")"
if command -v script > /dev/null; then
  script -qc "'$batch' --dir '$fixture' --rng philox --runs 6 --jobs 2 > '$work/tty.out'" /dev/null > "$work/tty.err"
  grep -q 'run 6 of 6, [0-9.]* runs/s' "$work/tty.err" || fail "no progress on a terminal: $(od -c "$work/tty.err")"
  cmp -s "$work/tty.out" <("$batch" --dir "$fixture" --rng philox --runs 6 --jobs 1) ||
    fail "the report on a terminal differs"
  script -qc "'$batch' --dir '$fixture' --rng philox --runs 6 --jobs 2 --quiet > /dev/null" /dev/null > "$work/quiet.err"
  [ -s "$work/quiet.err" ] && fail "--quiet: $(od -c "$work/quiet.err" | head -3)"
fi

# Ctrl-C with 3 threads: the runs under way stop, the report and table are
# those of a series of the runs before the first stopped one, status 130.
# Waits on the partial table.
"$batch" --dir "$root/scenarios/large" --rng philox --runs 1000 --jobs 3 --csv "$work/int.csv" \
  --report "$work/int.report" > "$work/int.out" 2> "$work/int.err" &
pid=$!
wait_for_lines "$work/int.csv.partial" 4
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "Ctrl-C: status $status, expected 130"
runs="$(sed -n 's/^Interrupted after \([0-9]*\) of 1000 runs$/\1/p' "$work/int.out")"
if [ -z "$runs" ]; then
  fail "Ctrl-C: no interrupted line: $(head -3 "$work/int.out") $(cat "$work/int.err")"
else
  "$batch" --dir "$root/scenarios/large" --rng philox --runs "$runs" --jobs 1 --csv "$work/n.csv" \
    --report "$work/n.report" > "$work/n.out" 2> /dev/null
  cmp -s <(tail -n +2 "$work/int.out") "$work/n.out" || fail "Ctrl-C: stdout differs from a series of $runs runs"
  cmp -s "$work/int.csv" "$work/n.csv" || fail "Ctrl-C: the table differs from that of $runs runs"
  cmp -s "$work/int.report" "$work/n.report" || fail "Ctrl-C: the report differs from that of $runs runs"
fi
[ -e "$work/int.csv.partial" ] && fail "Ctrl-C: the partial table was left"

finish "threads: identical outputs for 1 to 4 threads (series, --first-run, failed runs, sweep), classic, range, progress, Ctrl-C"
