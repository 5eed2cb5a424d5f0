#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the model's libraries link as layers: no library needs a
# symbol that only a library of its own or a higher layer defines (the
# objects and the reports, on one layer, do not reach each other). The
# include check sees what a source names; this one sees what the code calls,
# declarations written by hand included. Prints each such symbol and exits 1.
#
#   check_link_layers.sh BUILD_DIR
set -uo pipefail

build=$1
# Bottom up; a library may use those of lower layers only.
libraries=(kelmora_core kelmora_objects kelmora_stats kelmora_scenario kelmora_series kelmora_study)
declare -A layer=([kelmora_core]=0 [kelmora_objects]=1 [kelmora_stats]=1 [kelmora_scenario]=2 [kelmora_series]=3
    [kelmora_study]=4)

declare -A archive
for library in "${libraries[@]}"; do
    archive[$library]=$(find "$build" -name "lib$library.a" -print -quit)
    [[ -n ${archive[$library]} ]] || { echo "lib$library.a: not found under $build"; exit 2; }
done

defined_by() {  # library: its defined external symbols, one per line
    nm -g --defined-only "${archive[$1]}" 2> /dev/null | awk 'NF == 3 { print $3 }' | sort -u
}

status=0
for library in "${libraries[@]}"; do
    allowed=$(for lower in "${libraries[@]}"; do
        ((layer[$lower] < layer[$library])) || [[ $lower == "$library" ]] && defined_by "$lower"
    done | sort -u)
    needed=$(nm -g --undefined-only "${archive[$library]}" 2> /dev/null | awk 'NF == 2 { print $2 }' | sort -u)
    missing=$(comm -23 <(echo "$needed") <(echo "$allowed"))
    for other in "${libraries[@]}"; do
        [[ $other == "$library" ]] && continue
        ((layer[$other] < layer[$library])) && continue
        while read -r symbol; do
            [[ -n $symbol ]] || continue
            echo "$library needs $(c++filt "$symbol"), which only $other (layer ${layer[$other]}) defines"
            status=1
        done < <(comm -12 <(echo "$missing") <(defined_by "$other"))
    done
done
((status == 0)) && echo "the libraries link as layers"
exit $status
