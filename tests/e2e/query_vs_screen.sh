#!/bin/bash
# The queries of the command line find what the screens find: for a table of
# name fragments (exact and reduced), formulas and CAS numbers, the
# substances of the result screens (paged through with F8 in tmux) against
# those the query writes, on the same database.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
e2e_vorelis
e2e_wait_menu

counter() { e2e_line 2 | cut -c1-9; }
cas() { e2e_line 2 | sed 's/.*CAS-Nr : //; s/ *$//; s/^ *//'; }

# After the search keys: the CAS numbers of every result screen, one a line,
# "none" when the search found nothing, "too many" when it stopped at 30;
# back at the menu afterwards.
screen_results() {
  e2e_until e2e_screen_holds_result
  if e2e_screen | grep -qF "nicht gefunden"; then
    echo none
    t send-keys -t e2e x
    e2e_wait_menu
    return
  fi
  if e2e_screen | grep -qF "Zu viele Matches"; then
    echo "too many"
    t send-keys -t e2e x
    e2e_wait_menu
    return
  fi
  local total k
  total=$(counter | sed 's/.*von *//')
  cas
  for k in $(seq 2 "$total"); do
    t send-keys -t e2e F8
    e2e_wait_for "$(printf '%2d von %2d' "$k" "$total")"
    e2e_until e2e_cas_shown
    cas
  done
  t send-keys -t e2e F1
  e2e_wait_menu
}
e2e_screen_holds_result() { e2e_screen | grep -qE "VORELIS -  Recherche|nicht gefunden|Zu viele Matches"; }
e2e_cas_shown() { [ -n "$(cas)" ]; }

query_results() {
  local out
  out=$(VORELIS_CONFIG="$E2E_DIR/vorelis.conf" "$VORELIS_BIN/vorelis" -d "$E2E_DIR" --format=csv "$@" \
    </dev/null | python3 -c 'import csv,sys; [print(r["cas"]) for r in csv.DictReader(sys.stdin)]')
  # The screens list at most 29.
  if [ -z "$out" ]; then
    echo none
  elif [ "$(echo "$out" | wc -l)" -ge 30 ]; then
    echo "too many"
  else
    echo "$out"
  fi
}

compare() {  # description, screen results, query words...
  local what=$1 screen=$2
  shift 2
  e2e_expect "$what" "$screen" "$(query_results "$@")"
}

# Fragments: F1, up to three fields, the exact flag.
name_case() {  # exact (J/N), fragments...
  local exact=$1
  shift
  local f i=0
  t send-keys -t e2e F1
  e2e_wait_for "Suchen nach Fragmenten"
  for f in "$@" "" "" ""; do
    [ $i -lt 3 ] || break
    if [ -n "$f" ]; then t send-keys -t e2e -l "$f"; fi
    t send-keys -t e2e Enter
    i=$((i + 1))
  done
  t send-keys -t e2e "$exact"
  local words=("$@")
  [ "$exact" = N ] && words+=(--reduced)
  compare "name $exact $*" "$(screen_results)" name "${words[@]}"
}
name_case J dichloroethane
name_case J "hexan#"
name_case J aminopropanol
name_case N aminopropanol
name_case J chloro ethyl
name_case J chloro
name_case N amino propan ol
name_case J zzzqqq

# Formulas in the stored form: F3.
formula_case() {
  t send-keys -t e2e F3
  e2e_wait_for "Suchen nach Summenformeln"
  t send-keys -t e2e -l "$1"
  t send-keys -t e2e Enter
  compare "formula $1" "$(screen_results)" formula "$1"
}
formula_case "C2 H4 Cl2"
formula_case "C3 H9 N O"
formula_case "C6 H6"
formula_case "F6 Xe"

# CAS numbers: F2, the first part, then the middle and check digits.
cas_case() {
  e2e_type_cas "$1"
  compare "cas $1" "$(screen_results)" cas "$1"
}
cas_case 75-34-3
cas_case 78-96-6
cas_case 7440-44-0

t send-keys -t e2e F7
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
