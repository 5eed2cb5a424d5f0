#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of kelmora-batch: the report on standard output, the
# report file's bytes, the event trace, the run log and the exit statuses.
# Usage: batch_report.sh <kelmora-batch> <source root>
set -euo pipefail
source "$(dirname "$0")/common.bash" "$1"
root="$2"
expect_status() {
  local expected="$1" actual="$2" what="$3"
  [ "$actual" -eq "$expected" ] || fail "$what: exit status $actual, expected $expected"
}

# A scenario that ends at once: a protected object and a SAM site whose name
# is Windows-1251 text (ЗРК-1), as a war.ini written on Windows would hold it.
scenario="$work/scenario"
mkdir -p "$scenario"
{
  printf '; fixture\r\n[plant]\r\nsection_type = "tth"\r\nname = "Plant"\r\nclassid = "protected object"\r\n'
  printf '[sam]\r\nsection_type = "tth"\r\nname = "SAM"\r\nclassid = "ZRK"\r\n{objects.ini}\r\n'
} > "$scenario/war.ini"
printf '[o1]\nsection_type = "object"\nname = "Depot"\ntth = "Plant"\nX = 0\nY = 0\nZ = 0\n[o2]\nsection_type = "object"\nname = "\xc7\xd0\xca-1"\ntth = "SAM"\nX = 5000\nY = 0\nZ = 0\n' \
  > "$scenario/objects.ini"

broken="$work/broken"
mkdir -p "$broken"
printf '[s] x = 1\n' > "$broken/war.ini"

# Help, version and bad arguments.
status=0; "$batch" --help > "$work/out" 2> "$work/err" || status=$?
expect_status 0 "$status" "--help"
grep -q '^usage: kelmora-batch \[--runs N\]' "$work/out" || fail "--help shows no usage line"
status=0; "$batch" --version > "$work/out" 2> "$work/err" || status=$?
expect_status 0 "$status" "--version"
grep -q '^kelmora-batch [0-9]' "$work/out" || fail "--version shows no version"
for args in "--runs 0" "--runs 100001" "--runs x" "--runs 1.5" "--runs" "--bogus" "extra" "--log" "--dir="; do
  status=0
  # shellcheck disable=SC2086
  "$batch" $args > "$work/out" 2> "$work/err" || status=$?
  expect_status 2 "$status" "arguments '$args'"
  grep -q '^usage: kelmora-batch' "$work/err" || fail "arguments '$args': no usage line on standard error"
  [ -s "$work/out" ] && fail "arguments '$args': something on standard output"
done

# A clean series of three runs, started from another folder: file names
# given on the command line are relative to where the tool started.
start="$work/start"
mkdir -p "$start/out"
status=0
(cd "$start" && "$batch" --runs 3 --dir "$scenario" --report out/report.txt --trace trace.txt --log run.log \
  > "$work/stdout" 2> "$work/stderr") || status=$?
expect_status 0 "$status" "clean series"
# The scenario draws no random number, so every run starts where run 1 did
# and repeats it: that is the one thing said on standard error.
[ "$(cat "$work/stderr")" = "kelmora-batch: run 2 starts where run 1 did and repeats it: the series repeats a cycle of 1 run and has 1 distinct run of 3 (--rng philox avoids this)" ] \
  || fail "clean series wrote to standard error: $(cat "$work/stderr")"
[ -f "$scenario/trace.txt" ] || [ -f "$scenario/out/report.txt" ] && fail "output files written in DIR"

head -n 5 "$work/stdout" > "$work/head"
printf ';\n;Файл статистики моделирования\n;Сгенерировано программой Kelmora 0.9a\n;\n\n' | cmp -s - "$work/head" \
  || fail "report header: $(cat "$work/head")"
for line in 'Количество испытаний: 3.00' 'Вероятность прорыва: 0.00' 'МОЖ числа уничтоженных целей: 0.00' \
  'Продолжительность боя (мин): 0.00' 'ЗРК-1' "$(printf '\tПолучено ЦУ: 0.00')" \
  "$(printf '\tЭффективность: 0.00')"; do
  grep -qxF "$line" "$work/stdout" || fail "report lacks the line '$line'"
done
grep -q 'Depot' "$work/stdout" && fail "a protected object has statistics"

