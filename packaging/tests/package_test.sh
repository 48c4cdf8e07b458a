#!/bin/sh
# Checks the .debs that dpkg-buildpackage made into FOLDER: each package
# holds its audience's files and no other package's, declares its
# dependencies, and carries programs and libraries without debug
# information, which their -dbgsym packages hold.
#   package_test.sh FOLDER LIBDIR        (LIBDIR: usr/lib/<triplet>)
set -eu
folder=$1 libdir=$2
status=0
fail() { echo "$*"; status=1; }

deb_of() { ls "$folder/$1"_*.deb 2>/dev/null || true; }
for package in fleetscan-demo libfleetscan-searchkit1 libfleetscan-searchkit-dev python3-fleetscan \
  fleetscan-demo-dbgsym libfleetscan-searchkit1-dbgsym; do
  [ -n "$(deb_of $package)" ] || { echo "no package $package in $folder"; exit 1; }
done

# holds PACKAGE PATH...: each PATH is in PACKAGE.
holds() {
  package=$1; shift
  contents=$(dpkg-deb -c "$(deb_of "$package")" | awk '{print $6}')
  for file in "$@"; do
    echo "$contents" | grep -qx -- "./$file" || fail "missing from $package: $file"
  done
}
holds fleetscan-demo \
  usr/bin/fleetscan \
  usr/bin/fleetscan-demo \
  usr/share/applications/io.github.fleetscan.FleetscanDemo.desktop \
  usr/share/metainfo/io.github.fleetscan.FleetscanDemo.metainfo.xml \
  usr/share/icons/hicolor/32x32/apps/fleetscan-demo.png \
  usr/share/icons/hicolor/scalable/apps/fleetscan-demo.svg \
  usr/share/man/man1/fleetscan.1.gz \
  usr/share/man/man1/fleetscan-demo.1.gz \
  usr/share/bash-completion/completions/fleetscan
holds libfleetscan-searchkit1 \
  "$libdir/libfleetscan-searchkit.so.1"
holds libfleetscan-searchkit-dev \
  usr/include/fleetscan/searchkit.h \
  "$libdir/libfleetscan-searchkit.a" \
  "$libdir/libfleetscan-searchkit.so" \
  "$libdir/pkgconfig/fleetscan-searchkit.pc" \
  "$libdir/cmake/FleetscanSearchKit/FleetscanSearchKitConfig.cmake"
holds python3-fleetscan \
  usr/lib/python3/dist-packages/fleetscan/__init__.py \
  usr/lib/python3/dist-packages/fleetscan/py.typed
for package in fleetscan-demo libfleetscan-searchkit1 libfleetscan-searchkit-dev python3-fleetscan; do
  holds "$package" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz"
done
# Bytecode is made on the machine that installs the module, never shipped.
if dpkg-deb -c "$(deb_of python3-fleetscan)" | grep -q -e '\.pyc$' -e '__pycache__'; then
  fail "python3-fleetscan ships bytecode"
fi

