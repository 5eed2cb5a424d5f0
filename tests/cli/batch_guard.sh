#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of what kelmora-batch guards around a series: outputs
# checked before the first run, failed writes ending with status 1, a limit
# of model time from the command line, a series of failed runs only, and
# Ctrl-C keeping the finished runs.
# Usage: batch_guard.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
root="$2"
demo="$root/scenarios/demo"

run_batch() {  # options
  status=0
  "$batch" "$@" > "$work/out" 2> "$work/err" || status=$?
}

# --max-model-time: every bad value refused before any run, naming the option.
for value in 0 -1 0.0009 1800001 nan inf 1e400 abc '' 5s; do
  run_batch --dir "$demo" --max-model-time "$value"
  [ "$status" -eq 2 ] || fail "--max-model-time '$value': exit status $status"
  grep -qF -- "--max-model-time" "$work/err" || fail "--max-model-time '$value': $(cat "$work/err")"
  [ -s "$work/out" ] && fail "--max-model-time '$value': the series ran"
done
run_batch --dir "$demo" --max-model-time 1800000
[ "$status" -eq 0 ] || fail "--max-model-time 1800000: exit status $status ($(cat "$work/err"))"

# A limit the demo raid cannot meet fails every run; no run completed, so
# no report on stdout and no report file, but the table of runs is written.
run_batch --dir "$demo" --runs 2 --max-model-time 0.5 --report "$work/limit.txt" --csv "$work/limit.csv"
[ "$status" -eq 1 ] || fail "limit reached: exit status $status"
[ "$(grep -c 'Model time limit reached: the run did not end within max_model_time = 0.5 s' "$work/err")" -eq 2 ] \
  || fail "limit reached: $(cat "$work/err")"
[ "$(cat "$work/out")" = "No run completed: all 2 runs failed" ] || fail "limit reached: stdout: $(cat "$work/out")"
[ -e "$work/limit.txt" ] && fail "limit reached: a report file was written"
[ "$(wc -l < "$work/limit.csv")" -eq 3 ] || fail "limit reached: the table lacks its rows"

# A war.ini with a syntax error: the same, and an existing report file stays.
mkdir -p "$work/broken"
printf '[tth\nname = "R"\n' > "$work/broken/war.ini"
printf 'old report\n' > "$work/old.txt"
run_batch --dir "$work/broken" --runs 3 --report "$work/old.txt"
[ "$status" -eq 1 ] || fail "all failed: exit status $status"
grep -q 'Количество испытаний' "$work/out" && fail "all failed: a report on stdout"
[ "$(cat "$work/out")" = "No run completed: all 3 runs failed" ] || fail "all failed: stdout: $(cat "$work/out")"
[ "$(cat "$work/old.txt")" = "old report" ] || fail "all failed: the report file was changed"

# Every output into a folder that does not exist: refused before the first
# run, naming the option and the path, and every other output left intact.
mkdir -p "$work/kept"
for option in --log --report --trace --csv; do
  for name in run.log report.txt trace.txt runs.csv; do printf 'old %s\n' "$name" > "$work/kept/$name"; done
  others=()
  for pair in --log:run.log --report:report.txt --trace:trace.txt --csv:runs.csv; do
    [ "${pair%%:*}" = "$option" ] || others+=("${pair%%:*}" "$work/kept/${pair#*:}")
  done
  run_batch --dir "$demo" "${others[@]}" "$option" "$work/absent/out.txt"
  [ "$status" -eq 2 ] || fail "$option in no folder: exit status $status"
  grep -qxF "kelmora-batch: $option: cannot write '$work/absent/out.txt': the folder does not exist" "$work/err" \
    || fail "$option in no folder: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$option in no folder: the series ran"
  for name in run.log report.txt trace.txt runs.csv; do
    [ "$(cat "$work/kept/$name")" = "old $name" ] || fail "$option in no folder: $name was changed"
  done
  [ "$(ls -A "$work/kept" | wc -l)" -eq 4 ] || fail "$option in no folder: files left behind: $(ls -A "$work/kept")"
