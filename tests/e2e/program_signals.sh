#!/bin/bash
# Signals end the real program in a real terminal: SIGTERM, SIGHUP and a
# fatal signal at the main menu, and SIGTERM in the middle of building an
# index with its temporary sort file, and SIGKILL during a build. Afterwards
# the shell's terminal works as before (echo and canonical input are back, a
# typed command runs), the exit status tells of the signal, no partial index
# and no sort file are left, and the next start builds the index again.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"
SORT_FILE='843~~567.$$$'

# An interactive shell in the session; commands are typed into it.
shell_start() {
  t kill-server 2>/dev/null || true
  printf 'set -g default-terminal "tmux-256color"\nset -g escape-time 0\nset -g status off\n' \
    >"$E2E_DIR/tmux.conf"
  t -f "$E2E_DIR/tmux.conf" new-session -d -x 80 -y 25 -s e2e \
    "env PS1='$ ' bash --norc --noprofile -i"
  e2e_wait_for '$'
}
type_line() { t send-keys -t e2e -l "$1" && t send-keys -t e2e Enter; }

# Starts the program in dir from the shell; its pid is written to dir/pid.
program_start() {
  rm -f "$E2E_DIR/pid"
  type_line "clear; cd '$1' && sh -c 'echo \$\$ >\"$E2E_DIR/pid\"; exec \"$VORELIS_BIN/vorelis\"'; echo \"status \$?\"; cd '$E2E_DIR'"
}
program_pid() {
  local i
  for i in $(seq 200); do
    [ -s "$E2E_DIR/pid" ] && { cat "$E2E_DIR/pid"; return; }
    sleep 0.1
  done
}

# After the program: the status it ended with, then the terminal's modes and
# a command typed at the prompt.
expect_end() {
  local name=$1 status=$2 screen
  e2e_wait_for "status "
  e2e_expect "$name: exit status" "status $status" "$(e2e_screen | grep -o 'status [0-9]*' | tail -1)"
  type_line "clear; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(echo|icanon|isig)' | sort | paste -sd ' '; echo typed-\$((6*7))"
  e2e_wait_for "typed-42"
  screen=$(e2e_screen)
  e2e_expect "$name: terminal modes" "echo icanon isig" "$(grep -E '^-?echo ' <<<"$screen" | head -1)"
  e2e_expect "$name: the typed command ran" "yes" "$(grep -qx 'typed-42' <<<"$screen" && echo yes || echo no)"
}

# --- At the main menu: termination, hang-up, and a fatal signal.
mkdir "$E2E_DIR/demo"
"$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR/demo" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
shell_start
for entry in "TERM 143" "HUP 129" "SEGV 139"; do
  read -r signal status <<<"$entry"
  program_start "$E2E_DIR/demo"
  e2e_wait_for "F7    E N D E"
  pid=$(program_pid)
  e2e_expect "menu/$signal: program found" "yes" "$([ -n "$pid" ] && echo yes || echo no)"
  kill -s "$signal" "$pid"
  expect_end "menu/$signal" "$status"
done

# --- In the middle of an index build, once the sort file exists.
big="$E2E_DIR/big"
# 60,000 substances with four names each, CAS numbers with their check digit.
awk -v dir="$E2E_DIR" 'BEGIN {
  s = dir "/big-substances.csv"; n = dir "/big-names.csv"
  print "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,odour_threshold,remark" >s
  print "cas,name" >n
  for (i = 1; i <= 60000; i++) {
    d = sprintf("%06d%02d", 100000 + i * 13, i % 100)
    sum = 0
    for (j = 1; j <= 8; j++) sum += substr(d, 9 - j, 1) * j
    cas = sprintf("%s-%s-%d", substr(d, 1, 6), substr(d, 7, 2), sum % 10)
    print cas ",C2 H6 O,46.07,,,,,," >s
    for (k = 1; k <= 4; k++) print cas ",Stoff " i " Name " k >n
  }
}'
"$VORELIS_BIN/tools/vorelis-import" --dir "$big" "$E2E_DIR/big-substances.csv" \
  "$E2E_DIR/big-names.csv" >/dev/null
program_start "$big"
pid=$(program_pid)
found=no
for i in $(seq 400); do
  if [ -e "$big/$SORT_FILE" ]; then found=yes; break; fi
  sleep 0.05
done
e2e_expect "build: sort file seen during the build" "yes" "$found"
kill -TERM "$pid"
expect_end "build" 143
# The sort file exists only while an index is built: the signal came during
# the build of CHST.IND or of CHTR.IND. Only a whole index may stay.
e2e_expect "build: no sort file, no trivial-name index" "CHST.DBF CHTR.DBF" \
  "$(ls "$big" | grep -v '^CHST.IND$' | paste -sd ' ')"
if [ -e "$big/CHST.IND" ]; then
  e2e_expect "build: the master-data index that stays is whole" $(((60000 + 1) * (11 + 21))) \
    "$(stat -c %s "$big/CHST.IND")"
fi

# --- The next start builds both indexes and reaches the menu; F7 ends it.
program_start "$big"
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
expect_end "next start" 0
e2e_expect "next start: files" "CHST.DBF CHST.IND CHTR.DBF CHTR.IND" "$(ls "$big" | paste -sd ' ')"

# --- A build that is killed outright (nothing of the program runs any more)
# leaves no index under its own name: the next start builds it again instead
# of taking a partial file for an index.
rm "$big"/*.IND
program_start "$big"
pid=$(program_pid)
for i in $(seq 400); do
  [ -e "$big/$SORT_FILE" ] && break
  sleep 0.05
done
kill -KILL "$pid"
e2e_wait_for "status "
e2e_expect "killed: exit status" "status 137" "$(e2e_screen | grep -o 'status [0-9]*' | tail -1)"
# An index that bears its name is whole (the kill may come after the first
# build, during the second).
for entry in "CHST.IND 60000" "CHTR.IND 240000"; do
  read -r index records <<<"$entry"
  if [ -e "$big/$index" ]; then
    e2e_expect "killed: $index is whole" $(((records + 1) * (11 + 21))) "$(stat -c %s "$big/$index")"
  fi
done
type_line "stty sane; tput rmcup"
program_start "$big"
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
expect_end "after the kill" 0
e2e_expect "after the kill: files" "CHST.DBF CHST.IND CHTR.DBF CHTR.IND" \
  "$(ls "$big" | paste -sd ' ')"
e2e_finish
