#!/bin/bash
# The queries of the command line on the demo database, without a terminal:
# every substance they write, in text, CSV and JSON, checked field by field
# against the CSV files the database was built from; the order, --limit, the
# index files built silently, and the exit statuses with their messages.
. "$(dirname "$0")/lib/query.sh"

DB="$DIR/db"
e2e_import_demo "$DB"
# No terminal anywhere: no TERM, standard input not a terminal.
q() { env -u TERM "$VORELIS_BIN/vorelis" -d "$DB" "$@" </dev/null; }

# The first query finds no index files: it builds them without a word.
q cas 64-17-5 >"$DIR/first.out" 2>"$DIR/first.err"
[ -s "$DIR/first.err" ] && fail "index build on the first query wrote: $(cat "$DIR/first.err")"
[ -f "$DB/CHST.IND" ] && [ -f "$DB/CHTR.IND" ] || fail "the first query left no index files"
q cas 64-17-5 >"$DIR/second.out"
cmp -s "$DIR/first.out" "$DIR/second.out" || fail "query with built indexes answers differently"

# Each query in the three formats; the checker compares every substance with
# the data and the formats with each other.
run() {  # name, query words...
  local name=$1
  shift
  local f
  for f in text csv json; do
    set +e
    q --format=$f "$@" >"$DIR/$name.$f"
    echo $? >"$DIR/$name.$f.status"
    set -e
  done
  printf '%s\n' "$*" >"$DIR/$name.query"
}
run cas1 cas 64-17-5
run cas2 cas 7732-18-5
run cas3 cas 50-00-0
run formula1 formula C2H6O
run formula2 formula OC2H6
run formula3 formula "C H Cl3"
run formula4 formula H2SO4
run name1 name ethan
run name2 name säure chlor
run name3 name --reduced propandiol
run name4 name alkohol --limit 2
run name5 name ol# --limit 4

python3 - "$DIR" "$VORELIS_SOURCE_DIR/demo" "$(dirname "$0")/lib" <<'PY' || FAILURES=$((FAILURES + 1))
import csv, sys, glob, os

out, demo = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
import query_output as qo

subst = {r["cas"]: r for r in csv.DictReader(open(f"{demo}/substances.csv", encoding="utf-8"))}
names = {}
for r in csv.DictReader(open(f"{demo}/names.csv", encoding="utf-8")):
    names.setdefault(r["cas"], []).append(r["name"])
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

def cas_key(c):
    a, b, d = c.split("-")
    return (int(a), int(b), int(d))

TEXT = ["formula", "melting_point", "boiling_point", "density", "vapour_pressure",
        "odour_threshold"]

def expect_substance(rec, where):
    d = subst.get(rec["cas"])
    check(d is not None, f"{where}: {rec['cas']} is not in the data")
    if d is None:
        return
    for k in TEXT:
        want = d[k].strip() or None
        check(rec[k] == want, f"{where}: {rec['cas']} {k} {rec[k]!r} != {want!r}")
    # The remark in its screen lines of 50, each trimmed, joined by one blank.
    lines = [d["remark"][i:i + 50].strip() for i in (0, 50, 100)]
    want = " ".join(l for l in lines if l) or None
    check(rec["remark"] == want, f"{where}: {rec['cas']} remark {rec['remark']!r} != {want!r}")
    m = float(d["molar_mass"] or 0)
    if m == 0:
        for k in ("molar_mass", "ppm_to_mg_m3", "mg_m3_to_ppm"):
            check(rec[k] is None, f"{where}: {rec['cas']} {k} {rec[k]!r} without a molar mass")
    else:
        check(abs(rec["molar_mass"] - m) < 0.0005, f"{where}: molar mass {rec['molar_mass']}")
        # The physically right values: one ppm is M x 1.013 / (0.0832 x 293) mg/m3.
        to_mg = round(m * 1.013 / (0.0832 * 293), 4)
        to_ppm = round(24.3776 / (m * 1.013), 4)
        check(abs(rec["ppm_to_mg_m3"] - to_mg) < 0.00011, f"{where}: ppm -> mg/m3 {rec['ppm_to_mg_m3']} != {to_mg}")
        check(abs(rec["mg_m3_to_ppm"] - to_ppm) < 0.00011, f"{where}: mg/m3 -> ppm {rec['mg_m3_to_ppm']} != {to_ppm}")
    check(rec["names"] == names.get(rec["cas"], []), f"{where}: names {rec['names']} != {names.get(rec['cas'])}")

