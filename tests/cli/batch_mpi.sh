# A series spread over MPI processes: the same stdout, report, table and
# run log for 1, 2 and 3 processes, --first-run with several processes, the
# classic generator and the event trace refused, more processes than runs.
# Usage: batch_mpi.sh <kelmora-batch> <source root>
source "$(dirname "$0")/common.bash" "$1"
root="$2"
fixture="$root/tests/golden/repulse"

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

# series <processes> <name> <options...>: outputs in $work/<name>.*
series() {
  local processes="$1" name="$2"
  shift 2
  local launch=()
  [ "$processes" -gt 1 ] && launch=(mpirun --oversubscribe -np "$processes")
  "${launch[@]}" "$batch" --dir "$fixture" --rng philox --seed 11 --report "$work/$name.report" \
    --csv "$work/$name.csv" --log "$work/$name.log" "$@" > "$work/$name.out" 2> "$work/$name.err"
}
# The log without its time stamps ("dd/mm/yyyy hh:mm:ss ").
untimed() { cut -c21- "$1"; }

same_outputs() {
  local a="$1" b="$2"
  for ext in out report csv; do
    cmp -s "$work/$a.$ext" "$work/$b.$ext" || fail "$b.$ext differs from $a.$ext"
  done
  cmp -s <(untimed "$work/$a.log") <(untimed "$work/$b.log") || fail "$b.log differs from $a.log"
  [ -e "$work/$b.csv.partial" ] && fail "$b left its partial table behind"
  return 0
}

series 1 p1 --runs 9 || fail "one process: status $?"
[ -s "$work/p1.log" ] || fail "the fixture writes no run log: the log comparison proves nothing"
for processes in 2 3; do
  series "$processes" "p$processes" --runs 9 || fail "$processes processes: status $?"
  same_outputs p1 "p$processes"
done

# A series going on from run 5, over 3 processes.
series 1 from1 --runs 4 --first-run 5 || fail "--first-run, one process: status $?"
series 3 from3 --runs 4 --first-run 5 || fail "--first-run, 3 processes: status $?"
same_outputs from1 from3
head -2 "$work/from3.csv" | tail -1 | grep -q '^5,11:5,' || fail "--first-run 5: the table does not start at run 5"

# More processes than runs: the idle ones just finish.
series 1 few1 --runs 2 || fail "two runs, one process: status $?"
series 3 few3 --runs 2 || fail "two runs, 3 processes: status $?"
same_outputs few1 few3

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
refused "event trace" "--trace" --rng philox --trace "$work/refused.trace"
refused "unwritable table" "$work/none/runs.csv" --rng philox --csv "$work/none/runs.csv"
refused "unwritable report" "$work/none/report.txt" --rng philox --report "$work/none/report.txt"

finish "MPI series: identical outputs for 1, 2 and 3 processes, refusals"
