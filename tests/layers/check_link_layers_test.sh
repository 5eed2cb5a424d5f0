#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The link-layer check on small libraries: each case gives the functions each
# library defines and calls, the exit status expected and a line the output
# must hold.
#
#   check_link_layers_test.sh CXX
set -uo pipefail

cxx=$1
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/case_harness.bash" "$here/check_link_layers.sh"

# case NAME STATUS EXPECTED_OUTPUT LIBRARY:DEFINES:CALLS... (a library left
# out is empty; DEFINES and CALLS are comma-separated function names)
case_() {
    local name=$1 status=$2 expected=$3
    shift 3
    local tree=$work/$name
    mkdir -p "$tree"
    local library
    for library in kelmora_core kelmora_objects kelmora_stats kelmora_scenario kelmora_series kelmora_study; do
        local source="$tree/$library.cpp" entry defines="" calls="" named=""
        for entry in "$@"; do
            [[ ${entry%%:*} == "$library" ]] || continue
            IFS=: read -r _ defines calls <<<"$entry"
            named=yes
        done
        # A library no case names stays an empty archive.
        if [[ -z $named ]]; then
            ar rcs "$tree/lib$library.a"
            continue
        fi
        : >"$source"
        local function
        for function in ${calls//,/ }; do echo "void $function();" >>"$source"; done
        for function in ${defines//,/ }; do
            echo "void $function() {" >>"$source"
            for callee in ${calls//,/ }; do echo "  $callee();" >>"$source"; done
            echo "}" >>"$source"
        done
        "$cxx" -c "$source" -o "$tree/$library.o" && ar rcs "$tree/lib$library.a" "$tree/$library.o"
    done
    expect_check "$name" "$tree" "$status" "$expected"
}

case_ downward 0 "link as layers" kelmora_core:step: kelmora_objects:fly:step kelmora_stats:mean:step \
    kelmora_scenario:load:fly kelmora_series:series:load,mean
case_ kernel_calling_up 1 "kelmora_core needs fly(), which only kelmora_objects (layer 1) defines" \
    kelmora_core:step:fly kelmora_objects:fly:
case_ objects_and_stats_apart 1 "kelmora_stats needs fly(), which only kelmora_objects (layer 1) defines" \
    kelmora_objects:fly: kelmora_stats:mean:fly
case_ loader_calling_the_series 1 "kelmora_scenario needs series(), which only kelmora_series (layer 3) defines" \
    kelmora_scenario:load:series kelmora_series:series:
case_ series_calling_the_store 1 "kelmora_series needs keep(), which only kelmora_study (layer 4) defines" \
    kelmora_series:series:keep kelmora_study:keep:
case_ outside_symbols_allowed 0 "link as layers" kelmora_core:step:outside

finish_cases
