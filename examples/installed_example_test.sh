#!/bin/sh
# Installs the build into a temporary prefix and, against that tree alone,
# builds the C example with pkg-config (shared, and fully static with
# --static) and in a C-only CMake project (Fleetscan::searchkit and
# Fleetscan::searchkit_static), then runs each, and the Python example on
# the installed module, on a small demo data file.
#
#   installed_example_test.sh BUILD_DIR EXAMPLES_DIR CMAKE PYTHON
set -eu
build=$1
examples=$2
cmake=$3
python=$4
cc=${CC:-cc}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/fleetscan-kit-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for component in library development python; do
  "$cmake" --install "$build" --prefix "$tmp/prefix" --component $component >/dev/null
done
test -f "$tmp/prefix/include/fleetscan/searchkit.h" || fail "no header under include/fleetscan/"
test -f "$tmp/prefix/include/fleetscan/searchkit_version.h" || fail "no searchkit_version.h"
pc=$(find "$tmp/prefix" -name fleetscan-searchkit.pc)
test -n "$pc" || fail "no fleetscan-searchkit.pc"
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir fleetscan-searchkit)
soname=$(objdump -p "$libdir/libfleetscan-searchkit.so" | awk '$1 == "SONAME" { print $2 }')
test "$soname" = "libfleetscan-searchkit.so.1" || fail "SONAME is '$soname'"
module=$(find "$tmp/prefix" -path '*-packages/fleetscan/__init__.py')
test -n "$module" || fail "no fleetscan module under the prefix's Python folder"
test -f "$(dirname "$module")/py.typed" || fail "no py.typed beside the module"

# shellcheck disable=SC2046 # pkg-config's words are meant to split
"$cc" -std=c11 -Wall -Wextra -Werror -o "$tmp/list_matches" "$examples/list_matches.c" \
  $(pkg-config --cflags --libs fleetscan-searchkit) -Wl,-rpath,"$libdir"
# shellcheck disable=SC2046
"$cc" -std=c11 -Wall -Wextra -Werror -static -o "$tmp/list_matches_pc_static" "$examples/list_matches.c" \
  $(pkg-config --static --cflags --libs fleetscan-searchkit)
file "$tmp/list_matches_pc_static" | grep -q 'statically linked' || fail "pkg-config --static: not static"

"$cmake" -S "$examples" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
"$cmake" --build "$tmp/cmake-build" >/dev/null
objdump -p "$tmp/cmake-build/list_matches_static" | grep -q 'NEEDED.*libfleetscan' &&
  fail "Fleetscan::searchkit_static linked the shared library"

# The Python example finds the library by its soname, as when installed.
py_example() {
  PYTHONPATH=$(dirname "$(dirname "$module")") LD_LIBRARY_PATH="$libdir" PYTHONDONTWRITEBYTECODE=1 \
    "$python" "$examples/list_matches.py" "$@"
}

# The fixture: a 25-byte header (slot length 69 at offset 19, data offset
# 20 at 21), then five records of 69 bytes: CODE, NAME, NUMBER, PURCH.
file="$tmp/DEMOFILE.DAT"
{
  printf 'HHHHHHHHHHHHHHHHHHH\105\000\024\000HH'
  printf '%-4s%-15s%-20s%-30s' A001 SMITH 0001 'FIELD NOTES'
  printf '%-4s%-15s%-20s%-30s' B002 JONES 0002 TOASTER
  printf '%-4s%-15s%-20s%-30s' C003 NOTE 0003 KETTLE
  printf '%-4s%-15s%-20s%-30s' D004 BROWN 0004 PAPER
  printf '%-4s%-15s%-20s%-30s' E005 GREEN 0005 notebook
} > "$file"
tab=$(printf '\t')
expected="1${tab}A001${tab}SMITH${tab}0001${tab}FIELD NOTES
3${tab}C003${tab}NOTE${tab}0003${tab}KETTLE
5${tab}E005${tab}GREEN${tab}0005${tab}notebook"

for program in "$tmp/list_matches" "$tmp/list_matches_pc_static" "$tmp/cmake-build/list_matches" \
  "$tmp/cmake-build/list_matches_static" py_example; do
  got=$($program "$file" note) || fail "$program exited with $?"
  test "$got" = "$expected" || fail "$program listed '$got'"
  got=$($program "$file" note kettle)
  test "$got" = "3${tab}C003${tab}NOTE${tab}0003${tab}KETTLE" || fail "$program listed '$got' for two strings"
  status=0
  $program "$file" absent >/dev/null || status=$?
  test "$status" = 1 || fail "$program exited with $status when nothing matched"
  status=0
  $program "$tmp/missing" note 2>"$tmp/err" || status=$?
  test "$status" = 2 || fail "$program exited with $status on a missing file"
  grep -q "missing" "$tmp/err" || fail "$program did not name the missing file"
done
# The C example on standard input: a pipe read as a stream, a file as by
# name; and the records counted.
for program in "$tmp/list_matches" "$tmp/list_matches_pc_static" "$tmp/cmake-build/list_matches" \
  "$tmp/cmake-build/list_matches_static"; do
  got=$(cat "$file" | $program - note 2>"$tmp/err") || fail "$program - exited with $? on a pipe"
  test "$got" = "$expected" || fail "$program - listed '$got' from a pipe"
  grep -qx "3 of 5 records matched" "$tmp/err" || fail "$program - said '$(cat "$tmp/err")' from a pipe"
  got=$($program - note <"$file" 2>"$tmp/err") || fail "$program - exited with $? on a file"
  test "$got" = "$expected" || fail "$program - listed '$got' from a file"
  grep -qx "3 of 5 records matched" "$tmp/err" || fail "$program - said '$(cat "$tmp/err")' from a file"
done
echo "installed kit: each example lists the matches and their fields"
