#!/bin/bash
# Data files written by other programs with the program's record layout open
# and answer queries: shapelib's dbfcreate/dbfadd and the Python dbf module
# (which stores text left-aligned, so its CAS numbers are found through the
# name search). A file of the same record size with two fields swapped halts
# with the field that differs instead of showing garbage.
. "$(dirname "$0")/lib/query.sh"
e2e_need_shapelib
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
"$PYTHON" -c 'import dbf' || { echo "python3-dbf is not installed" >&2; exit 1; }
q() { env -u TERM "$VORELIS_BIN/vorelis" "$@" </dev/null; }

# Ethanol with two names, in the layout of the program.
mkdir "$DIR/shapelib"
(
  cd "$DIR/shapelib"
  dbfcreate CHST.DBF -s CASNR 11 -s SUMMENFORM 20 -n MOLMASSE 10 3 -s SCHMELZPKT 8 -s SIEDEPKT 8 \
    -s DICHTE 6 -s DAMPFDRUCK 40 -s GERUCHSSCH 15 -s BEMERKUNG 150
  dbfadd CHST.DBF "    64-17-5" "C2 H6 O" 46.07 "-114,1" "78,3" "0,789" "58 (20)" "" "Leicht entzuendlich"
  dbfcreate CHTR.DBF -s CASNR 11 -s NAME 60
  dbfadd CHTR.DBF "    64-17-5" "Ethanol"
  dbfadd CHTR.DBF "    64-17-5" "Weingeist"
)
cat >"$DIR/make.py" <<'PY'
import dbf, sys
fields = ["CASNR C(11)", "SUMMENFORM C(20)", "MOLMASSE N(10,3)", "SCHMELZPKT C(8)",
          "SIEDEPKT C(8)", "DICHTE C(6)", "DAMPFDRUCK C(40)", "GERUCHSSCH C(15)", "BEMERKUNG C(150)"]
row = ["    64-17-5", "C2 H6 O", 46.07, "-114,1", "78,3", "0,789", "58 (20)", "", "Leicht entzuendlich"]
if sys.argv[1] == "swapped":  # formula and molar mass change places: the same record size
    fields[1], fields[2] = fields[2], fields[1]
    row[1], row[2] = row[2], row[1]
t = dbf.Table("CHST.DBF", "; ".join(fields), dbf_type="db3")
t.open(dbf.READ_WRITE)
t.append(tuple(row))
t.close()
t = dbf.Table("CHTR.DBF", "CASNR C(11); NAME C(60)", dbf_type="db3")
t.open(dbf.READ_WRITE)
t.append(("    64-17-5", "Ethanol"))
t.append(("    64-17-5", "Weingeist"))
t.close()
PY
for kind in python swapped; do
  mkdir "$DIR/$kind"
  (cd "$DIR/$kind" && "$PYTHON" "$DIR/make.py" $kind)
done

check_json() {  # description, file
  "$PYTHON" - "$2" <<'PY' || fail "$1"
import json, sys
found = json.load(open(sys.argv[1], encoding="utf-8"))
assert len(found) == 1, found
s = found[0]
want = {"cas": "64-17-5", "formula": "C2 H6 O", "molar_mass": 46.07, "melting_point": "-114,1",
        "boiling_point": "78,3", "density": "0,789", "vapour_pressure": "58 (20)",
        "odour_threshold": None, "remark": "Leicht entzuendlich", "names": ["Ethanol", "Weingeist"]}
for k, v in want.items():
    assert s[k] == v, (k, s[k], v)
PY
}
status=0
q -d "$DIR/shapelib" --format=json cas 64-17-5 >"$DIR/shapelib.json" || status=$?
[ "$status" = 0 ] || fail "shapelib files: cas query status $status"
check_json "shapelib files: the substance as written" "$DIR/shapelib.json"
status=0
q -d "$DIR/python" --format=json name weingeist >"$DIR/python.json" || status=$?
[ "$status" = 0 ] || fail "python3-dbf files: name query status $status"
check_json "python3-dbf files: the substance as written" "$DIR/python.json"

status=0
q -d "$DIR/swapped" cas 64-17-5 >"$DIR/swapped.out" 2>"$DIR/swapped.err" || status=$?
[ "$status" = 2 ] || fail "swapped fields: status $status"
[ -s "$DIR/swapped.out" ] && fail "swapped fields: something was written: $(cat "$DIR/swapped.out")"
grep -qF "$DIR/swapped/CHST.DBF: Feld 2 (MOLMASSE) enthält N 10,3, erwartet C 20 (SUMMENFORM)" \
  "$DIR/swapped.err" || fail "swapped fields: $(cat "$DIR/swapped.err")"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
