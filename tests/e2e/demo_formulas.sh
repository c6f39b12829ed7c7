#!/bin/bash
# One formula form: the demo substances without carbon whose hydrogen the
# Hill convention would put after another element (hydrogen chloride,
# calcium hydroxide, ...) are found on the F3 screen by their stored form,
# hydrogen first, typed exactly. A table in any order is imported into that
# form, and the queries find a substance however its formula is typed.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"

e2e_demo_database

# CAS number and formula of each such substance of the demo table.
python3 - "$VORELIS_SOURCE_DIR/demo/substances.csv" >"$E2E_DIR/affected" <<'PY'
import csv, re, sys
for r in csv.DictReader(open(sys.argv[1], encoding="utf-8")):
    symbols = re.findall(r"[A-Z][a-z]?", r["formula"])
    if "H" in symbols and "C" not in symbols and any(s < "H" for s in symbols):
        print(r["cas"] + "\t" + r["formula"])
PY
e2e_expect "substances without carbon, an element before H in the alphabet" "12" \
  "$(wc -l <"$E2E_DIR/affected")"

answered() { e2e_shows "VORELIS -  Recherche" || e2e_shows "nicht gefunden"; }
e2e_vorelis
e2e_wait_menu
while IFS=$'\t' read -r cas formula; do
  t send-keys -t e2e F3
  e2e_wait_for "Suchen nach Summenformeln"
  t send-keys -t e2e -l "$formula"
  t send-keys -t e2e Enter
  e2e_until answered || true
  e2e_check "$formula: found" "$(printf '%11s' "$cas")" \
    'e2e_line 2 | sed "s/.*CAS-Nr : //; s/ *\$//"'
  if e2e_shows "nicht gefunden"; then t send-keys -t e2e Enter; else t send-keys -t e2e F1; fi
  e2e_wait_menu
done <"$E2E_DIR/affected"
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'

# A table in the order of other sources: the import writes the stored form
# and says how many formulas it put into it.
mkdir "$E2E_DIR/other"
cat >"$E2E_DIR/other/substances.csv" <<'CSV'
cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,odour_threshold,remark
7647-01-0,ClH,36.46,,,,,,
1305-62-0,Ca(OH)2,74.09,,,,,,
7789-20-0,D2O,20.03,,,,,,
64-17-5,C2 H6 O,46.07,,,,,,
CSV
printf 'cas,name\n7647-01-0,Chlorwasserstoff\n7789-20-0,Schweres Wasser\n' \
  >"$E2E_DIR/other/names.csv"
e2e_expect "import: the formulas put into the stored form" \
  "vorelis-import: 3 formulas put into the stored form (carbon, hydrogen, then the others alphabetically)" \
  "$("$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR/other/db" \
    "$E2E_DIR/other/substances.csv" "$E2E_DIR/other/names.csv")"
e2e_expect "check: the imported database is sound" "status 0" \
  "$("$VORELIS_BIN/tools/vorelis-check" "$E2E_DIR/other/db"; echo "status $?")"
query() {
  env -u TERM VORELIS_CONFIG="$E2E_DIR/vorelis.conf" "$VORELIS_BIN/vorelis" \
    -d "$E2E_DIR/other/db" --format=csv --fields=cas "$@" </dev/null | sed -n '2s/.*,//p'
}
for typed in "HCl" "ClH" "H Cl" " Cl  H "; do
  e2e_expect "query: formula '$typed'" "7647-01-0" "$(query formula "$typed")"
done
e2e_expect "query: formula Ca(OH)2" "1305-62-0" "$(query formula "Ca(OH)2")"
e2e_expect "query: heavy water" "7789-20-0" "$(query formula D2O)"
for typed in "064-17-5" "64175" " 64-17-5 "; do
  e2e_expect "query: CAS number '$typed'" "64-17-5" "$(query cas "$typed")"
done
e2e_finish
