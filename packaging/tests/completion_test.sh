#!/bin/bash
# Loads the completion as bash-completion does and asks it what a user's
# Tab would offer at a few places of a command line.
#   completion_test.sh COMPLETION_FILE FOLDER_OF_FLEETSCAN
set -u
. /usr/share/bash-completion/bash_completion
. "$1"
PATH=$2:$PATH
failures=0

# offers "WORD ..." "EXPECTED": the words of the line, the last being the one
# completed; EXPECTED is the sorted replies, blank-separated.
offers() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _fleetscan fleetscan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [[ "$got" != "$expected " ]]; then
    echo "[$*]: offered '$got', expected '$expected '"
    failures=$((failures + 1))
  fi
}

[[ $(complete -p fleetscan) == *"-F _fleetscan"* ]] || { echo "no completion for fleetscan"; exit 1; }
offers "--help --version -V -h count create scan show" fleetscan ""
offers "scan show" fleetscan s
offers "--help --version" fleetscan --
offers "--count --exact --help --json --layout-only --limit --line-buffered --mode --show --start --stats --threads --version" fleetscan scan FILE text --
offers "--limit" fleetscan scan FILE -m 3 --lim
offers "--force --help --last --quiet --records --seed --threads --version -V -h -j -l -n -q -s" fleetscan create FILE -
offers "--records" fleetscan create FILE --rec
offers "" fleetscan create FILE --records ""        # a number is wanted
offers "" fleetscan scan FILE --mode ""

folder=$(mktemp -d)
touch "$folder/DEMOFILE.DAT" "$folder/notes.txt"
cd "$folder" || exit 1
offers "DEMOFILE.DAT" fleetscan count DEMO
offers "DEMOFILE.DAT" fleetscan show --ver DEMO   # options do not stop file names
cd / && rm -r "$folder"
exit $((failures > 0))
