#!/bin/sh
# Runs lintian on every .deb in FOLDER: an error, a warning, or lintian
# failing to check the package fails.
#   lintian_test.sh FOLDER
set -eu
status=0
for deb in "$1"/*.deb; do
  result=0
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || result=$?
  # As root lintian says so; that is no finding about the package.
  report=$(echo "$report" | grep -v '^running with root privileges is not recommended!$' || true)
  [ -n "$report" ] && echo "$report"
  if [ "$result" != 0 ] || echo "$report" | grep -q '^[EW]: '; then
    echo "lintian: $(basename "$deb") is not clean (exit status $result)"; status=1
  fi
done
exit $status
