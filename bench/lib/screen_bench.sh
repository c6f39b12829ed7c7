# Sourced by the bench scripts that drive the real program in tmux beside
# other work on one database directory.
#
#   bench_setup NAME WORK PROGRAM...
#
# NAME names the script in messages and the tmux socket; WORK is the work
# directory, made empty (removed at the end unless KEEP=1); each PROGRAM
# must be built. Defines t (tmux on the private socket), shows SESSION TEXT
# and menu, the main menu's last line; starts the tmux server with an idle
# session, so that sessions may come and go.

menu="F7    E N D E"
t() { tmux -L "$bench_socket" "$@"; }
shows() { t capture-pane -p -t "$1" | grep -qF -- "$2"; }

bench_cleanup() {
  t kill-server 2>/dev/null || true
  jobs -p | xargs -r kill 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$bench_work"
}

bench_setup() {
  local name=$1 program
  bench_work=$2
  bench_socket="vorelis-bench-$name-$$"
  shift 2
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM HUP
  for program in "$@"; do
    [ -x "$program" ] || { echo "$name.sh: $program is not built" >&2; exit 1; }
  done
  rm -rf "$bench_work"
  mkdir -p "$bench_work"
  printf 'set -g default-terminal "tmux-256color"\nset -g escape-time 0\nset -g status off\n' \
    >"$bench_work/tmux.conf"
  t -f "$bench_work/tmux.conf" new-session -d -s idle "sleep 100000"
}
