# SPDX-License-Identifier: GPL-3.0-or-later
# A series spread over MPI processes, alone or each with threads of its own:
# the same stdout, messages, status, report, table and run log as one
# process on one thread for 2 and 3 processes of 1 and 2 threads, for a
# series, --first-run, more threads than runs, runs that fail (some, or all
# with the place of the error) and a sweep with failed runs; the classic
# generator and the event trace refused; Ctrl-C and SIGTERM.
# Usage: batch_mpi.sh <kelmora-batch> <source root>
source "$(dirname "$0")/common.bash" "$1"
root="$2"
fixture="$root/tests/golden/repulse"
dir="$fixture"

if ! command -v mpirun > /dev/null; then
  echo "mpirun is not installed: skipped"
  exit 77
fi
# CI runs as root; one machine, no ssh, shared-memory transport only.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export OMPI_MCA_btl=self,vader OMPI_MCA_plm_rsh_agent=
# Under AddressSanitizer: Open MPI keeps its start-up allocations, in
# components it has unloaded by the end, so no suppression can name them.
# Leak checking of the tool itself is left to the single-process tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A build without MPI says so under mpirun; nothing more to check then.
mpirun --oversubscribe -np 2 "$batch" --dir "$fixture" --rng philox --runs 1 > /dev/null 2> "$work/probe" || true
if grep -q "MPI is not available" "$work/probe"; then
  echo "kelmora-batch is built without MPI: skipped"
  exit 77
fi

# series <processes> <threads> <name> <options...>: outputs in $work/<name>.*,
# the status in $work/<name>.status and the tool's own messages (mpirun adds
# its notes to stderr) in $work/<name>.messages; %name% in an option is
# replaced by the name.
series() {
  local processes="$1" threads="$2" name="$3"
  shift 3
  local launch=()
  [ "$processes" -gt 1 ] && launch=(mpirun --oversubscribe -np "$processes")
  local status=0
  "${launch[@]}" "$batch" --dir "$dir" --rng philox --seed 11 --jobs "$threads" --report "$work/$name.report" \
    --csv "$work/$name.csv" --log "$work/$name.log" "${@//%name%/$name}" > "$work/$name.out" 2> "$work/$name.err" || status=$?
  echo "$status" > "$work/$name.status"
  grep '^kelmora-batch:' "$work/$name.err" > "$work/$name.messages"
}
# The log without its time stamps ("dd/mm/yyyy hh:mm:ss ").
untimed() { cut -c21- "$1"; }

same_outputs() {
  local a="$1" b="$2"
  for ext in status messages out report csv sweep; do
    [ -e "$work/$a.$ext" ] || [ -e "$work/$b.$ext" ] || continue
    cmp -s "$work/$a.$ext" "$work/$b.$ext" || fail "$b.$ext differs from $a.$ext"
  done
  cmp -s <(untimed "$work/$a.log") <(untimed "$work/$b.log") || fail "$b.log differs from $a.log"
  [ -e "$work/$b.csv.partial" ] && fail "$b left its partial table behind"
  return 0
}

# The jobs compared with one process on one thread, as processes x threads:
# processes alone, and processes each with threads of their own (the runs
# handed out to the threads of all processes from one list).
layouts=(2x1 3x1 2x2 3x2)
# every <name> <options...>: the call in one process on one thread, then in
# every layout, each compared with it.
every() {
  local name="$1"
  shift
  series 1 1 "${name}1" "$@"
  for layout in "${layouts[@]}"; do
    series "${layout%x*}" "${layout#*x}" "$name$layout" "$@"
    same_outputs "${name}1" "$name$layout"
  done
  return 0
}

every plain --runs 9
[ "$(cat "$work/plain1.status")" = 0 ] || fail "one process: $(cat "$work/plain1.err")"
[ -s "$work/plain1.log" ] || fail "the fixture writes no run log: the log comparison proves nothing"

# A series going on from run 5.
every from --runs 4 --first-run 5
head -2 "$work/from3x2.csv" | tail -1 | grep -q '^5,11:5,' || fail "--first-run 5: the table does not start at run 5"

# More threads in all than runs: the idle ones just finish.
every few --runs 2

# Failed runs: a limit of model time that some runs do not meet. As in one
# process the series goes on past them, names each on standard error in run
# order, keeps their rows, leaves them out of every figure, status 1.
dir="$work/limited"
mkdir "$dir"
{ cat "$fixture/war.ini"; printf '\n[run]\nsection_type = "run"\nmax_model_time = 600\n'; } > "$dir/war.ini"
every failing --runs 8 --set run.max_model_time=60
[ "$(cat "$work/failing1.status")" = 1 ] || fail "failed runs: status $(cat "$work/failing1.status"), expected 1"
[ "$(grep -c '^kelmora-batch: run [0-9]*: Model time limit' "$work/failing1.messages")" -ge 2 ] ||
  fail "the fixture has fewer than two failed runs: $(cat "$work/failing1.err")"
grep -q '^Failed runs: [0-9] of 8 (the figures are over the [0-9] completed runs)' "$work/failing1.out" ||
  fail "failed runs: no count of them in $(head -3 "$work/failing1.out")"

