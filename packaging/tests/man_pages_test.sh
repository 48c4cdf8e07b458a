#!/bin/sh
# Renders each manual page as man shows it, with its warnings on: a warning
# or an empty page fails. fleetscan's page must name every option of every
# command's --help ($FLEETSCAN is the program).
set -eu
status=0
for page in "$@"; do
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$page.warnings") || status=1
  if [ -s "$page.warnings" ]; then
    echo "$page: warnings:"; cat "$page.warnings"; status=1
  fi
  rm -f "$page.warnings"
  case $text in *NAME*SYNOPSIS*DESCRIPTION*OPTIONS*) ;; *) echo "$page: sections missing"; status=1 ;; esac
  case $(basename "$page") in
    fleetscan.1)
      for command in scan show count create; do
        case $text in *"fleetscan $command"*) ;; *) echo "$page: no section for $command"; status=1 ;; esac
        for option in $("$FLEETSCAN" "$command" --help | sed -n -e 'h;s/^  \(-[^ ,]*\).*/\1/p;g;s/^  -[^ ,]*, \(--[^ ]*\).*/\1/p'); do
          case $text in *"$option"*) ;; *) echo "$page: $command's $option missing"; status=1 ;; esac
        done
      done ;;
  esac
done
exit $status
