# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the test scripts (sourced, not a test): a scratch folder removed
# at exit, and failures counted so that one run reports every broken check.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
