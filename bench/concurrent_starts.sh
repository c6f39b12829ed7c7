#!/bin/bash
# Two programs started together on one database without index files, again
# and again: both must reach the main menu, end with status 0 through F7, and
# leave index files byte for byte those of a single start.
#
#   bench/concurrent_starts.sh BUILD_DIR [ROUNDS [SUBSTANCES [NAMES]]]
#
# BUILD_DIR holds vorelis and tools/vorelis-gen-db (a release build, such as
# build-bench). The defaults are 20 rounds on 200,000 substances with
# 1,000,000 names. Each round starts the two programs in two 80 x 25 tmux
# sessions, one right after the other (a few milliseconds apart), and
# waits for both menus. Prints, per round, the time until each menu and
# whether the second program waited for the first's lock; then a summary
# line. The work files go to BUILD_DIR/bench-concurrent (removed at the end
# unless KEEP=1). Exit status 1 when any round failed.
set -eu

build=$(cd "${1:?usage: bench/concurrent_starts.sh BUILD_DIR [ROUNDS [SUBSTANCES [NAMES]]]}" && pwd)
rounds=${2:-20}
substances=${3:-200000}
names=${4:-1000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/lib/screen_bench.sh"
work=$build/bench-concurrent
db=$work/db
bench_setup concurrent_starts "$work" "$build/vorelis" "$build/tools/vorelis-gen-db"
"$build/tools/vorelis-gen-db" --dir="$db" --input="$source_dir/data/pubchem-substances.tsv" \
  --substances="$substances" --names="$names" >/dev/null

now() { date +%s.%N; }
# Starts the program in session NAME; the shell there prints its status.
start() {
  t new-session -d -x 80 -y 25 -s "$1" \
    "cd '$db' && sh -c 'echo \$\$ >\"$work/$1.pid\"; exec \"$build/vorelis\"'; echo \"status \$?\"; sleep 100000"
}
# Waits (at most 600 s) until session NAME shows the text; prints the
# seconds since START, or "halted" when the program ended before.
wait_shows() {
  local name=$1 text=$2 since=$3 deadline=$((SECONDS + 600))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if shows "$name" "$text"; then
      awk -v a="$(now)" -v b="$since" 'BEGIN { printf "%.3f s\n", a - b }'
      return 0
    fi
    if t capture-pane -p -t "$name" | grep -qE 'status [0-9]+'; then
      echo "halted"
      return 1
    fi
    sleep 0.001
  done
  echo "timeout"
  return 1
}
ended_with() {
  local name=$1 deadline=$((SECONDS + 60))
  shows "$name" "$menu" && t send-keys -t "$name" F7
  while [ "$SECONDS" -lt "$deadline" ]; do
    local s
    s=$(t capture-pane -p -t "$name" | grep -oE 'status [0-9]+' | tail -1)
    [ -n "$s" ] && { echo "${s#status }"; return 0; }
    sleep 0.001
  done
  echo "none"
}

# The indexes of a single start, to compare with.
since=$(now)
start single
single=$(wait_shows single "$menu" "$since")
status=$(ended_with single)
t kill-session -t single
[ "$status" = 0 ] || { echo "the single start ended with status $status" >&2; exit 1; }
reference=$(cd "$db" && sha256sum CHST.IND CHTR.IND)
echo "single start: menu after ${single}"

failed=0
waited=0
for round in $(seq "$rounds"); do
  rm -f "$db/CHST.IND" "$db/CHTR.IND" "$work"/*.pid
  since=$(now)
  start one
  start two
  # Whether the second waits for the lock at some point of its start.
  saw_wait=no
  deadline=$((SECONDS + 600))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -s "$work/two.pid" ] && grep -qE "^[0-9]+: -> FLOCK +ADVISORY +WRITE +$(cat "$work/two.pid") " /proc/locks; then
      saw_wait=yes
      break
    fi
    shows two "$menu" && break
    shows two "status " && break
  done
  first_menu=$(wait_shows one "$menu" "$since" || true)
  second_menu=$(wait_shows two "$menu" "$since" || true)
  first_status=$(ended_with one)
  second_status=$(ended_with two)
  t kill-session -t one
  t kill-session -t two
  result=$(cd "$db" && sha256sum CHST.IND CHTR.IND 2>/dev/null || true)
  same=no
  [ "$result" = "$reference" ] && same=yes
  ok=yes
  [ "$first_status" = 0 ] && [ "$second_status" = 0 ] && [ "$same" = yes ] || ok=no
  [ "$ok" = yes ] || failed=$((failed + 1))
  [ "$saw_wait" = yes ] && waited=$((waited + 1))
  printf 'round %2d: menus after %s and %s, statuses %s %s, second waited: %s, indexes as single: %s\n' \
    "$round" "$first_menu" "$second_menu" "$first_status" "$second_status" "$saw_wait" "$same"
done
echo "$rounds rounds on $substances substances / $names names: $((rounds - failed)) passed," \
  "$failed failed; the second program waited for the lock in $waited"
[ "$failed" -eq 0 ]