# The report file: the same lines in Windows-1251 with CR LF after each.
report="$start/out/report.txt"
if [ -f "$report" ]; then
  iconv -f cp1251 -t utf-8 "$report" | sed 's/\r$//' > "$work/report.utf8"
  # Standard output goes on after the report with a section of its own.
  sed '/^-- 95 % confidence intervals/,$d' "$work/stdout" | sed '$d' > "$work/stdout.report"
  cmp -s "$work/report.utf8" "$work/stdout.report" || fail "report file differs from standard output"
  lines=$(wc -l < "$report")
  crlf=$(grep -c $'\r$' "$report" || true)
  [ "$lines" -eq "$crlf" ] || fail "report file: $crlf of $lines lines end in CR LF"
  [ "$(tail -c 2 "$report" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || fail "report file does not end in CR LF"
  grep -q $'^\xc7\xd0\xca-1\r$' "$report" || fail "report file does not copy the object name byte for byte"
else
  fail "no report file at out/report.txt relative to the start folder"
fi

# The trace: RUN 1 to RUN 3 in order, every other line "<ms> <event> <class>".
trace="$start/trace.txt"
if [ -f "$trace" ]; then
  [ "$(grep '^RUN ' "$trace" | tr '\n' ' ')" = "RUN 1 RUN 2 RUN 3 " ] || fail "trace run markers: $(grep '^RUN ' "$trace")"
  bad=$(grep -Ecv '^(RUN [0-9]+|[0-9]+ [a-z_]+ T[A-Za-z]+)$' "$trace" || true)
  [ "$bad" -eq 0 ] || fail "trace has $bad malformed lines"
else
  fail "no trace file"
fi

# The run log: one line per set and "End of modeling" per run.
log="$start/run.log"
if [ -f "$log" ]; then
  [ "$(grep -c ' End of modeling$' "$log")" -eq 3 ] || fail "run log: $(cat "$log")"
  [ "$(grep -c ' SAM$' "$log")" -eq 3 ] || fail "run log lacks the set names"
else
  fail "no run log"
fi

# Failed runs' messages go to standard error; with no run completed there
# are no figures to report.
status=0
"$batch" --runs 2 --dir "$broken" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 1 "$status" "failing series"
grep -q '^kelmora-batch: run 1: Syntax error (file war.ini, line 1, section \[s\])$' "$work/stderr" || fail "failing series: $(cat "$work/stderr")"
grep -q '^kelmora-batch: run 2: Syntax error (file war.ini, line 1, section \[s\])$' "$work/stderr" || fail "failing series: second run not reported"
[ "$(cat "$work/stdout")" = "No run completed: all 2 runs failed" ] || fail "failing series: $(cat "$work/stdout")"

status=0
"$batch" --dir "$work/absent" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 2 "$status" "missing DIR"

# A folder without war.ini, named or the working one: refused before any run,
# with how to give a scenario and where the demonstration is.
mkdir "$work/no-scenario"
for where in "--dir $work/no-scenario" ""; do
  status=0
  # shellcheck disable=SC2086
  (cd "$work/no-scenario" && "$batch" $where > "$work/stdout" 2> "$work/stderr") || status=$?
  expect_status 2 "$status" "no war.ini ('$where')"
  [ -s "$work/stdout" ] && fail "no war.ini ('$where'): the series ran: $(cat "$work/stdout")"
  grep -q -- "holds no war.ini; give the scenario's folder with --dir DIR (the demonstration scenario is installed in /.*/kelmora/scenarios/demo)$" \
    "$work/stderr" || fail "no war.ini ('$where'): $(cat "$work/stderr")"
done

# Files that cannot be written.
status=0
"$batch" --dir "$scenario" --log "$work/absent/run.log" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 2 "$status" "unwritable log"
[ -s "$work/stdout" ] && fail "unwritable log: the series ran"
status=0
"$batch" --dir "$scenario" --trace "$work/absent/trace.txt" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 2 "$status" "unwritable trace"
status=0
"$batch" --dir "$scenario" --report "$work/absent/report.txt" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 2 "$status" "unwritable report"
# Refused before the first run, so that no series is lost to a typing error.
[ -s "$work/stdout" ] && fail "unwritable report: the series ran"
grep -q -- '--report: cannot write' "$work/stderr" || fail "unwritable report: no message"

# The bundled demo scenario loads and runs to its end.
status=0
"$batch" --dir "$root/scenarios/demo" > "$work/stdout" 2> "$work/stderr" || status=$?
expect_status 0 "$status" "demo scenario ($(cat "$work/stderr"))"
grep -qxF 'Количество испытаний: 1.00' "$work/stdout" || fail "demo scenario: no report"

finish "all checks passed"
