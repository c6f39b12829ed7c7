#!/bin/bash
# F2: ethanol by its CAS number, its names and master data with the two
# conversion factors, back to the menu; a wrong check digit; a number that is
# not in the database.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
e2e_vorelis
e2e_wait_menu

# 64 in the first field, 17 and 5 in the second, which shows -17-5.
e2e_type_cas 64-17-5
e2e_wait_for "VORELIS -  Recherche"
e2e_check "names screen: header" \
  " 1 von  1          │ VORELIS -  Recherche │   CAS-Nr :     64-17-5" 'e2e_row 2'
e2e_check "names screen: the first names" \
  "         ethanol|         ethyl alcohol|         alcohol|         methylcarbinol" 'e2e_rows 5 8'
e2e_check "names screen: the fifteenth name" "         potato alcohol" 'e2e_row 19'
e2e_check "names screen: keys" \
  "     F10  Stammdaten,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü" 'e2e_row 23'

t send-keys -t e2e F10
e2e_wait_for "VORELIS - Stammdaten"
e2e_check "master data: formula and molar mass" \
  "Summenformel: C2 H6 O                  Molmasse:  46,07" 'e2e_row 7'
e2e_check "master data: the two factors" \
  "Rechenfaktor (20°C) ppm -> mg/m3:  1,9144          mg/m3 -> ppm:  0,5224" \
  'e2e_row 15'
e2e_check "master data: first name" "         ethanol" 'e2e_row 5'

# F9 goes back to the names; F1 returns to a menu drawn afresh.
t send-keys -t e2e F9
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F1
e2e_wait_menu
e2e_check "menu after F1: nothing of the result screen" "" 'e2e_rows_with "CAS-Nr"'
e2e_check "menu after F1: title" "                             │ V O R E L I S │  V 1.0" \
  'e2e_row 4'

# 64-17-4: the check digit is wrong.
e2e_type_cas 64-17-4
e2e_wait_for "CAS - Nummer ist fehlerhaft"
e2e_check "wrong check digit: row 14" "              CAS - Nummer ist fehlerhaft" 'e2e_row 14'
t send-keys -t e2e x
e2e_wait_menu

# 7440-44-0 is a valid number that the database does not hold.
e2e_type_cas 7440-44-0
e2e_wait_for "wurde nicht gefunden"
e2e_check "unknown number in its 11-character form" \
  "              CAS-Nummer   7440-44-0 wurde nicht gefunden" 'e2e_row 14'
t send-keys -t e2e Enter
e2e_wait_menu

t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
