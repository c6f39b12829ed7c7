#!/bin/bash
# vorelis-check and vorelis-export read a database as the program does.
# While the import is held between its two renames (CHST.DBF new, CHTR.DBF
# still the earlier one), both wait for the directory's lock and then see
# the new pair whole. A replacement left pending by an import killed there
# is refused to a user who may not write the directory (status 2, nothing
# read, nothing changed) and completed or undone by one who may, exactly as
# a start would; neither ever sees the mixed pair. Anything but a regular
# file at the journal's name is not taken for one. And the temporary CSV
# file of an export that was killed goes at the next export into that
# directory, but not one a live process holds.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
command -v flock >/dev/null || { echo "flock is not installed" >&2; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
chmod 755 "$E2E_DIR"
mkdir "$E2E_DIR/bin"
cp "$VORELIS_BIN/vorelis" "$VORELIS_BIN/tools/vorelis-import" "$VORELIS_BIN/tools/vorelis-check" \
  "$VORELIS_BIN/tools/vorelis-export" "$E2E_DIR/bin/"
chmod 755 "$E2E_DIR/bin" "$E2E_DIR/bin/"*
VORELIS="$E2E_DIR/bin/vorelis"
IMPORT="$E2E_DIR/bin/vorelis-import"
CHECK="$E2E_DIR/bin/vorelis-check"
EXPORT="$E2E_DIR/bin/vorelis-export"
. "$(dirname "$0")/lib/two_databases.sh"
DB="$E2E_DIR/db"
OUT="$E2E_DIR/out"
mkdir "$OUT"
chmod 777 "$OUT"
reset_db() {
  rm -rf "$DB" "$OUT"/*
  cp -a "$BASE" "$DB"
}

. "$(dirname "$0")/lib/reader.sh"

# The CSV files of each database as vorelis-export writes them.
for db in old new; do
  "$EXPORT" -q "$E2E_DIR/ref-$db" "$E2E_DIR/$db-substances.csv" "$E2E_DIR/$db-names.csv"
done
# Which database an export (PREFIX-substances.csv, PREFIX-names.csv) is of.
export_of() {
  local db
  for db in old new; do
    cmp -s "$1-substances.csv" "$E2E_DIR/$db-substances.csv" &&
      cmp -s "$1-names.csv" "$E2E_DIR/$db-names.csv" && { echo "$db"; return; }
  done
  [ -e "$1-substances.csv" ] || [ -e "$1-names.csv" ] && echo mixed || echo none
}
# Runs a tool in the background; its status goes to $E2E_DIR/NAME.status.
run() {  # name, program, arguments...
  local name=$1
  shift
  sh -c 'echo $$ >"$1.pid"; shift; exec "$@"' sh "$E2E_DIR/$name" "$@" \
    >"$E2E_DIR/$name.out" 2>&1
  echo $? >"$E2E_DIR/$name.status"
}
status_of() {
  e2e_until test -s "$E2E_DIR/$1.status"
  echo "$(cat "$E2E_DIR/$1.status") $(head -3 "$E2E_DIR/$1.out")"
}

# The import held between its renames.
reset_db
# Held by the tests' pause point before CHTR.DBF makes way for the new file,
# CHST.DBF new.
hold_import_between_renames
run check "$CHECK" -q "$DB" &
run export "$EXPORT" -q "$DB" "$OUT/held-substances.csv" "$OUT/held-names.csv" &
expect_waiting "the import" check export
rm "$REPLACING"
status=0
wait "$import" || status=$?
e2e_expect "the import: status and messages" "0" "$(echo $status $(cat "$E2E_DIR/import.err"))"
e2e_expect "vorelis-check after the wait" "0 " "$(status_of check)"
e2e_expect "vorelis-export after the wait" "0 " "$(status_of export)"
e2e_expect "vorelis-export exports" new "$(export_of "$OUT/held")"
wait

# The import killed there: the replacement is pending, the pair mixed.
killed_import() {
  reset_db
  env "${PAUSE_ENV[@]}" "$IMPORT" -q --dir "$DB" \
    "$NEW/substances.csv" "$NEW/names.csv" 2>/dev/null &
  local import=$!
  wait_for_file "$REPLACING"
  kill -KILL "$import"
  wait "$import" || true
  rm -f "$REPLACING"
  e2e_expect "the killed import leaves" "mixed (new/old) pending" "$(pair) $(pending)"
}
refusal='an interrupted import into .* cannot be completed'
killed_import
status=0
as_reader "$CHECK" -q "$DB" >"$E2E_DIR/check.out" 2>"$E2E_DIR/check.err" || status=$?
e2e_expect "vorelis-check, pending, for a reader who may not write" "2 refused, reports nothing" \
  "$status $(grep -q "^vorelis-check: $refusal" "$E2E_DIR/check.err" && echo refused), reports $(
    [ -s "$E2E_DIR/check.out" ] && echo something || echo nothing)"
status=0
as_reader "$EXPORT" -q "$DB" "$OUT/ro-substances.csv" "$OUT/ro-names.csv" 2>"$E2E_DIR/export.err" ||
  status=$?
e2e_expect "vorelis-export, pending, for a reader who may not write" "2 refused none" \
  "$status $(grep -q "^vorelis-export: $refusal" "$E2E_DIR/export.err" && echo refused) $(
    export_of "$OUT/ro")"
e2e_expect "the refused readers change nothing" "mixed (new/old) pending" "$(pair) $(pending)"
e2e_expect "the refused readers leave nothing" "" "$(ls -A "$OUT")"

# One who may write settles it as a start would: the new files were all
# written and named in the journal, so the replacement is completed.
status=0
"$CHECK" -q "$DB" >"$E2E_DIR/check.out" 2>&1 || status=$?
e2e_expect "vorelis-check, pending: settles it and finds it sound" "0  new settled" \
  "$status $(head -3 "$E2E_DIR/check.out") $(pair) $(pending)"
killed_import
status=0
"$EXPORT" -q "$DB" "$OUT/settled-substances.csv" "$OUT/settled-names.csv" 2>"$E2E_DIR/export.err" ||
  status=$?
e2e_expect "vorelis-export, pending: settles it and exports it" "0  new new settled" \
  "$status $(cat "$E2E_DIR/export.err") $(export_of "$OUT/settled") $(pair) $(pending)"

# A directory at the journal's name is no journal that could be settled:
# the readers read the database (the guard only ends a reader that would
# wait for ever).
reset_db
mkdir "$DB/VORELIS.JNL"
status=0
timeout 60 "$VORELIS" -d "$DB" cas 64-17-5 >"$E2E_DIR/query.out" 2>&1 || status=$?
e2e_expect "a directory at VORELIS.JNL: the query" "0 old" "$status $(answer_of "$E2E_DIR/query.out")"
status=0
timeout 60 "$CHECK" -q "$DB" >"$E2E_DIR/check.out" 2>&1 || status=$?
e2e_expect "a directory at VORELIS.JNL: vorelis-check" "0 " "$status $(head -3 "$E2E_DIR/check.out")"
status=0
timeout 60 "$EXPORT" -q "$DB" "$OUT/dir-substances.csv" "$OUT/dir-names.csv" || status=$?
e2e_expect "a directory at VORELIS.JNL: vorelis-export" "0 old" "$status $(export_of "$OUT/dir")"

# An export killed once it has created its temporary file (the first fchmod
# comes right after), beside a file of the same form that a live process
# holds, and another file of the directory.
reset_db
status=0
strace -f -qq -o /dev/null -e trace=fchmod -e inject=fchmod:signal=KILL:when=1 \
  "$EXPORT" -q "$DB" "$OUT/killed-substances.csv" "$OUT/killed-names.csv" || status=$?
e2e_expect "the export killed" 137 "$status"
left=$(cd "$OUT" && ls -A | grep -E '^\.vorelis-export\.' || true)
e2e_expect "the killed export leaves its temporary file" 1 "$(echo "$left" | grep -c .)"
held="$OUT/.vorelis-export.Hd4x9Q"
: >"$held"
: >"$OUT/.vorelis-export.notes"
exec 9<"$held"
flock -x 9
status=0
"$EXPORT" -q "$DB" "$OUT/next-substances.csv" "$OUT/next-names.csv" || status=$?
e2e_expect "the next export" "0 old" "$status $(export_of "$OUT/next")"
e2e_expect "what the next export leaves" \
  ".vorelis-export.Hd4x9Q .vorelis-export.notes next-names.csv next-substances.csv" "$(files "$OUT")"
exec 9<&-
status=0
"$EXPORT" -q "$DB" "$OUT/last-substances.csv" "$OUT/last-names.csv" || status=$?
e2e_expect "once it is no longer held, the next export removes it" \
  "0 .vorelis-export.notes last-names.csv last-substances.csv next-names.csv next-substances.csv" \
  "$status $(files "$OUT")"
e2e_finish
