#!/bin/bash
# An index build that runs out of memory, at whatever point and in whatever
# thread, ends in the clean halt with error 217 and its message, never in a
# signal: the real program builds both indexes of a database under address
# space limits (ulimit -v) from where the program barely starts to where the
# build has all it wants. Each limit either builds the indexes the unlimited build
# makes and answers, or halts with 217 (a query ends with its status 2 for
# any trouble, the halt's number in its message).
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
REF="$E2E_DIR/ref"
# Large enough for the build's threads: the keys are taken, sorted and the
# tree is written on several of them.
"$VORELIS_BIN/tools/vorelis-gen-db" --dir="$REF" --substances=50000 --names=250000 \
  --input="$VORELIS_SOURCE_DIR/data/pubchem-substances.tsv" >/dev/null
# The indexes as an unlimited build makes them.
"$VORELIS_BIN/vorelis" -d "$REF" cas 50-00-0 >/dev/null 2>&1 || true
# A CAS number of the database: the key of the index's root.
cas=$(python3 -c "import sys; print(open(sys.argv[1], 'rb').read(64)[53:64].decode().strip())" "$REF/CHST.IND")
"$VORELIS_BIN/vorelis" -d "$REF" cas "$cas" >"$E2E_DIR/answer"

# One run: a fresh copy of the data files (links: they are only read), the
# limit in KiB; prints "limit outcome".
run() {
  local limit=$1 dir="$E2E_DIR/run.$1" status=0
  mkdir "$dir"
  ln "$REF/CHST.DBF" "$REF/CHTR.DBF" "$dir/"
  (ulimit -v "$limit" && exec "$VORELIS_BIN/vorelis" -d "$dir" cas "$cas") \
    >"$dir/out" 2>"$dir/err" || status=$?
  local outcome
  if [ "$status" = 0 ] && cmp -s "$dir/out" "$E2E_DIR/answer" &&
    cmp -s "$dir/CHST.IND" "$REF/CHST.IND" && cmp -s "$dir/CHTR.IND" "$REF/CHTR.IND"; then
    outcome=built
  elif [ "$status" = 2 ] &&
    [ "$(sed -n 1p "$dir/err")" = "vorelis: Fehler Nr. 217 (Zu wenig Platz im Arbeitsspeicher)" ] &&
    sed -n 2p "$dir/err" | grep -q '^  Zu wenig Speicher zum .*/run\.'"$limit"'/CH..\.IND' &&
    [ -z "$(grep -v '^Eingabe: ' "$dir/out")" ]; then
    outcome=halted
  else
    outcome="status $status: $(head -c 300 "$dir/err" | tr '\n' '|')"
  fi
  echo "$limit $outcome"
  rm -rf "$dir"
}
export -f run
export E2E_DIR VORELIS_BIN REF cas

# From the least limit under which the program starts at all (below it the
# loader cannot map the libraries) every MiB for 20 MiB, where the sort finds
# the least memory it needs or not, then every other MiB up to where the
# build has all it wants: each of its threads reserves a stack of 8 MiB.
base=1
until (ulimit -v $((base * 1024)) && exec "$VORELIS_BIN/vorelis" --version) >/dev/null 2>&1; do
  base=$((base + 1))
  [ "$base" -lt 100 ] || { echo "the program does not start under 100 MiB" >&2; exit 1; }
done
top=$((100 + 10 * $(nproc)))
{ seq $((base * 1024)) 1024 $(((base + 20) * 1024)); seq $(((base + 22) * 1024)) 2048 $((top * 1024)); } |
  xargs -P 4 -I{} bash -c 'run {}' >"$E2E_DIR/outcomes"
e2e_expect "every limit built or halted with 217" "" \
  "$(grep -v ' built$' "$E2E_DIR/outcomes" | grep -v ' halted$' | sort -n || true)"
for outcome in built halted; do
  e2e_expect "some limits $outcome" yes \
    "$(grep -q " $outcome\$" "$E2E_DIR/outcomes" && echo yes || echo no)"
done

# The screen program ends with the halt's own status: under the limits at
# which the query halted, in turn, until one halts the screen's build too
# (the screen program takes some memory of its own); every one either halts
# with 217 or comes to the menu, unless the terminal cannot even be set up.
screen_status=""
for limit in $(grep ' halted$' "$E2E_DIR/outcomes" | sort -n | head -8 | cut -d' ' -f1); do
  dir="$E2E_DIR/screen.$limit"
  mkdir "$dir"
  ln "$REF/CHST.DBF" "$REF/CHTR.DBF" "$dir/"
  e2e_start tmux-256color "cd '$dir' && (ulimit -v $limit && exec '$VORELIS_BIN/vorelis')"
  screen_ended() { e2e_shows "modes" || e2e_shows "F7    E N D E"; }
  e2e_until screen_ended || true
  if e2e_shows "F7    E N D E"; then
    t send-keys -t e2e F7
    e2e_wait_for "modes"
    continue
  fi
  screen_status=$(e2e_exit_status)
  # Too little even for the terminal's description: the screen never
  # started, and a higher limit is tried.
  if e2e_shows "unbekannter Terminaltyp"; then
    screen_status=""
    continue
  fi
  e2e_expect "screen under $limit KiB: the halt" 1 \
    "$(e2e_count "Fehler Nr. 217 (Zu wenig Platz im Arbeitsspeicher)")"
  e2e_expect "screen under $limit KiB: its text" 1 "$(e2e_count "Zu wenig Speicher zum ")"
  break
done
e2e_expect "the screen program halts with 217" "exit status 217" "$screen_status"

e2e_finish
