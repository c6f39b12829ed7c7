#!/bin/bash
# F3: "C2 H6 O" finds the substances stored with exactly that formula
# (ethanol and dimethyl ether); the same formula in small letters without
# blanks finds nothing.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
e2e_vorelis
e2e_wait_menu

formula() {
  t send-keys -t e2e F3
  e2e_wait_for "Suchen nach Summenformeln"
  t send-keys -t e2e -l "$1"
  t send-keys -t e2e Enter
}

formula "C2 H6 O"
e2e_wait_for "VORELIS -  Recherche"
e2e_check "C2 H6 O: first of two" " 1 von  2" 'e2e_line 2 | cut -c1-9'
e2e_check "C2 H6 O: ethanol first" "    64-17-5" 'e2e_line 2 | sed "s/.*CAS-Nr : //; s/ *\$//"'
t send-keys -t e2e F8
e2e_wait_for " 2 von  2"
e2e_check "C2 H6 O: then dimethyl ether" "   115-10-6" 'e2e_line 2 | sed "s/.*CAS-Nr : //; s/ *\$//"'
e2e_check "C2 H6 O: its first name" "         methoxymethane" 'e2e_row 5'
e2e_check "C2 H6 O: the end hint" "              Ende der Datei erreicht" 'e2e_row 24'
t send-keys -t e2e F10
e2e_wait_for "VORELIS - Stammdaten"
e2e_check "C2 H6 O: master data of the second" \
  "Summenformel: C2 H6 O                  Molmasse:  46,07" 'e2e_row 7'
t send-keys -t e2e F1
e2e_wait_menu

formula "c2h6o"
e2e_wait_for "nicht gefunden"
e2e_check "c2h6o: nothing" "         Diese Summenformel wurde in der Datenbank nicht gefunden" \
  'e2e_row 20'
t send-keys -t e2e Enter
e2e_wait_menu

t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
