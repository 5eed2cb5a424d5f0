#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of kelmora-batch on hostile input: scenarios that can
# never end, counts that would exhaust the memory, outputs that cannot be
# written. Each must end quickly with a non-zero status and a message, and
# never leave a file half-written or an existing file destroyed.
# Usage: batch_hostile.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
root="$2"

set_section() {  # section name classid [keys]
  printf '[%s]\nsection_type = "tth"\nname = "%s"\nclassid = "%s"\n%s' "$1" "$2" "$3" "${4:-}"
}
object_section() {  # section name set [keys]
  printf '[%s]\nsection_type = "object"\nname = "%s"\ntth = "%s"\nX = 0\nY = 0\nZ = 0\n%s' "$1" "$2" "$3" "${4:-}"
}
defence() {  # [radar keys] [SAM keys]
  set_section s_radar R Radar "${1:-}"
  set_section s_plant P "protected object"
  set_section s_sam Z ZRK "${2:-}"
  object_section o_radar Radar R
  object_section o_plant Plant P
  object_section o_sam Sam Z
}
raid() {  # counts [bomber keys]
  set_section s_base BA "bomber airfield"
  printf '[s_bomber]\nsection_type = "tth"\nname = "Bomber"\n%s' "${2:-minV = 200
maxV = 250
}"
  object_section o_base Base BA "$(printf 'X = 100000\naircraft_type = "Bomber"\nfighter_type = "none"\n%s' "$1")
"
}

# Runs the tool on a scenario; sets status, and the output in $work/out, $work/err.
run_scenario() {  # folder, then options
  local dir="$1"; shift
  status=0
  "$batch" --dir "$dir" "$@" > "$work/out" 2> "$work/err" || status=$?
}

# Scenarios that are refused or bounded: exit status 1 and the message.
check_failure() {  # name message
  local name="$1" message="$2" dir="$work/$1"
  local start=$SECONDS
  run_scenario "$dir"
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
  grep -qF "kelmora-batch: run 1: $message" "$work/err" || fail "$name: stderr: $(head -c 300 "$work/err")"
  # About a second in a normal build; the margin is for sanitizer builds.
  [ $((SECONDS - start)) -le 120 ] || fail "$name: took $((SECONDS - start)) s"
}

mkdir -p "$work/radars_only" "$work/still_bombers" "$work/many_bombers" "$work/many_channels" "$work/long_period" \
  "$work/bom" "$work/cycle"
