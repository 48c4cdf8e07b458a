#!/bin/sh
# Installs the search kit from a build into a temporary prefix, builds the
# example against that tree alone (with pkg-config, and with the CMake
# package, shared and static) and runs each on a small demo data file.
#
#   installed_example_test.sh BUILD_DIR EXAMPLES_DIR CMAKE
set -eu
build=$1
examples=$2
cmake=$3
cc=${CC:-cc}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/fleetscan-kit-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for component in library development; do
  "$cmake" --install "$build" --prefix "$tmp/prefix" --component $component >/dev/null
done
test -f "$tmp/prefix/include/fleetscan/searchkit.h" || fail "no header under include/fleetscan/"
pc=$(find "$tmp/prefix" -name fleetscan-searchkit.pc)
test -n "$pc" || fail "no fleetscan-searchkit.pc"
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir fleetscan-searchkit)
soname=$(objdump -p "$libdir/libfleetscan-searchkit.so" | awk '$1 == "SONAME" { print $2 }')
test "$soname" = "libfleetscan-searchkit.so.1" || fail "SONAME is '$soname'"

# shellcheck disable=SC2046 # pkg-config's words are meant to split
"$cc" -std=c11 -Wall -Wextra -Werror -o "$tmp/list_matches" "$examples/list_matches.c" \
  $(pkg-config --cflags --libs fleetscan-searchkit) -Wl,-rpath,"$libdir"

"$cmake" -S "$examples" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
"$cmake" --build "$tmp/cmake-build" >/dev/null

# The fixture: a 25-byte header (slot length 69 at offset 19, data offset
# 20 at 21), then five records of 69 bytes.
file="$tmp/DEMOFILE.DAT"
{
  printf 'HHHHHHHHHHHHHHHHHHH\105\000\024\000HH'
  printf '%-69s' 'A001SMITH          0001               FIELD NOTES'
  printf '%-69s' 'B002JONES          0002               TOASTER'
  printf '%-69s' 'C003NOTE           0003               KETTLE'
  printf '%-69s' 'D004BROWN          0004               PAPER'
  printf '%-69s' 'E005GREEN          0005               notebook'
} > "$file"
expected=$(printf '1\n3\n5')

for program in "$tmp/list_matches" "$tmp/cmake-build/list_matches" "$tmp/cmake-build/list_matches_static"; do
  got=$("$program" "$file" note) || fail "$program exited with $?"
  test "$got" = "$expected" || fail "$program listed '$got'"
  got=$("$program" "$file" note kettle)
  test "$got" = "3" || fail "$program listed '$got' for two strings"
  status=0
  "$program" "$tmp/missing" note 2>"$tmp/err" || status=$?
  test "$status" = 2 || fail "$program exited with $status on a missing file"
  grep -q "missing" "$tmp/err" || fail "$program did not name the missing file"
done
echo "installed kit: the example lists the matches"
