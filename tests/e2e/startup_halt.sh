#!/bin/bash
# The real program halts at its start when the database directory it is
# given holds files it cannot open: the halt text names the file and stays
# readable after the end, the exit status is the error code, and the
# terminal's modes are restored. (Started where no database is, with none
# named, it says how to name one: no_database.sh.)
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"

demo_database() {
  rm -rf "$E2E_DIR/db" && mkdir "$E2E_DIR/db"
  "$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR/db" \
    "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
}

# case name, preparation, exit status, the "Fehler Nr." line, a file the text names
run_case() {
  local name=$1 status=$3 line=$4 file=$5 screen
  demo_database
  eval "$2"
  e2e_start tmux-256color "cd '$E2E_DIR' && '$VORELIS_BIN/vorelis' -d db"
  e2e_wait_for "modes"
  screen=$(e2e_screen)
  e2e_expect "$name: exit status" "exit status $status" "$(grep -o 'exit status [0-9]*' <<<"$screen")"
  e2e_expect "$name: modes" "modes restored" "$(grep -o 'modes [a-z]*' <<<"$screen")"
  e2e_expect "$name: halt lines" "|Programmhalt.|$line" "$(sed -n '1,3p' <<<"$screen" | paste -sd '|')"
  e2e_expect "$name: the text names the file" "yes" \
    "$(sed -n 4p <<<"$screen" | grep -qF "$file" && echo yes || echo "no: $(sed -n 4p <<<"$screen")")"
  e2e_expect "$name: dashes below" "$(printf -- '-%.0s' $(seq 80))" "$(sed -n 5p <<<"$screen")"
  # Only the halt screen's rows are kept, not the index building lines below.
  e2e_expect "$name: nothing else of the screen stays" "" \
    "$(grep -E 'Initialisierungsroutine|Schl.sselerstellung' <<<"$screen" || true)"
}

run_case "no database" 'rm "$E2E_DIR"/db/*' 2 "Fehler Nr.   2 (Datei nicht gefunden)" CHST.DBF
run_case "no trivial names" 'rm "$E2E_DIR/db/CHTR.DBF"' 2 "Fehler Nr.   2 (Datei nicht gefunden)" CHTR.DBF
run_case "not a dBASE file" \
  'printf "%0100d\n" 0 >"$E2E_DIR/db/CHST.DBF"' 210 "Fehler Nr. 210 (Keine dBASE-Datei)" CHST.DBF
e2e_finish
