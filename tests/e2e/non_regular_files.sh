#!/bin/bash
# A FIFO in place of a data or index file, or given as a CSV file, and a
# device as a CSV file: every program refuses it at once, naming it, and
# leaves it and the database as they were. A CSV file holding one endless
# field is read no further than that field. `timeout` only bounds a program
# that would wait forever, so that it fails the test instead of hanging it.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
VORELIS="$VORELIS_BIN/vorelis"
TOOLS="$VORELIS_BIN/tools"
DB="$E2E_DIR/db"
: >"$E2E_DIR/vorelis.conf"
export VORELIS_CONFIG="$E2E_DIR/vorelis.conf"
BOUND=20
SUBSTANCES="$VORELIS_SOURCE_DIR/demo/substances.csv"
NAMES="$VORELIS_SOURCE_DIR/demo/names.csv"

"$TOOLS/vorelis-import" --quiet --dir "$DB" "$SUBSTANCES" "$NAMES"
"$VORELIS" -d "$DB" cas 64-17-5 >/dev/null
# The listing, and the contents of the regular files (a FIFO is not read).
sums() { (cd "$DB" && ls -l --time-style=+%s | sed 1d && find . -maxdepth 1 -type f -exec md5sum {} + | sort); }

# Runs a program with the bound; its status, and what it wrote in err.
run() {
  status=0
  timeout "$BOUND" "$@" >"$E2E_DIR/err" 2>&1 </dev/null || status=$?
}
refused() {  # description, the message expected in err
  [ "$status" != 124 ] || e2e_expect "$1: ends at once" "ended" "still waiting after ${BOUND}s"
  [ "$status" != 0 ] || e2e_expect "$1: fails" "non-zero" "$status"
  e2e_expect "$1: the message" 1 "$(grep -cF -- "$2" "$E2E_DIR/err")"
}

for name in CHST.DBF CHTR.DBF CHST.IND CHTR.IND; do
  mv "$DB/$name" "$E2E_DIR/$name.saved"
  mkfifo "$DB/$name"
  before=$(sums)
  run "$VORELIS" -d "$DB" cas 64-17-5
  refused "query, FIFO at $name" "$DB/$name"
  e2e_expect "query, FIFO at $name: Dateizugriff verweigert" 1 \
    "$(grep -c "Fehler Nr. 5 (Dateizugriff verweigert)" "$E2E_DIR/err")"
  run "$TOOLS/vorelis-check" --quiet "$DB"
  refused "vorelis-check, FIFO at $name" "$DB/$name: cannot read the file: not a regular file"
  case $name in
    *.DBF)
      run "$TOOLS/vorelis-export" --quiet "$DB" "$E2E_DIR/s.csv" "$E2E_DIR/n.csv"
      refused "vorelis-export, FIFO at $name" "cannot read $DB/$name: not a regular file"
      ;;
  esac
  e2e_expect "FIFO at $name: nothing changed" "$before" "$(sums)"
  rm "$DB/$name"
  mv "$E2E_DIR/$name.saved" "$DB/$name"
done

# The screen program halts on it too, and ends.
mv "$DB/CHST.IND" "$E2E_DIR/CHST.IND.saved"
mkfifo "$DB/CHST.IND"
e2e_start tmux-256color "VORELIS_CONFIG='$VORELIS_CONFIG' '$VORELIS' -d '$DB'"
e2e_check "screen, FIFO at CHST.IND: halt" "exit status 5" e2e_exit_status
e2e_check "screen, FIFO at CHST.IND: the message names it" 1 \
  'e2e_screen | tr -d "\n" | grep -cF "$DB/CHST.IND"'
rm "$DB/CHST.IND"
mv "$E2E_DIR/CHST.IND.saved" "$DB/CHST.IND"

# CSV files: a FIFO and a device are not read; the database stays.
mkfifo "$E2E_DIR/fifo.csv"
before=$(sums)
for input in "$E2E_DIR/fifo.csv" /dev/zero; do
  run "$TOOLS/vorelis-import" --quiet --dir "$DB" "$SUBSTANCES" "$input"
  refused "vorelis-import of $input" "vorelis-import: $input is not a regular file, not a CSV file"
  run "$TOOLS/vorelis-import" --quiet --dir "$DB" "$input" "$NAMES"
  refused "vorelis-import of $input as substances" "$input is not a regular file, not a CSV file"
done
e2e_expect "vorelis-import refused: the database stays" "$before" "$(sums)"
for input in "$E2E_DIR/fifo.csv" /dev/zero; do
  run "$TOOLS/vorelis-gen-db" --dir="$E2E_DIR/gen" --substances=10 --names=20 --input="$input"
  refused "vorelis-gen-db of $input" "vorelis-gen-db: cannot read substances from $input"
done

# One field of 64 MiB: the reading stops there, and the rest of the file (a
# second problem far behind it) is not read.
{
  printf 'cas,name\n64-17-5,'
  head -c $((64 << 20)) /dev/zero | tr '\0' x
  printf '\n"never read\n'
} >"$E2E_DIR/long.csv"
run "$TOOLS/vorelis-import" --quiet --dir "$DB" "$SUBSTANCES" "$E2E_DIR/long.csv"
refused "vorelis-import of an over-long field" \
  "$E2E_DIR/long.csv:2: a field is longer than 4096 bytes; the rest of the file is not read"
e2e_expect "vorelis-import of an over-long field: the one problem" 1 "$(grep -c long.csv "$E2E_DIR/err")"
e2e_expect "vorelis-import of an over-long field: the database stays" "$before" "$(sums)"
e2e_finish
