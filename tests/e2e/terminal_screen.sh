#!/bin/bash
# The terminal shows the cells: characters in UTF-8, colours (sixteen with a
# 256-colour entry, bold for bright with an eight-colour one, reverse and bold
# without colours, where the field being edited is underlined), blink, the
# cursor where the program put it and hidden when it is switched off; a
# terminal that is too small shows a notice until it is large enough.
. "$(dirname "$0")/lib/tmux.sh"
PROBE="$VORELIS_BIN/terminal-probe"
ESC=$'\e'

# The escape sequences before a text on the screen's line (tmux's rendering).
attrs_before() { e2e_screen_escapes | sed -n "$1p" | sed "s/$2.*//" | sed "s/^${ESC}\[37m${ESC}\[40m//"; }
cursor() { t display -p -t e2e '#{cursor_x},#{cursor_y},#{cursor_flag}'; }

for term in tmux-256color screen vt100; do
  e2e_start "$term" "'$PROBE' cells"
  e2e_wait_for "probe cells ready"
  e2e_check "$term: text" "Gelb auf Blau äöü" 'e2e_line 2'
  e2e_check "$term: box and arrow glyphs" "┌─┐│└┘►▼" 'e2e_line 5'
  e2e_check "$term: bottom row up to the last cell" \
    "unten rechts$(printf ' %.0s' $(seq 67))#" 'e2e_line 25'
  # Without colours a background shows reversed and a bright colour bold;
  # the field being edited (yellow on red) has an attribute of its own,
  # underline, not the reverse of the text around it.
  green="${ESC}[30m${ESC}[42m"
  case $term in
    screen)
      yellow="${ESC}[1m${ESC}[33m${ESC}[44m" blink="${ESC}[1;5m"
      edit="${ESC}[1m${ESC}[33m${ESC}[41m"
      ;;
    vt100)
      yellow="${ESC}[1;7m" green="${ESC}[0;7m${ESC}[39m${ESC}[49m"
      blink="${ESC}[0;1;5m${ESC}[39m${ESC}[49m" edit="${ESC}[1;4m"
      ;;
    *) yellow="${ESC}[93m${ESC}[44m" blink="${ESC}[5m${ESC}[97m" edit="${ESC}[93m${ESC}[41m" ;;
  esac
  e2e_check "$term: yellow on blue" "$yellow" 'attrs_before 2 Gelb'
  e2e_check "$term: black on green" "$green" 'attrs_before 3 " F1"'
  e2e_check "$term: blinking white" "$blink" 'attrs_before 4 blinkt'
  e2e_check "$term: the field being edited" "$edit" 'attrs_before 8 Eingabe'
  e2e_check "$term: cursor at column 10, row 7, visible" "9,6,1" 'cursor'

  t send-keys -t e2e a
  e2e_wait_for "cursor off"
  # The cursor may move in the frame after the text: the checks wait for it.
  if [ "$term" = vt100 ]; then
    # No way to hide it: the cursor waits in the bottom-right corner.
    e2e_check "$term: cursor out of the way" "79,24" 'cursor | cut -d, -f1,2'
  else
    e2e_check "$term: cursor hidden" "0" 'cursor | cut -d, -f3'
  fi

  t resize-window -t e2e -x 60 -y 20
  e2e_wait_for "VORELIS braucht ein Terminal von mindestens 80 x 25"
  t resize-window -t e2e -x 100 -y 30
  e2e_wait_gone "VORELIS braucht"
  e2e_check "$term: repainted after the resize" "Gelb auf Blau äöü" 'e2e_line 2'
  e2e_check "$term: nothing right of the grid" "" 'e2e_line 2 | cut -c81- | tr -d " "'

  t send-keys -t e2e b
  e2e_wait_for "modes"
  e2e_check "$term: modes" "modes restored" 'e2e_modes'
done
# A change made just after a frame is held back by the frame limit, but shows
# during a delay that follows it: the delay of an hour is still running when
# the change shows, and is ended by SIGTERM.
rm -f "$E2E_DIR/pid"
e2e_start tmux-256color "sh -c 'echo \$\$ >\"$E2E_DIR/pid\"; exec \"$PROBE\" delay 3600000'"
e2e_wait_for "during the delay"
e2e_check "the delay is still running" "" 'e2e_rows_with "after the delay"'
kill -s TERM "$(cat "$E2E_DIR/pid")"
e2e_ended "a delay ended by SIGTERM" 143
# A short delay ends, and the program goes on after it.
e2e_start tmux-256color "'$PROBE' delay 100"
e2e_wait_for "after the delay"
t send-keys -t e2e a
e2e_wait_for "modes"
e2e_check "after a short delay: exit status" "exit status 0" 'e2e_exit_status'
e2e_finish
