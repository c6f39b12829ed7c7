# Shared by the end-to-end scripts: a private tmux server (its own socket) with
# one 80 x 25 session, a temporary directory, and helpers to wait for text on
# the screen. Source it; it cleans up on exit.
set -eu

: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

E2E_NAME=$(basename "$0" .sh)
E2E_SOCKET="vorelis-$E2E_NAME-$$"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-$E2E_NAME.XXXXXX")
E2E_FAILURES=0

# E2E_KEEP=1 keeps the temporary directory, for a look after a failure.
e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

t() { tmux -L "$E2E_SOCKET" "$@"; }

# Runs a shell command line in a fresh session (TERM inside: $1). When the
# command ends, the pane shows "exit status N" and the terminal modes are
# compared with those before it ("modes restored" or "modes changed").
e2e_start() {
  local term=$1 command=$2
  t kill-server 2>/dev/null || true
  printf 'set -g default-terminal "%s"\nset -g escape-time 0\nset -g status off\n' "$term" \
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
  t -f "$E2E_DIR/tmux.conf" new-session -d -x 80 -y 25 -s e2e "sh $E2E_DIR/run.sh"
}

e2e_screen() { t capture-pane -p -t e2e; }
e2e_screen_escapes() { t capture-pane -p -e -t e2e; }

# Waits (up to 20 s) until the screen shows the fixed text.
e2e_wait_for() {
  local text=$1 i
  for i in $(seq 200); do
    if e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text" >&2
  echo "--- screen:" >&2
  e2e_screen >&2
  return 1
}

# Waits until the screen no longer shows the text.
e2e_wait_gone() {
  local text=$1 i
  for i in $(seq 200); do
    if ! e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for this to go: $text" >&2
  return 1
}

e2e_expect() {  # description, expected, actual
  if [ "$2" = "$3" ]; then return 0; fi
  echo "FAIL: $1" >&2
  echo "  expected: $2" >&2
  echo "  actual:   $3" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# Line n (1-based) of the screen.
e2e_line() { e2e_screen | sed -n "$1p"; }

e2e_finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
