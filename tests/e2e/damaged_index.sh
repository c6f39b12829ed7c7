#!/bin/bash
# Index files as a power failure can leave them, through real queries: the
# build makes its file durable before it takes its name (and the name after),
# and a start that meets a file cut short, zeroed, or zeroed in its tail at
# the right length halts with the damaged-index error and says to delete the
# index files, never answering "nothing found" for the CAS numbers whose
# nodes are lost. The searches open the index files for reading only, each
# once.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
DB="$E2E_DIR/db"
# More substances than the node cache holds, so that the lost nodes are read
# from the file.
"$VORELIS_BIN/tools/vorelis-gen-db" --dir="$DB" --substances=3000 --names=6000 \
  --input="$VORELIS_SOURCE_DIR/data/pubchem-substances.tsv" >/dev/null

# The first query builds both indexes.
strace -f -y -qq -e trace=openat,fsync,fdatasync,rename,renameat,renameat2 \
  -o "$E2E_DIR/build.trace" "$VORELIS_BIN/vorelis" -d "$DB" cas 50-00-0 >/dev/null 2>&1 || true
for f in CHST CHTR; do
  # The order of the calls on this file and its directory: "sync" for the
  # file's data, "rename" for its name, "dirsync" for the directory.
  order=$(awk -v part="$DB/$f.IND.\$\$\$" -v dir="$DB" '
    /^[0-9]+ +f(data)?sync\(/ && index($0, "<" part ">") { print "sync"; next }
    /^[0-9]+ +rename/ && index($0, "\"" part "\"") { print "rename"; next }
    /^[0-9]+ +f(data)?sync\(/ && index($0, "<" dir ">") { print "dirsync" }
  ' "$E2E_DIR/build.trace" | uniq | paste -sd ' ')
  # The directory is synced after each rename; CHTR's build follows CHST's.
  e2e_expect "$f.IND: synced, renamed, its directory synced" "sync rename dirsync" \
    "$(echo "$order" | grep -o 'sync rename dirsync' | head -1)"
done

# A query on built indexes: each index file opened once, for reading only.
strace -f -qq -e trace=openat -o "$E2E_DIR/query.trace" \
  "$VORELIS_BIN/vorelis" -d "$DB" cas 50-00-0 >/dev/null 2>&1 || true
for f in CHST CHTR; do
  e2e_expect "$f.IND opened once" 1 "$(grep -c "/$f\.IND\"" "$E2E_DIR/query.trace" || true)"
  e2e_expect "$f.IND opened for reading only" 1 \
    "$(grep "/$f\.IND\"" "$E2E_DIR/query.trace" | grep -c 'O_RDONLY' || true)"
done

cp "$DB/CHST.IND" "$E2E_DIR/CHST.IND.sound"
# The CAS numbers of the last nodes of the file: a tree written in preorder
# puts its last nodes at the bottom right, where a zeroed tail lands.
read -r record_size count < <(python3 - "$DB/CHST.IND" <<'PY'
import struct, sys
head = open(sys.argv[1], 'rb').read(21)
print(head[10] + 21, struct.unpack('<i', head[13:17])[0])
PY
)
tail_nodes=$((count / 10))
last_cas=$(python3 - "$DB/CHST.IND" "$record_size" "$count" <<'PY'
import sys
data, r, n = open(sys.argv[1], 'rb').read(), int(sys.argv[2]), int(sys.argv[3])
for node in (n, n - 1, n - 2):
    print(data[node * r + 21:node * r + r].decode().strip())
PY
)
for cas in $last_cas; do
  status=0
  "$VORELIS_BIN/vorelis" -d "$DB" cas "$cas" >/dev/null 2>&1 || status=$?
  e2e_expect "sound index: $cas found" 0 "$status"
done

size=$(stat -c %s "$E2E_DIR/CHST.IND.sound")
damage() {  # how: cut, empty, zeroed, tail, grown
  cp "$E2E_DIR/CHST.IND.sound" "$DB/CHST.IND"
  case $1 in
    cut) truncate -s $((size / 2)) "$DB/CHST.IND" ;;
    empty) : >"$DB/CHST.IND" ;;
    zeroed) head -c "$size" /dev/zero >"$DB/CHST.IND" ;;
    tail)
      dd if=/dev/zero of="$DB/CHST.IND" bs="$record_size" seek=$((count + 1 - tail_nodes)) \
        count="$tail_nodes" conv=notrunc status=none ;;
    grown) printf 'x' >>"$DB/CHST.IND" ;;
  esac
  e2e_expect "$1: the file's size" \
    "$(case $1 in cut) echo $((size / 2)) ;; empty) echo 0 ;; grown) echo $((size + 1)) ;; *) echo "$size" ;; esac)" \
    "$(stat -c %s "$DB/CHST.IND")"
}
for how in cut empty zeroed tail grown; do
  damage "$how"
  for cas in $last_cas; do
    status=0
    "$VORELIS_BIN/vorelis" -d "$DB" cas "$cas" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
    # A query reports any trouble with status 2; the message keeps the halt number.
    e2e_expect "$how, $cas: status" 2 "$status"
    # At most the heading of the input: no substance data from a damaged index.
    e2e_expect "$how, $cas: no answer on standard output" "" \
      "$(grep -v '^Eingabe: ' "$E2E_DIR/out" || true)"
    e2e_expect "$how, $cas: the error" "vorelis: Fehler Nr. 222 (Beschädigte Indexdatei)" \
      "$(head -1 "$E2E_DIR/err")"
    e2e_expect "$how, $cas: the file named" 1 "$(grep -c "$DB/CHST.IND" "$E2E_DIR/err" || true)"
    e2e_expect "$how, $cas: the way out" \
      "  Die Indexdateien löschen: der nächste Start erstellt sie neu." "$(tail -1 "$E2E_DIR/err")"
  done
done

# The way out works: without the index files the next start builds them.
rm "$DB/CHST.IND" "$DB/CHTR.IND"
for cas in $last_cas; do
  status=0
  "$VORELIS_BIN/vorelis" -d "$DB" cas "$cas" >/dev/null 2>&1 || status=$?
  e2e_expect "rebuilt: $cas found" 0 "$status"
done
e2e_expect "rebuilt: the same index" "" "$(cmp "$DB/CHST.IND" "$E2E_DIR/CHST.IND.sound" 2>&1)"

e2e_finish
