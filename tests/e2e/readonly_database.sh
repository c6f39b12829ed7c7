#!/bin/bash
# A database that its user may not write: files 444 in a directory 555, used
# by an unprivileged user (root gives up its rights for the test). With both
# index files present the queries and the screen work completely; with one
# missing the start ends with a halt that names the directory and leaves
# nothing behind.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
chmod 755 "$E2E_DIR"
DB="$E2E_DIR/db"
"$VORELIS_BIN/tools/vorelis-import" --dir "$DB" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
# The program where the unprivileged user can run it.
mkdir "$E2E_DIR/bin"
cp "$VORELIS_BIN/vorelis" "$E2E_DIR/bin/vorelis"
chmod 755 "$E2E_DIR/bin" "$E2E_DIR/bin/vorelis"
printf 'user = Gast\n' >"$E2E_DIR/vorelis.conf"
chmod 644 "$E2E_DIR/vorelis.conf"
VORELIS="$E2E_DIR/bin/vorelis"

# The indexes are built once by the maintainer (here: root or the owner).
VORELIS_CONFIG="$E2E_DIR/vorelis.conf" "$VORELIS" -d "$DB" cas 64-17-5 >"$E2E_DIR/owner.out"
chmod 444 "$DB"/*
chmod 555 "$DB"

# As another user when run as root; the owner of mode 444 files in a 555
# directory may not write them either.
if [ "$(id -u)" = 0 ]; then
  AS="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --inh-caps=-all"
  $AS true || { echo "setpriv cannot drop to nobody" >&2; exit 1; }
  $AS test -w "$DB" && { echo "nobody may write $DB" >&2; exit 1; }
  $AS test -x "$(dirname "$E2E_DIR")" ||
    { echo "nobody cannot reach $(dirname "$E2E_DIR"): set TMPDIR to a directory every user may enter" >&2; exit 1; }
else
  AS=""
fi
as_user() { $AS env VORELIS_CONFIG="$E2E_DIR/vorelis.conf" HOME=/nonexistent "$@"; }
listing() { ls -la --time-style=+%s "$DB" | sed 1d | grep -v ' \.\.$'; }
before=$(listing)

for f in text csv json; do
  status=0
  as_user "$VORELIS" -d "$DB" --format=$f cas 64-17-5 >"$E2E_DIR/user.$f" 2>"$E2E_DIR/user.err" || status=$?
  e2e_expect "query $f: status" 0 "$status"
  e2e_expect "query $f: no message" "" "$(cat "$E2E_DIR/user.err")"
done
e2e_expect "query as the user answers as for the owner" "" "$(diff "$E2E_DIR/owner.out" "$E2E_DIR/user.text")"
status=0
as_user "$VORELIS" -d "$DB" name chlor >/dev/null || status=$?
e2e_expect "name query: status" 0 "$status"

# A settings file the user may not read is reported before anything starts.
cp "$E2E_DIR/vorelis.conf" "$E2E_DIR/private.conf"
chmod 600 "$E2E_DIR/private.conf"
[ -n "$AS" ] || chmod 000 "$E2E_DIR/private.conf"  # the owner itself may not read it
status=0
$AS env VORELIS_CONFIG="$E2E_DIR/private.conf" HOME=/nonexistent "$VORELIS" -d "$DB" cas 64-17-5 \
  >/dev/null 2>"$E2E_DIR/private.err" || status=$?
e2e_expect "unreadable settings: status" 2 "$status"
e2e_expect "unreadable settings: reported" \
  "$E2E_DIR/private.conf: cannot read the settings file: Permission denied" "$(cat "$E2E_DIR/private.err")"

# The screen: a CAS search to its master data, then F7.
e2e_start tmux-256color "$AS env VORELIS_CONFIG='$E2E_DIR/vorelis.conf' HOME=/nonexistent '$VORELIS' -d '$DB'"
e2e_wait_for "F7    E N D E"
e2e_type_cas 64-17-5
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F10
e2e_wait_for "Summenformel: C2 H6 O"
t send-keys -t e2e F1
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
e2e_check "screen: exit status" "exit status 0" 'e2e_exit_status'
e2e_expect "nothing written in the directory" "$before" "$(listing)"

# One index missing: a clear halt, and nothing left behind.
chmod 755 "$DB"
rm "$DB/CHTR.IND"
chmod 555 "$DB"
before=$(listing)
status=0
as_user "$VORELIS" -d "$DB" cas 64-17-5 >/dev/null 2>"$E2E_DIR/halt.err" || status=$?
e2e_expect "missing index: query status" 2 "$status"
e2e_expect "missing index: the message names the directory" 1 \
  "$(grep -cF "$DB" "$E2E_DIR/halt.err")"
e2e_expect "missing index: the maintainer must build them" 1 \
  "$(grep -cF "Indexdateien einmal erstellen" "$E2E_DIR/halt.err")"
e2e_expect "missing index: nothing left behind" "$before" "$(listing)"
e2e_start tmux-256color "$AS env VORELIS_CONFIG='$E2E_DIR/vorelis.conf' HOME=/nonexistent '$VORELIS' -d '$DB'"
e2e_check "screen: halt code" "exit status 5" 'e2e_exit_status'
e2e_check "screen: the halt text names the directory" 1 'e2e_screen | tr -d "\n" | grep -cF "$DB"'
e2e_expect "screen: nothing left behind" "$before" "$(listing)"
chmod 755 "$DB"
e2e_finish
