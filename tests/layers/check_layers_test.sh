#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check on small trees: each case is a set of files with their
# include lines, the exit status expected and a line the output must hold.
set -uo pipefail

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/case_harness.bash" "$here/check_layers.sh"

# case NAME STATUS EXPECTED_OUTPUT FILE=INCLUDE...
case_() {
    local name=$1 status=$2 expected=$3
    shift 3
    local tree=$work/$name
    mkdir -p "$tree"
    for entry in "$@"; do
        local file=${entry%%=*}
        mkdir -p "$tree/$(dirname "$file")"
        printf '#include "%s"\n' "${entry#*=}" >>"$tree/$file"
    done
    expect_check "$name" "$tree" "$status" "$expected"
}

case_ downward 0 "layers hold" \
    ui/W.cpp=core/D.h ui/W.cpp=stats/R.h batch/M.cpp=series/S.h series/S.cpp=scenario/L.h \
    scenario/L.cpp=air/A.h stats/R.cpp=core/D.h ground/G.cpp=core/D.h core/D.cpp=core/V.h
case_ ground_and_air_reach_each_other 0 "layers hold" ground/R.cpp=air/M.h air/M.cpp=ground/G.h
case_ kernel_reaching_up 1 'core/D.cpp:2: includes "ground/P.h"' core/D.cpp=core/V.h core/D.cpp=ground/P.h
case_ objects_reaching_the_loader 1 'air/M.cpp:1: includes "scenario/TTH.h"' air/M.cpp=scenario/TTH.h
case_ objects_and_stats_apart 1 'ground/Z.cpp:1: includes "stats/W.h"' ground/Z.cpp=stats/W.h
case_ front_ends_apart 1 'batch/M.cpp:1: includes "ui/W.h"' batch/M.cpp=ui/W.h
case_ unknown_target 1 'core/D.cpp:1: includes "extra/X.h"' core/D.cpp=extra/X.h
case_ folder_without_layer 1 "extra/: a folder of sources without a layer" extra/X.cpp=core/D.h
case_ tests_exempt 0 "layers hold" tests/T.cpp=ui/W.h bench/B.cpp=ui/W.h fuzz/F.cpp=batch/M.h

finish_cases
