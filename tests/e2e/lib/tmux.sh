# Shared by the end-to-end scripts: a private tmux server (its own socket) with
# one 80 x 25 session, a temporary directory, and helpers to wait for text on
# the screen. Source it; it cleans up on exit.
set -eu

: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
# tmux runs a session's command with $SHELL, or else the login shell, which
# for a system user such as the one the tests may run as is nologin.
export SHELL=/bin/sh

E2E_NAME=$(basename "$0" .sh)
E2E_SERVERS=0
E2E_SOCKET="vorelis-$E2E_NAME-$$-0"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-$E2E_NAME.XXXXXX")
E2E_FAILURES=0

# E2E_KEEP=1 keeps the temporary directory, for a look after a failure.
e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# tmux on the test's server. A server told to go by kill-server may still be
# on its way out when the next command comes, so kill-server also moves on to
# a fresh socket: the next session starts a server of its own.
t() {
  if [ "${1:-}" = kill-server ]; then
    local status=0
    tmux -L "$E2E_SOCKET" "$@" || status=$?
    E2E_SERVERS=$((E2E_SERVERS + 1))
    E2E_SOCKET="vorelis-$E2E_NAME-$$-$E2E_SERVERS"
    return $status
  fi
  tmux -L "$E2E_SOCKET" "$@"
}

# Runs a shell command line in a fresh session (TERM inside: $1; its size:
# $3 as COLUMNSxROWS, 80x25 unless given). When the command ends, the pane
# shows "exit status N" and the terminal modes are compared with those before
# it ("modes restored" or "modes changed").
e2e_start() {
  local term=$1 command=$2 size=${3:-80x25}
  t kill-server 2>/dev/null || true
  printf 'set -g default-shell /bin/sh\nset -g default-terminal "%s"\nset -g escape-time 0\nset -g status off\n' "$term" \
    >"$E2E_DIR/tmux.conf"
  cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
stty -g >"$E2E_DIR/modes.before"
$command
echo "exit status \$?"
stty -g >"$E2E_DIR/modes.after"
if cmp -s "$E2E_DIR/modes.before" "$E2E_DIR/modes.after"; then echo "modes restored"; else echo "modes changed"; fi
exec sleep 600
RUN
  t -f "$E2E_DIR/tmux.conf" new-session -d -x "${size%x*}" -y "${size#*x}" -s e2e "sh $E2E_DIR/run.sh"
}

e2e_screen() { t capture-pane -p -t e2e; }
e2e_screen_escapes() { t capture-pane -p -e -t e2e; }

# Every wait below waits for a state of the screen or of a file, never for a
# time. E2E_PATIENCE (seconds) only bounds how long a wait may take before
# it fails the test, so that a program that never gets there does not hang
# it; a slow or busy machine just waits longer.
E2E_PATIENCE=${E2E_PATIENCE:-60}

# Runs the command until it succeeds; status 1 when E2E_PATIENCE runs out.
e2e_until() {
  local deadline=$((SECONDS + E2E_PATIENCE))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

e2e_shows() { e2e_screen | grep -qF -- "$1"; }
e2e_not_shows() { ! e2e_shows "$1"; }

# Waits until the screen shows the fixed text.
e2e_wait_for() {
  e2e_until e2e_shows "$1" && return 0
  echo "timed out waiting for: $1" >&2
  echo "--- screen:" >&2
  e2e_screen >&2
  return 1
}

# F2 from the main menu and a CAS number (64-17-5) typed into the form's two
# fields; the caller waits for the answer it expects.
e2e_type_cas() {
  t send-keys -t e2e F2
  e2e_wait_for "Suchen nach CAS-Nummer"
  t send-keys -t e2e "${1%%-*}" Enter
  t send-keys -t e2e "$(echo "${1#*-}" | tr -d -)"
}


# Waits until the screen differs from the one captured before (e2e_screen),
# the sign that a key sent since then was handled.
e2e_wait_changed() {
  e2e_changed() { [ "$(e2e_screen)" != "$1" ]; }
  e2e_until e2e_changed "$1" && return 0
  echo "timed out waiting for the screen to change from:" >&2
  printf '%s\n' "$1" >&2
  return 1
}

# Waits until the screen no longer shows the text.
e2e_wait_gone() {
  e2e_until e2e_not_shows "$1" && return 0
  echo "timed out waiting for this to go: $1" >&2
  return 1
}

e2e_expect() {  # description, expected, actual
  if [ "$2" = "$3" ]; then return 0; fi
  echo "FAIL: $1" >&2
  echo "  expected: $2" >&2
  echo "  actual:   $3" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# Like e2e_expect, for what is still being drawn: the shell code in $3 is
# run until its output is the expected text (a frame may show the screen
# half drawn), and the check fails with the last output once E2E_PATIENCE
# runs out.
e2e_check() {  # description, expected, shell code
  local actual
  e2e_settled() { actual=$(eval "$1"); [ "$actual" = "$2" ]; }
  e2e_until e2e_settled "$3" "$2" || true
  e2e_expect "$1" "$2" "$actual"
}

# Line n (1-based) of the screen; e2e_row without its trailing blanks.
e2e_line() { e2e_screen | sed -n "$1p"; }
e2e_row() { e2e_line "$1" | sed 's/ *$//'; }
# Rows from-to of the screen, trailing blanks removed, joined by "|".
e2e_rows() { e2e_screen | sed -n "$1,$2p" | sed 's/ *$//' | paste -sd '|'; }
# The exit status the session's shell printed once the program ended, and
# whether the terminal modes were restored.
e2e_exit_status() { e2e_screen | grep -o 'exit status [0-9]*' || true; }
e2e_modes() { e2e_screen | grep -o 'modes [a-z]*' || true; }
# How many rows match the regular expression; the rows holding the text.
e2e_count() { e2e_screen | grep -c -- "$1" || true; }
e2e_rows_with() { e2e_screen | grep -F -- "$1" || true; }

# Waits for the program to end and checks that it ended with the status
# given and left the terminal modes as it found them.
e2e_ended() {  # description, exit status
  e2e_wait_for "modes"
  e2e_check "$1: exit status" "exit status $2" 'e2e_exit_status'
  e2e_check "$1: terminal modes" "modes restored" 'e2e_modes'
}

e2e_finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
