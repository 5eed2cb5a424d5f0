#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of what kelmora-batch does with its outputs when they are
# not plain new files: a reader of stdout that has gone, a pipe as --csv,
# two outputs or an output and the scenario naming one file, a symbolic
# link as output; and what a killed or twice interrupted series leaves.
# Every call is bounded in time: a hang fails the check instead of the run.
# Usage: batch_outputs.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
root="$2"
demo="$root/scenarios/demo"

run_batch() {  # options
  status=0
  timeout 60 "$batch" "$@" > "$work/out" 2> "$work/err" || status=$?
}

# Standard output whose reader closed before the tool wrote to it: the files
# are still written, the lost output is reported, the status is 1 (a signal
# would end the tool with 141 and no files).
/usr/bin/python3 - "$batch" "$demo" "$work" <<'PY' > "$work/pipe.status"
import os, subprocess, sys
batch, demo, work = sys.argv[1:]
read_end, write_end = os.pipe()
os.close(read_end)
with open(os.path.join(work, "pipe.err"), "wb") as err:
    done = subprocess.run([batch, "--dir", demo, "--runs", "20", "--csv", os.path.join(work, "pipe.csv"),
                           "--report", os.path.join(work, "pipe.txt")], stdout=write_end, stderr=err, timeout=120)
print(done.returncode)
PY
[ "$(cat "$work/pipe.status")" = 1 ] || fail "closed stdout: exit status $(cat "$work/pipe.status")"
grep -qF "kelmora-batch: cannot write standard output: Broken pipe" "$work/pipe.err" ||
  fail "closed stdout: $(cat "$work/pipe.err")"
[ -s "$work/pipe.txt" ] || fail "closed stdout: no report file"
[ "$(wc -l < "$work/pipe.csv")" -eq 21 ] || fail "closed stdout: the table lacks rows"

# A pipe as an output would block the end of the series until a reader came
# (Ctrl-C could not end the wait): refused before the first run.
mkfifo "$work/fifo"
for option in --csv --report --log --trace; do
  run_batch --dir "$demo" --runs 2 "$option" "$work/fifo"
  [ "$status" -eq 2 ] || fail "$option pipe: exit status $status"
  grep -qF "kelmora-batch: $option: cannot write '$work/fifo': a pipe or socket cannot be an output" "$work/err" ||
    fail "$option pipe: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$option pipe: the series ran"
done

# Outputs that would overwrite the scenario or one another: refused before
# the first run, naming both, every file left as it was. The scenario is a
# copy of the large one, whose war.ini includes sets.ini.
cp -r "$root/scenarios/large" "$work/scenario"
mkdir -p "$work/o/sub"
printf 'old\n' > "$work/o/kept.txt"
ln "$work/o/kept.txt" "$work/o/hardlink.txt"
ln -s "$work/scenario/sets.ini" "$work/o/sets-link.ini"
while IFS='|' read -r arguments message; do
  read -ra args <<< "$arguments"
  cp "$work/o/kept.txt" "$work/kept.before"
  run_batch --dir "$work/scenario" "${args[@]}"
  [ "$status" -eq 2 ] || fail "'$arguments': exit status $status"
  grep -qF -- "$message" "$work/err" || fail "'$arguments': $(cat "$work/err")"
  [ -s "$work/out" ] && fail "'$arguments': the series ran"
  cmp -s "$work/scenario/war.ini" "$root/scenarios/large/war.ini" || fail "'$arguments': war.ini was changed"
  cmp -s "$work/scenario/sets.ini" "$root/scenarios/large/sets.ini" || fail "'$arguments': sets.ini was changed"
  cmp -s "$work/o/kept.txt" "$work/kept.before" || fail "'$arguments': kept.txt was changed"
