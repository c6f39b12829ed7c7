# Shared by the end-to-end scripts of the searches: a database built for the
# test in its temporary directory from the project's PubChem substance table
# (data/pubchem-substances.tsv), and the program started on it. Source it
# after lib/tmux.sh.

E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# CHST.DBF and CHTR.DBF from the table (through the CSV files that
# vorelis-import reads).
e2e_substance_database() {
  : "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
  local tsv="$VORELIS_SOURCE_DIR/data/pubchem-substances.tsv"
  if [ ! -f "$tsv" ]; then
    echo "the substance table is missing: $tsv" >&2
    exit 1
  fi
  python3 "$E2E_LIB/pubchem_csv.py" "$tsv" "$E2E_DIR"
  "$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR" \
    "$E2E_DIR/substances.csv" "$E2E_DIR/names.csv" >/dev/null
  printf 'user = Prüfung\n' >"$E2E_DIR/vorelis.conf"
}

# The demo database (demo/*.csv) in the directory $1.
e2e_import_demo() {
  : "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
  "$VORELIS_BIN/tools/vorelis-import" --dir "$1" \
    "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
}

# The demo database in the test's directory, with settings that set nothing.
e2e_demo_database() {
  e2e_import_demo "$E2E_DIR"
  : >"$E2E_DIR/vorelis.conf"
}

e2e_vorelis() {
  e2e_start tmux-256color "VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
}

# Waits for the main menu, drawn afresh.
e2e_wait_menu() { e2e_wait_for "F7    E N D E"; }
