#!/bin/bash
# The screen program keeps the index files it opened at its start: a fragment
# search, which starts from the first name in key order, after an import has
# taken the index files' names away (or another start has built new ones
# under them) still answers from the pair the program opened, and halts on
# neither.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
e2e_vorelis
e2e_wait_menu

# F1 with "dichloroethane" finds four substances, 75-34-3 the first; back to
# the menu.
four_found() {
  t send-keys -t e2e F1
  e2e_wait_for "Suchen nach Fragmenten"
  t send-keys -t e2e -l dichloroethane
  t send-keys -t e2e Enter Enter Enter Enter
  e2e_wait_for "VORELIS -  Recherche"
  e2e_check "$1: the first of four, 75-34-3" " 1 von  4 75-34-3" \
    'e2e_line 2 | sed "s/^\(.\{9\}\).*CAS-Nr : *\([^ ]*\).*/\1 \2/"'
  t send-keys -t e2e F1
  e2e_wait_menu
}

four_found "index files as opened"
# As an import leaves the directory: the index files gone.
rm "$E2E_DIR/CHST.IND" "$E2E_DIR/CHTR.IND"
four_found "index files gone"
# Index files of another database under the names.
mkdir "$E2E_DIR/other"
"$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR/other" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
"$VORELIS_BIN/vorelis" -d "$E2E_DIR/other" cas 64-17-5 >/dev/null
cp "$E2E_DIR/other/CHST.IND" "$E2E_DIR/other/CHTR.IND" "$E2E_DIR/"
four_found "another database's index files"
t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_expect "exit status" "exit status 0" "$(e2e_exit_status)"

e2e_finish
