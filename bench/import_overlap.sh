#!/bin/bash
# An import loop beside query loops and screen starts on one database
# directory, for a while: no start may halt, and no answer may come from a
# mixed pair of data files.
#
#   bench/import_overlap.sh BUILD_DIR [SECONDS [QUERY_LOOPS [SUBSTANCES]]]
#
# BUILD_DIR holds vorelis and tools/vorelis-import (a release build, such as
# build-bench). The defaults are 60 seconds, 4 query loops and 2,000
# substances with 3 names each. The import replaces the database again and
# again by one of two that have the same CAS numbers but other names and
# remarks; every query asks for the first substance, and its answer must be
# that of one of the two. A screen start (in tmux, 80 x 25) must reach the
# main menu and end with status 0 through F7. Prints the counts; exit status
# 1 when any start halted or answered from a mixed pair. The work files go to
# BUILD_DIR/bench-overlap (removed at the end unless KEEP=1).
set -eu

build=$(cd "${1:?usage: bench/import_overlap.sh BUILD_DIR [SECONDS [QUERY_LOOPS [SUBSTANCES]]]}" && pwd)
seconds=${2:-60}
loops=${3:-4}
substances=${4:-2000}
source "$(dirname "$0")/lib/screen_bench.sh"
work=$build/bench-overlap
db=$work/db
bench_setup import_overlap "$work" "$build/vorelis" "$build/tools/vorelis-import"
export VORELIS_CONFIG="$work/vorelis.conf" HOME=/nonexistent
printf 'user = Gast\n' >"$VORELIS_CONFIG"

# Databases a and b: the same CAS numbers (with their check digits), other
# names and remarks.
for v in a b; do
  awk -v s="$work/$v-substances.csv" -v n="$work/$v-names.csv" -v count="$substances" -v v="$v" 'BEGIN {
    print "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,odour_threshold,remark" >s
    print "cas,name" >n
    for (i = 1; i <= count; i++) {
      d = sprintf("%06d%02d", 100000 + i * 13, i % 100)
      sum = 0
      for (j = 1; j <= 8; j++) sum += substr(d, 9 - j, 1) * j
      cas = sprintf("%s-%s-%d", substr(d, 1, 6), substr(d, 7, 2), sum % 10)
      if (i == 1) print cas >(s ".first")
      print cas ",C2 H6 O,46.07,,,,,,Ausgabe " v >s
      for (k = 1; k <= 3; k++) print cas ",Stoff " i " Name " k " " v >n
    }
  }'
done
cas=$(cat "$work/a-substances.csv.first")
import() { "$build/tools/vorelis-import" -q --dir "$db" "$work/$1-substances.csv" "$work/$1-names.csv"; }
for v in a b; do
  import "$v"
  "$build/vorelis" -d "$db" cas "$cas" >"$work/answer-$v"
done
cmp -s "$work/answer-a" "$work/answer-b" && { echo "the two databases answer alike" >&2; exit 1; }

end=$((SECONDS + seconds))
# Each loop writes one line per run to its log: what it saw.
import_loop() {
  local v=a
  while [ "$SECONDS" -lt "$end" ]; do
    if import "$v" 2>>"$work/import.err"; then echo imported; else echo "import failed"; fi
    [ "$v" = a ] && v=b || v=a
  done >"$work/import.log"
}
query_loop() {
  local out="$work/query-$1.out"
  while [ "$SECONDS" -lt "$end" ]; do
    if "$build/vorelis" -d "$db" cas "$cas" >"$out" 2>&1; then
      if cmp -s "$out" "$work/answer-a" || cmp -s "$out" "$work/answer-b"; then
        echo answered
      else
        echo mixed
        cp "$out" "$work/mixed-$1-$SECONDS"
      fi
    else
      echo halted
      cp "$out" "$work/halted-$1-$SECONDS"
    fi
  done >"$work/query-$1.log"
}
screen_loop() {
  while [ "$SECONDS" -lt "$end" ]; do
    t new-session -d -x 80 -y 25 -s screen \
      "cd '$db' && '$build/vorelis'; echo \"status \$?\"; sleep 100000"
    local seen=""
    while [ -z "$seen" ]; do
      if shows screen "$menu"; then
        t send-keys -t screen F7
        seen=menu
      elif shows screen "status "; then
        seen=halted
      fi
    done
    while ! shows screen "status "; do :; done
    if [ "$seen" = menu ] && shows screen "status 0"; then
      echo started
    else
      echo halted
      t capture-pane -p -t screen >"$work/screen-halted-$SECONDS"
    fi
    t kill-session -t screen
  done >"$work/screen.log"
}

import_loop &
for k in $(seq "$loops"); do query_loop "$k" & done
screen_loop &
wait

count() { cat "$@" 2>/dev/null | grep -cx "$word" || true; }
word=imported imports=$(count "$work/import.log")
word="import failed" import_failures=$(count "$work/import.log")
word=answered answered=$(count "$work"/query-*.log)
word=mixed mixed=$(count "$work"/query-*.log)
word=halted halted=$(count "$work"/query-*.log "$work/screen.log")
word=started started=$(count "$work/screen.log")
echo "$seconds s, $substances substances: $imports imports ($import_failures failed)," \
  "$answered queries answered, $started screen starts; mixed answers: $mixed, halts: $halted"
[ "$mixed" -eq 0 ] && [ "$halted" -eq 0 ] && [ "$import_failures" -eq 0 ]
