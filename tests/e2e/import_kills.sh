#!/bin/bash
# The import replaces CHST.DBF and CHTR.DBF as one. It is killed at every
# system call from its first write to its end (strace fault injection), and
# each rename it makes is refused once and for good: afterwards the data files
# are the earlier pair or the new pair, or the replacement is pending; then a
# user who may not write the directory is refused rather than given a mixed
# pair, and the next query completes or undoes what was pending and answers
# from one database, with index files that belong to its data files.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
# The leak checker of a sanitizer build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
CHECK="$VORELIS_BIN/tools/vorelis-check"
chmod 755 "$E2E_DIR"
mkdir "$E2E_DIR/bin"
cp "$VORELIS_BIN/vorelis" "$VORELIS_BIN/tools/vorelis-import" "$E2E_DIR/bin/"
chmod 755 "$E2E_DIR/bin" "$E2E_DIR/bin/"*
VORELIS="$E2E_DIR/bin/vorelis"
IMPORT="$E2E_DIR/bin/vorelis-import"
printf 'user = Gast\n' >"$E2E_DIR/vorelis.conf"
chmod 644 "$E2E_DIR/vorelis.conf"
export VORELIS_CONFIG="$E2E_DIR/vorelis.conf" HOME=/nonexistent

. "$(dirname "$0")/lib/reader.sh"

. "$(dirname "$0")/lib/two_databases.sh"
DB="$E2E_DIR/db"
reset_db() {
  rm -rf "$DB"
  cp -a "$BASE" "$DB"
}

# A query that could not answer ends with status 2.
refused() { [ "$1" = 2 ] && echo refused || echo "status $1"; }

# After a round: the state is one database or a pending replacement; a
# reader who may not write is refused while it is pending, and otherwise
# answers from the pair; the next query settles it and answers from one
# database, whose indexes vorelis-check finds sound.
check_round() {  # what, import status
  local what=$1 status=$2 state before answer
  state=$(pair)
  if [ "$(pending)" = settled ]; then
    case "$state" in
      old | new) ;;
      *) e2e_expect "$what: the data files" "old or new" "$state" ;;
    esac
  fi
  [ "$status" != 0 ] || e2e_expect "$what: an import that ends well leaves" "new settled" \
    "$state $(pending)"
  before=$(pending)
  local rstatus=0
  as_reader "$VORELIS" -d "$DB" cas 64-17-5 >"$E2E_DIR/reader.out" 2>"$E2E_DIR/reader.err" ||
    rstatus=$?
  if [ "$before" = pending ]; then
    e2e_expect "$what: a reader who may not write, while pending" "refused yes" \
      "$(refused "$rstatus") $(grep -q 'unterbrochener Import' "$E2E_DIR/reader.err" && echo yes || echo no)"
    e2e_expect "$what: the refused reader changes nothing" "$state pending" "$(pair) $(pending)"
  elif [ ! -f "$DB/CHST.IND" ] || [ ! -f "$DB/CHTR.IND" ]; then
    # The indexes of the new files are not built yet, and this user cannot.
    e2e_expect "$what: a reader who may not write, without indexes" "refused yes" \
      "$(refused "$rstatus") $(grep -q 'fehlt, und das Verzeichnis' "$E2E_DIR/reader.err" && echo yes || echo no)"
  else
    e2e_expect "$what: the reader's status" 0 "$rstatus"
    e2e_expect "$what: the reader's answer" "$state" "$(answer_of "$E2E_DIR/reader.out")"
  fi
  local qstatus=0
  "$VORELIS" -d "$DB" cas 64-17-5 >"$E2E_DIR/query.out" 2>"$E2E_DIR/query.err" || qstatus=$?
  e2e_expect "$what: the query's status" "0" "$(echo $qstatus $(cat "$E2E_DIR/query.err"))"
  state=$(pair)
  answer=$(answer_of "$E2E_DIR/query.out")
  e2e_expect "$what: the query settles it and answers from it" "$state settled" "$answer $(pending)"
  e2e_expect "$what: left behind" "" "$(strays)"
  local cstatus=0
  "$CHECK" "$DB" >"$E2E_DIR/check.out" 2>&1 || cstatus=$?
  e2e_expect "$what: vorelis-check" "0" "$(echo $cstatus $(head -3 "$E2E_DIR/check.out"))"
}

