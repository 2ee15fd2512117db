#!/bin/sh
# ctest's emulator for the Windows test programs: runs one under Wine and,
# when it fails, says on standard error with which status Wine ended, so that
# a program Wine could not start can be told from one that ran and failed.
wine "$@"
status=$?
if [ "$status" -ne 0 ]; then echo "wine-emulator: $1 ended with status $status" >&2; fi
exit "$status"
