#!/bin/sh
# `cmake --install` to a system prefix puts each file where that prefix's
# tools look: the Python module in a folder the prefix's Debian Python has
# on its path (/usr/lib/python3/dist-packages for /usr,
# /usr/local/lib/python3.N/dist-packages for /usr/local), and a .pc file
# that names the prefix plainly, so that pkg-config leaves out the
# system's own include folder.
#   install_paths_test.sh BUILD_DIR CMAKE PYTHON
set -eu
build=$1 cmake=$2 python=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/fleetscan-paths-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for prefix in /usr /usr/local; do
  stage=$tmp/stage$(echo "$prefix" | tr / _)
  for component in python development; do
    DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" --component $component >/dev/null
  done
  module=$(cd "$stage" && find . -path '*/fleetscan/__init__.py' | sed 's|^\.||; s|/fleetscan/__init__.py$||')
  # The interpreter's own path, outside any environment that would change it.
  if ! env -i "$python" -I -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$module"; then
    fail "--prefix $prefix put the module in '$module', which $python does not search: $(env -i "$python" -I -c 'import sys; print(sys.path)')"
  fi
  case $module in "$prefix"/*) ;; *) fail "--prefix $prefix put the module outside it, in '$module'" ;; esac
  pc=$(find "$stage" -name fleetscan-searchkit.pc)
  grep -qx "prefix=$prefix" "$pc" || fail "--prefix $prefix: the .pc file says $(grep '^prefix=' "$pc")"
  if [ "$prefix" = /usr ]; then
    cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags fleetscan-searchkit)
    [ -z "$(echo "$cflags" | tr -d ' ')" ] || fail "pkg-config --cflags for /usr prints '$cflags'"
  fi
done
exit $status
