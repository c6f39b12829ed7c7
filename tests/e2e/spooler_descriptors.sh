#!/bin/bash
# What the spooler inherits: a substance sheet printed through a stand-in
# for lp on PATH, which notes the descriptors it was given and, from the
# program that started it, how the data files are open. The spooler gets
# none of the database's files, nor the settings; the program holds its
# data files for reading only.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
printf 'printer = lp\n' >>"$E2E_DIR/vorelis.conf"

mkdir "$E2E_DIR/bin"
cat >"$E2E_DIR/bin/lpstat" <<'LPSTAT'
#!/bin/sh
# The answers of a healthy default queue "office".
if [ "$1" = -d ]; then echo "system default destination: office"; exit; fi
echo "office accepting requests since today"
echo "printer office is idle.  enabled since today"
LPSTAT
# The shell's own script descriptor is left out: it is the only one that
# names this file.
cat >"$E2E_DIR/bin/lp" <<LP
#!/bin/sh
cat >/dev/null
for fd in /proc/\$\$/fd/*; do readlink "\$fd"; done | grep -vF "$E2E_DIR/bin/lp" >"$E2E_DIR/inherited.part"
for fd in /proc/\$PPID/fd/*; do
  case \$(readlink "\$fd") in
    */CHST.DBF | */CHTR.DBF)
      echo "\$(basename "\$(readlink "\$fd")") \$(sed -n 's/^flags:[[:space:]]*//p' /proc/\$PPID/fdinfo/\${fd##*/})"
      ;;
  esac
done >"$E2E_DIR/data-modes.part"
mv "$E2E_DIR/data-modes.part" "$E2E_DIR/data-modes"
mv "$E2E_DIR/inherited.part" "$E2E_DIR/inherited"
echo "request id is office-1 (1 file(s))"
LP
chmod +x "$E2E_DIR/bin/lpstat" "$E2E_DIR/bin/lp"

e2e_start tmux-256color "PATH='$E2E_DIR/bin':\$PATH VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_menu
e2e_type_cas 64-17-5
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F2
e2e_until test -e "$E2E_DIR/inherited" ||
  { echo "FAIL: the printout never reached lp" >&2; e2e_screen >&2; exit 1; }
e2e_check "the sheet went to the spooler" "" 'e2e_rows_with "Drucker nicht bereit"'
t send-keys -t e2e F1
e2e_wait_menu
t send-keys -t e2e F7
e2e_check "exit status" "exit status 0" e2e_exit_status

# The spooler's descriptors: its standard input, output and error (pipes
# of the program) and nothing else.
e2e_expect "the spooler inherits three descriptors" 3 "$(wc -l <"$E2E_DIR/inherited")"
e2e_expect "none of them is a file of the database or the settings" "" \
  "$(grep -E "CHST|CHTR|VORELIS|vorelis.conf|$E2E_DIR/[^/]*\$" "$E2E_DIR/inherited" || true)"
e2e_expect "the spooler's standard descriptors are pipes" 3 \
  "$(grep -c '^pipe:' "$E2E_DIR/inherited" || true)"
# Both data files are open in the program, for reading only (the access
# mode, the low two bits of the octal flags, is 0).
e2e_expect "the program holds both data files" "CHST.DBF CHTR.DBF" \
  "$(cut -d' ' -f1 "$E2E_DIR/data-modes" | sort | paste -sd' ')"
e2e_expect "the data files are open for reading only" "" \
  "$(while read -r name flags; do [ $((0$flags & 3)) = 0 ] || echo "$name $flags"; done <"$E2E_DIR/data-modes")"
e2e_finish
