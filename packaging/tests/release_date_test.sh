#!/bin/sh
# The release's date, as the top entry of the Debian changelog gives it, is
# the date each manual page carries and the date the AppStream metainfo
# gives this version.
#   release_date_test.sh CHANGELOG METAINFO VERSION PAGE...
set -eu
changelog=$1 metainfo=$2 version=$3
shift 3
timestamp=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
status=0
# help2man's words for the month, in the locale the pages were made in.
month=$(date -u -d "@$timestamp" '+%B %Y')
for page in "$@"; do
  th=$(grep '^\.TH ' "$page" || true)  # none: said below, not a silent stop
  case $th in
    *"\"$month\""*) ;;
    *) echo "$page: dated '$th', not the release's $month"; status=1 ;;
  esac
done
day=$(date -u -d "@$timestamp" '+%F')
grep -q "<release version=\"$version\" date=\"$day\"" "$metainfo" ||
  { echo "$metainfo: no release $version dated $day"; status=1; }
exit $status
