#!/bin/sh
# The shared kit exports the calls its header declares and nothing else:
# those of the first release under the version node FSK_1.0, as they were,
# and every later one under FSK_1.1.
#
#   check_exports.sh LIBRARY HEADER
set -eu
library=$1
header=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

first_release="fsk_last_open_error fsk_scan_bytes_read fsk_scan_cancel fsk_scan_close
fsk_scan_count fsk_scan_message fsk_scan_next fsk_scan_next_many fsk_scan_open
fsk_scan_record fsk_scan_seconds fsk_scan_set_threads fsk_scanfile fsk_version"

# Defined dynamic symbols as NAME@@NODE, the nodes' own symbols left out.
exported=$(readelf --dyn-syms -W "$library" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" && $8 !~ /^FSK_1\.[01]$/ { print $8 }' |
  sort)
test -n "$exported" || fail "no symbols exported from $library"
unversioned=$(echo "$exported" | grep -v '@@FSK_1\.[01]$' || true)
test -z "$unversioned" || fail "exported without the node FSK_1.0 or FSK_1.1: $unversioned"
in_first=$(echo "$exported" | sed -n 's/@@FSK_1\.0$//p' | sort)
expected_first=$(echo $first_release | tr ' ' '\n' | sort)
test "$in_first" = "$expected_first" ||
  fail "under FSK_1.0: $(echo $in_first); the first release's calls: $(echo $expected_first)"

# FSK_API <type> [*]fsk_name( in the header, over one or more lines.
declared=$(tr '\n' ' ' < "$header" | grep -o 'FSK_API [^;]*;' |
  grep -o 'fsk_[a-z_]*(' | tr -d '(' | sort -u)
test -n "$declared" || fail "no calls found in $header"
names=$(echo "$exported" | sed 's/@@.*//' | sort -u)
test "$names" = "$declared" || fail "exported: $(echo $names); declared: $(echo $declared)"
echo "$(echo "$names" | wc -l) calls exported, $(echo "$in_first" | wc -l) of them under FSK_1.0, the rest under FSK_1.1"
