#!/bin/bash
# Every program started with standard input, output or error closed (each
# combination), on a database with and without its index files: no byte of
# a database file changes, what a program writes goes where it belongs, and a
# query that cannot write its answer says so and fails.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
VORELIS="$VORELIS_BIN/vorelis"
TOOLS="$VORELIS_BIN/tools"
DB="$E2E_DIR/db"
REF="$E2E_DIR/ref"
FILES="CHST.DBF CHTR.DBF CHST.IND CHTR.IND"
: >"$E2E_DIR/vorelis.conf"
export VORELIS_CONFIG="$E2E_DIR/vorelis.conf"

# The reference: the demo database with the indexes a query builds, its
# export and a generated database, all made with every descriptor open.
"$TOOLS/vorelis-import" --quiet --dir "$REF" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv"
"$VORELIS" -d "$REF" cas 64-17-5 >"$E2E_DIR/answer.ref"
"$TOOLS/vorelis-export" --quiet "$REF" "$E2E_DIR/substances.csv" "$E2E_DIR/names.csv"
GEN=(--substances=40 --names=120 --input="$VORELIS_SOURCE_DIR/data/pubchem-substances.tsv")
"$TOOLS/vorelis-gen-db" --dir="$E2E_DIR/gen.ref" "${GEN[@]}" >/dev/null

sums() { (cd "$1" && md5sum $FILES 2>&1 || true); }
# The data files from byte 4 on: the import writes the day into bytes 1-3.
data_sums() { (cd "$1" && for f in CHST.DBF CHTR.DBF; do tail -c +5 "$f" | md5sum; done); }
REF_SUMS=$(sums "$REF")
REF_DATA=$(data_sums "$REF")
CSV_SUMS=$(md5sum "$E2E_DIR"/substances.csv "$E2E_DIR"/names.csv)

# Runs a command with the descriptors $1 (a list like "0 2") closed.
closed() {
  local fds=$1
  shift
  (
    for fd in $fds; do eval "exec $fd<&-"; done
    exec "$@"
  )
}

# A fresh copy of the reference database, without its indexes for "without".
fresh() {
  rm -rf "$DB"
  cp -r "$REF" "$DB"
  [ "$1" = with ] || rm "$DB"/*.IND
}

for fds in "0" "1" "2" "0 1" "0 2" "1 2" "0 1 2"; do
  for indexes in with without; do
    what="closed $fds, $indexes indexes"

    fresh $indexes
    status=0
    closed "$fds" "$VORELIS" -d "$DB" cas 64-17-5 >"$E2E_DIR/answer" 2>"$E2E_DIR/err" || status=$?
    e2e_expect "query, $what: database files" "$REF_SUMS" "$(sums "$DB")"
    case " $fds " in
      *" 1 "*) [ "$status" -ne 0 ] || e2e_expect "query, $what: fails" "non-zero" "$status" ;;
      *)
        e2e_expect "query, $what: status" 0 "$status"
        e2e_expect "query, $what: the answer" "" "$(cmp "$E2E_DIR/answer.ref" "$E2E_DIR/answer" 2>&1)"
        ;;
    esac

    fresh $indexes
    closed "$fds" "$VORELIS" -d "$DB" name ethan >/dev/null 2>&1 || true
    e2e_expect "name query, $what: database files" "$REF_SUMS" "$(sums "$DB")"

    # The screen needs a terminal on 0 and 1; with only 2 closed it starts.
    fresh $indexes
    e2e_start tmux-256color "$(printf '%q ' "$VORELIS" -d "$DB") $(for fd in $fds; do printf '%s<&- ' "$fd"; done)"
    case " $fds " in
      *" 0 "* | *" 1 "*)
        before=$(sums "$DB")
        e2e_check "screen, $what: refused" "exit status 1" e2e_exit_status
        e2e_expect "screen, $what: database files" "$before" "$(sums "$DB")"
        ;;
      *)
        e2e_wait_for "F7    E N D E"
        t send-keys -t e2e F7
        e2e_check "screen, $what: exit status" "exit status 0" e2e_exit_status
        e2e_expect "screen, $what: database files" "$REF_SUMS" "$(sums "$DB")"
        ;;
    esac

    fresh $indexes
    before=$(sums "$DB")
    closed "$fds" "$TOOLS/vorelis-check" "$DB" >/dev/null 2>&1 || true
    e2e_expect "vorelis-check, $what: database files" "$before" "$(sums "$DB")"

    rm -f "$E2E_DIR"/out-*.csv
    status=0
    closed "$fds" "$TOOLS/vorelis-export" "$DB" "$E2E_DIR/out-s.csv" "$E2E_DIR/out-n.csv" \
      >/dev/null 2>&1 || status=$?
    e2e_expect "vorelis-export, $what: status" 0 "$status"
    e2e_expect "vorelis-export, $what: database files" "$before" "$(sums "$DB")"
    e2e_expect "vorelis-export, $what: the CSV files" "$CSV_SUMS" \
      "$(md5sum "$E2E_DIR"/out-s.csv "$E2E_DIR"/out-n.csv | sed 's/out-s/substances/; s/out-n/names/')"

    status=0
    closed "$fds" "$TOOLS/vorelis-import" --dir "$DB" "$E2E_DIR/substances.csv" "$E2E_DIR/names.csv" \
      >/dev/null 2>&1 || status=$?
    e2e_expect "vorelis-import, $what: status" 0 "$status"
    e2e_expect "vorelis-import, $what: the data files" "$REF_DATA" "$(data_sums "$DB")"
    e2e_expect "vorelis-import, $what: its input" "$CSV_SUMS" \
      "$(md5sum "$E2E_DIR"/substances.csv "$E2E_DIR"/names.csv)"

    rm -rf "$E2E_DIR/gen"
    status=0
    closed "$fds" "$TOOLS/vorelis-gen-db" --dir="$E2E_DIR/gen" "${GEN[@]}" >/dev/null 2>&1 || status=$?
    e2e_expect "vorelis-gen-db, $what: status" 0 "$status"
    e2e_expect "vorelis-gen-db, $what: the database" \
      "$(cd "$E2E_DIR/gen.ref" && md5sum CHST.DBF CHTR.DBF)" "$(cd "$E2E_DIR/gen" && md5sum CHST.DBF CHTR.DBF 2>&1)"
  done
done

# Standard output closed: the query reports the write error, with status 2
# like any other write error (a full disk).
status_full=0
"$VORELIS" -d "$REF" cas 64-17-5 >/dev/full 2>/dev/null || status_full=$?
status=0
"$VORELIS" -d "$REF" cas 64-17-5 >&- 2>"$E2E_DIR/err" || status=$?
e2e_expect "a full disk: the status of a write error" 2 "$status_full"
e2e_expect "closed standard output: the status of a write error" 2 "$status"
e2e_expect "closed standard output: the message" "vorelis: write error on standard output" \
  "$(cat "$E2E_DIR/err")"
e2e_finish
