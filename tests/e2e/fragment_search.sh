#!/bin/bash
# F1: fragments that find a handful of substances, paged to both ends with
# F8/F7 and the cursor keys; a fragment ending in "#"; the reduced search
# finding what the exact one misses; three empty fragments; a fragment that
# reaches the limit of 30 substances.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"
e2e_substance_database
e2e_vorelis
e2e_wait_menu

# Types the fragments into the form (empty ones are skipped with Enter) and
# the exact flag (J or N; empty keeps J).
search() {
  local f
  t send-keys -t e2e F1
  e2e_wait_for "Suchen nach Fragmenten"
  for f in "$1" "${2:-}" "${3:-}"; do
    if [ -n "$f" ]; then t send-keys -t e2e -l "$f"; fi
    t send-keys -t e2e Enter
  done
  if [ -n "${4:-}" ]; then t send-keys -t e2e "$4"; else t send-keys -t e2e Enter; fi
}
counter() { e2e_line 2 | cut -c1-9; }
cas() { e2e_line 2 | sed 's/.*CAS-Nr : //; s/ *$//'; }
hint() { e2e_line 24 | sed 's/ *$//'; }
# Presses a key and checks the page it leads to. The key must change the
# screen: that change, not the text expected, is the sign that it was handled
# before the checks look.
page() {
  local before
  before=$(e2e_screen)
  t send-keys -t e2e "$1"
  e2e_wait_changed "$before"
  e2e_check "after $1: counter" "$2" 'counter'
  e2e_check "after $1 to '$2': substance" "$3" 'cas'
  e2e_check "after $1 to '$2': hint" "$4" 'hint'
}
# A key that keeps the page leaves the screen as it is: F9 first shows the
# names screen again without the hint line, which the key must bring back.
page_again() {
  t send-keys -t e2e F9
  e2e_check "F9 before $1: no hint" "" 'hint'
  page "$@"
}

END="              Ende der Datei erreicht"
START="              Anfang der Datei erreicht"

# "dichloroethane" is in names of four substances.
search dichloroethane
e2e_wait_for "VORELIS -  Recherche"
e2e_check "dichloroethane: first of four" " 1 von  4" 'counter'
e2e_check "dichloroethane: 75-34-3" "    75-34-3" 'cas'
e2e_check "dichloroethane: its names" \
  "         1,1-bis(chloranyl)ethane|         1,1-dichloroethane" 'e2e_rows 5 6'
page F8 " 2 von  4" "    79-34-5" ""
page Down " 3 von  4" "   107-06-2" ""
page F8 " 4 von  4" "   374-07-2" "$END"
page_again F8 " 4 von  4" "   374-07-2" "$END"
page_again Down " 4 von  4" "   374-07-2" "$END"
page F7 " 3 von  4" "   107-06-2" ""
page Up " 2 von  4" "    79-34-5" ""
page F7 " 1 von  4" "    75-34-3" "$START"
page_again Up " 1 von  4" "    75-34-3" "$START"
# The master data of the current one, then F8 to the names of the next.
t send-keys -t e2e F10
e2e_wait_for "VORELIS - Stammdaten"
e2e_check "master data of 75-34-3" "Summenformel: C2 H4 Cl2" 'e2e_line 7 | cut -c1-23'
page F8 " 2 von  4" "    79-34-5" ""
t send-keys -t e2e F1
e2e_wait_menu

# "hexan#" only where a word ends after it: 5 substances, not the 132 of "hexan".
search "hexan#"
e2e_wait_for "VORELIS -  Recherche"
e2e_check "hexan#: five" " 1 von  5" 'counter'
e2e_check "hexan#: first is 92-51-3" "    92-51-3" 'cas'
t send-keys -t e2e F1
e2e_wait_menu

# The exact search finds "aminopropanol" in two substances; the reduced one
# also in "1-amino-2-propanol" (78-96-6) and one more.
search aminopropanol
e2e_wait_for "VORELIS -  Recherche"
e2e_check "aminopropanol exact: two" " 1 von  2" 'counter'
e2e_check "aminopropanol exact: first is 124-68-5" "   124-68-5" 'cas'
t send-keys -t e2e F1
e2e_wait_menu
search aminopropanol "" "" N
e2e_wait_for "VORELIS -  Recherche"
e2e_check "aminopropanol reduced: four" " 1 von  4" 'counter'
e2e_check "aminopropanol reduced: first is 78-96-6" "    78-96-6" 'cas'
e2e_check "aminopropanol reduced: the name it matched" "         1-amino-2-propanol" \
  'e2e_row 6'
t send-keys -t e2e F1
e2e_wait_menu

# Nothing typed at all.
search "" "" ""
e2e_wait_for "Kein erstes Suchkriterium eingegeben"
e2e_check "three empty fragments" "                  Kein erstes Suchkriterium eingegeben" \
  'e2e_row 17'
t send-keys -t e2e Enter
e2e_wait_menu

# "chloro" is in names of far more than 30 substances: the search stops at the 30th.
search chloro
e2e_wait_for "Bitte andere Fragmente suchen"
e2e_check "chloro: too many" "         Zu viele Matches....." 'e2e_row 17'
e2e_check "chloro: the advice" "         Bitte andere Fragmente suchen" 'e2e_row 19'
e2e_check "chloro: no result screen" "" 'e2e_rows_with "Recherche"'
t send-keys -t e2e x
e2e_wait_menu

t send-keys -t e2e F7
e2e_wait_for "exit status"
e2e_check "exit status after F7" "exit status 0" 'e2e_exit_status'
e2e_finish
