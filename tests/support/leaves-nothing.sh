#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own and fails when anything is left in it
# afterwards: a test leaves nothing in the temporary folder, however many cases share the process.
#   tests/support/leaves-nothing.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
tmp=$(mktemp -d)
TMPDIR="$tmp" "$@"
status=$?
left=$(cd "$tmp" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
  echo "left in the temporary folder:" >&2
  echo "$left" >&2
  if [ "$status" = 0 ]; then status=1; fi
fi
rm -rf "$tmp"
exit "$status"
