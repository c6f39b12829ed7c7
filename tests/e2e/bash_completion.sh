#!/bin/bash
# Bash completion as installed (cmake --install into a staging root), loaded
# by Debian's bash-completion from where it looks by the command's name: the
# replies for a table of command lines, and every value offered for --format
# and --fields taken by the program.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
[ -f "$BASH_COMPLETION" ] || { echo "bash-completion is not installed" >&2; exit 1; }
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-completion.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }

ROOT="$DIR/root"
DESTDIR="$ROOT" cmake --install "$VORELIS_BIN" --prefix /usr/local >"$DIR/install.log"
P="$ROOT/usr/local"
# What the completion of paths sees.
mkdir "$DIR/work" "$DIR/work/db"
: >"$DIR/work/data.csv"
: >"$DIR/work/notes.txt"

# Completes each line of standard input (the cursor at its end) in a bash that
# has loaded bash-completion, and writes the line and the sorted replies,
# separated by a tab. The words are split at blanks and around '=', as bash
# splits them with its COMP_WORDBREAKS.
complete_lines() {
  cd "$DIR/work" &&
    env -i PATH="$P/bin:$VORELIS_BIN/tools:/usr/bin:/bin" HOME=/nonexistent \
      XDG_DATA_DIRS="$P/share" bash --norc --noprofile -c '
    . "$1"
    while IFS= read -r line; do
      COMP_WORDS=()
      for token in $line; do
        while [[ $token == *=* ]]; do
          [[ -n ${token%%=*} ]] && COMP_WORDS+=("${token%%=*}")
          COMP_WORDS+=("=")
          token=${token#*=}
        done
        [[ -n $token ]] && COMP_WORDS+=("$token")
      done
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=$line COMP_POINT=${#line}
      command=${COMP_WORDS[0]}
      complete -p "$command" >/dev/null 2>&1 || __load_completion "$command"
      function=$(complete -p "$command" 2>/dev/null | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
      COMPREPLY=()
      [[ -n $function ]] &&
        "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]-}"
      printf "%s\t%s\n" "$line" "$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)"
    done' bash "$BASH_COMPLETION" 2> >(grep -v "compopt: not currently executing completion function" >&2)
}

# line | the replies expected
cases='
vorelis |cas formula name serve
vorelis c|cas
vorelis -d db |cas formula name serve
vorelis serve --l|--listen=
vorelis serve --f|
vorelis cas --li|
vorelis --timeout |
vorelis --d|--database=
vorelis --format=|csv json jsonl text
vorelis --format=js|json jsonl
vorelis --format |csv json jsonl text
vorelis -d |db
vorelis --database=|db
vorelis --fields=cas,mo|cas,molar_mass
vorelis name --fields=mat|matched_names
vorelis cas --fields=mat|
vorelis name --l|--limit=
vorelis cas --l|
vorelis formula --f|--fields= --format=
vorelis name |
vorelis --help |
vorelis-import --|--dir= --help --quiet --version
vorelis-import |data.csv db
vorelis-import --dir |db
vorelis-import --dir=|db
vorelis-export |db
vorelis-export db |data.csv db
vorelis-export -q db a.csv b.csv |
vorelis-check |db
vorelis-check db |
vorelis-check -|--help --quiet --version
vorelis-gen-db --o|--order=
vorelis-gen-db --order=|scattered sorted
vorelis-gen-db --input |data.csv db notes.txt'
printf '%s\n' "$cases" | sed '/^$/d' >"$DIR/cases"
cut -d'|' -f1 "$DIR/cases" | complete_lines >"$DIR/replies"
while IFS='|' read -r line want; do
  got=$(awk -F'\t' -v line="$line" '$1 == line { print $2 }' "$DIR/replies")
  [ "$got" = "$want" ] || fail "'$line': replies '$got', expected '$want'"
done <"$DIR/cases"

# Each installed program finds its completion under its own name.
for program in $(cd "$P/bin" && ls); do
  env -i PATH=/usr/bin:/bin XDG_DATA_DIRS="$P/share" bash --norc --noprofile -c \
    '. "$1"; __load_completion "$2" && complete -p "$2"' bash "$BASH_COMPLETION" "$program" \
    >/dev/null 2>&1 || fail "no completion found for $program"
done

# The values offered are the program's own.
for value in $(echo "vorelis --format=" | complete_lines | cut -f2); do
  "$P/bin/vorelis" --format="$value" --help >/dev/null 2>&1 || fail "--format=$value refused"
done
for value in $(echo "vorelis name --fields=" | complete_lines | cut -f2); do
  "$P/bin/vorelis" --fields="$value" --help >/dev/null 2>&1 || fail "--fields=$value refused"
done

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
