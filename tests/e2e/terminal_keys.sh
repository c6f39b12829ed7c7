#!/bin/bash
# Keys typed into a real terminal (tmux, with TERM as tmux sets it and as the
# older screen entry) arrive as PC key bytes, one key at a time.
. "$(dirname "$0")/lib/tmux.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# tmux key name, then the PC bytes the program must read.
KEYS=(
  "F1:00 3B" "F5:00 3F" "F10:00 44" "S-F1:00 54" "S-F10:00 5D" "C-F1:00 5E" "C-F10:00 67"
  "M-F1:00 68" "M-F10:00 71" "BTab:00 0F" "Home:00 47" "End:00 4F" "PPage:00 49"
  "NPage:00 51" "IC:00 52" "DC:00 53" "Up:00 48" "Down:00 50" "Left:00 4B" "Right:00 4D"
  "C-Left:00 73" "C-Right:00 74" "C-Home:00 77" "C-End:00 75" "Enter:0D" "Escape:1B"
  "BSpace:08" "Tab:09" "C-a:01" "C-s:13" "C-q:11" "C-c:03" "C-z:1A" "a:61"
)

for term in tmux-256color screen; do
  e2e_start "$term" "'$PROBE' keys"
  e2e_wait_for "probe keys ready"
  n=0
  for entry in "${KEYS[@]}"; do
    key=${entry%%:*} bytes=${entry#*:}
    n=$((n + 1))
    t send-keys -t e2e "$key"
    e2e_wait_for "key $n:"
    e2e_expect "$term: $key" "key $n: $bytes" "$(e2e_line 3 | sed 's/ *$//')"
  done
  # Text in UTF-8 arrives in code page 437; a character without a code (the
  # euro sign sent before each one) is dropped.
  for entry in "ä:84" "ß:E1" "°:F8"; do
    text=${entry%%:*} bytes=${entry#*:}
    n=$((n + 1))
    t send-keys -t e2e -l "€$text"
    e2e_wait_for "key $n:"
    e2e_expect "$term: $text" "key $n: $bytes" "$(e2e_line 3 | sed 's/ *$//')"
  done
  t send-keys -t e2e x
  e2e_wait_for "exit status"
  e2e_expect "$term: exit status after x" "exit status 0" "$(e2e_screen | grep -o 'exit status [0-9]*')"
  e2e_expect "$term: terminal modes after the end" "modes restored" \
    "$(e2e_wait_for 'modes' && e2e_screen | grep -o 'modes [a-z]*')"
done
e2e_finish