done
# A folder given as the file, and a folder that cannot be written to.
run_batch --dir "$demo" --csv "$work/kept"
[ "$status" -eq 2 ] || fail "--csv a folder: exit status $status"
grep -qF -- "--csv: cannot write '$work/kept': Is a directory" "$work/err" || fail "--csv a folder: $(cat "$work/err")"
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$work/locked" && chmod 500 "$work/locked"
  run_batch --dir "$demo" --report "$work/locked/report.txt"
  [ "$status" -eq 2 ] || fail "--report in a locked folder: exit status $status"
  grep -qF -- "--report: cannot write '$work/locked/report.txt': Permission denied" "$work/err" \
    || fail "--report in a locked folder: $(cat "$work/err")"
  chmod 700 "$work/locked"
fi

# A full disk, for every output and for standard output: status 1 and a
# message, after the series ran.
for option in --log --report --trace --csv; do
  run_batch --dir "$demo" "$option" /dev/full
  [ "$status" -eq 1 ] || fail "$option /dev/full: exit status $status"
  grep -qF "cannot write '/dev/full': No space left on device" "$work/err" || fail "$option /dev/full: $(cat "$work/err")"
done
status=0
"$batch" --dir "$demo" > /dev/full 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "stdout /dev/full: exit status $status"
grep -qxF "kelmora-batch: cannot write standard output: No space left on device" "$work/err" \
  || fail "stdout /dev/full: $(cat "$work/err")"

# Ctrl-C during a long series: the run under way is abandoned, the finished
# ones reported and written, status 130.
interrupt() {  # signal
  local signal="$1"
  rm -f "$work/int.csv" "$work/int.csv.partial" "$work/int.txt"
  "$batch" --dir "$root/scenarios/large" --runs 1000 --csv "$work/int.csv" --report "$work/int.txt" \
    > "$work/out" 2> "$work/err" &
  local pid=$!
  wait_for_lines "$work/int.csv.partial" 2
  kill "-$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 130 ] || fail "$signal: exit status $status ($(cat "$work/err"))"
  local done
  done="$(sed -n 's/^Interrupted after \([0-9]*\) of 1000 runs$/\1/p' "$work/out")"
  [ -n "$done" ] || { fail "$signal: no interrupted line: $(head -3 "$work/out")"; return; }
  [ "$done" -ge 1 ] && [ "$done" -lt 1000 ] || fail "$signal: $done runs"
  grep -qxF "Количество испытаний: $done.00" "$work/out" || fail "$signal: no report of $done runs"
  [ -f "$work/int.txt" ] || fail "$signal: no report file"
  [ "$(($(wc -l < "$work/int.csv") - 1))" -eq "$done" ] || fail "$signal: the table lacks the finished rows"
  grep -qF 'continue the series with --seed' "$work/out" || fail "$signal: no continuation line"
  # The same bytes as a series of just those runs: nothing of the abandoned
  # run is in, and the continuation starts with it.
  tail -n +2 "$work/out" > "$work/int.out"
  "$batch" --dir "$root/scenarios/large" --runs "$done" --csv "$work/n.csv" > "$work/n.out" 2> /dev/null || true
  cmp -s "$work/int.out" "$work/n.out" || fail "$signal: the report differs from that of $done runs"
  cmp -s "$work/int.csv" "$work/n.csv" || fail "$signal: the table differs from that of $done runs"
}
interrupt INT
interrupt TERM
interrupt HUP

# A second Ctrl-C ends at once, even while the first one is being handled.
"$batch" --dir "$root/scenarios/large" --runs 1000 > /dev/null 2>&1 &
pid=$!
sleep 1
kill -INT "$pid"; kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "second Ctrl-C: exit status $status"

finish "guard checks passed"
