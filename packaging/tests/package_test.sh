#!/bin/sh
# Makes the .deb with CPack into FOLDER and checks it: the files a desktop
# expects, Debian dependencies, and programs without debug information.
#   package_test.sh CPACK_CONFIG FOLDER
set -eu
config=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder"
cpack --config "$config" -B "$folder" >"$folder/cpack.log" 2>&1 || { cat "$folder/cpack.log"; exit 1; }
deb=$(ls "$folder"/*.deb)
status=0

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in \
  ./usr/bin/fleetscan \
  ./usr/bin/fleetscan-demo \
  ./usr/share/applications/io.github.fleetscan.FleetscanDemo.desktop \
  ./usr/share/metainfo/io.github.fleetscan.FleetscanDemo.metainfo.xml \
  ./usr/share/icons/hicolor/32x32/apps/fleetscan-demo.png \
  ./usr/share/icons/hicolor/scalable/apps/fleetscan-demo.svg \
  ./usr/share/man/man1/fleetscan.1 \
  ./usr/share/man/man1/fleetscan-demo.1 \
  ./usr/share/bash-completion/completions/fleetscan; do
  echo "$contents" | grep -qx -- "$file" || { echo "missing from the package: $file"; status=1; }
done

# The kit's developer files are not the desktop program's.
if echo "$contents" | grep -q -e 'libfleetscan-searchkit' -e '/include/fleetscan/'; then
  echo "the package carries the kit's developer files"; status=1
fi

# Found by dpkg-shlibdeps from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6network6; do
  echo "$depends" | grep -q "$library" || { echo "Depends lacks $library: $depends"; status=1; }
done

dpkg-deb -x "$deb" "$folder/root"
for program in "$folder"/root/usr/bin/*; do
  if file "$program" | grep -q "not stripped"; then
    echo "$program carries debug information"; status=1
  fi
done
exit $status
