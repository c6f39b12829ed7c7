#!/bin/bash
# Text, CSV, JSON and JSON lines say the same: every substance of the demo
# database and of one written by shapelib's dbfadd with hostile data (quotes,
# commas, backslashes, control bytes, umlauts, names of the full 60
# characters, a blank molar mass) is queried in each format, each read back
# with Python's csv and json modules and by the text labels, and the parsed
# forms agree field by field; the hostile values come out as they were
# written, control bytes as the glyphs the screen shows.
. "$(dirname "$0")/lib/query.sh"
e2e_need_shapelib

e2e_import_demo "$DIR/demo"

# The hostile database: text fields in CP437 bytes as another writer leaves
# them (84h is "ä", 99h "Ö", E1h "ß").
mkdir "$DIR/hostile"
(
  cd "$DIR/hostile"
  dbfcreate CHST.DBF -s CASNR 11 -s SUMMENFORM 20 -n MOLMASSE 10 3 -s SCHMELZPKT 8 -s SIEDEPKT 8 \
    -s DICHTE 6 -s DAMPFDRUCK 40 -s GERUCHSSCH 15 -s BEMERKUNG 150
  long=$(printf 'L%.0s' $(seq 59))
  remark="Zeile, \"eins\"$(printf ' %.0s' $(seq 37))  zwei\\ $(printf ' %.0s' $(seq 43))$(printf '\x1b')[2J"
  dbfadd CHST.DBF "    50-00-0" "C H2 O" 30.03 '"q"' "a,b" '\x' $'a\x01b\x1b[2J' 'x"y' "$remark"
  dbfadd CHST.DBF "    64-17-5" "C2 H6 O" "" "" "" "" "" "" ""
  dbfadd CHST.DBF "  7732-18-5" $'H2 O\x7f' 18.02 "0" "100" "" "" "" $'\x84\x99\xe1'
  dbfcreate CHTR.DBF -s CASNR 11 -s NAME 60
  dbfadd CHTR.DBF "    50-00-0" 'He said "hi"'
  dbfadd CHTR.DBF "    50-00-0" "a,b,c"
  dbfadd CHTR.DBF "    50-00-0" 'back\slash\'
  dbfadd CHTR.DBF "    50-00-0" $'ctl\x01\x1b[31m\x7fend'
  dbfadd CHTR.DBF "    50-00-0" $'\x8e\x84thanol \x99\x9a\xe1 ""'
  dbfadd CHTR.DBF "    64-17-5" "${long}E"
  dbfadd CHTR.DBF "    64-17-5" $'tab\there\nline'
  dbfadd CHTR.DBF "    64-17-5" "   leading, and trailing   "
  dbfadd CHTR.DBF "  7732-18-5" "Wasser"
  # A name whose substance has no master data: found by name, blank data.
  dbfadd CHTR.DBF "    71-43-2" "Benzol, \"rein\""
)

q() { env -u TERM "$VORELIS_BIN/vorelis" "$@"; }

# All formats of one query (its words after the database), standard input
# from a file.
run() {  # name, database, stdin file, words...
  local name=$1 db=$2 input=$3
  shift 3
  local f
  for f in text csv json jsonl; do
    set +e
    q -d "$db" --format=$f "$@" <"$input" >"$DIR/$name.$f" 2>"$DIR/$name.$f.err"
    echo $? >"$DIR/$name.$f.status"
    set -e
  done
}

# Every CAS number of a database on standard input, and name queries that
# reach every substance.
python3 - "$VORELIS_SOURCE_DIR/demo/substances.csv" >"$DIR/demo.cas" <<'PY'
import csv, sys
for r in csv.DictReader(open(sys.argv[1], encoding="utf-8")):
    print(r["cas"])
PY
printf '%s\n' 50-00-0 64-17-5 7732-18-5 71-43-2 >"$DIR/hostile.cas"
printf '%s\n' a e i o u >"$DIR/vowels"
run demo-cas "$DIR/demo" "$DIR/demo.cas" cas -
run demo-name "$DIR/demo" "$DIR/vowels" name -
run hostile-cas "$DIR/hostile" "$DIR/hostile.cas" cas -
printf '%s\n' e a l benzol wasser >"$DIR/hostile.names"
run hostile-name "$DIR/hostile" "$DIR/hostile.names" name -

python3 - "$DIR" "$E2E_LIB" <<'PY' || FAILURES=$((FAILURES + 1))
import sys
out, lib = sys.argv[1], sys.argv[2]
sys.path.insert(0, lib)
import query_output as qo

