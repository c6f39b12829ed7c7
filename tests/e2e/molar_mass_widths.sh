#!/bin/bash
# Other writers give the molar mass of CHST.DBF the width and decimals they
# like. Databases written by shapelib's dbfcreate/dbfadd with the molar mass
# as N 8,3, N 12,4, N 20,6 and F 19,11 open on the screen, answer a CAS, a
# name and a formula query as the one with N 10,3 does, pass vorelis-check,
# and come back the same through vorelis-export and vorelis-import.
. "$(dirname "$0")/lib/tmux.sh"
for tool in dbfcreate dbfadd; do
  command -v $tool >/dev/null || { echo "shapelib's $tool is not installed" >&2; exit 1; }
done
export VORELIS_CONFIG="$E2E_DIR/vorelis.conf"
: >"$VORELIS_CONFIG"

# A database in directory $1 with the molar mass of type $2 (N or F), width
# $3 and $4 decimals. dbfcreate makes numbers N only: an F field is N in the
# header dbfcreate writes, turned into F before dbfadd writes the records
# (shapelib reads both alike).
make_database() {
  local dir=$1 type=$2 width=$3 decimals=$4
  mkdir "$dir"
  (
    cd "$dir"
    dbfcreate CHST.DBF -s CASNR 11 -s SUMMENFORM 20 -n MOLMASSE "$width" "$decimals" \
      -s SCHMELZPKT 8 -s SIEDEPKT 8 -s DICHTE 6 -s DAMPFDRUCK 40 -s GERUCHSSCH 15 \
      -s BEMERKUNG 150
    if [ "$type" = F ]; then
      # Byte 11 of the third field descriptor: its type.
      printf F | dd of=CHST.dbf bs=1 seek=$((32 + 2 * 32 + 11)) conv=notrunc status=none
    fi
    dbfadd CHST.DBF "    64-17-5" "C2 H6 O" 46.07 "-114,1" "78,3" "0,789" "58 (20)" "1900" \
      "Leicht entzuendlich"
    dbfadd CHST.DBF "  7732-18-5" "H2 O" 18.015 "0" "100" "1,000" "23 (20)" "" "Wasser"
    dbfadd CHST.DBF "   115-10-6" "C2 H6 O" 46.069 "-141,5" "-24,8" "" "5330 (20)" "" "Gas"
    dbfcreate CHTR.DBF -s CASNR 11 -s NAME 60
    dbfadd CHTR.DBF "    64-17-5" "Ethanol"
    dbfadd CHTR.DBF "    64-17-5" "Ethylalkohol"
    dbfadd CHTR.DBF "  7732-18-5" "Wasser"
    dbfadd CHTR.DBF "   115-10-6" "Dimethylether"
    dbfadd CHTR.DBF "   115-10-6" "Methylether"
  )
}

# The answers of the three queries, in JSON, one file each.
answer() {  # dir, name of the answers
  local dir=$1 out=$E2E_DIR/$2 status
  for query in "cas 64-17-5" "name ethyl" "formula C2H6O"; do
    status=0
    # shellcheck disable=SC2086
    env -u TERM "$VORELIS_BIN/vorelis" -d "$dir" --format=json $query </dev/null \
      >"$out.${query%% *}" 2>"$out.err" || status=$?
    e2e_expect "$2: status of '$query'" 0 "$status"
    e2e_expect "$2: standard error of '$query'" "" "$(cat "$out.err")"
  done
}

make_database "$E2E_DIR/N-10-3" N 10 3
answer "$E2E_DIR/N-10-3" reference
grep -qF '"molar_mass": 46.07' "$E2E_DIR/reference.cas" ||
  e2e_expect "reference: ethanol's molar mass" '"molar_mass": 46.07' "$(cat "$E2E_DIR/reference.cas")"

for shape in N-8-3 N-12-4 N-20-6 F-19-11; do
  IFS=- read -r type width decimals <<<"$shape"
  dir=$E2E_DIR/$shape
  make_database "$dir" "$type" "$width" "$decimals"
  e2e_expect "$shape: the field as written" \
    "$type $width $decimals" \
    "$(od -An -tu1 -j $((32 + 2 * 32 + 16)) -N2 "$dir/CHST.dbf" |
      awk -v t="$(dd if="$dir/CHST.dbf" bs=1 skip=$((32 + 2 * 32 + 11)) count=1 status=none)" \
        '{print t, $1, $2}')"

  # vorelis-check before any index exists, and after the queries built them.
  status=0
  out=$("$VORELIS_BIN/tools/vorelis-check" -q "$dir" 2>&1) || status=$?
  e2e_expect "$shape: vorelis-check" "0:" "$status:$out"
  answer "$dir" "$shape"
  for query in cas name formula; do
    e2e_expect "$shape: '$query' answers as with N 10,3" \
      "$(cat "$E2E_DIR/reference.$query")" "$(cat "$E2E_DIR/$shape.$query")"
  done
  status=0
  out=$("$VORELIS_BIN/tools/vorelis-check" -q "$dir" 2>&1) || status=$?
  e2e_expect "$shape: vorelis-check with the index files" "0:" "$status:$out"

  # Exported and imported again, the database answers the same.
  mkdir "$dir.again"
  status=0
  "$VORELIS_BIN/tools/vorelis-export" -q "$dir" "$dir.s.csv" "$dir.n.csv" || status=$?
  "$VORELIS_BIN/tools/vorelis-import" --dir "$dir.again" "$dir.s.csv" "$dir.n.csv" >/dev/null ||
    status=$?
  e2e_expect "$shape: export and import" 0 "$status"
  answer "$dir.again" "$shape.again"
  for query in cas name formula; do
    e2e_expect "$shape: '$query' answers the same after export and import" \
      "$(cat "$E2E_DIR/reference.$query")" "$(cat "$E2E_DIR/$shape.again.$query")"
  done

  # On the screen: ethanol by its CAS number, its master data, and the end.
  e2e_start tmux-256color "'$VORELIS_BIN/vorelis' -d '$dir'"
  e2e_wait_for "F7    E N D E"
  e2e_type_cas 64-17-5
  e2e_wait_for "VORELIS -  Recherche"
  t send-keys -t e2e F10
  e2e_wait_for "VORELIS - Stammdaten"
  e2e_check "$shape: master data on the screen" \
    "Summenformel: C2 H6 O                  Molmasse:  46,07" 'e2e_row 7'
  e2e_check "$shape: the remark after the molar mass" "1" \
    'e2e_count "Leicht entzuendlich"'
  t send-keys -t e2e F1
  e2e_wait_for "F7    E N D E"
  t send-keys -t e2e F7
  e2e_wait_for "exit status"
  e2e_check "$shape: exit status after F7" "exit status 0" 'e2e_exit_status'
done
e2e_finish
