#!/bin/bash
# A terminal of 80 x 24, the usual default size, is one row short: the notice
# says so and names the way out. Esc and F7 end the program with status 0 and
# the terminal restored; other keys are dropped, and a resize to 80 x 25
# brings the screen back.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"

e2e_demo_database
PROGRAM="VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
NOTICE="VORELIS braucht ein Terminal von mindestens 80 x 25 Zeichen (jetzt 80 x 24)."

for key in Escape F7; do
  e2e_start tmux-256color "$PROGRAM" 80x24
  e2e_wait_for "$NOTICE"
  e2e_check "$key: the way out below the notice" "Esc oder F7 beendet VORELIS." 'e2e_row 2'
  t send-keys -t e2e "$key"
  e2e_ended "$key" 0
done

# Another key is dropped; the program goes on once the terminal is large
# enough, and F7 then ends it from the main menu.
e2e_start tmux-256color "$PROGRAM" 80x24
e2e_wait_for "$NOTICE"
t send-keys -t e2e F2
# The bell says the key was dropped.
e2e_check "a key typed under the notice rings the bell" "1" "t display -p -t e2e '#{window_bell_flag}'"
t resize-window -t e2e -x 80 -y 25
e2e_wait_for "F7    E N D E"
e2e_check "a key typed under the notice is dropped" "" 'e2e_rows_with "Suchen nach CAS-Nummer"'
e2e_check "the notice is gone" "" 'e2e_rows_with "VORELIS braucht"'
t send-keys -t e2e F7
e2e_ended "F7 from the menu" 0
e2e_finish