failures = []
def check(cond, what):
    if not cond:
        failures.append(what)

def read(name):
    forms = {}
    for f in ("text", "csv", "json", "jsonl"):
        raw = open(f"{out}/{name}.{f}", "rb").read()
        check(not any(b < 0x20 and b not in (0x0A,) or b == 0x7F for b in raw),
              f"{name} {f}: a control byte in the output")
        text = raw.decode("utf-8")
        status = int(open(f"{out}/{name}.{f}.status").read())
        err = open(f"{out}/{name}.{f}.err").read()
        check(err == "", f"{name} {f}: {err}")
        forms[f] = (text, status)
    parsed = {
        "text": qo.parse_text(forms["text"][0])[0],
        "csv": qo.parse_csv(forms["csv"][0]),
        "json": qo.parse_json(forms["json"][0]),
        "jsonl": qo.parse_jsonl(forms["jsonl"][0]),
    }
    statuses = {f: s for f, (t, s) in forms.items()}
    check(len(set(statuses.values())) == 1, f"{name}: statuses {statuses}")
    for f in ("text", "csv", "jsonl"):
        check(len(parsed[f]) == len(parsed["json"]), f"{name} {f}: {len(parsed[f])} answers, JSON {len(parsed['json'])}")
        for a, b in zip(parsed[f], parsed["json"]):
            for k in set(a) | set(b):
                check(a.get(k, "absent") == b.get(k, "absent"),
                      f"{name} {f} {b.get('cas')} {k}: {a.get(k, 'absent')!r} != JSON {b.get(k, 'absent')!r}")
    return parsed["json"]

demo_cas = read("demo-cas")
wanted = open(f"{out}/demo.cas").read().split()
check(sorted(a["input"] for a in demo_cas) == sorted(wanted), "demo: not every CAS number answered once")
check(all(a["input"] == a["cas"] for a in demo_cas), "demo: an answer under another input")
demo_name = read("demo-name")
check({a["cas"] for a in demo_name} >= set(wanted) - {"7732-18-5"} or len(demo_name) > 100,
      "demo: the name queries reach too few substances")

hostile = {a["cas"]: a for a in read("hostile-cas")}
by_name = {a["cas"]: a for a in read("hostile-name")}
check(set(by_name) == {"50-00-0", "64-17-5", "7732-18-5", "71-43-2"}, f"hostile names: {sorted(by_name)}")
b = by_name.get("71-43-2", {})
check(b.get("names") == ['Benzol, "rein"'] and b.get("molar_mass") is None and b.get("formula") is None,
      f"hostile 71-43-2 without master data: {b!r}")
ESC, SOH, DEL = "\u2190", "\u263a", "\u2302"  # the screen's glyphs of 1Bh, 01h, 7Fh
f = hostile.get("50-00-0", {})
want = {
    "formula": "C H2 O", "molar_mass": 30.03, "melting_point": '"q"', "boiling_point": "a,b",
    "density": "\\x", "vapour_pressure": f"a{SOH}b{ESC}[2J", "odour_threshold": 'x"y',
    "remark": 'Zeile, "eins" zwei\\ ' + ESC + "[2J",
    "names": ['He said "hi"', "a,b,c", "back\\slash\\", f"ctl{SOH}{ESC}[31m{DEL}end",
              'Ääthanol ÖÜß ""'],
}
for k, v in want.items():
    check(f.get(k) == v, f"hostile 50-00-0 {k}: {f.get(k)!r} != {v!r}")
e = hostile.get("64-17-5", {})
for k in ("molar_mass", "ppm_to_mg_m3", "mg_m3_to_ppm", "melting_point", "remark", "density"):
    check(k in e and e[k] is None, f"hostile 64-17-5 {k}: {e.get(k)!r}, not empty")
check(e.get("names") == ["L" * 59 + "E", "tab\u25cbhere\u25d9line", "leading, and trailing"],
      f"hostile 64-17-5 names {e.get('names')!r}")
w = hostile.get("7732-18-5", {})
check(w.get("formula") == "H2 O" + DEL and w.get("remark") == "äÖß", f"hostile 7732-18-5: {w!r}")
check("71-43-2" not in hostile, "hostile: a CAS number without master data found by cas")

for x in failures:
    print("FAIL:", x, file=sys.stderr)
sys.exit(1 if failures else 0)
PY

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
