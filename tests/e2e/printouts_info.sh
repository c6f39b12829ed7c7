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

t send-keys -t e2e F2
e2e_wait_for "Suchen nach CAS-Nummer"
t send-keys -t e2e 64 Enter
t send-keys -t e2e 175
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F2
for i in $(seq 50); do [ -s "$E2E_DIR/print.txt" ] && break; sleep 0.1; done
e2e_expect "sheet: 40 lines" "40" "$(wc -l <"$E2E_DIR/print.txt" | tr -d ' ')"
e2e_expect "sheet: the CAS number" "     CAS - Nummer     64-17-5" \
  "$(sed -n 9p "$E2E_DIR/print.txt" | tr -d '\r')"
e2e_expect "sheet: user" "            Nutzer : Pr$(printf '\x81')fung" \
  "$(sed -n 6p "$E2E_DIR/print.txt" | tr -d '\r')"
e2e_expect "sheet: ends with a form feed" "0c0d0a" "$(tail -c 3 "$E2E_DIR/print.txt" | od -An -tx1 | tr -d ' \n')"
e2e_expect "sheet: the result screen stays" "1" "$(e2e_screen | grep -c 'VORELIS -  Recherche')"
t send-keys -t e2e F1
e2e_wait_menu
rm -f "$E2E_DIR/print.txt"

t send-keys -t e2e F4
e2e_wait_for "Datenbankkorrektur/-erweiterung"
t send-keys -t e2e 7732 Enter
t send-keys -t e2e 185
e2e_wait_for "Bitte nur die noch NICHT in der Datenbank"
e2e_expect "update form: the number" "CAS-Nr :   7732-18-5" "$(e2e_line 8 | sed 's/ *$//')"
t send-keys -t e2e "h2 o" Enter
e2e_wait_for "Molmasse   xxx,xx"
t send-keys -t e2e PgDn
e2e_wait_for "Bitte die noch NICHT eingegebenen Trivialnamen"
t send-keys -t e2e Wasser PgDn
for i in $(seq 50); do [ -s "$E2E_DIR/print.txt" ] && break; sleep 0.1; done
e2e_wait_menu
e2e_expect "update form: 50 lines" "50" "$(wc -l <"$E2E_DIR/print.txt" | tr -d ' ')"
e2e_expect "update form: recipient" "      Datenbankpflege" "$(sed -n 3p "$E2E_DIR/print.txt" | tr -d '\r')"
e2e_expect "update form: formula in capitals" "     Summenformel : H2 O" \
  "$(sed -n 39p "$E2E_DIR/print.txt" | tr -d '\r' | cut -c1-24)"
e2e_expect "update form: first name" "     1  Wasser" "$(sed -n 23p "$E2E_DIR/print.txt" | tr -d '\r' | sed 's/ *$//')"

t send-keys -t e2e F5
e2e_wait_for "Nutzung / Update der Vorelis - Datenbank"
e2e_expect "F5 page 1: prompt" " Bitte Taste drücken" "$(e2e_line 23 | sed 's/ *$//')"
t send-keys -t e2e x
e2e_wait_for "Datenbankversion"
e2e_expect "F5 page 2: names counted" "1" "$(e2e_screen | grep -c 'enthält mehr als .* Trivialnamen')"
t send-keys -t e2e x
e2e_wait_for "--->"
t send-keys -t e2e x
e2e_wait_menu

t send-keys -t e2e F6
e2e_wait_for "Beschreibung der Vorelis - Datenbank"
e2e_expect "F6 page 1: prompt on row 24" " Bitte Taste drücken" "$(e2e_line 24 | sed 's/ *$//')"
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
e2e_expect "exit status after F7" "exit status 0" "$(e2e_screen | grep -o 'exit status [0-9]*')"
e2e_finish
