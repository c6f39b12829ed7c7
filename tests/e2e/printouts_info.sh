#!/bin/bash
# F2 on a result screen prints a substance sheet; F4 goes through its three
# pages to a printed update form; F5 and F6 turn all their pages and come
# back to the menu. The printer is a file.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
printf 'printer = file:%s/print.txt\nrecipient1 = Datenbankpflege\n' "$E2E_DIR" >>"$E2E_DIR/vorelis.conf"
e2e_vorelis
e2e_wait_menu

# The printout as far as it has been written: its number of lines, line n
# without the carriage return, its last three bytes in hex.
PRINTED="$E2E_DIR/print.txt"
printed_lines() { if [ -f "$PRINTED" ]; then wc -l <"$PRINTED" | tr -d ' '; fi; }
printed() { sed -n "$1p" "$PRINTED" 2>/dev/null | tr -d '\r'; }
printed_end() { tail -c 3 "$PRINTED" 2>/dev/null | od -An -tx1 | tr -d ' \n'; }

e2e_type_cas 64-17-5
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F2
e2e_check "sheet: 40 lines" "40" 'printed_lines'
e2e_check "sheet: ends with a form feed" "0c0d0a" 'printed_end'
e2e_check "sheet: the CAS number" "     CAS - Nummer     64-17-5" 'printed 9'
e2e_check "sheet: user" "            Nutzer : Pr$(printf '\x81')fung" 'printed 6'
e2e_check "sheet: the result screen stays" "1" 'e2e_count "VORELIS -  Recherche"'
t send-keys -t e2e F1
e2e_wait_menu
rm -f "$PRINTED"

t send-keys -t e2e F4
e2e_wait_for "Datenbankkorrektur/-erweiterung"
t send-keys -t e2e 7732 Enter
t send-keys -t e2e 185
e2e_wait_for "Bitte nur die noch NICHT in der Datenbank"
e2e_check "update form: the number" "CAS-Nr :   7732-18-5" 'e2e_row 8'
t send-keys -t e2e "h2 o" Enter
e2e_wait_for "Molmasse   xxx,xx"
t send-keys -t e2e PgDn
e2e_wait_for "Bitte die noch NICHT eingegebenen Trivialnamen"
t send-keys -t e2e Wasser PgDn
e2e_wait_menu
e2e_check "update form: 50 lines" "50" 'printed_lines'
e2e_check "update form: recipient" "      Datenbankpflege" 'printed 3'
e2e_check "update form: formula in capitals" "     Summenformel : H2 O" 'printed 39 | cut -c1-24'
e2e_check "update form: first name" "     1  Wasser" 'printed 23 | sed "s/ *\$//"'

t send-keys -t e2e F5
e2e_wait_for "Nutzung / Update der Vorelis - Datenbank"
e2e_check "F5 page 1: prompt" " Bitte Taste drücken" 'e2e_row 23'
t send-keys -t e2e x
e2e_wait_for "Datenbankversion"
e2e_check "F5 page 2: names counted" "1" 'e2e_count "enthält mehr als .* Trivialnamen"'
t send-keys -t e2e x
e2e_wait_for "--->"
t send-keys -t e2e x
e2e_wait_menu

t send-keys -t e2e F6
e2e_wait_for "Beschreibung der Vorelis - Datenbank"
e2e_check "F6 page 1: prompt on row 24" " Bitte Taste drücken" 'e2e_row 24'
t send-keys -t e2e x
e2e_wait_for "Die Suche nach Trivialnamen (F1)"
t send-keys -t e2e x
e2e_wait_for "Die reduzierte Suche"
t send-keys -t e2e x
e2e_wait_for "TRI#"
t send-keys -t e2e x
e2e_wait_menu

t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
