#!/bin/bash
# Keys typed into a real terminal (tmux, with TERM as tmux sets it and as the
# older screen entry) arrive as PC key bytes, one key at a time.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# tmux key name, then the PC bytes the program must read.
KEYS=(
  "F1:00 3B" "F5:00 3F" "F10:00 44" "S-F1:00 54" "S-F10:00 5D" "C-F1:00 5E" "C-F10:00 67"
  "M-F1:00 68" "M-F10:00 71" "BTab:00 0F" "Home:00 47" "End:00 4F" "PPage:00 49"
  "NPage:00 51" "IC:00 52" "DC:00 53" "Up:00 48" "Down:00 50" "Left:00 4B" "Right:00 4D"
  "C-Left:00 73" "C-Right:00 74" "C-Home:00 77" "C-End:00 75" "Enter:0D" "Escape:1B"
  "BSpace:08" "Tab:09" "C-a:01" "C-s:13" "C-q:11" "C-c:03" "C-z:1A" "a:61"
  # Alt with a letter or a digit is its PC Alt key, not Esc and the key.
  "M-a:00 1E" "M-q:00 10" "M-m:00 32" "M-1:00 78"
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
    e2e_check "$term: $key" "key $n: $bytes" 'e2e_row 3'
  done
  # Text in UTF-8 arrives in code page 437; a character without a code (the
  # euro sign sent before each one) is dropped.
  for entry in "ä:84" "ß:E1" "°:F8"; do
    text=${entry%%:*} bytes=${entry#*:}
    n=$((n + 1))
    t send-keys -t e2e -l "€$text"
    e2e_wait_for "key $n:"
    e2e_check "$term: $text" "key $n: $bytes" 'e2e_row 3'
  done
  # Bytes that are not UTF-8, then keys: each byte is the Latin-1 character
  # it names (those without a code-page-437 form dropped) and no key behind
  # it is lost: the count shows every one.
  for entry in "61 e4 62 63 64:5:64" "e4:1:84" "e4 0d:2:0D" "c4 0d:2:0D" "c0 af 62:1:62" \
    "e2 82:1:83" "ed a0 80:2:FF"; do
    hex=${entry%%:*} rest=${entry#*:}
    count=${rest%%:*} bytes=${rest#*:}
    n=$((n + count))
    # shellcheck disable=SC2086
    t send-keys -t e2e -H $hex
    e2e_wait_for "key $n:"
    e2e_check "$term: bytes $hex" "key $n: $bytes" 'e2e_row 3'
  done
  t send-keys -t e2e -H e4
  t send-keys -t e2e F1
  n=$((n + 2))
  e2e_wait_for "key $n:"
  e2e_check "$term: F1 after E4h" "key $n: 00 3B" 'e2e_row 3'
  t send-keys -t e2e x
  e2e_wait_for "exit status"
  e2e_check "$term: exit status after x" "exit status 0" 'e2e_exit_status'
  e2e_check "$term: terminal modes after the end" "modes restored" 'e2e_modes'
done

# In a text field of the program: the fragment form. A Latin-1 byte is typed
# as its letter; thirty keys after one all arrive (the field holds twenty and
# the rest go on into the next); Alt with a letter keeps the form and what
# was typed, and Enter behind a bad byte still moves on.
e2e_demo_database
e2e_start tmux-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F1
e2e_wait_for "Suchen nach Fragmenten"
t send-keys -t e2e -H 61 e4 62 63 64
t send-keys -t e2e Enter
t send-keys -t e2e -H 61 e4
t send-keys -t e2e "$(printf 'x%.0s' $(seq 30))"
t send-keys -t e2e M-a
t send-keys -t e2e -l y
t send-keys -t e2e -H fc 0d
# Enter after FCh moves on to the flag, which shows its hint.
e2e_wait_for "J für exakte Suche, N für reduzierte Suche"
e2e_check "form: first field" "         aäbcd                         Exakte Suche J/N   J" \
  'e2e_row 10'
e2e_check "form: second field full" "         aä$(printf 'x%.0s' $(seq 18))" 'e2e_row 12'
e2e_check "form: the rest, y after Alt-a, then u-umlaut" "         xxxxxxxxxxxxyü" 'e2e_row 14'
t send-keys -t e2e Escape
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
e2e_wait_for "exit status 0"
e2e_finish
