#!/bin/bash
# Stopped and continued, the program takes the terminal back: while it was
# stopped, the shell had put the terminal into cooked mode with echo and
# written over the screen; after SIGCONT the screen is whole again and a key
# acts at once, without Enter and without an echo.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"

e2e_demo_database
e2e_start tmux-256color "sh -c 'echo \$\$ >\"$E2E_DIR/pid\"; exec env VORELIS_CONFIG=\"$E2E_DIR/vorelis.conf\" \"$VORELIS_BIN/vorelis\"'"
e2e_wait_for "F7    E N D E"
pid=$(cat "$E2E_DIR/pid")
tty=$(t display -p -t e2e '#{pane_tty}')
stopped() { ps -o stat= -p "$pid" | grep -q '^T'; }

for round in 1 2; do
  kill -s STOP "$pid"
  e2e_until stopped
  # What a shell does with the terminal of a stopped job.
  stty sane <"$tty"
  printf '\033[H\033[2J$ gestoppt\n' >"$tty"
  e2e_wait_for "gestoppt"
  kill -s CONT "$pid"
  e2e_wait_gone "gestoppt"
  e2e_wait_for "F7    E N D E"
  e2e_check "round $round: the menu is whole" "1" 'e2e_count "│ V O R E L I S │"'
  t send-keys -t e2e F2
  e2e_wait_for "Suchen nach CAS-Nummer"
  e2e_check "round $round: no echo of the key" "" 'e2e_rows_with "^["'
  t send-keys -t e2e Escape
  e2e_wait_for "F7    E N D E"
done
t send-keys -t e2e F7
e2e_ended "F7" 0
e2e_finish
