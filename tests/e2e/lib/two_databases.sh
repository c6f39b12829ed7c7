# Shared by the end-to-end scripts that replace one database by another: the
# earlier one is the demo; the new one has other remarks and every other
# name, so that an answer from a mixed pair matches neither. Each is
# imported once into ref-old and ref-new with its answer to a query
# (answer-old, answer-new); BASE holds the earlier one with its indexes.
# Source it after lib/tmux.sh with IMPORT and VORELIS set; the helpers look
# at the database in $DB.
NEW="$E2E_DIR/new"
mkdir "$NEW"
python3 - "$VORELIS_SOURCE_DIR/demo" "$NEW" <<'PY'
import csv, sys
src, dst = sys.argv[1], sys.argv[2]
with open(f"{src}/substances.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
with open(f"{dst}/substances.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(rows[0])
    for r in rows[1:]:
        w.writerow(r[:-1] + ["Neue Ausgabe"])
with open(f"{src}/names.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
with open(f"{dst}/names.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(rows[0])
    w.writerows(rows[1::2])
PY
import_into() { "$IMPORT" -q --dir "$1" "$2/substances.csv" "$2/names.csv"; }
import_into "$E2E_DIR/ref-old" "$VORELIS_SOURCE_DIR/demo"
import_into "$E2E_DIR/ref-new" "$NEW"
ask() { "$VORELIS" -d "$1" cas 64-17-5; }
ask "$E2E_DIR/ref-old" >"$E2E_DIR/answer-old"
ask "$E2E_DIR/ref-new" >"$E2E_DIR/answer-new"
cmp -s "$E2E_DIR/answer-old" "$E2E_DIR/answer-new" &&
  { echo "the two databases answer alike" >&2; exit 1; }
BASE="$E2E_DIR/base"
cp -a "$E2E_DIR/ref-old" "$BASE"
rm -f "$BASE/VORELIS.LCK"

# Which database the data files are: old, new, or what else they are. The
# header's date (bytes 1 to 3) is left out, should the day change meanwhile.
same_data() { [ -f "$1" ] && cmp -s -i 4 "$1" "$2"; }
pair() {
  local chst=other chtr=other
  same_data "$DB/CHST.DBF" "$E2E_DIR/ref-old/CHST.DBF" && chst=old
  same_data "$DB/CHST.DBF" "$E2E_DIR/ref-new/CHST.DBF" && chst=new
  same_data "$DB/CHTR.DBF" "$E2E_DIR/ref-old/CHTR.DBF" && chtr=old
  same_data "$DB/CHTR.DBF" "$E2E_DIR/ref-new/CHTR.DBF" && chtr=new
  if [ "$chst" = "$chtr" ]; then echo "$chst"; else echo "mixed ($chst/$chtr)"; fi
}
# Which database an answer (a file) is from: old, new or mixed.
answer_of() {
  local db
  for db in old new; do
    cmp -s "$1" "$E2E_DIR/answer-$db" && { echo "$db"; return; }
  done
  echo mixed
}
pending() { [ -e "$DB/VORELIS.JNL" ] && echo pending || echo settled; }
# Anything but the database, its indexes, its lock files and the journal.
strays() { ls -A "$DB" | grep -vxE 'CHST\.(DBF|IND)|CHTR\.(DBF|IND)|VORELIS\.(LCK|JNL)' | paste -sd ' ' || true; }

# Starts an import of the new database into $DB and holds it between its
# renames (CHST.DBF new, CHTR.DBF not yet): its pid in $import, the pause
# file in $REPLACING. Needs pause_env (lib/pause.sh).
hold_import_between_renames() {
  REPLACING="$E2E_DIR/replacing"
  pause_env before-rename CHTR.DBF 1 "$REPLACING"
  env "${PAUSE_ENV[@]}" "$IMPORT" -q --dir "$DB" \
    "$NEW/substances.csv" "$NEW/names.csv" 2>"$E2E_DIR/import.err" &
  import=$!
  wait_for_file "$REPLACING"
  e2e_expect "held between the renames" "mixed (new/old) pending" "$(pair) $(pending)"
}