# The system calls of an undisturbed import, from its first write on: the
# name of each and how many calls of that name came before it.
reset_db
strace -f -qq -o "$E2E_DIR/trace" "$IMPORT" -q --dir "$DB" "$NEW/substances.csv" "$NEW/names.csv"
calls=$(sed -E 's/^[0-9]+ +//' "$E2E_DIR/trace" | grep -oE '^[a-z_0-9]+\(' | tr -d '(' |
  awk '{ n[$1]++ } /^(write|pwrite64|writev)$/ { on = 1 } on { print $1 ":" n[$1] }')
count=$(echo "$calls" | wc -l)
[ "$count" -gt 20 ] || { echo "only $count system calls traced" >&2; exit 1; }

killed=0
for call in $calls; do
  reset_db
  status=0
  { strace -f -qq -o /dev/null -e inject="${call%:*}":signal=KILL:when="${call#*:}" \
    "$IMPORT" -q --dir "$DB" "$NEW/substances.csv" "$NEW/names.csv"; } 2>/dev/null || status=$?
  [ "$status" = 0 ] || killed=$((killed + 1))
  check_round "killed at $call" "$status"
done
e2e_expect "kills that ended the import" "yes" "$([ "$killed" -ge $((count - 5)) ] && echo yes || echo "$killed of $count")"

# Each rename refused: once (the import undoes what it did and says so), and
# from then on (putting the earlier files back fails too; the next query
# settles it).
renames=$(echo "$calls" | grep -c '^rename:')
[ "$renames" -ge 2 ] || { echo "only $renames renames traced" >&2; exit 1; }
for k in $(seq 1 "$renames"); do
  for when in "$k" "$k+"; do
    reset_db
    status=0
    strace -f -qq -o /dev/null -e inject=rename:error=EPERM:when="$when" \
      "$IMPORT" -q --dir "$DB" "$NEW/substances.csv" "$NEW/names.csv" 2>"$E2E_DIR/import.err" ||
      status=$?
    e2e_expect "rename $when refused: the import's status" 1 "$status"
    e2e_expect "rename $when refused: reported" yes \
      "$(grep -q 'cannot replace .*Operation not permitted' "$E2E_DIR/import.err" && echo yes || echo no)"
    [ "$when" != "$k" ] || e2e_expect "rename $when refused: undone" "old settled" "$(pair) $(pending)"
    check_round "rename $when refused" "$status"
  done
done

# A directory at CHTR.DBF: refused before anything changes.
reset_db
rm "$DB/CHTR.DBF"
mkdir "$DB/CHTR.DBF"
status=0
"$IMPORT" -q --dir "$DB" "$NEW/substances.csv" "$NEW/names.csv" 2>"$E2E_DIR/import.err" || status=$?
e2e_expect "directory at CHTR.DBF: status and message" \
  "1 vorelis-import: $DB/CHTR.DBF is not a regular file; nothing replaced" \
  "$status $(cat "$E2E_DIR/import.err")"
e2e_expect "directory at CHTR.DBF: CHST.DBF stays" yes \
  "$(same_data "$DB/CHST.DBF" "$E2E_DIR/ref-old/CHST.DBF" && echo yes || echo no)"
e2e_expect "directory at CHTR.DBF: nothing else changes" "CHST.DBF CHST.IND CHTR.DBF CHTR.IND" \
  "$(ls -A "$DB" | paste -sd ' ')"

# Another user's CHTR.DBF in a sticky directory (only root can make one):
# the import run by nobody may replace its own CHST.DBF but not CHTR.DBF.
if [ -n "$AS" ]; then
  reset_db
  chmod 1777 "$DB"
  chown nobody "$DB/CHST.DBF" "$DB/CHST.IND" "$DB/CHTR.IND"
  cp "$NEW/substances.csv" "$NEW/names.csv" "$E2E_DIR/bin/"
  chmod 644 "$E2E_DIR/bin/"*.csv
  status=0
  $AS "$IMPORT" -q --dir "$DB" "$E2E_DIR/bin/substances.csv" "$E2E_DIR/bin/names.csv" \
    2>"$E2E_DIR/import.err" || status=$?
  e2e_expect "sticky directory: the import's status" 1 "$status"
  e2e_expect "sticky directory: reported" yes \
    "$(grep -q "cannot replace $DB/CHTR.DBF.*nothing replaced" "$E2E_DIR/import.err" && echo yes || echo no)"
  e2e_expect "sticky directory: the earlier pair stays" "old settled" "$(pair) $(pending)"
  e2e_expect "sticky directory: nothing left behind" "" "$(strays)"
  chmod 755 "$DB"
fi

e2e_finish
