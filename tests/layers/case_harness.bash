# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the self-tests of the layer checks (sourced, not a test): a
# scratch folder removed at exit, the verdict of the check on each made-up
# tree, and the verdict of all cases.
# Usage: source case_harness.bash CHECK_SCRIPT
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect_check NAME TREE STATUS EXPECTED_OUTPUT
expect_check() {
    local name=$1 tree=$2 status=$3 expected=$4
    local output
    output=$(bash "$check" "$tree")
    local actual=$?
    if [[ $actual != "$status" || $output != *"$expected"* ]]; then
        echo "FAIL $name: status $actual, expected $status; output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

finish_cases() {
    ((failures == 0)) && echo "all cases passed"
    exit $((failures != 0))
}
