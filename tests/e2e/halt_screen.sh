#!/bin/bash
# A program halt: the exit status is the low byte of the error code, and the
# halt screen's lines stay readable in the restored terminal.
. "$(dirname "$0")/lib/tmux.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# code, free text, status, the "Fehler Nr." line
CASES=(
  "215|Kein Arbeitsbereich [Select(0)]|215|Fehler Nr. 215 (Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet.)"
  "2|CHST.DBF [USE]|2|Fehler Nr.   2 (Datei nicht gefunden)"
  "1003|Memo [Test]|235|Fehler Nr. 1003 (Unzulässige Memo Adresse)"
)

for entry in "${CASES[@]}"; do
  IFS='|' read -r code text status line <<<"$entry"
  e2e_start tmux-256color "'$PROBE' halt $code '$text'"
  e2e_wait_for "modes"
  screen=$(e2e_screen)
  e2e_expect "code $code: exit status" "exit status $status" "$(grep -o 'exit status [0-9]*' <<<"$screen")"
  e2e_expect "code $code: modes" "modes restored" "$(grep -o 'modes [a-z]*' <<<"$screen")"
  # The halt lines, in order, before the shell's next output.
  e2e_expect "code $code: halt text after the end" \
    "Programmhalt.|$line|$text|$(printf -- '-%.0s' $(seq 80))|exit status $status" \
    "$(grep -v '^$' <<<"$screen" | head -5 | paste -sd '|')"
  # The rest of the program's screen is gone with the terminal's restore.
  e2e_expect "code $code: other rows are not kept" "" \
    "$(grep -F 'not part of the halt screen' <<<"$screen" || true)"
done
e2e_finish