done <<CASES
--csv $work/scenario/war.ini|--csv: '$work/scenario/war.ini' is the scenario's file '$work/scenario/war.ini'
--report $work/scenario/../scenario/sets.ini|--report: '$work/scenario/sets.ini' is the scenario's file '$work/scenario/sets.ini'
--log $work/o/sets-link.ini|--log: '$work/scenario/sets.ini' is the scenario's file '$work/scenario/sets.ini'
--csv $work/o/new.csv --report $work/o/new.csv|--csv and --report name the same file '$work/o/new.csv'
--log $work/o/kept.txt --csv $work/o/sub/../kept.txt|--csv and --log name the same file '$work/o/kept.txt'
--report $work/o/kept.txt --trace $work/o/hardlink.txt|--trace and --report name the same file
CASES
# A device takes any number of writers, and gets no partial table beside it.
run_batch --dir "$demo" --csv /dev/null --report /dev/null
[ "$status" -eq 0 ] || fail "/dev/null twice: exit status $status ($(cat "$work/err"))"
[ -e /dev/null.partial ] && fail "/dev/null: a partial table was made in /dev"

# A symbolic link as output is written through: the file it names gets the
# table, the link stays; also when that file does not exist yet.
printf 'old\n' > "$work/o/real.csv"
ln -s real.csv "$work/o/link.csv"
ln -s absent.txt "$work/o/dangling.txt"
run_batch --dir "$demo" --runs 3 --csv "$work/o/link.csv" --report "$work/o/dangling.txt"
[ "$status" -eq 0 ] || fail "links: exit status $status ($(cat "$work/err"))"
[ -L "$work/o/link.csv" ] && [ -L "$work/o/dangling.txt" ] || fail "links: a link was replaced by a file"
[ "$(wc -l < "$work/o/real.csv")" -eq 4 ] || fail "links: the table did not reach the linked file"
[ -s "$work/o/absent.txt" ] || fail "links: the report did not reach the file the link names"
ls "$work/o" | grep -q '\.tmp\|\.partial' && fail "links: temporary files left: $(ls "$work/o")"

# A series killed outright keeps its finished runs' rows in <csv>.partial,
# row for row those of a series of just those runs. Waits on the rows.
# (Started without timeout, which cannot pass SIGKILL on: the loop bounds it.)
"$batch" --dir "$root/scenarios/large" --runs 1000 --csv "$work/killed.csv" > /dev/null 2>&1 &
pid=$!
wait_for_lines "$work/killed.csv.partial" 4
kill -KILL "$pid"
wait "$pid" || true
[ -e "$work/killed.csv" ] && fail "killed: the table appeared"
rows=$(($(wc -l < "$work/killed.csv.partial") - 1))
[ "$rows" -ge 3 ] || fail "killed: $rows rows in the partial table"
timeout 300 "$batch" --dir "$root/scenarios/large" --runs "$rows" --csv "$work/rows.csv" > /dev/null 2>&1 ||
  fail "killed: the comparison series failed"
cmp -s "$work/killed.csv.partial" "$work/rows.csv" || fail "killed: the partial table is not that of $rows runs"
# A series that ends writes its table and removes the partial one.
run_batch --dir "$demo" --runs 2 --csv "$work/whole.csv"
[ -e "$work/whole.csv" ] && [ ! -e "$work/whole.csv.partial" ] || fail "the partial table was left: $(ls "$work")"

# A second Ctrl-C ends at once and removes the trace's temporary file (tens
# of megabytes of a series never completed); the finished rows are kept.
# SIGTERM then SIGINT: two different signals, both delivered, where two
# SIGINTs sent at once may arrive as one.
mkdir -p "$work/t"
"$batch" --dir "$root/scenarios/large" --runs 1000 --trace "$work/t/trace.txt" \
  --csv "$work/t/runs.csv" > /dev/null 2>&1 &
pid=$!
wait_for_lines "$work/t/runs.csv.partial" 2
ls "$work/t" | grep -q '^trace\.txt\.tmp' || fail "second Ctrl-C: no temporary trace while running: $(ls "$work/t")"
kill -TERM "$pid"; kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "second Ctrl-C: exit status $status"
ls "$work/t" | grep -q 'tmp' && fail "second Ctrl-C: temporary files left: $(ls "$work/t")"
[ -e "$work/t/runs.csv.partial" ] || fail "second Ctrl-C: the finished rows were not kept"
[ -e "$work/t/trace.txt" ] && fail "second Ctrl-C: a trace was written"

finish "batch outputs: closed stdout, pipes refused, clashes refused, links written through, what kills leave"
