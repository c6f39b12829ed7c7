#!/bin/bash
# How the terminal backend answers: a key's answer reaches the terminal at
# once after a quiet time; a form waiting for a key looks at the keyboard
# once a clock tick, not in a busy loop; a terminal type without cursor
# addressing or unknown to terminfo is refused before anything runs; insert
# mode shows the insert cursor and the terminal's own cursor comes back at
# the end; keys are not acted on while the terminal is too small; what has
# been drawn shows while a printout goes to a slow spooler.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
PROBE="$VORELIS_BIN/terminal-probe"
ESC=$'\e'

# The answer is shown once and the probe then computes: it reaches the
# terminal only if that presentation sent it at once.
e2e_start tmux-256color "'$PROBE' answer '$E2E_DIR/quiet'"
e2e_wait_for "probe answer ready"
e2e_until test -e "$E2E_DIR/quiet" || { echo "FAIL: the probe never got quiet" >&2; exit 1; }
t send-keys -t e2e a
e2e_check "the answer to a key after a quiet time" "answered" 'e2e_row 3'
t kill-server

# Looks at the keyboard against clock ticks, both read from one frame.
e2e_start tmux-256color "'$PROBE' idle"
e2e_wait_for "probe idle ready"
idle_line() { e2e_row 3 | grep -E '^looks [0-9]+ ticks [0-9]+ end$' || true; }
ticks_at_least() { local l; l=$(idle_line); [ -n "$l" ] && [ "$(awk '{print $4}' <<<"$l")" -ge "$1" ]; }
e2e_until ticks_at_least 20 || true
line=$(idle_line)
looks=$(awk '{print $2}' <<<"$line")
ticks=$(awk '{print $4}' <<<"$line")
e2e_expect "idle: a frame with looks and ticks" "yes" "$([ -n "$line" ] && echo yes || echo "no: $(e2e_row 3)")"
if [ -n "$line" ]; then
  # One look a tick (18.2 a second), and the first one at once.
  e2e_expect "idle: looks at most one a tick ($line)" "yes" \
    "$([ "$looks" -le $((ticks + 2)) ] && echo yes || echo no)"
fi
t send-keys -t e2e x
e2e_wait_for "modes"
e2e_check "idle: exit status" "exit status 0" 'e2e_exit_status'

# A type without cursor addressing is refused for that, a type terminfo does
# not know for being unknown (where the program has a database to start on).
e2e_substance_database
for entry in 'dumb:vorelis: Der Terminaltyp "dumb" kann den Cursor nicht setzen.' \
  'vorelis-none:vorelis: unbekannter Terminaltyp "vorelis-none".'; do
  type=${entry%%:*} message=${entry#*:}
  e2e_start tmux-256color "env TERM=$type '$VORELIS_BIN/vorelis'"
  e2e_wait_for "exit status"
  e2e_check "TERM=$type: refused" "$message" 'e2e_row 1'
  e2e_check "TERM=$type: status" "exit status 1" 'e2e_exit_status'
done

printf 'printer = lp -d office\n' >>"$E2E_DIR/vorelis.conf"

# Insert mode: the terminal's output recorded by script(1). tmux-256color
# sets the cursor style with Ss (ESC [ n SP q) and puts back its own with Se.
LOG="$E2E_DIR/typescript"
e2e_start tmux-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' script -q -e -f -c '$VORELIS_BIN/vorelis' '$LOG'"
e2e_wait_menu
t send-keys -t e2e F2
e2e_wait_for "Suchen nach CAS-Nummer"
: >"$LOG.mark"
logged_since_mark() { tail -c +"$(($(stat -c %s "$LOG.mark") + 1))" "$LOG" | grep -cF -- "$1" || true; }
cp "$LOG" "$LOG.mark"
t send-keys -t e2e IC
e2e_check "Ins: the insert cursor (a block)" "1" "logged_since_mark '${ESC}[1 q'"
cp "$LOG" "$LOG.mark"
t send-keys -t e2e IC
e2e_check "Ins again: the normal cursor (a line)" "1" "logged_since_mark '${ESC}[3 q'"
t send-keys -t e2e Escape
e2e_wait_menu
cp "$LOG" "$LOG.mark"
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "at the end: the terminal's own cursor" "1" "logged_since_mark '${ESC}[2 q'"

# Too small: the notice is shown and the keys of the menu are dropped, with
# the bell.
e2e_vorelis
e2e_wait_menu
t resize-window -t e2e -x 70 -y 20
e2e_wait_for "VORELIS braucht ein Terminal von mindestens 80 x 25"
t send-keys -t e2e F2
e2e_check "too small: the bell for a dropped key" "1" "t display -p -t e2e '#{window_bell_flag}'"
t resize-window -t e2e -x 80 -y 25
e2e_wait_gone "VORELIS braucht"
e2e_check "too small: the keys were not acted on" "1" 'e2e_screen | grep -cF "F7    E N D E"'
e2e_check "too small: the program still runs" "" 'e2e_exit_status'

# A slow spooler: lp waits until the test has seen the notice.
mkdir -p "$E2E_DIR/bin"
cat >"$E2E_DIR/bin/lpstat" <<'LPSTAT'
#!/bin/sh
# The answers of a healthy queue "office", whatever is asked.
echo "system default destination: office"
echo "office accepting requests since today"
echo "printer office is idle.  enabled since today"
LPSTAT
cat >"$E2E_DIR/bin/lp" <<LP
#!/bin/sh
cat >"$E2E_DIR/spooled"
while [ ! -e "$E2E_DIR/release" ]; do sleep 0.05; done
echo "request id is office-1 (1 file(s))"
LP
chmod +x "$E2E_DIR/bin/lpstat" "$E2E_DIR/bin/lp"
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_start tmux-256color "PATH='$E2E_DIR/bin':\$PATH VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_menu
t send-keys -t e2e F4
e2e_wait_for "Datenbankkorrektur/-erweiterung"
t send-keys -t e2e 7732 Enter
t send-keys -t e2e 185
e2e_wait_for "Bitte nur die noch NICHT in der Datenbank"
t send-keys -t e2e "h2 o" Enter
e2e_wait_for "Molmasse   xxx,xx"
t send-keys -t e2e PgDn
e2e_wait_for "Bitte die noch NICHT eingegebenen Trivialnamen"
t send-keys -t e2e Wasser PgDn
wait_for_job() {
  e2e_until test -e "$E2E_DIR/spooled" && return 0
  echo "FAIL: the printout never reached lp" >&2
  e2e_screen >&2
  exit 1
}
wait_for_job
e2e_check "slow spooler: the notice while lp runs" "1" \
  'e2e_screen | grep -cF "Formular wird ausgedruckt"'
touch "$E2E_DIR/release"
e2e_wait_menu
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_finish