defence > "$work/radars_only/war.ini"
{ defence; raid "aircrafts = 1
fighters = 0" "maxV = 0
"; } > "$work/still_bombers/war.ini"
{ defence; raid "aircrafts = 2000000000
fighters = 0"; } > "$work/many_bombers/war.ini"
defence "" "num_channels = 1000000000
" > "$work/many_channels/war.ini"
defence "view_period = 99999999999
" > "$work/long_period/war.ini"

limit='Model time limit reached: the run did not end within max_model_time = 172800 s'
check_failure radars_only "$limit"
check_failure still_bombers "$limit"
check_failure many_bombers 'Bad value of "aircrafts" in set "Base": not a count of aircraft (0 to 10000)'
check_failure many_channels 'Bad value of "num_channels" in set "Z": not a count of fire channels (-1000 to 1000)'
check_failure long_period 'Bad value of "view_period" in set "R": must be a period between looks'

# A byte-order mark is accepted; an include cycle is refused with the chain
# on the line after the message.
{ printf '\xef\xbb\xbf'; set_section s_plant P "protected object"; object_section o_plant Plant P; } > "$work/bom/war.ini"
run_scenario "$work/bom"
[ "$status" -eq 0 ] || fail "byte-order mark: exit status $status ($(cat "$work/err"))"
printf '{a.ini}\n' > "$work/cycle/war.ini"
printf '{war.ini}\n' > "$work/cycle/a.ini"
run_scenario "$work/cycle" --log "$work/cycle.log"
[ "$status" -eq 1 ] || fail "include cycle: exit status $status"
grep -qxF 'kelmora-batch: run 1: Parse error (file a.ini, line 1)' "$work/err" \
  || fail "include cycle: stderr: $(cat "$work/err")"
grep -qxF 'include cycle: war.ini -> a.ini -> war.ini' "$work/err" || fail "include cycle: no chain on stderr"
sed 's/^[0-9/]* [0-9:]* //' "$work/cycle.log" > "$work/cycle.messages"
printf 'Parse error\ninclude cycle: war.ini -> a.ini -> war.ini\n' | cmp -s - "$work/cycle.messages" \
  || fail "include cycle: run log: $(cat "$work/cycle.log")"

# The message first, as scripts match it, then where it was met.
mkdir -p "$work/typed" "$work/fifo" "$work/empty" "$work/twins"
{ defence; printf '[o_depot]\nsection_type = "object"\nname = 5\ntth = "P"\nX = 0\nY = 0\nZ = 0\n'; } \
  > "$work/typed/war.ini"
check_failure typed 'Wrong type (section [o_depot], key name)'

# An included FIFO is refused at once instead of waiting for a writer; a
# file with no object is refused instead of reported as a run without
# losses.
{ set_section s_plant P "protected object"; printf '{pipe.ini}\n'; object_section o_plant Plant P; } \
  > "$work/fifo/war.ini"
mkfifo "$work/fifo/pipe.ini"
status=0
timeout 60 "$batch" --dir "$work/fifo" > "$work/out" 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "FIFO include: exit status $status"
grep -qF 'kelmora-batch: run 1: Cannot open file "pipe.ini": not a regular file' "$work/err" \
  || fail "FIFO include: $(cat "$work/err")"
: > "$work/empty/war.ini"
check_failure empty 'No objects in the scenario: war.ini'

# A sector width that once turned its bounds for ever is refused before the
# first run.
start=$SECONDS
run_scenario "$root/scenarios/demo" --set "set_sam.gamma=-1$(printf '0%.0s' {1..30})"
[ "$status" -eq 2 ] || fail "negative gamma: exit status $status"
grep -qF 'Bad value of "gamma" in set' "$work/err" || fail "negative gamma: $(cat "$work/err")"
[ $((SECONDS - start)) -le 60 ] || fail "negative gamma: took $((SECONDS - start)) s"

# The aircraft a run may hold depend on how long it may last: 400 bombers
# are too many for the default 48 hours, but not for a minute of the
# front end's limit, which the check of --set before the first run also
# applies; an override that brings a scenario over the limit is refused
# before the first run.
mkdir -p "$work/crowd"
{ defence; raid "aircrafts = 400
fighters = 0"; } > "$work/crowd/war.ini"
check_failure crowd 'Bad value of "aircrafts" in set "Base": 400 aircraft in a run that may last 172800 s (max_model_time) are more than the 15000 aircraft-hours'
run_scenario "$work/crowd" --max-model-time 60 --set o_base.fighters=1
[ "$status" -eq 1 ] || fail "crowd for a minute: exit status $status"
grep -qF 'Model time limit reached: the run did not end within max_model_time = 60 s' "$work/err" \
  || fail "crowd for a minute: $(cat "$work/err")"
run_scenario "$work/crowd" --max-model-time 5400 --set o_base.aircrafts=10000 --set o_base.fighters=1
[ "$status" -eq 2 ] || fail "crowd for an hour: exit status $status"
grep -qF 'lower max_model_time to 5399 s or less' "$work/err" || fail "crowd for an hour: $(cat "$work/err")"

# Objects that share a name are run, with a warning that their figures are
# added together.
{ set_section s_plant P "protected object"; object_section o_a Plant P; object_section o_b Plant P; } \
  > "$work/twins/war.ini"
run_scenario "$work/twins"
[ "$status" -eq 0 ] || fail "shared names: exit status $status"
grep -qxF 'kelmora-batch: warning: Objects share the name "Plant" (sections [o_a], [o_b]): their statistics are added together' \
  "$work/err" || fail "shared names: $(cat "$work/err")"

# Outputs on a full disk: a message and a non-zero status, never success.
demo="$root/scenarios/demo"
for option in --report --csv --trace; do
  run_scenario "$demo" "$option" /dev/full
  [ "$status" -ne 0 ] || fail "$option /dev/full: exit status 0"
  grep -qF "cannot write '/dev/full': No space left on device" "$work/err" || fail "$option /dev/full: $(cat "$work/err")"
done

# A write that fails half-way (a file size limit of 1 KiB, which the table
# and the trace of two runs exceed) leaves the existing files as they were,
# and no temporary file beside them.
mkdir -p "$work/kept"
for name in runs.csv trace.txt; do printf 'old %s\n' "$name" > "$work/kept/$name"; done
status=0
(ulimit -f 1; trap '' XFSZ; "$batch" --dir "$demo" --runs 2 --csv "$work/kept/runs.csv" --trace "$work/kept/trace.txt" \
  > /dev/null 2> "$work/err") || status=$?
[ "$status" -ne 0 ] || fail "size-limited outputs: exit status 0"
for name in runs.csv trace.txt; do
  [ "$(cat "$work/kept/$name")" = "old $name" ] || fail "size-limited outputs: $name was changed"
  grep -qF "cannot write '$work/kept/$name': File too large" "$work/err" || fail "size-limited $name: $(cat "$work/err")"
done
[ "$(ls "$work/kept" | wc -l)" -eq 2 ] || fail "size-limited outputs left files behind: $(ls "$work/kept")"

# A refused start leaves an existing trace file as it was.
printf 'old trace\n' > "$work/kept/trace.txt"
run_scenario "$demo" --trace "$work/kept/trace.txt" --log "$work/absent/run.log"
[ "$status" -eq 2 ] || fail "refused start: exit status $status"
[ "$(cat "$work/kept/trace.txt")" = "old trace" ] || fail "refused start: the trace file was changed"

finish "hostile input checks passed"
