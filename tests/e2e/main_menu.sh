#!/bin/bash
# The real program in a terminal: the main menu on a demo database, keys that
# only redraw it, and the end on F7 with exit status 0 and the terminal
# restored.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"
ESC=$'\e'

"$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
printf 'user = Dr. Müller, Labor 3\n' >"$E2E_DIR/vorelis.conf"

# The menu's date (day and month padded with blanks, two-digit year).
date_text() { printf '%2d.%2d.%s' "$(date +%-d)" "$(date +%-m)" "$(date +%y)"; }
started=$(date_text)
e2e_start tmux-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_for "F7    E N D E"

# What differs between the screen and the menu (nothing when it is the menu).
menu_problems() {
  local screen today first
  screen=$(e2e_screen)
  check() { [ "$2" = "$3" ] || printf '%s: expected [%s], got [%s]\n' "$1" "$2" "$3"; }
  check title \
    "┌───────────────┐|│ V O R E L I S │  V 1.0|└───────────────┘|Datenbank für chemische Trivialnamen" \
    "$(sed -n '3,6p' <<<"$screen" | sed 's/^ *//; s/ *$//' | paste -sd '|')"
  check "title columns" "30 30 30 20" \
    "$(sed -n '3,6p' <<<"$screen" | awk '{ match($0, /[^ ]/); printf "%s%d", (NR > 1 ? " " : ""), RSTART }')"
  check user "             Nutzer : Dr. Müller, Labor 3" "$(sed -n 8p <<<"$screen" | sed 's/ *$//')"
  check entries \
    "F1    Trivialnamen suchen|F2    CAS-Nummer suchen|F3    Summenformel suchen|F4    Update - Formular|F5    Nutzung/Update|F6    Programmbeschreibung|F7    E N D E" \
    "$(sed -n '11~2p' <<<"$screen" | head -7 | sed 's/^ \{24\}//; s/ *$//' | paste -sd '|')"
  check "empty rows" "" "$(sed -n '2p;7p;9p;10p;12~2p' <<<"$screen" | tr -d ' \n')"
  # Row 1: the date of the database start, which may lie a midnight back.
  today=$(date_text)
  first=$(sed -n 1p <<<"$screen" | sed 's/ *$//')
  [ "$first" = "$started" ] || [ "$first" = "$today" ] ||
    echo "row 1: expected the date $started or $today, got [$first]"
}

# The screen becomes the menu (drawn afresh after each key, so it is waited for).
expect_menu() { e2e_check "$1: the menu" "" 'menu_problems'; }

expect_menu "first pass"
# Each key name and the blanks around it black on green.
green_key() {
  local line
  line=$(e2e_screen_escapes | sed -n "$1p")
  grep -qF "${ESC}[30m${ESC}[42m F" <<<"$line" && echo yes || echo "no: $line"
}
for row in 11 13 15 17 19 21 23; do
  e2e_check "row $row: key name black on green" "yes" "green_key $row"
done

for key in a Enter Escape F8 F9 F10 Up Down Left Right Home PPage; do
  t send-keys -t e2e "$key"
  expect_menu "after $key"
done

t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_wait_for "modes"
e2e_check "terminal modes after F7" "modes restored" 'e2e_modes'
e2e_check "nothing of the menu stays" "" 'e2e_rows_with "E N D E"'
e2e_finish
