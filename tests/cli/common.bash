# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts of kelmora-batch (sourced, not a test):
# the tool's absolute path, a scratch folder removed at exit, and failures
# counted so that one run reports every broken check.
# Usage: source common.bash <kelmora-batch>
batch="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.bash"

# Waits until a file being written has at least the given number of lines
# (a series' partial table, one line per finished run after its header), so
# that a signal sent next finds runs finished however loaded the machine is.
# Gives up after two minutes.
wait_for_lines() {  # file lines
  for _ in $(seq 1200); do
    [ "$(cat "$1" 2> /dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "gave up waiting for $2 lines in $1" >&2
  return 1
}

# Exits with the verdict; the message names the script's checks.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1"
}
