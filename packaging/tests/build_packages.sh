#!/bin/sh
# Makes the Debian packages as the README says, with dpkg-buildpackage, from
# a copy of the source tree (its own files only, no build folder), into
# FOLDER: the .debs, their -dbgsym and the .changes. The tests are not built
# (nocheck): those of this tree are what runs this.
#   build_packages.sh SOURCE_DIR FOLDER
set -eu
source=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder/fleetscan-demo"
tree=$folder/fleetscan-demo
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) | tar -C "$tree" -xf -
else
  tar -C "$source" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$tree" -xf -
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -b -us -uc -Pnocheck) \
  >"$folder/build.log" 2>&1 || { cat "$folder/build.log"; echo "FAIL: dpkg-buildpackage failed"; exit 1; }
rm -rf "$tree"
ls "$folder"
