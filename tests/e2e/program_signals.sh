#!/bin/bash
# Signals end the real program in a real terminal: SIGTERM, SIGHUP and a
# fatal signal at the main menu; SIGTERM, SIGHUP and SIGKILL in the middle of
# building either index, with its temporary sort file. The build is held
# once it has made its sort file by the tests' pause point, so the signal
# always comes while the build runs, however fast the machine. Afterwards the shell's
# terminal works as before (echo and canonical input are back, a typed
# command runs), the exit status tells of the signal, an index that bears its
# name is whole, what an orderly end leaves is no partial file and no sort
# file, and the next start builds what is missing (also over the files that a
# kill leaves) into indexes equal to those of an undisturbed build.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"
: "${VORELIS_SOURCE_DIR:?}"

type_line() { type_in e2e "$1"; }
program_start() { program_in e2e "$@"; }
program_pid() { pid_of e2e; }

# After the program: the status it ended with, then the terminal's modes and
# a command typed at the prompt.
expect_end() {
  local name=$1 status=$2 screen
  wait_status e2e
  e2e_expect "$name: exit status" "status $status" "$(status_in e2e)"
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
for entry in "TERM 143" "HUP 129" "QUIT 131" "SEGV 139"; do
  read -r signal status <<<"$entry"
  program_start "$E2E_DIR/demo"
  e2e_wait_for "F7    E N D E"
  pid=$(program_pid)
  e2e_expect "menu/$signal: program found" "yes" "$([ -n "$pid" ] && echo yes || echo no)"
  kill -s "$signal" "$pid"
  expect_end "menu/$signal" "$status"
done

# --- In the middle of an index build.
big="$E2E_DIR/big"
ref="$E2E_DIR/ref"
mkdir "$ref"
# 60,000 substances with four names each: both builds outgrow the sort pages
# in memory and use the sort file.
generated_database "$big" 60000 4

# An undisturbed build gives the indexes to compare with.
program_start "$big"
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
expect_end "undisturbed build" 0
cp "$big/CHST.IND" "$big/CHTR.IND" "$ref/"
data="CHST.DBF CHTR.DBF VORELIS.LCK"

# signal, exit status, the sort file made first or second, index being
# built: CHST.IND is built first, and each build makes the sort file once.
for entry in "TERM 143 1 CHST.IND" "HUP 129 2 CHTR.IND" "QUIT 131 2 CHTR.IND" \
  "KILL 137 1 CHST.IND" "KILL 137 2 CHTR.IND"; do
  read -r signal status made index <<<"$entry"
  name="$signal during $index"
  rm -f "$big"/*.IND "$PAUSE"
  program_start "$big" after-create "$SORT_FILE" "$made"
  wait_for_file "$PAUSE"
  pid=$(program_pid)
  read -r paused_pid paused_file <"$PAUSE"
  e2e_expect "$name: paused in its build" "$pid $SORT_FILE" "$paused_pid ${paused_file##*/}"
  if [ "$index" = CHST.IND ]; then
    during="843~~567.\$\$\$ CHST.DBF CHST.IND.\$\$\$ CHTR.DBF VORELIS.LCK"
    orderly="$data"
  else
    during="843~~567.\$\$\$ CHST.DBF CHST.IND CHTR.DBF CHTR.IND.\$\$\$ VORELIS.LCK"
    orderly="CHST.DBF CHST.IND CHTR.DBF VORELIS.LCK"
    e2e_expect "$name: CHST.IND built before" "yes" "$(same "$big/CHST.IND" "$ref/CHST.IND")"
  fi
  e2e_expect "$name: files during the build" "$during" "$(files "$big")"
  kill -s "$signal" "$pid"
  # Let go, should the signal have reached another thread than the paused one.
  rm -f "$PAUSE"
  if [ "$signal" = KILL ]; then
    # Nothing of the program runs any more: its files stay as they were, and
    # the terminal is left as the program had set it.
    wait_status e2e
    e2e_expect "$name: exit status" "status $status" "$(status_in e2e)"
    e2e_expect "$name: files left" "$during" "$(files "$big")"
    type_line "stty sane; tput rmcup"
  else
    expect_end "$name" "$status"
    e2e_expect "$name: files left" "$orderly" "$(files "$big")"
  fi
  [ ! -e "$big/CHST.IND" ] || e2e_expect "$name: the master-data index that stays is whole" "yes" \
    "$(same "$big/CHST.IND" "$ref/CHST.IND")"

  # The next start builds what is missing and reaches the menu.
  program_start "$big"
  e2e_wait_for "F7    E N D E"
  t send-keys -t e2e F7
  expect_end "$name, next start" 0
  e2e_expect "$name, next start: files" "CHST.DBF CHST.IND CHTR.DBF CHTR.IND VORELIS.LCK" "$(files "$big")"
  for built in CHST.IND CHTR.IND; do
    e2e_expect "$name, next start: $built as from an undisturbed build" "yes" \
      "$(same "$big/$built" "$ref/$built")"
  done
done
e2e_finish
