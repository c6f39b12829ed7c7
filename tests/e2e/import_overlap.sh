#!/bin/bash
# Starts while the import replaces the data files: the import is held by the
# tests' pause point between its two renames (CHST.DBF new, CHTR.DBF still the
# earlier one), holding the directory's lock. Queries and a screen started
# then wait for the lock instead of opening a mixed pair or halting, and go
# on with the new database once the import is done. And the other way
# round: a query held by the pause point after it has opened CHST.DBF and
# CHST.IND makes the import wait until it has opened the rest, and answers
# from the earlier database.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
IMPORT="$VORELIS_BIN/tools/vorelis-import"
VORELIS="$VORELIS_BIN/vorelis"
. "$(dirname "$0")/lib/two_databases.sh"
DB="$E2E_DIR/db"
cp -a "$BASE" "$DB"

# Held before CHTR.DBF makes way for the new file, CHST.DBF new.
hold_import_between_renames

query() {  # name [the environment of a pause]
  local name=$1
  shift
  env "$@" sh -c 'echo $$ >"$1.pid"; exec "$2" -d "$3" cas 64-17-5' sh "$E2E_DIR/$name" \
    "$VORELIS" "$DB" >"$E2E_DIR/$name.out" 2>&1
  echo $? >"$E2E_DIR/$name.status"
}
queries="q1 q2 q3 q4"
for name in $queries; do query "$name" & done
shell_start screen
program_in screen "$DB"
expect_waiting "the import" $queries screen
rm "$REPLACING"
status=0
wait "$import" || status=$?
e2e_expect "the import: status and messages" "0" "$(echo $status $(cat "$E2E_DIR/import.err"))"
for name in $queries; do
  e2e_until test -s "$E2E_DIR/$name.status"
  e2e_expect "$name: status" 0 "$(cat "$E2E_DIR/$name.status")"
  e2e_expect "$name: answers from" new "$(answer_of "$E2E_DIR/$name.out")"
done
end_in screen
e2e_expect "screen: its end" "status 0" "$(status_in screen)"
e2e_expect "the database after it" "new settled" "$(pair) $(pending)"
e2e_expect "left behind" "" "$(strays)"

rm -rf "$DB"
cp -a "$BASE" "$DB"
OPENING="$E2E_DIR/opening"
# Held before it opens CHTR.DBF, CHST.DBF open with its index.
pause_env before-open CHTR.DBF 1 "$OPENING"
query opening "${PAUSE_ENV[@]}" &
wait_for_file "$OPENING"
"$IMPORT" -q --dir "$DB" "$NEW/substances.csv" "$NEW/names.csv" 2>"$E2E_DIR/import.err" &
import=$!
e2e_until waits_for_lock "$import" || true
e2e_expect "the import waits for the opening" yes "$(waits_for_lock "$import" && echo yes || echo no)"
e2e_expect "the database meanwhile" "old settled" "$(pair) $(pending)"
rm "$OPENING"
e2e_until test -s "$E2E_DIR/opening.status"
e2e_expect "the opening query: status" 0 "$(cat "$E2E_DIR/opening.status")"
e2e_expect "the opening query: answers from" old "$(answer_of "$E2E_DIR/opening.out")"
status=0
wait "$import" || status=$?
e2e_expect "the import after it: status" 0 "$status"
e2e_expect "the database after it" "new settled" "$(pair) $(pending)"
e2e_finish
