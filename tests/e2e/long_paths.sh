#!/bin/bash
# A database, its settings file and the printer file in a directory whose
# path is over 200 characters long: the import, a query, the screen with a
# printed sheet, vorelis-check and vorelis-export all work there.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
TOOLS="$VORELIS_BIN/tools"
VORELIS="$VORELIS_BIN/vorelis"
LONG="$E2E_DIR"
while [ ${#LONG} -lt 200 ]; do LONG="$LONG/Verzeichnis_mit_einem_recht_langen_Namen"; done
mkdir -p "$LONG"
e2e_expect "the directory's path is over 200 characters" yes "$([ ${#LONG} -ge 200 ] && echo yes)"
printf 'user = Gast\ndatabase = %s\nprinter = file:%s/druck.txt\n' "$LONG" "$LONG" >"$LONG/vorelis.conf"
export VORELIS_CONFIG="$LONG/vorelis.conf"

status=0
"$TOOLS/vorelis-import" --quiet --dir "$LONG" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" || status=$?
e2e_expect "import: status" 0 "$status"

# The query builds the indexes in the directory and answers from them.
status=0
"$VORELIS" cas 64-17-5 >"$E2E_DIR/answer" 2>"$E2E_DIR/err" || status=$?
e2e_expect "query: status" 0 "$status"
e2e_expect "query: no message" "" "$(cat "$E2E_DIR/err")"
e2e_expect "query: the substance" "Summenformel:          C2 H6 O" "$(grep Summenformel "$E2E_DIR/answer")"
e2e_expect "query: the indexes were built" "CHST.IND CHTR.IND" \
  "$(cd "$LONG" && ls CHST.IND CHTR.IND | paste -sd' ')"
status=0
"$VORELIS" -d "$LONG" name ethan >/dev/null || status=$?
e2e_expect "query with -d: status" 0 "$status"

e2e_start tmux-256color "VORELIS_CONFIG='$LONG/vorelis.conf' '$VORELIS_BIN/vorelis'"
e2e_wait_for "F7    E N D E"
e2e_type_cas 64-17-5
e2e_wait_for "VORELIS -  Recherche"
t send-keys -t e2e F2
e2e_check "screen: the sheet is printed to the file" "     CAS - Nummer     64-17-5" \
  'sed -n 9p "$LONG/druck.txt" 2>/dev/null | tr -d "\r"'
t send-keys -t e2e F1
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
e2e_check "screen: exit status" "exit status 0" e2e_exit_status

status=0
"$TOOLS/vorelis-check" --quiet "$LONG" >"$E2E_DIR/check" 2>&1 || status=$?
e2e_expect "vorelis-check: status" 0 "$status"

status=0
"$TOOLS/vorelis-export" --quiet "$LONG" "$LONG/stoffe.csv" "$LONG/namen.csv" || status=$?
e2e_expect "vorelis-export: status" 0 "$status"
# The same as an export of a copy in a short path.
mkdir "$E2E_DIR/short"
cp "$LONG/CHST.DBF" "$LONG/CHTR.DBF" "$E2E_DIR/short/"
"$TOOLS/vorelis-export" --quiet "$E2E_DIR/short" "$E2E_DIR/short/stoffe.csv" "$E2E_DIR/short/namen.csv"
for f in stoffe.csv namen.csv; do
  e2e_expect "vorelis-export: $f" "" "$(cmp "$E2E_DIR/short/$f" "$LONG/$f" 2>&1)"
done
e2e_finish
