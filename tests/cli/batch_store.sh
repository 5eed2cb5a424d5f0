#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The study store of kelmora-batch (--store): a stored series' outputs
# written again byte for byte, for both generators and on threads; a study
# extended twice equals one series of the whole length, also after war.ini
# was broken meanwhile (it goes on from the files it read); the list; files
# that are not a store refused untouched; a storing series killed (SIGKILL)
# at random points keeps a whole store holding the first runs of the series,
# exactly as an uninterrupted series computed them.
# Usage: batch_store.sh <kelmora-batch> <source root>
source "$(dirname "$0")/common.bash" "$1"
root="$2"
python=/usr/bin/python3
$python -c 'import sqlite3' 2> /dev/null || { echo "no sqlite3 module in $python"; exit 77; }

cp -r "$root/tests/golden/escorted_raid" "$work/scenario"
dir="$work/scenario"

# run <name> <options...>: stdout, stderr and status in $work/<name>.*.
run() {
  local name="$1"
  shift
  local status=0
  "$batch" "$@" > "$work/$name.out" 2> "$work/$name.err" || status=$?
  echo "$status" > "$work/$name.status"
}

# The stored study's outputs are those of the command that made it, but for
# the line naming the study.
for case in "philox --rng philox --seed 11 --runs 30 --jobs 2" "classic --seed 5 --runs 12" \
  "overrides --rng philox --runs 9 --set set_radar.maxR=30000 --set set_radar.beta=45 --max-model-time 600"; do
  set -- $case
  name=$1
  shift
  run "$name" --dir "$dir" "$@" --csv "$work/$name.csv" --report "$work/$name.report" --store "$work/$name.db"
  [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: status $(cat "$work/$name.status"): $(cat "$work/$name.err")"
  grep -qx "Study 1 stored in $work/$name.db" "$work/$name.out" || fail "$name: the study's id is not printed"
  run "$name.again" --store "$work/$name.db" --study 1 --csv "$work/$name.again.csv" \
    --report "$work/$name.again.report"
  grep -vx "Study 1 stored in $work/$name.db" "$work/$name.out" > "$work/$name.expected"
  for ext in csv report; do
    cmp -s "$work/$name.$ext" "$work/$name.again.$ext" || fail "$name: the stored study's $ext differs"
  done
  cmp -s "$work/$name.expected" "$work/$name.again.out" || fail "$name: the stored study's report differs"
done

# Extended twice, with war.ini broken before the extensions: one series of
# 50 runs.
run whole --dir "$dir" --rng philox --seed 3 --runs 50 --csv "$work/whole.csv" --report "$work/whole.report"
run part --dir "$dir" --rng philox --seed 3 --runs 20 --jobs 3 --store "$work/ext.db"
cp "$dir/war.ini" "$work/war.ini.kept"
printf '[run]\nbroken broken\n' >> "$dir/war.ini"
run ext1 --store "$work/ext.db" --study 1 --runs 10
run ext2 --store "$work/ext.db" --study 1 --runs 20 --jobs 2 --csv "$work/ext2.csv" --report "$work/ext2.report"
for name in part ext1 ext2; do
  [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: status $(cat "$work/$name.status"): $(cat "$work/$name.err")"
done
for ext in csv report out; do
  cmp -s "$work/whole.$ext" "$work/ext2.$ext" || fail "the study extended twice: its $ext differs from one series"
done
cp "$work/war.ini.kept" "$dir/war.ini"

# The list: one line per study, its id first.
run list --store "$work/ext.db" --list
[ "$(cat "$work/list.status")" = 0 ] || fail "--list: status $(cat "$work/list.status")"
printf '1\t*\t%s\tphilox 3\t1 x 50\tcomplete\n' "$dir" > "$work/list.pattern"
[[ "$(cat "$work/list.out")" == $(cat "$work/list.pattern" | sed 's/\\t/\t/g') ]] ||
  fail "--list printed: $(cat "$work/list.out")"

# Refused before any run, the file left as it was.
refused() {  # name file expected-message options...
  local name="$1" file="$2" expected="$3"
  shift 3
  local before had_log=no
  before=$(sha256sum < "$file")
  [ -e "$file-wal" ] && had_log=yes
  run "$name" --store "$file" "$@"
  [ "$(cat "$work/$name.status")" = 2 ] || fail "$name: status $(cat "$work/$name.status")"
  grep -qF "$expected" "$work/$name.err" || fail "$name: said $(cat "$work/$name.err")"
  [ "$before" = "$(sha256sum < "$file")" ] || fail "$name: the file was changed"
  [ $had_log = yes ] || [ ! -e "$file-wal" ] || fail "$name: the file got a write-ahead log"
}
refused foreign "$work/whole.csv" "not a Kelmora study store" --dir "$dir" --runs 2
$python - "$work/newer.db" << 'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA application_id = 1263291731")
db.execute("PRAGMA user_version = 9")
db.execute("CREATE TABLE study (id INTEGER)")
db.commit()
PY
refused newer "$work/newer.db" "newer Kelmora (store schema 9" --dir "$dir" --runs 2
refused absent-study "$work/ext.db" "holds no study 7" --study 7
refused classic-extended "$work/classic.db" "only a philox series" --study 1 --runs 2

# Killed at random points while storing: the store is whole and holds the
# series' first runs, exactly. The reference is one uninterrupted series.
run reference --dir "$dir" --rng philox --seed 9 --runs 8000 --store "$work/reference.db"
[ "$(cat "$work/reference.status")" = 0 ] || fail "the reference series: $(cat "$work/reference.err")"
for kill in $(seq 10); do
  store="$work/killed$kill.db"
  "$batch" --dir "$dir" --rng philox --seed 9 --runs 8000 --jobs $((kill % 2 + 1)) --quiet --store "$store" \
    > /dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.2f", 0.3 + rand() * 3.7 }')"
  kill -KILL "$pid"
  wait "$pid" 2> /dev/null
  $python - "$store" "$work/reference.db" << 'PY' || fail "killed series $kill: see above"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
check = db.execute("PRAGMA integrity_check").fetchall()
if check != [("ok",)]:
    sys.exit(f"integrity check: {check}")
db.execute("ATTACH ? AS ref", (sys.argv[2],))
runs = [r for (r,) in db.execute("SELECT run FROM run WHERE study = 1 ORDER BY run")]
if runs != list(range(1, len(runs) + 1)):
    sys.exit("the runs kept are not the first ones")
if len(runs) > 8000:
    sys.exit("the reference is too short")
columns = "run, start_kind, start_seed, start_run, failed, kills, breakthrough, duration, error, repeat_of"
differ = db.execute(f"SELECT {columns} FROM main.run WHERE study = 1 EXCEPT "
                    f"SELECT {columns} FROM ref.run WHERE study = 1 AND run <= ?", (len(runs),)).fetchall()
values = ("SELECT v.run, v.position, q.for_object, q.object, q.label, v.value FROM {0}.value v "
          "JOIN {0}.quantity q ON q.id = v.quantity WHERE v.study = 1 AND v.run <= ?")
kept = db.execute(values.format("main"), (len(runs),)).fetchall()
expected = db.execute(values.format("ref"), (len(runs),)).fetchall()
if differ or sorted(kept) != sorted(expected):
    sys.exit(f"the {len(runs)} runs kept differ from the series' first runs")
print(f"killed series: {len(runs)} runs kept, whole")
PY
done

finish "the study store keeps, writes again, extends and survives being killed"
