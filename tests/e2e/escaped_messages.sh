#!/bin/bash
# Outside text in a message cannot steer the terminal: a directory, a file
# name, a setting, an option or a command holding escape sequences comes out
# of the program and of the four tools escaped (\x1B, \x07), on standard
# error and standard output, and in the halt text that stays on the terminal
# once the screen has closed.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"

E=$'\e[2J\e]0;x\a'
SHOWN='\x1B[2J\x1B]0;x\x07'
BAD="$E2E_DIR/no$E"         # missing
EMPTY="$E2E_DIR/empty$E"    # a directory without a database
mkdir "$EMPTY"
DB="$E2E_DIR/db"
"$VORELIS_BIN/tools/vorelis-import" --dir "$DB" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
printf 'x\n' >"$E2E_DIR/plain$E"  # a file that is no directory
CONF="$E2E_DIR/vorelis.conf"
export VORELIS_CONFIG="$CONF"
: >"$CONF"
unset VORELIS_DATABASE

# case name, what the output must hold besides the escaped text, command...:
# the command's standard error and output hold no ESC or BEL, and do hold
# the escaped text.
escaped_case() {
  local name=$1 text=$2
  shift 2
  "$@" >"$E2E_DIR/case.out" 2>"$E2E_DIR/case.err" || true
  local out
  out=$(cat "$E2E_DIR/case.out" "$E2E_DIR/case.err")
  e2e_expect "$name: no ESC or BEL" "0" "$(tr -cd '\033\007' <<<"$out" | wc -c | tr -d ' ')"
  e2e_expect "$name: escaped" "yes" "$(grep -qF -- "$SHOWN" <<<"$out" && echo yes || echo "no: $out")"
  e2e_expect "$name: says what" "yes" "$(grep -qF -- "$text" <<<"$out" && echo yes || echo "no: $out")"
}
with_settings() {  # a settings line, command...
  printf '%s\n' "$1" >"$CONF"
  shift
  "$@"
  local status=$?
  : >"$CONF"
  return $status
}

V="$VORELIS_BIN/vorelis"
T="$VORELIS_BIN/tools"
escaped_case "-d" "cannot use the database directory" "$V" -d "$BAD" cas 64-17-5
escaped_case "VORELIS_DATABASE" "cannot use the database directory" \
  env VORELIS_DATABASE="$BAD" "$V" cas 64-17-5
escaped_case "settings: database" "cannot use the database directory" \
  with_settings "database = $BAD" "$V" cas 64-17-5
escaped_case "settings: the file" "cannot read the settings file" \
  env VORELIS_CONFIG="$BAD" "$V" cas 64-17-5
escaped_case "settings: unknown key" "unknown key" with_settings "$E = 1" "$V" cas 64-17-5
escaped_case "settings: a line in a file so named" "expected key = value" \
  env VORELIS_CONFIG="$E2E_DIR/plain$E" "$V" cas 64-17-5
escaped_case "unknown long option" "unrecognized option" "$V" "--$E" cas 64-17-5
escaped_case "unknown command" "unknown command" "$V" "$E"
escaped_case "--format" "unknown format" "$V" -d "$DB" --format="$E" cas 64-17-5
escaped_case "--limit" "the limit must be a positive number" "$V" -d "$DB" --limit="$E" name ethan
escaped_case "query halt naming the file" "Fehler Nr. 2" "$V" -d "$EMPTY" cas 64-17-5

escaped_case "import: a CSV file" "cannot" \
  "$T/vorelis-import" --dir "$E2E_DIR/out" "$BAD.csv" "$VORELIS_SOURCE_DIR/demo/names.csv"
escaped_case "import: the directory" "is not a directory" \
  "$T/vorelis-import" --dir "$E2E_DIR/plain$E" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv"
escaped_case "import: an operand too many" "extra operand" "$T/vorelis-import" a b "$E"
escaped_case "import: unknown option" "unrecognized option" "$T/vorelis-import" "--$E"
escaped_case "export: the database" "cannot read" \
  "$T/vorelis-export" "$BAD" "$E2E_DIR/s.csv" "$E2E_DIR/n.csv"
escaped_case "export: the CSV file" "cannot create" \
  "$T/vorelis-export" "$DB" "$BAD/s.csv" "$E2E_DIR/n.csv"
escaped_case "check: the directory" "is not a directory" "$T/vorelis-check" "$BAD"
escaped_case "check: a report naming the file" "the file is missing" "$T/vorelis-check" "$EMPTY"
escaped_case "gen-db: the input" "cannot read substances" \
  "$T/vorelis-gen-db" --dir "$E2E_DIR/gen" --substances 10 --names 20 --input "$BAD"
escaped_case "gen-db: unknown option" "invalid option" "$T/vorelis-gen-db" "--$E"
escaped_case "gen-db: unknown order" "unknown order" "$T/vorelis-gen-db" --order "$E"

# The screen program halts on a directory without a database; the halt text
# naming the file stays on the restored terminal, escaped: the screen is not
# cleared and the window keeps its title.
printf '%s' "$EMPTY" >"$E2E_DIR/dirname"
e2e_start tmux-256color "'$V' -d \"\$(cat '$E2E_DIR/dirname')\""
e2e_wait_for "modes"
e2e_expect "screen: exit status" "exit status 2" "$(e2e_exit_status)"
e2e_expect "screen: halt line" "1" "$(e2e_count '^Fehler Nr.   2 (Datei nicht gefunden)$')"
# The text is as wide as the screen: its rows joined give the line back.
e2e_expect "screen: the file escaped" "yes" \
  "$(e2e_screen | tr -d '\n' | grep -qF -- "empty$SHOWN/CHST.DBF" && echo yes || echo "no: $(e2e_screen)")"
e2e_expect "screen: the window's title" "not x" \
  "$(t display-message -p -t e2e '#{pane_title}' | sed 's/^x$/x/;t;s/.*/not x/')"

# A terminal type of that name is refused by name, escaped.
printf '%s' "$E" >"$E2E_DIR/termname"
e2e_start tmux-256color "TERM=\"\$(cat '$E2E_DIR/termname')\" '$V' -d '$DB'"
e2e_wait_for "modes"
e2e_expect "TERM: exit status" "exit status 1" "$(e2e_exit_status)"
e2e_expect "TERM: refused, escaped" "1" \
  "$(e2e_rows_with "unbekannter Terminaltyp \"$SHOWN\"" | wc -l | tr -d ' ')"
e2e_expect "TERM: the window's title" "not x" \
  "$(t display-message -p -t e2e '#{pane_title}' | sed 's/^x$/x/;t;s/.*/not x/')"
e2e_finish
