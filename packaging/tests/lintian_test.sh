#!/bin/sh
# Runs lintian, pedantic, on the .changes in FOLDER, and so on every package
# it lists, the -dbgsym ones included: an error, a warning, or lintian
# failing to check them fails.
#   lintian_test.sh FOLDER
set -eu
changes=$(ls "$1"/*.changes 2>/dev/null || true)
[ -n "$changes" ] || { echo "FAIL: no .changes in $1"; exit 1; }
result=0
report=$(lintian --pedantic --fail-on error,warning "$changes" 2>&1) || result=$?
# As root lintian says so; that is no finding about the packages.
report=$(echo "$report" | grep -v '^running with root privileges is not recommended!$' || true)
[ -n "$report" ] && echo "$report"
if [ "$result" != 0 ] || echo "$report" | grep -q '^[EW]: '; then
  echo "lintian: $(basename "$changes") is not clean (exit status $result)"
  exit 1
fi
