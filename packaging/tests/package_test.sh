#!/bin/sh
# Checks the .debs that CPack made into FOLDER: each package holds its
# audience's files and no other package's, declares its dependencies, and
# carries programs and libraries without debug information.
#   package_test.sh FOLDER LIBDIR        (LIBDIR: usr/lib/<triplet>)
set -eu
folder=$1 libdir=$2
status=0
fail() { echo "$*"; status=1; }

deb_of() { ls "$folder/$1"_*.deb 2>/dev/null || true; }
for package in fleetscan-demo libfleetscan-searchkit1 libfleetscan-searchkit-dev; do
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
for deb in "$folder"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  holds "$package" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz"
done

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
if [ -n "$(deb_of python3-fleetscan)" ]; then
  case $(depends python3-fleetscan) in
    *"$same"*python3* | *python3*"$same"*) ;;
    *) fail "python3-fleetscan depends on '$(depends python3-fleetscan)', not on '$same' and python3" ;;
  esac
fi

# The library: an shlibs file for packages built against it, and ldconfig
# run by its trigger alone, not by maintainer scripts.
control=$folder/control
rm -rf "$control"
dpkg-deb -e "$(deb_of libfleetscan-searchkit1)" "$control"
grep -qx 'activate-noawait ldconfig' "$control/triggers" 2>/dev/null || fail "the library has no ldconfig trigger"
grep -q '^libfleetscan-searchkit 1 libfleetscan-searchkit1 ' "$control/shlibs" 2>/dev/null || fail "the library has no shlibs"
for script in postinst postrm; do
  [ -e "$control/$script" ] && fail "the library carries a $script"
done

root=$folder/root
rm -rf "$root"
for deb in "$folder"/*.deb; do dpkg-deb -x "$deb" "$root"; done
for binary in "$root"/usr/bin/* "$root/$libdir"/libfleetscan-searchkit.so.*.*; do
  if file "$binary" | grep -q "not stripped"; then
    fail "$binary carries debug information"
  fi
done
if readelf -S "$root/$libdir/libfleetscan-searchkit.a" | grep -q '\.debug_info'; then
  fail "the static library carries debug information"
fi
exit $status
