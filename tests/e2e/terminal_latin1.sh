#!/bin/bash
# In a single-byte locale (de_DE.ISO-8859-1) the screen is written in that
# character set: umlauts as its bytes, box lines through the terminal's
# line-drawing set, a glyph the set lacks as the closest ASCII character.
# No UTF-8 sequence reaches the terminal. What the program writes is
# recorded and replayed, converted to UTF-8, in a second terminal of the same
# type: that is what a Latin-1 terminal shows, and it must read right.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# The locales, made for the test where any user may make them: in a
# directory that LOCPATH names.
LOCALES="$E2E_DIR/locales"
mkdir -p "$LOCALES"
for charset in ISO-8859-1 ISO-8859-15; do
  localedef -i de_DE -f "$charset" "$LOCALES/de_DE.$charset" >/dev/null 2>&1 || true
  charmap=$(env LOCPATH="$LOCALES" LC_ALL="de_DE.$charset" locale charmap 2>/dev/null || true)
  if [ "$charmap" != "$charset" ]; then
    echo "the locale de_DE.$charset could not be made (package locales)" >&2
    exit 1
  fi
done
LATIN1="env LOCPATH='$LOCALES' LC_ALL=de_DE.ISO-8859-1"

LOG="$E2E_DIR/typescript"
# Runs the command in the Latin-1 locale on a terminal of type $1, with what
# it writes recorded.
latin1_start() {
  rm -f "$LOG"
  e2e_start "$1" "$LATIN1 script -q -f -c \"$2\" '$LOG'"
}

# UTF-8 sequences of two bytes or more in the record, and the count of one
# byte (hex) in it.
utf8_sequences() {
  python3 -c 'import re, sys; print(len(re.findall(rb"[\xc2-\xf4][\x80-\xbf]+", open(sys.argv[1], "rb").read())))' "$LOG"
}
bytes_of() { python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(bytes.fromhex(sys.argv[2])))' "$LOG" "$1"; }

# The record, converted from ISO-8859-1 to UTF-8, in a second session of
# the same size and type; its screen with the line-drawing characters read
# as the box characters and arrows they show.
replay() {
  sed '1{/^Script started/d}' "$LOG" | iconv -f ISO-8859-1 -t UTF-8 >"$E2E_DIR/replay"
  t kill-session -t replay 2>/dev/null || true
  t new-session -d -x 80 -y 25 -s replay "cat '$E2E_DIR/replay'; exec sleep 600"
}
replayed() {
  t capture-pane -p -e -t replay | python3 -c '
import re, sys
acs = dict(zip("qxlkmjtuwvna0-.+,", "─│┌┐└┘├┤┬┴┼▒█↑↓→←"))
for line in sys.stdin.read().split("\n"):
    out, alternate = [], False
    for part in re.split(r"(\x0e|\x0f|\x1b\[[0-9;]*m)", line):
        if part == "\x0e":
            alternate = True
        elif part == "\x0f":
            alternate = False
        elif not part.startswith("\x1b"):
            out.append("".join(acs.get(c, c) for c in part) if alternate else part)
    print("".join(out).rstrip())
'
}
replayed_row() { replayed | sed -n "$1p"; }

# The probe's cells: the umlauts in Latin-1, the box lines drawn, the arrows
# as the terminal's own where its line-drawing set has them (tmux) and as
# ASCII where it has not (xterm).
for entry in "xterm-256color:┌─┐│└┘>v" "tmux-256color:┌─┐│└┘→↓" "vt100:┌─┐│└┘>v"; do
  term=${entry%%:*} boxes=${entry#*:}
  latin1_start "$term" "'$PROBE' cells"
  e2e_wait_for "probe cells ready"
  replay
  e2e_check "$term: text with umlauts" "Gelb auf Blau äöü" 'replayed_row 2'
  e2e_check "$term: box lines and arrows" "$boxes" 'replayed_row 5'
  e2e_check "$term: the bottom row up to the last cell" \
    "unten rechts$(printf ' %.0s' $(seq 67))#" 'replayed | sed -n 25p'
  e2e_expect "$term: no UTF-8 sequence" "0" "$(utf8_sequences)"
  e2e_expect "$term: ä, ö and ü as Latin-1 bytes" "1 1 1" "$(bytes_of e4) $(bytes_of f6) $(bytes_of fc)"
  t send-keys -t e2e a
  e2e_wait_for "cursor off"
  t send-keys -t e2e b
  e2e_wait_for "modes"
  e2e_check "$term: exit status" "exit status 0" 'e2e_exit_status'
done

# The program: its menu, and water's names screen with its "zurück".
e2e_demo_database
latin1_start xterm-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_for "F7    E N D E"
replay
e2e_check "menu: title" "                             │ V O R E L I S │  V 1.0" 'replayed_row 4'
e2e_check "menu: the entries" \
  "F1    Trivialnamen suchen|F2    CAS-Nummer suchen|F3    Summenformel suchen" \
  'replayed | sed -n "11p;13p;15p" | sed "s/^ *//" | paste -sd "|"'
e2e_check "menu: nothing left of the first screen" "1" 'replayed | grep -c "V O R E L I S"'
e2e_type_cas 7732-18-5
e2e_wait_for "VORELIS -  Recherche"
replay
e2e_check "names screen: header" \
  " 1 von  1          │ VORELIS -  Recherche │   CAS-Nr :   7732-18-5" 'replayed_row 2'
e2e_check "names screen: keys" \
  "     F10  Stammdaten,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü" 'replayed_row 23'
e2e_check "names screen: the menu is gone" "0" 'replayed | grep -c "Trivialnamen suchen"'
e2e_expect "program: no UTF-8 sequence" "0" "$(utf8_sequences)"
t send-keys -t e2e F1
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
e2e_ended "program" 0

# Keys come in the locale's set too: BDh is the one-half of ISO-8859-1 (ABh
# in code page 437) and the oe of ISO-8859-15, which the code page lacks, so
# that only the "a" after it arrives; E4h is the a-umlaut of both; the UTF-8
# of an a-umlaut is two characters of ISO-8859-1 that the code page lacks.
for entry in "ISO-8859-1:bd 61:2:61" "ISO-8859-15:bd 61:1:61" "ISO-8859-15:e4:1:84" \
  "ISO-8859-1:c3 a4 62:1:62"; do
  IFS=: read -r charset hex count last <<<"$entry"
  e2e_start tmux-256color "env LOCPATH='$LOCALES' LC_ALL=de_DE.$charset '$PROBE' keys"
  e2e_wait_for "probe keys ready"
  # shellcheck disable=SC2086
  t send-keys -t e2e -H $hex
  e2e_wait_for "key $count:"
  e2e_check "$charset, bytes $hex: the keys" "key $count: $last" 'e2e_row 3'
  t send-keys -t e2e x
  e2e_wait_for "modes"
  e2e_check "$charset, bytes $hex: exit status" "exit status 0" 'e2e_exit_status'
done

# A halt's lines, written once the terminal is handed back, are Latin-1 too.
latin1_start xterm-256color "'$PROBE' halt 215 Test"
e2e_wait_for "modes"
e2e_expect "halt: no UTF-8 sequence" "0" "$(utf8_sequences)"
replay
e2e_check "halt: the error's line after the end" "1" \
  'replayed | grep -cxF "Fehler Nr. 215 (Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet.)"'
e2e_finish
