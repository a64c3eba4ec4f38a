#!/usr/bin/env bash
# The bash completion as bash runs it: the packaged file sourced, the
# completion function called as readline calls it for a line typed up to the
# cursor, with the real executable (copied beside its own settings file)
# answering --export - for the names and groups after /WAKE:.
# Usage: test_completion.sh <Arvale executable> <completion file>
set -uo pipefail
program=$1
completion=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  failed=1
  echo "FAIL: $*" >&2
}

mkdir "$scratch/bin" "$scratch/files"
cp "$program" "$scratch/bin/Arvale"
ln -s Arvale "$scratch/bin/arvale"
printf '%s\r\n' '[Last]' 'Host=127.0.0.1' '[MacList]' '001A2B3C4D5E=Office PC' \
  '00E0AB123456=lab 2' 'A0B1C2D3E4F5=Spare' '[GroupList]' '001A2B3C4D5E=lab, first floor' \
  'A0B1C2D3E4F5=lab' >"$scratch/bin/Arvale.ini"
cp "$scratch/bin/Arvale.ini" "$scratch/before.ini"
touch "$scratch/files/list.csv" "$scratch/files/lab.txt"

export PATH=$scratch/bin:$PATH QT_QPA_PLATFORM=offscreen HOME=$scratch XDG_CONFIG_HOME=$scratch
# shellcheck source=/dev/null
source "$completion" || fail "the file does not source"

for command in arvale Arvale; do
  [[ $(complete -p "$command" 2>/dev/null) == "complete -F _arvale $command" ]] ||
    fail "no completion for $command: $(complete -p "$command" 2>&1)"
done

# What completing the line (typed up to its end) offers, sorted, one a line.
offered() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  # bash's own words, split at COMP_WORDBREAKS as readline splits them.
  read -r -a COMP_WORDS <<<"$1"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  [[ $1 == *' ' ]] && COMP_CWORD=${#COMP_WORDS[@]}
  COMPREPLY=()
  _arvale arvale "${COMP_WORDS[COMP_CWORD]-}" "${COMP_WORDS[COMP_CWORD - 1]-}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

expect() { # line, then what it offers, one per argument
  local line=$1 got want
  shift
  got=$(offered "$line")
  want=$( (($# > 0)) && printf '%s\n' "$@" | LC_ALL=C sort)
  [[ $got == "$want" ]] || fail "\"$line\" offered [${got//$'\n'/|}], not [${want//$'\n'/|}]"
}

# Switches and commands: commands only as the first argument.
expect "arvale " --export --help --import --import-neighbours --listen --version -V -h /? \
  /EXIT /HOST: /PORT: /VERBOSE /WAIT: /WAKE: /WAKEUP
expect "arvale 0123456789AA " /EXIT /HOST: /PORT: /VERBOSE /WAIT: /WAKE: /WAKEUP
expect "arvale --imp" --import --import-neighbours
expect "Arvale /wa" /WAIT: /WAKE: /WAKEUP
expect "arvale /EXIT --" ""
expect "arvale --help " ""
# File names after --import and --export, and - for the standard streams.
(cd "$scratch/files" && expect "arvale --import " - lab.txt list.csv) || failed=1
(cd "$scratch/files" && expect "arvale --export li" list.csv) || failed=1
# Names and groups of the list after /WAKE:, from what readline replaces
# (the text after the colon), each once, blanks escaped.
expect "arvale /WAKE:" 'Office\ PC' 'first\ floor' 'lab' 'lab\ 2' 'Spare'
expect "arvale /EXIT /WAKE:la" 'lab' 'lab\ 2'
expect "arvale /wake:Off" 'Office\ PC'
expect 'arvale /WAKE:Office\ ' 'Office\ PC'
expect "arvale /WAKE:nobody" ""
# The list was only read, by the program itself.
cmp -s "$scratch/bin/Arvale.ini" "$scratch/before.ini" || fail "the settings file changed"

((failed == 0)) && echo "test_completion: all passed"
exit "$failed"