# A sweep of 4 variants with failed runs in the last two: counted, named on
# standard error and the sweep goes on.
every swept --runs 5 --first-run 2 --sweep run.max_model_time=600,60 --sweep set_sam.destroyP=0.5,0.9 \
  --sweep-csv "$work/%name%.sweep"
[ "$(cat "$work/swept1.status")" = 1 ] || fail "sweep: status $(cat "$work/swept1.status"), expected 1"
grep -q '^kelmora-batch: variant 3, run [0-9]*: Model time limit' "$work/swept1.messages" ||
  fail "the sweep fixture has no failed run: $(cat "$work/swept1.err")"
grep -q '^Variant 3 ([0-4] runs, [1-5] failed left out)' "$work/swept1.out" ||
  fail "the failed runs of variant 3 are not left out: $(grep '^Variant' "$work/swept1.out")"

# Every run fails on a value of war.ini: the message names the place of the
# error, which must travel with the record from the process that met it.
dir="$work/refusing"
mkdir "$dir"
sed 's/^destroyP *= *[0-9.]*/destroyP = 7/' "$fixture/war.ini" > "$dir/war.ini"
every refusing --runs 4
grep -q '^kelmora-batch: run 4: Bad value of "destroyP".* (section \[' "$work/refusing1.messages" ||
  fail "the failing fixture names no place: $(cat "$work/refusing1.err")"
grep -q '^No run completed: all 4 runs failed' "$work/refusing1.out" ||
  fail "the failing fixture: $(head -3 "$work/refusing1.out")"
dir="$fixture"

# Refused before any run, with status 2 and a message naming the way out.
refused() {
  local what="$1" expected="$2"
  shift 2
  mpirun --oversubscribe -np 2 "$batch" --dir "$fixture" --runs 3 "$@" > "$work/refused.out" 2> "$work/refused.err"
  local status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status, expected 2"
  grep -q -- "$expected" "$work/refused.err" || fail "$what: no message naming $expected"
  [ -s "$work/refused.out" ] && fail "$what: a report was printed"
  return 0
}
refused "classic generator" "--rng philox"
refused "classic generator, sweep" "--rng philox" --sweep set_sam.destroyP=0.5,0.9
refused "event trace" "--trace" --rng philox --trace "$work/refused.trace"
refused "unwritable table" "$work/none/runs.csv" --rng philox --csv "$work/none/runs.csv"
refused "unwritable report" "$work/none/report.txt" --rng philox --report "$work/none/report.txt"
refused "unwritable comparison" "$work/none/table.csv" --rng philox --sweep set_sam.destroyP=0.5,0.9 \
  --sweep-csv "$work/none/table.csv"

# Ctrl-C of the launcher, processes with two threads each: the job ends as
# one process does, the runs added before the stopped one reported and
# written, exactly as a series of just those runs. mpirun passes the signal on to the processes; its own status
# after a signal is 1 whatever they return. Waits on the partial table.
# interrupt <name> <how>: how = launcher (signal mpirun) or processes.
interrupt() {
  local name="$1" how="$2"
  mpirun --oversubscribe -np 2 "$batch" --dir "$root/scenarios/large" --rng philox --runs 1000 --jobs 2 \
    --csv "$work/$name.csv" --report "$work/$name.report" > "$work/$name.out" 2> "$work/$name.err" &
  local pid=$!
  for _ in $(seq 900); do
    [ "$(cat "$work/$name.csv.partial" 2> /dev/null | wc -l)" -ge 3 ] && break
    sleep 0.1
  done
  if [ "$how" = launcher ]; then
    kill -INT "$pid"
  else
    # SIGTERM to each process, as a batch system's cancel sends it.
    kill -TERM $(pgrep -P "$pid")
  fi
  status=0
  timeout 120 tail --pid="$pid" -f /dev/null || fail "$name: the job did not end"
  wait "$pid" || status=$?
  local runs
  runs="$(sed -n 's/^Interrupted after \([0-9]*\) of 1000 runs$/\1/p' "$work/$name.out")"
  if [ -z "$runs" ]; then
    fail "$name: no interrupted line: $(head -3 "$work/$name.out") $(cat "$work/$name.err")"
    return
  fi
  "$batch" --dir "$root/scenarios/large" --rng philox --runs "$runs" --csv "$work/n.csv" \
    --report "$work/n.report" > "$work/n.out" 2> /dev/null
  cmp -s <(tail -n +2 "$work/$name.out") "$work/n.out" || fail "$name: stdout differs from a series of $runs runs"
  cmp -s "$work/$name.csv" "$work/n.csv" || fail "$name: the table differs from that of $runs runs"
  cmp -s "$work/$name.report" "$work/n.report" || fail "$name: the report differs from that of $runs runs"
  [ -e "$work/$name.csv.partial" ] && fail "$name: the partial table was left"
  return 0
}
interrupt launcher launcher
[ "$status" -ne 0 ] || fail "Ctrl-C of mpirun: status 0"
interrupt processes processes
[ "$status" -eq 130 ] || fail "SIGTERM to the processes: status $status, expected 130"

finish "MPI series and sweep: identical outputs for 1, 2 and 3 processes, refusals, Ctrl-C"
