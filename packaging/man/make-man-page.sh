#!/bin/sh
# Makes a program's manual page from its own --help and --version, so the
# page and the help cannot drift apart. When the help lists commands, each
# command's --help follows word for word in a section COMMANDS. Any further
# argument is a help2man include file of sections written by hand.
#   SOURCE_DATE_EPOCH=RELEASE make-man-page.sh PROGRAM OUTPUT "WHAT IT IS" [INCLUDE ...]
set -eu
program=$1 output=$2 name=$3
shift 3

include=$output.h2m
commands=$("$program" --help | sed -n -e '/^Commands:/,/^$/s/^  \([a-z][a-z]*\) .*/\1/p')
{
  printf '[NAME]\n%s \\- %s\n' "$(basename "$program")" "$name"
  if [ -n "$commands" ]; then
    printf '[COMMANDS]\n'
    for command in $commands; do
      printf '.SS "%s %s"\n.nf\n' "$(basename "$program")" "$command"
      # Backslashes and line-leading dots would be read as roff.
      "$program" "$command" --help | sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/'
      printf '.fi\n'
    done
  fi
} > "$include"
extra=
for file in "$@"; do extra="$extra --include=$file"; done
# The page's date is the release's, which the build hands over as
# SOURCE_DATE_EPOCH; never the day the page happens to be made.
: "${SOURCE_DATE_EPOCH:?set SOURCE_DATE_EPOCH to the release date}"
export SOURCE_DATE_EPOCH
# shellcheck disable=SC2086
help2man --no-info --include="$include" $extra --output="$output" "$program"
rm -f "$include"