for qfile in sorted(glob.glob(f"{out}/*.query")):
    name = os.path.basename(qfile)[:-6]
    query = open(qfile).read().split()
    status = {f: int(open(f"{out}/{name}.{f}.status").read()) for f in ("text", "csv", "json")}
    check(len(set(status.values())) == 1, f"{name}: statuses differ {status}")
    rows = qo.parse_csv(open(f"{out}/{name}.csv", encoding="utf-8", newline="").read())
    js = qo.parse_json(open(f"{out}/{name}.json", encoding="utf-8").read())
    text, _ = qo.parse_text(open(f"{out}/{name}.text", encoding="utf-8").read())
    check(status["json"] == (0 if js else 1), f"{name}: status {status['json']} for {len(js)} found")
    check(rows == js, f"{name}: CSV and JSON differ")
    check(text == js, f"{name}: text and JSON differ")
    check([r["cas"] for r in rows] == sorted((r["cas"] for r in rows), key=cas_key), f"{name}: not in CAS order")
    keys = ["input"] + qo.FIELDS[:12] + (["matched_names"] if query[0] == "name" else [])
    for o in js:
        check(list(o.keys()) == keys, f"{name}: JSON keys {list(o.keys())}")
        expect_substance(o, f"{name} json")
    for r in rows:
        expect_substance(r, f"{name} csv")
    kind = query[0]
    if kind == "cas":
        check([r["cas"] for r in rows] == [query[1]], f"{name}: {[r['cas'] for r in rows]}")
    elif kind == "formula":
        typed = " ".join(query[1:])
        want = sorted((c for c, d in subst.items() if
                       d["formula"] == {"C2H6O": "C2 H6 O", "OC2H6": "C2 H6 O", "C H Cl3": "C H Cl3",
                                        "H2SO4": "H2 O4 S"}[typed]), key=cas_key)
        check([r["cas"] for r in rows] == want, f"{name}: {[r['cas'] for r in rows]} != {want}")
        check(len(want) > 0, f"{name}: the data hold no substance of {typed}")
    elif kind == "name":
        frags = [w for w in query[1:] if not w.startswith("--") and not w.isdigit()]
        for r in rows:
            check(r["matched_names"] and set(r["matched_names"]) <= set(r["names"]),
                  f"{name}: {r['cas']} matched names {r['matched_names']}")
            check("--reduced" in query or
                  all(all(f.rstrip("#").lower() in n.lower() for f in frags) for n in r["matched_names"]),
                  f"{name}: {r['cas']} matched names {r['matched_names']} lack {frags}")
            check("--reduced" in query or
                  not any(all(f.rstrip("#").lower() in n.lower() for f in frags)
                          for n in r["names"] if n not in r["matched_names"]),
                  f"{name}: {r['cas']} a matching name is not among {r['matched_names']}")
        if "--limit" in query:
            limit = int(query[query.index("--limit") + 1])
            check(len(rows) == limit, f"{name}: {len(rows)} substances for --limit {limit}")
        else:
            check(len(rows) > 0, f"{name}: nothing found")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
print(f"{len(glob.glob(out + '/*.query'))} queries checked, {len(failures)} problems")
sys.exit(1 if failures else 0)
PY

# Exit statuses and the messages on standard error.
status_case() {  # expected status, expected text on stderr (grep -F; empty: none), words...
  local want=$1 text=$2
  shift 2
  set +e
  q "$@" >"$DIR/case.out" 2>"$DIR/case.err"
  local got=$?
  set -e
  [ "$got" = "$want" ] || fail "vorelis $*: status $got, expected $want"
  if [ -n "$text" ]; then
    grep -qF -- "$text" "$DIR/case.err" || fail "vorelis $*: stderr lacks '$text': $(cat "$DIR/case.err")"
  elif [ -s "$DIR/case.err" ]; then
    fail "vorelis $*: unexpected stderr: $(cat "$DIR/case.err")"
  fi
}
status_case 0 "" cas 64-17-5
status_case 1 "" cas 7440-44-0
status_case 2 "'64-17-4': CAS - Nummer ist fehlerhaft" cas 64-17-4
status_case 0 "" cas 64175
status_case 2 "CAS number 'ä-17-5' is malformed" cas ä-17-5
status_case 2 "fragment '€' has characters without a code-page-437 form" name €
status_case 2 "fragment '\xE4thanol' is not text in the encoding of the locale" name $'\xe4thanol'
status_case 2 "formula '\x1B[2J': a character at position 1 has no place" formula $'\e[2J'
status_case 1 "" formula Xe
status_case 2 "symbols are case-sensitive" formula c2h6o
status_case 1 "" name zzzzqqq
status_case 2 "Kein erstes Suchkriterium eingegeben" name "" chlor
status_case 2 "longer than 20 characters" name abcdefghijklmnopqrstu
status_case 2 "unrecognized option '--bogus'" cas 64-17-5 --bogus
status_case 2 "Try 'vorelis --help'" --bogus
status_case 0 "" --help
status_case 0 "" --version
# Some of several queries refused: the others are answered, the status is 2.
status_case 2 "'1-11-2': CAS - Nummer ist fehlerhaft" cas 64-17-5 1-11-2 7732-18-5
grep -c '^Eingabe:' "$DIR/case.out" | grep -qx 2 || fail "the sound queries beside a refused one: $(cat "$DIR/case.out")"
# Every database trouble is status 2, with the halt number and text.
mkdir "$DIR/empty"
DB="$DIR/empty" status_case 2 "Fehler Nr. 2 (Datei nicht gefunden)" cas 64-17-5
grep -qF "$DIR/empty/CHST.DBF" "$DIR/case.err" || fail "missing CHST.DBF: the file is not named"
DB="$DIR/nowhere" status_case 2 "$DIR/nowhere" cas 64-17-5
mkdir "$DIR/damaged"
cp "$DB/CHST.DBF" "$DB/CHTR.DBF" "$DIR/damaged/"
head -c 100 "$DB/CHST.IND" >"$DIR/damaged/CHST.IND"
cp "$DB/CHTR.IND" "$DIR/damaged/"
DB="$DIR/damaged" status_case 2 "Fehler Nr. " name ethan
printf 'not a data file' >"$DIR/damaged/CHST.DBF"
DB="$DIR/damaged" status_case 2 "Fehler Nr. " formula C2H6O
# VORELIS_DATABASE and the settings key, under the option.
( cd "$DIR" && VORELIS_DATABASE="$DB" env -u TERM "$VORELIS_BIN/vorelis" cas 64-17-5 </dev/null >"$DIR/env.out" ) ||
  fail "VORELIS_DATABASE not used"
