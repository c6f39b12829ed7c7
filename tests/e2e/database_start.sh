#!/bin/bash
# The database start: without index files both are built and announced on
# rows 10 and 15 with the busy indicator at column 45; the next start opens
# them without building; a missing CHST.DBF in the directory given halts
# before the menu with code 2, readable after the program has ended.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database

# Starts the program (with the options $1) once its output is recorded: the
# start passes too quickly for the screen to be caught, so what the terminal
# received is kept and replayed.
LOG="$E2E_DIR/terminal.log"
start_recorded() {
  rm -f "$LOG"
  # script(1) keeps every byte the program writes from its first one on.
  e2e_start tmux-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' script -q -e -f -c '$VORELIS_BIN/vorelis ${1:-}' '$LOG'"
}
# The screen as it stood in the last frame before the menu, the one that
# first hides the cursor, shown in a second session ("replay").
replay_before_menu() {
  # script(1) may show a chunk before it has logged it: wait for the menu in
  # the log too.
  e2e_until grep -qa 'E N D E' "$LOG"
  python3 - "$LOG" "$E2E_DIR/replay.log" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"\x1b[?25l", data.find("Trivialnamen ... ".encode()))
open(sys.argv[2], "wb").write(data[:at] if at >= 0 else b"")
PY
  t new-session -d -x 80 -y 25 -s replay "cat '$E2E_DIR/replay.log'; exec sleep 600"
}
# The replayed screen as far as tmux has drawn it, and characters from-to
# (1-based) of its row n.
replayed() { t capture-pane -p -t replay; }
cells() { replayed | python3 -c 'import sys; r = sys.stdin.read().split("\n")[int(sys.argv[1]) - 1]; print(r[int(sys.argv[2]) - 1:int(sys.argv[3])])' "$@"; }
busy_at() { cells "$1" 45 45 | grep -qE '^(►|▼|◄|▲)$' && echo yes || echo "no: $(cells "$1" 1 80)"; }

start_recorded
e2e_wait_menu
e2e_expect "first start: CHST.IND built" "yes" "$([ -s "$E2E_DIR/CHST.IND" ] && echo yes)"
e2e_expect "first start: CHTR.IND built" "yes" "$([ -s "$E2E_DIR/CHTR.IND" ] && echo yes)"
replay_before_menu
e2e_check "first start: the start line" \
  "              VORELIS - Datenbank     --  Initialisierungsroutine" 'replayed | sed -n 5p | sed "s/ *\$//"'
e2e_check "first start: master data announced on row 10" "Stammdaten ... " 'cells 10 25 39'
e2e_check "first start: trivial names announced on row 15" "Trivialnamen ... " 'cells 15 25 41'
for row in 10 15; do
  e2e_check "first start: busy indicator at column 45 of row $row" "yes" "busy_at $row"
done
t kill-session -t replay
t send-keys -t e2e F7
e2e_wait_for "exit status 0"
# Dated back, so that a rebuilt or rewritten file would show a time of now.
touch -d '2000-01-01 00:00:00' "$E2E_DIR/CHST.IND" "$E2E_DIR/CHTR.IND"
stamps=$(stat -c '%Y %s %i' "$E2E_DIR/CHST.IND" "$E2E_DIR/CHTR.IND")

start_recorded
e2e_wait_menu
e2e_expect "second start: no index built" "" \
  "$(grep -aoE 'Stammdaten \.\.\.|Trivialnamen \.\.\.|Erstelle Indexdatei' "$LOG" || true)"
e2e_expect "second start: index files unchanged" "$stamps" \
  "$(stat -c '%Y %s %i' "$E2E_DIR/CHST.IND" "$E2E_DIR/CHTR.IND")"
e2e_type_cas 67-64-1
e2e_wait_for "VORELIS -  Recherche"
e2e_check "second start: acetone is found through the index" "         propan-2-one" \
  'e2e_row 5'
t send-keys -t e2e F1
e2e_wait_menu
t send-keys -t e2e F7
e2e_wait_for "exit status 0"

# Without CHST.DBF in the directory it is given the program halts before the
# menu.
rm "$E2E_DIR/CHST.DBF"
start_recorded "-d $E2E_DIR"
e2e_wait_for "exit status"
screen=$(e2e_screen)
e2e_expect "missing CHST.DBF: exit status" "exit status 2" "$(grep -o 'exit status [0-9]*' <<<"$screen")"
e2e_expect "missing CHST.DBF: the halt" "Programmhalt." "$(grep -o 'Programmhalt\.' <<<"$screen")"
e2e_expect "missing CHST.DBF: code and message" "Fehler Nr.   2 (Datei nicht gefunden)" \
  "$(grep -o 'Fehler Nr\..*' <<<"$screen" | sed 's/ *$//')"
e2e_expect "missing CHST.DBF: the file is named" "yes" \
  "$(grep -q 'CHST.DBF' <<<"$screen" && echo yes || echo "no: $screen")"
e2e_expect "missing CHST.DBF: no menu was shown" "" "$(grep -ao 'E N D E' "$LOG" || true)"
e2e_finish
