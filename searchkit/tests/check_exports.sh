#!/bin/sh
# The shared kit exports the calls its header declares, every one under a
# version node of the kit (FSK_1.0, FSK_1.1), and nothing else.
#
#   check_exports.sh LIBRARY HEADER
set -eu
library=$1
header=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# Defined dynamic symbols as NAME@@NODE, the node's own symbol left out.
exported=$(readelf --dyn-syms -W "$library" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" && $8 !~ /^FSK_1\.[01]$/ { print $8 }' |
  sort)
test -n "$exported" || fail "no symbols exported from $library"
unversioned=$(echo "$exported" | grep -v '@@FSK_1\.[01]$' || true)
test -z "$unversioned" || fail "exported without a node of the kit: $unversioned"

# FSK_API <type> [*]fsk_name( in the header, over one or more lines.
declared=$(tr '\n' ' ' < "$header" | grep -o 'FSK_API [^;]*;' |
  grep -o 'fsk_[a-z_]*(' | tr -d '(' | sort -u)
test -n "$declared" || fail "no calls found in $header"
names=$(echo "$exported" | sed 's/@@.*//' | sort -u)
test "$names" = "$declared" || fail "exported: $(echo $names); declared: $(echo $declared)"
echo "$(echo "$names" | wc -l) calls exported, each under a node of the kit"
