#!/bin/sh
# The shared kit exports the calls its header declares, every one under the
# version node FSK_1.0, and nothing else.
#
#   check_exports.sh LIBRARY HEADER
set -eu
library=$1
header=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# Defined dynamic symbols as NAME@@NODE, the node's own symbol left out.
exported=$(readelf --dyn-syms -W "$library" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" && $8 != "FSK_1.0" { print $8 }' |
  sort)
test -n "$exported" || fail "no symbols exported from $library"
unversioned=$(echo "$exported" | grep -v '@@FSK_1\.0$' || true)
test -z "$unversioned" || fail "exported without the node FSK_1.0: $unversioned"

# FSK_API <type> [*]fsk_name( in the header, over one or more lines.
declared=$(tr '\n' ' ' < "$header" | grep -o 'FSK_API [^;]*;' |
  grep -o 'fsk_[a-z_]*(' | tr -d '(' | sort -u)
test -n "$declared" || fail "no calls found in $header"
names=$(echo "$exported" | sed 's/@@.*//' | sort -u)
test "$names" = "$declared" || fail "exported: $(echo $names); declared: $(echo $declared)"
echo "$(echo "$names" | wc -l) calls exported, each under FSK_1.0"