cmp -s "$DIR/env.out" "$DIR/first.out" || fail "VORELIS_DATABASE answers differently"
printf 'database = %s\n' "$DB" >"$DIR/db.conf"
( cd "$DIR" && VORELIS_CONFIG="$DIR/db.conf" env -u TERM "$VORELIS_BIN/vorelis" cas 64-17-5 </dev/null >"$DIR/set.out" ) ||
  fail "setting database not used"
cmp -s "$DIR/set.out" "$DIR/first.out" || fail "setting database answers differently"
set +e
VORELIS_DATABASE="$DIR/empty" VORELIS_CONFIG="$DIR/db.conf" env -u TERM "$VORELIS_BIN/vorelis" cas 64-17-5 </dev/null >/dev/null 2>&1
got=$?
set -e
[ "$got" = 2 ] || fail "VORELIS_DATABASE does not win over the setting (status $got)"
# Settings a query cannot go on with stop it with status 2; a problem of the
# printouts only is reported and the query goes on.
settings_case() {  # expected status, settings text, expected line on stderr
  printf '%b' "$2" >"$DIR/bad.conf"
  set +e
  VORELIS_CONFIG="$DIR/bad.conf" env -u TERM "$VORELIS_BIN/vorelis" -d "$DB" cas 64-17-5 </dev/null >"$DIR/out" 2>"$DIR/err"
  local got=$?
  set -e
  [ "$got" = "$1" ] || fail "settings '$2': status $got, expected $1"
  grep -qxF "$3" "$DIR/err" || fail "settings '$2': $(cat "$DIR/err")"
  if [ "$1" = 0 ]; then
    cmp -s "$DIR/out" "$DIR/first.out" || fail "settings '$2': the query answers differently"
  fi
}
settings_case 0 'user = x\nprinter = lp -d a b\n' "$DIR/bad.conf:2: printer: lp -d takes exactly one queue name"
settings_case 0 'printer_encoding = latin1\n' "$DIR/bad.conf:1: printer_encoding: expected cp437 or utf-8"
settings_case 0 "user = $(printf 'x%.0s' $(seq 50))\n" "$DIR/bad.conf:1: user: longer than 40 characters, cut"
settings_case 2 'database =\n' "$DIR/bad.conf:1: database: needs a directory"
settings_case 2 'printer = lp\ndatabse = /x\n' "$DIR/bad.conf:2: unknown key databse"
settings_case 2 'just words\n' "$DIR/bad.conf:1: expected key = value"
# The screen program keeps its own status for any settings problem.
printf 'printer = lp -d a b\n' >"$DIR/bad.conf"
set +e
VORELIS_CONFIG="$DIR/bad.conf" env -u TERM "$VORELIS_BIN/vorelis" -d "$DB" </dev/null >/dev/null 2>&1
got=$?
set -e
[ "$got" = 1 ] || fail "screen program with a printer problem: status $got"

# Output that cannot be written is not success.
set +e
q cas 64-17-5 >/dev/full 2>"$DIR/err"
got=$?
set -e
[ "$got" = 2 ] || fail "output to a full disk: status $got"
grep -qF "write error on standard output" "$DIR/err" || fail "output to a full disk: $(cat "$DIR/err")"

# Neither /dev/zero nor a FIFO is read as settings: the program (screen or
# query) stops at once with the report, before any terminal is touched.
mkfifo "$DIR/fifo.conf"
for conf in /dev/zero "$DIR/fifo.conf"; do
  for words in "" "cas 64-17-5"; do
    set +e
    # shellcheck disable=SC2086
    VORELIS_CONFIG="$conf" env -u TERM "$VORELIS_BIN/vorelis" -d "$DB" $words </dev/null >/dev/null 2>"$DIR/err"
    got=$?
    set -e
    want=1
    [ -n "$words" ] && want=2
    [ "$got" = "$want" ] || fail "settings $conf, '$words': status $got, expected $want"
    grep -qxF "$conf: cannot read the settings file: not a regular file" "$DIR/err" ||
      fail "settings $conf, '$words': $(cat "$DIR/err")"
  done
done

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
