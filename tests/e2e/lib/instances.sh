# Shared by the end-to-end scripts that run the program from an interactive
# shell, several at once on one database: a tmux session per shell, the
# program started in a directory with its process id written down, the
# pause point of the tests, generated databases of any size, and the
# advisory locks of /proc/locks. Source it after lib/tmux.sh.
. "$(dirname "${BASH_SOURCE[0]}")/pause.sh"

# The file a program held by the pause point creates; it goes on once the
# file is removed.
PAUSE="$E2E_DIR/paused"
SORT_FILE='843~~567.$$$'

# A session NAME (80 x 25) with an interactive shell; the first one starts
# the tmux server. Session "e2e" is the one that the helpers of tmux.sh read.
shell_start() {
  local name=${1:-e2e}
  if ! t has-session 2>/dev/null; then
    printf 'set -g default-terminal "tmux-256color"\nset -g escape-time 0\nset -g status off\n' \
      >"$E2E_DIR/tmux.conf"
    t -f "$E2E_DIR/tmux.conf" new-session -d -x 80 -y 25 -s "$name" \
      "env PS1='$ ' bash --norc --noprofile -i"
  else
    t new-session -d -x 80 -y 25 -s "$name" "env PS1='$ ' bash --norc --noprofile -i"
  fi
  e2e_until shows_in "$name" '$'
}
screen_of() { t capture-pane -p -t "$1"; }
shows_in() { screen_of "$1" | grep -qF -- "$2"; }
# Waits until session NAME shows the text.
wait_in() {
  e2e_until shows_in "$1" "$2" && return 0
  echo "timed out waiting in $1 for: $2" >&2
  screen_of "$1" >&2
  return 1
}
type_in() { t send-keys -t "$1" -l "$2" && t send-keys -t "$1" Enter; }

# Starts the program in DIR from session NAME; its process id goes to
# $E2E_DIR/NAME.pid, and the shell prints "status N" when it has ended.
# With WHEN FILE N, the program pauses at the Nth call WHEN on FILE (see
# lib/pause.sh) until $PAUSE is removed.
program_in() {
  local name=$1 dir=$2 pause=""
  if [ $# -gt 2 ]; then
    pause_env "$3" "$4" "$5" "$PAUSE"
    pause=$(printf '%q ' "${PAUSE_ENV[@]}")
  fi
  rm -f "$E2E_DIR/$name.pid"
  # The status of an earlier run goes from the screen first.
  type_in "$name" clear
  e2e_until no_status "$name"
  type_in "$name" "clear; cd '$dir' && ${pause}sh -c 'echo \$\$ >\"$E2E_DIR/$name.pid\"; exec \"$VORELIS_BIN/vorelis\"'; echo \"status \$?\"; cd '$E2E_DIR'"
}
pid_of() {
  e2e_until test -s "$E2E_DIR/$1.pid" && cat "$E2E_DIR/$1.pid"
}
# The status the shell of session NAME printed last (the command line as
# typed shows "status $?", which is not one).
status_in() { screen_of "$1" | grep -oE 'status [0-9]+' | tail -1; }
has_status() { [ -n "$(status_in "$1")" ]; }
no_status() { ! has_status "$1"; }
# Waits until the program started in session NAME has ended.
wait_status() {
  e2e_until has_status "$1" && return 0
  echo "timed out waiting in $1 for the program's end" >&2
  screen_of "$1" >&2
  return 1
}
# Ends the program at the main menu with F7 and waits for its status.
end_in() {
  wait_in "$1" "F7    E N D E"
  t send-keys -t "$1" F7
  wait_status "$1"
}

wait_for_file() {
  e2e_until test -e "$1" && return 0
  echo "timed out waiting for the file $1" >&2
  return 1
}
# The names in a directory, in byte order, on one line.
files() { LC_ALL=C ls -A "$1" | paste -sd ' '; }
same() { cmp -s "$1" "$2" && echo yes || echo no; }

# Whether process PID waits for an advisory lock (flock, shared or exclusive)
# that another holds (further waiters for one lock are indented below the
# first).
waits_for_lock() { grep -qE "^[0-9]+: +-> FLOCK +ADVISORY +(READ|WRITE) +$1 " /proc/locks; }
# Expects each program NAME (its process id in $E2E_DIR/NAME.pid) to come
# to wait for a lock; WHAT says for what.
expect_waiting() {  # what, name...
  local what=$1 name pid
  shift
  for name in "$@"; do
    pid=$(pid_of "$name")
    e2e_until waits_for_lock "$pid" || true
    e2e_expect "$name: waits for $what" yes "$(waits_for_lock "$pid" && echo yes || echo no)"
  done
}

# Writes CHST.DBF and CHTR.DBF into DIR: COUNT substances (CAS numbers with
# their check digit, from number FIRST on) with NAMES names each. The CSV
# files they are imported from stay beside DIR (DIR-substances.csv,
# DIR-names.csv).
generated_database() {
  local dir=$1 count=$2 names=$3 first=${4:-1}
  mkdir -p "$dir"
  awk -v s="$dir-substances.csv" -v n="$dir-names.csv" -v count="$count" -v names="$names" \
    -v first="$first" 'BEGIN {
    print "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,odour_threshold,remark" >s
    print "cas,name" >n
    for (i = first; i < first + count; i++) {
      d = sprintf("%06d%02d", 100000 + i * 13, i % 100)
      sum = 0
      for (j = 1; j <= 8; j++) sum += substr(d, 9 - j, 1) * j
      cas = sprintf("%s-%s-%d", substr(d, 1, 6), substr(d, 7, 2), sum % 10)
      print cas ",C2 H6 O,46.07,,,,,," >s
      for (k = 1; k <= names; k++) print cas ",Stoff " i " Name " k >n
    }
  }'
  "$VORELIS_BIN/tools/vorelis-import" --dir "$dir" "$dir-substances.csv" "$dir-names.csv" >/dev/null
}
