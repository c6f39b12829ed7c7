#!/bin/bash
# The numeric keypad types its characters on every terminal type named in
# the README, whether the terminal is in the keypad's application mode (the
# program asks for it where terminfo has smkx, and a terminal may be left in
# it) or in its numeric mode; and water is found by a CAS number typed on
# the keypad alone.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# tmux key name, then the PC bytes the program must read.
KEYS=(
  "KP0:30" "KP1:31" "KP2:32" "KP3:33" "KP4:34" "KP5:35" "KP6:36" "KP7:37" "KP8:38" "KP9:39"
  "KP.:2E" "KP+:2B" "KP-:2D" "KP*:2A" "KP/:2F"
)

# TERM, then how the keypad is set before the program starts: "app" puts
# the terminal into application mode (ESC =) beforehand.
for entry in xterm-256color:- xterm:- vt100:- vt220:- vt220:app linux:- linux:app screen:- \
  tmux-256color:-; do
  term=${entry%%:*} mode=${entry#*:}
  before=""
  [ "$mode" = app ] && before="printf '\\033='; "
  e2e_start "$term" "$before'$PROBE' keys"
  e2e_wait_for "probe keys ready"
  n=0
  for key_entry in "${KEYS[@]}"; do
    key=${key_entry%%:*} bytes=${key_entry#*:}
    n=$((n + 1))
    t send-keys -t e2e "$key"
    e2e_wait_for "key $n:"
    e2e_check "$term ($mode): $key" "key $n: $bytes" 'e2e_row 3'
  done
  t send-keys -t e2e x
  e2e_wait_for "exit status"
  e2e_check "$term ($mode): exit status" "exit status 0" 'e2e_exit_status'
done

# 7732-18-5 on the keypad, its Enter between the two fields (in application
# mode: in numeric mode tmux sends that Enter as a line feed).
e2e_demo_database
for term in xterm-256color vt100; do
  e2e_start "$term" "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
  e2e_wait_for "F7    E N D E"
  t send-keys -t e2e F2
  e2e_wait_for "Suchen nach CAS-Nummer"
  t send-keys -t e2e KP7 KP7 KP3 KP2 KPEnter KP1 KP8 KP5
  e2e_wait_for "VORELIS -  Recherche"
  e2e_check "$term: water by its number" "1" 'e2e_count "CAS-Nr :   7732-18-5"'
  e2e_check "$term: its first name" "         Wasser" 'e2e_row 5'
  t send-keys -t e2e F1
  e2e_wait_for "F7    E N D E"
  t send-keys -t e2e F7
  e2e_wait_for "exit status"
  e2e_check "$term: exit status" "exit status 0" 'e2e_exit_status'
done
e2e_finish
