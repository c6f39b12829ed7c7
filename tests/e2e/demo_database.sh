#!/bin/bash
# The demo database as `make run` builds it: VORELIS finds acetone by a
# fragment of its name, by its CAS number and by its formula.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"
. "$(dirname "$0")/lib/substances.sh"

"$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
: >"$E2E_DIR/vorelis.conf"
e2e_vorelis
e2e_wait_menu

# F1: the fragment "Aceton"; PgDn starts the search from the first field.
t send-keys -t e2e F1
e2e_wait_for "Suchen nach Fragmenten"
t send-keys -t e2e Aceton PgDn
e2e_wait_for "VORELIS -  Recherche"
e2e_expect "fragment: acetone's names" "1" "$(e2e_screen | grep -c '^         Aceton *$')"
e2e_expect "fragment: its CAS number" "1" "$(e2e_screen | grep -c 'CAS-Nr :     67-64-1')"
t send-keys -t e2e F1
e2e_wait_menu

# F2: 67-64-1.
t send-keys -t e2e F2
e2e_wait_for "Suchen nach CAS-Nummer"
t send-keys -t e2e 67 Enter
t send-keys -t e2e 641
e2e_wait_for "VORELIS -  Recherche"
e2e_expect "CAS number: the names" "         Aceton|         Azeton|         Propanon" "$(e2e_rows 5 7)"
t send-keys -t e2e F10
e2e_wait_for "VORELIS - Stammdaten"
e2e_expect "CAS number: formula and molar mass" \
  "Summenformel: C3 H6 O                  Molmasse:  58,08" "$(e2e_line 7 | sed 's/ *$//')"
t send-keys -t e2e F1
e2e_wait_menu

# F3: the formula as stored.
t send-keys -t e2e F3
e2e_wait_for "Suchen nach Summenformeln"
t send-keys -t e2e "C3 H6 O" Enter
e2e_wait_for "VORELIS -  Recherche"
e2e_expect "formula: acetone among the results" "1" \
  "$(for i in 1 2 3 4 5 6 7 8; do e2e_screen | grep -q 'Aceton' && { echo 1; break; }; t send-keys -t e2e F8; sleep 0.2; done)"
t send-keys -t e2e F1
e2e_wait_menu
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_expect "exit status after F7" "exit status 0" "$(e2e_screen | grep -o 'exit status [0-9]*')"
e2e_finish
