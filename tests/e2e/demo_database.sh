#!/bin/bash
# The demo database as `make run` builds it: VORELIS finds acetone by a
# fragment of its name, by its CAS number and by its formula.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"

e2e_demo_database
e2e_vorelis
e2e_wait_menu

# F1: the fragment "Aceton"; PgDn starts the search from the first field.
t send-keys -t e2e F1
e2e_wait_for "Suchen nach Fragmenten"
t send-keys -t e2e Aceton PgDn
e2e_wait_for "VORELIS -  Recherche"
e2e_check "fragment: acetone's names" "1" 'e2e_count "^         Aceton *\$"'
e2e_check "fragment: its CAS number" "1" 'e2e_count "CAS-Nr :     67-64-1"'
t send-keys -t e2e F1
e2e_wait_menu

# F2: 67-64-1.
e2e_type_cas 67-64-1
e2e_wait_for "VORELIS -  Recherche"
e2e_check "CAS number: the names" "         Aceton|         Azeton|         Propanon" 'e2e_rows 5 7'
t send-keys -t e2e F10
e2e_wait_for "VORELIS - Stammdaten"
e2e_check "CAS number: formula and molar mass" \
  "Summenformel: C3 H6 O                  Molmasse:  58,08" 'e2e_row 7'
t send-keys -t e2e F1
e2e_wait_menu

# F3: the formula as stored.
t send-keys -t e2e F3
e2e_wait_for "Suchen nach Summenformeln"
t send-keys -t e2e "C3 H6 O" Enter
e2e_wait_for "VORELIS -  Recherche"
# The substances of that formula in the demo table, in CAS order as the search
# lists them: how many, and where acetone stands among them.
read -r total place < <(python3 - "$VORELIS_SOURCE_DIR/demo/substances.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
key = lambda cas: cas.split("-", 1)[0].rjust(6) + "-" + cas.split("-", 1)[1]
found = sorted((r["cas"] for r in rows if r["formula"] == "C3 H6 O"), key=key)
print(len(found), found.index("67-64-1") + 1)
PY
)
counter() { e2e_line 2 | cut -c1-9; }
e2e_check "formula: the number of results" "$(printf '%2d von %2d' 1 "$total")" 'counter'
for ((k = 2; k <= place; k++)); do
  t send-keys -t e2e F8
  e2e_wait_for "$(printf '%2d von %2d' "$k" "$total")"
done
e2e_check "formula: acetone among the results" "    67-64-1" 'e2e_line 2 | sed "s/.*CAS-Nr : //; s/ *\$//"'
e2e_check "formula: its first name" "         Aceton" 'e2e_row 5'
t send-keys -t e2e F1
e2e_wait_menu
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
