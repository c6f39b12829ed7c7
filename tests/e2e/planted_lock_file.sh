#!/bin/bash
# Another user has planted VORELIS.LCK with mode 000, so that no start can
# open the lock file. Four queries start together on a database without
# indexes: the first is held by the tests' pause point inside its build, its
# sort file made; the other three wait for it rather than build beside it, and
# nobody removes or reuses the sort file of the live build. Then all four
# answer alike, the indexes equal those of one undisturbed start, and no
# temporary file is left.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"
chmod 755 "$E2E_DIR"
mkdir "$E2E_DIR/bin"
cp "$VORELIS_BIN/vorelis" "$PAUSE_LIBRARY" "$E2E_DIR/bin/"
PAUSE_LIBRARY="$E2E_DIR/bin/${PAUSE_LIBRARY##*/}"
chmod 755 "$E2E_DIR/bin" "$E2E_DIR/bin/vorelis" "$PAUSE_LIBRARY"
printf 'user = Gast\n' >"$E2E_DIR/vorelis.conf"
chmod 644 "$E2E_DIR/vorelis.conf"

# 50,000 names: more than the sort pages hold, so the build makes its sort file.
ref="$E2E_DIR/ref"
generated_database "$ref" 5000 10
db="$E2E_DIR/db"
mkdir "$db"
cp "$ref/CHST.DBF" "$ref/CHTR.DBF" "$db/"
env VORELIS_CONFIG="$E2E_DIR/vorelis.conf" "$E2E_DIR/bin/vorelis" -d "$ref" cas 100013-01-2 \
  >"$E2E_DIR/expected"

# The queries run as nobody under root, as the owner of the directory else;
# the lock file is another user's (root's) or their own, mode 000 either way.
if [ "$(id -u)" = 0 ]; then
  AS="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --inh-caps=-all"
  $AS test -x "$E2E_DIR" ||
    { echo "nobody cannot reach $E2E_DIR: set TMPDIR to a directory every user may enter" >&2; exit 1; }
  chown -R nobody "$db"
else
  AS=""
fi
: >"$db/VORELIS.LCK"
chmod 000 "$db/VORELIS.LCK"
$AS test -r "$db/VORELIS.LCK" && { echo "the planted lock file can be read" >&2; exit 1; }

query() {  # name [the environment of a pause]
  local name=$1
  shift
  $AS env VORELIS_CONFIG="$E2E_DIR/vorelis.conf" HOME=/nonexistent "$@" \
    sh -c 'echo $$ >"$1.pid"; exec "$2" -d "$3" cas 100013-01-2' sh "$E2E_DIR/$name" \
    "$E2E_DIR/bin/vorelis" "$db" >"$E2E_DIR/$name.out" 2>&1
  echo $? >"$E2E_DIR/$name.status"
}

chmod 777 "$E2E_DIR"  # the pause file is made by the paused query
pause_env after-create "$SORT_FILE" 1 "$PAUSE"
query one "${PAUSE_ENV[@]}" &
wait_for_file "$PAUSE"
sort_file="$db/$SORT_FILE"
e2e_expect "the paused build has made its sort file" yes "$([ -f "$sort_file" ] && echo yes || echo no)"
inode=$(stat -c %i "$sort_file")
for name in two three four; do query "$name" & done
for name in two three four; do
  e2e_until test -s "$E2E_DIR/$name.pid"
  pid=$(cat "$E2E_DIR/$name.pid")
  e2e_until waits_for_lock "$pid" || true
  e2e_expect "$name: waits for the build" yes "$(waits_for_lock "$pid" && echo yes || echo no)"
done
e2e_expect "the sort file of the live build is untouched" "$inode" \
  "$(stat -c %i "$sort_file" 2>/dev/null || echo gone)"
rm "$PAUSE"
wait
for name in one two three four; do
  e2e_expect "$name: status" 0 "$(cat "$E2E_DIR/$name.status")"
  e2e_expect "$name: answer" "" "$(diff "$E2E_DIR/expected" "$E2E_DIR/$name.out")"
done
e2e_expect "files left" "CHST.DBF CHST.IND CHTR.DBF CHTR.IND VORELIS.LCK" "$(files "$db")"
for index in CHST.IND CHTR.IND; do
  e2e_expect "$index as one undisturbed build makes it" yes "$(same "$db/$index" "$ref/$index")"
done
e2e_finish
