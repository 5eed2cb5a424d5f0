#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the source folders form layers: a folder includes only itself
# and folders of a lower layer, except that ground/ and air/ may include each
# other. Prints every offending include as file:line and exits 1.
#
#   check_layers.sh [SOURCE_ROOT]
#
# Layers, bottom up:
#   0 core/               kernel, numerics, generator, run log, object bases,
#                         drawing interface, parameter sets, run record
#   1 ground/ air/ stats/ the model's objects; reports over the run record
#                         (stats/ and the objects do not reach each other)
#   2 scenario/           reading and loading scenarios, the run worker
#   3 series/             series of runs
#   4 study/              studies: request, scenario snapshot, study store
#   5 batch/ ui/ python/  front ends (none includes another)
# tests/, bench/, fuzz/ and packaging/ (build-time tools) may include
# anything. A new folder of sources must be given a layer here before it passes.
set -uo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

declare -A layer=([core]=0 [ground]=1 [air]=1 [stats]=1 [scenario]=2 [series]=3 [study]=4 [batch]=5 [ui]=5 [python]=5)
exempt=" tests bench fuzz packaging "

may_include() {  # folder, included folder
    [[ $1 == "$2" ]] && return 0
    [[ "$1 $2" == "ground air" || "$1 $2" == "air ground" ]] && return 0
    [[ -n ${layer[$2]+set} ]] && ((layer[$2] < layer[$1]))
}

status=0
for dir in "$root"/*/; do
    folder=$(basename "$dir")
    [[ $folder == build* || $exempt == *" $folder "* ]] && continue
    mapfile -t sources < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    ((${#sources[@]})) || continue
    if [[ -z ${layer[$folder]+set} ]]; then
        echo "$folder/: a folder of sources without a layer; add it to ${BASH_SOURCE[0]##*/}"
        status=1
        continue
    fi
    for source in "${sources[@]}"; do
        while IFS=: read -r line text; do
            included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
            target=${included%%/*}
            may_include "$folder" "$target" && continue
            echo "${source#"$root"/}:$line: includes \"$included\": $folder/ (layer ${layer[$folder]})" \
                "may not use $target/ (layer ${layer[$target]:-none})"
            status=1
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$source")
    done
done
((status == 0)) && echo "layers hold"
exit $status
