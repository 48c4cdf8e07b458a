#!/bin/sh
# Installs the four packages in FOLDER (not their -dbgsym) as a user would,
# with apt, and tries what they hold as installed: both programs, a small
# data file made and scanned, the C example built against /usr through
# pkg-config and through the CMake package (shared and static), and the
# Python module, imported as root with bytecode written. Then it purges
# them: dpkg must remove every file and folder they brought, bytecode
# included, and whatever apt brought with them goes too, so the machine's
# packages are as they were. It needs root: without, it says so and is
# skipped.
#   install_test.sh FOLDER EXAMPLES_DIR
set -eu
folder=$(cd "$1" && pwd) examples=$2
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing the packages needs root (CI runs as root)"
command -v apt-get >/dev/null || skip "no apt-get here"

# One install at a time on this machine, whichever build tree runs it: one
# run's purge must not pull the packages from under another's checks.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
exec 9>"$lock_dir/fleetscan-package-install-test.lock"
flock -w 600 9 || { echo "FAIL: another package install test holds the lock"; exit 1; }

packages="fleetscan-demo libfleetscan-searchkit1 libfleetscan-searchkit-dev python3-fleetscan"
debs=
for package in $packages; do
  deb=$(ls "$folder/${package}"_*.deb 2>/dev/null || true)
  [ -n "$deb" ] || { echo "FAIL: no package $package in $folder"; exit 1; }
  debs="$debs ./$(basename "$deb")"
done
installed() { dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' 2>/dev/null | awk '$1 != "not-installed" {print $2}' | sort; }
for package in $packages; do
  if installed | grep -qx "$package"; then
    skip "$package is installed already; it is left as it is"
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/fleetscan-packages-XXXXXX")
installed > "$tmp/before"
restore() {
  restored=0
  installed > "$tmp/after"
  added=$(comm -13 "$tmp/before" "$tmp/after" | tr '\n' ' ')
  if [ -n "$added" ]; then
    # shellcheck disable=SC2086 # one word per package
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 $added >"$tmp/purge.log" 2>&1 ||
      { cat "$tmp/purge.log"; echo "FAIL: could not purge $added"; restored=1; }
  fi
  installed > "$tmp/after"
  if ! cmp -s "$tmp/before" "$tmp/after"; then
    echo "FAIL: the machine's packages differ from before: $(comm -3 "$tmp/before" "$tmp/after" | tr -s '\n\t ' ' ')"
    restored=1
  fi
  rm -rf "$tmp"
  [ $restored = 0 ] || exit 1
}
trap restore EXIT
trap 'exit 1' INT TERM HUP

fail() { echo "FAIL: $*"; exit 1; }
# The files as apt takes them: ./NAME.deb, not a package name.
# shellcheck disable=SC2086 # one word per file
(cd "$folder" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
   -o DPkg::Lock::Timeout=300 $debs) >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "apt-get could not install the packages"; }
version=$(dpkg-query -W -f='${Version}' fleetscan-demo)
echo "installed:$packages ($version)"

for program in fleetscan fleetscan-demo; do
  out=$(/usr/bin/$program --version) || fail "$program --version exited with $?"
  case $out in *"${version%-*}"*) ;; *) fail "$program --version says '$out', not ${version%-*}" ;; esac
done
ldconfig -p | grep -q 'libfleetscan-searchkit\.so\.1 ' || fail "ldconfig does not know the kit's library"

data=$tmp/DEMOFILE.DAT
/usr/bin/fleetscan create "$data" -n 500 -l "ZEBRA QUARTZ 42" --seed 7 --quiet || fail "fleetscan create exited with $?"
expected=$(/usr/bin/fleetscan scan "$data" zebra) || fail "fleetscan scan exited with $?"
echo "$expected" | grep -qx 500 || fail "fleetscan scan did not find the last record: $expected"
# The C example lists each match with its fields, as --show does.
shown=$(/usr/bin/fleetscan scan "$data" zebra --show) || fail "fleetscan scan --show exited with $?"

# The example against /usr alone: the system's pkg-config path, the
# system's CMake search, the library found through ld.so's cache.
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH || true
cc=${CC:-cc}
# shellcheck disable=SC2046 # pkg-config's words are meant to split
"$cc" -std=c11 -Wall -Wextra -Werror -o "$tmp/list_matches" "$examples/list_matches.c" \
  $(pkg-config --cflags --libs fleetscan-searchkit) || fail "the example does not build with pkg-config"
cmake -S "$examples" -B "$tmp/cmake-build" >"$tmp/cmake.log" 2>&1 && cmake --build "$tmp/cmake-build" >>"$tmp/cmake.log" 2>&1 ||
  { cat "$tmp/cmake.log"; fail "the example does not build with the CMake package"; }
for program in "$tmp/list_matches" "$tmp/cmake-build/list_matches" "$tmp/cmake-build/list_matches_static"; do
  got=$("$program" "$data" zebra) || fail "$program exited with $?"
  [ "$got" = "$shown" ] || fail "$program listed '$got', the command line '$shown'"
done
ldd "$tmp/list_matches" | grep -q '/libfleetscan-searchkit\.so\.1 ' || fail "the example does not run on the installed library"

# Debian's interpreter, which the package is for, as root and writing
# bytecode; -I: the installed module, not one from the environment or this
# folder.
module_dir=/usr/lib/python3/dist-packages/fleetscan
got=$(cd "$tmp" && env -u PYTHONDONTWRITEBYTECODE /usr/bin/python3 -I -c 'import sys, fleetscan
print("\n".join(str(n) for n in fleetscan.scan(sys.argv[1], "zebra")))' "$data") || fail "the Python module failed"
[ "$got" = "$expected" ] || fail "the Python module listed '$got', the command line '$expected'"
said=$(cd "$tmp" && /usr/bin/python3 -I -c 'import importlib.metadata, fleetscan
print(importlib.metadata.version("fleetscan"), fleetscan.__version__)') || fail "the module's version cannot be read"
[ "$said" = "${version%-*} ${version%-*}" ] || fail "the installed module says its version is '$said', the package '$version'"
ls "$module_dir"/__pycache__/*.pyc >/dev/null 2>&1 || fail "no bytecode in $module_dir/__pycache__ after the import"
echo "the installed packages work"

# What the packages brought, then the purge: dpkg removes each file and
# each folder of theirs alone, and says nothing of one it could not.
# shellcheck disable=SC2086 # one word per package
dpkg-query -L $packages | sort -u > "$tmp/files"
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 $packages >"$tmp/purge.log" 2>&1 ||
  { cat "$tmp/purge.log"; fail "apt-get could not purge the packages"; }
if grep -i -e 'not empty' -e 'warning' "$tmp/purge.log"; then fail "the purge left something behind"; fi
left=
while read -r path; do
  [ "$path" != /. ] && { [ -e "$path" ] || [ -L "$path" ]; } || continue
  # A folder that other packages share stays; one of these packages' own goes.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  left="$left $path"
done < "$tmp/files"
[ -z "$left" ] || fail "left after the purge:$left"
[ ! -e "$module_dir" ] || fail "left after the purge: $module_dir ($(find "$module_dir" | tr '\n' ' '))"
echo "purged without a trace"
