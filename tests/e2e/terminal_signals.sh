#!/bin/bash
# Signals: SIGTERM and SIGHUP end the program through its exit chain, a busy
# program is ended all the same, and a fatal signal keeps its status; in every
# case the terminal's modes are as they were before the program started.
. "$(dirname "$0")/lib/tmux.sh"
PROBE="$VORELIS_BIN/terminal-probe"

# The probe runs under the pid of the shell that writes it and then execs it.
probe_pid() { e2e_until test -s "$E2E_DIR/pid" && cat "$E2E_DIR/pid"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# mode, signal, exit status, whether the exit chain runs
CASES=(
  "wait TERM 143 yes"
  "wait HUP 129 yes"
  "wait INT 130 yes"
  "busy TERM 143 no"
  "fault - 139 no"
)
for entry in "${CASES[@]}"; do
  read -r mode signal status chain <<<"$entry"
  rm -f "$E2E_DIR/mark" "$E2E_DIR/pid"
  e2e_start tmux-256color "sh -c 'echo \$\$ >\"$E2E_DIR/pid\"; exec \"$PROBE\" $mode \"$E2E_DIR/mark\"'"
  if [ "$signal" != - ]; then
    e2e_wait_for "probe $mode ready"
    pid=$(probe_pid)
    e2e_expect "$mode/$signal: probe found" "yes" "$([ -n "$pid" ] && echo yes || echo no)"
    [ -n "$pid" ] && kill -s "$signal" "$pid"
  fi
  e2e_wait_for "modes"
  screen=$(e2e_screen)
  e2e_expect "$mode/$signal: exit status" "exit status $status" "$(grep -o 'exit status [0-9]*' <<<"$screen")"
  e2e_expect "$mode/$signal: terminal modes" "modes restored" "$(grep -o 'modes [a-z]*' <<<"$screen")"
  e2e_expect "$mode/$signal: exit chain ran" "$chain" "$([ -f "$E2E_DIR/mark" ] && echo yes || echo no)"
done
# Started with SIGHUP ignored (nohup), the program outlives the hang-up of its
# terminal only until it notices that the terminal has gone: then it ends
# through the exit chain instead of spinning on a dead terminal.
rm -f "$E2E_DIR/mark" "$E2E_DIR/pid"
e2e_start tmux-256color "sh -c 'trap \"\" HUP; echo \$\$ >\"$E2E_DIR/pid\"; exec \"$PROBE\" wait \"$E2E_DIR/mark\"'"
e2e_wait_for "probe wait ready"
pid=$(probe_pid)
t kill-server
e2e_until ended "$pid" || true
e2e_expect "hang-up ignored: the program has ended" "ended" \
  "$(kill -0 "$pid" 2>/dev/null && echo running || echo ended)"
e2e_expect "hang-up ignored: exit chain ran" "yes" "$([ -f "$E2E_DIR/mark" ] && echo yes || echo no)"
kill -KILL "$pid" 2>/dev/null || true
e2e_finish