# No file is in two packages (dpkg would refuse the second), so the
# programs carry nothing of the kit's and the library nothing to build with.
for deb in "$folder"/*.deb; do
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}'
done | sort | uniq -d | while read -r file; do echo "in two packages: $file"; done > "$folder/twice"
[ -s "$folder/twice" ] && fail "$(cat "$folder/twice")"
if dpkg-deb -c "$(deb_of libfleetscan-searchkit1)" | grep -q -e '\.so$' -e '/include/'; then
  fail "the library package carries developer files"
fi

# Dependencies: the programs' and the library's found by dpkg-shlibdeps from
# what they link; the others' on the library of the very same version.
depends() { dpkg-deb -f "$(deb_of "$1")" Depends; }
for library in libc6 libstdc++6 libqt6widgets6 libqt6network6; do
  depends fleetscan-demo | grep -q "$library" || fail "fleetscan-demo's Depends lacks $library: $(depends fleetscan-demo)"
done
for library in libc6 libstdc++6; do
  depends libfleetscan-searchkit1 | grep -q "$library" || fail "the library's Depends lacks $library"
done
version=$(dpkg-deb -f "$(deb_of libfleetscan-searchkit1)" Version)
same="libfleetscan-searchkit1 (= $version)"
[ "$(depends libfleetscan-searchkit-dev)" = "$same" ] ||
  fail "the -dev package depends on '$(depends libfleetscan-searchkit-dev)', not '$same'"
# The module reaches the library through ctypes, which no tool sees, and
# needs Python 3.9; dh_python3 says the interpreter.
python_depends=$(depends python3-fleetscan)
echo "$python_depends" | grep -q "libfleetscan-searchkit1 (>= $version)" ||
  fail "python3-fleetscan depends on '$python_depends', not on libfleetscan-searchkit1 (>= $version)"
echo "$python_depends" | grep -Eq '(^|, )python3(:any)? \(>= 3\.9' ||
  fail "python3-fleetscan depends on '$python_depends', not on python3 (>= 3.9)"
suggests=$(dpkg-deb -f "$(deb_of python3-fleetscan)" Suggests)
for suggested in python3-pandas python3-numpy python3-dask python3-distributed; do
  echo "$suggests" | grep -q "$suggested" || fail "python3-fleetscan does not suggest $suggested: '$suggests'"
done

# The library: a symbols file (each call with the version that brought it,
# both version nodes) and an shlibs file for packages built against it,
# and ldconfig run by its trigger alone, not by maintainer scripts.
control=$folder/control
rm -rf "$control"
dpkg-deb -e "$(deb_of libfleetscan-searchkit1)" "$control"
grep -qx 'activate-noawait ldconfig' "$control/triggers" 2>/dev/null || fail "the library has no ldconfig trigger"
grep -q '^libfleetscan-searchkit 1 libfleetscan-searchkit1 ' "$control/shlibs" 2>/dev/null || fail "the library has no shlibs"
for script in postinst postrm; do
  [ -e "$control/$script" ] && fail "the library carries a $script"
done
for symbol in 'FSK_1.0@FSK_1.0 1.0.0' 'FSK_1.1@FSK_1.1 1.1.0' 'fsk_scan_open@FSK_1.0 1.0.0' \
  'fsk_scan_open_fd@FSK_1.1 1.1.0'; do
  grep -qx " $symbol" "$control/symbols" 2>/dev/null || fail "the library's symbols file lacks '$symbol'"
done
# The module byte-compiled on install and its bytecode removed before
# its files go, so a purge leaves nothing behind.
rm -rf "$control"
dpkg-deb -e "$(deb_of python3-fleetscan)" "$control"
grep -q py3compile "$control/postinst" 2>/dev/null || fail "python3-fleetscan does not byte-compile on install"
grep -q py3clean "$control/prerm" 2>/dev/null || fail "python3-fleetscan does not clean its bytecode on removal"

root=$folder/root
rm -rf "$root"
for deb in "$folder"/*.deb; do
  case $deb in *-dbgsym_*) ;; *) dpkg-deb -x "$deb" "$root" ;; esac
done
for binary in "$root"/usr/bin/* "$root/$libdir"/libfleetscan-searchkit.so.*.*; do
  if file "$binary" | grep -q "not stripped"; then
    fail "$binary carries debug information"
  fi
done
if readelf -S "$root/$libdir/libfleetscan-searchkit.a" | grep -q '\.debug_info'; then
  fail "the static library carries debug information"
fi
# Each program's and the library's debug information in a -dbgsym, found
# by its build id.
dbgsym=$folder/dbgsym
rm -rf "$dbgsym"
for deb in "$folder"/*-dbgsym_*.deb; do dpkg-deb -x "$deb" "$dbgsym"; done
for binary in "$root"/usr/bin/* "$root/$libdir"/libfleetscan-searchkit.so.*.*; do
  id=$(readelf -n "$binary" | awk '/Build ID:/ {print $3}')
  debug=$dbgsym/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  [ -n "$id" ] && [ -f "$debug" ] || fail "no debug information for $binary in a -dbgsym package"
done
exit $status
