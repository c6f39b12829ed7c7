#!/bin/bash
# Out of memory is a clean error: a name query with many matches, run under
# memory limits from the least the program starts with upward, either
# writes the whole answer with status 0 or ends with status 2 and the
# message "out of memory" (or the halt for error 217) — never a signal, never
# an answer cut short reported as success. The limit is the address space
# (ulimit -v). A sanitizer build cannot start under one; its allocator
# limits each single allocation instead (malloc_limit_mb), and a query that
# streams its answers needs no block of a mebibyte: it answers in full.
. "$(dirname "$0")/lib/query.sh"
V="$VORELIS_BIN/vorelis"

"$VORELIS_BIN/tools/vorelis-gen-db" --dir="$DIR/db" --substances=20000 --names=100000 \
  --input="$VORELIS_SOURCE_DIR/data/pubchem-substances.tsv" >/dev/null
# The reference, without a limit (the index files built here).
"$V" -d "$DIR/db" --format=jsonl name e >"$DIR/all.jsonl"
found=$(wc -l <"$DIR/all.jsonl")
[ "$found" -gt 5000 ] || fail "the query finds only $found substances"

sanitized=0
ldd "$V" | grep -q libasan && sanitized=1

# Runs the query under a limit (KiB of address space, or MiB for the
# sanitizer's allocator); prints the status.
limited() {
  local status=0
  if [ "$sanitized" = 1 ]; then
    ASAN_OPTIONS="allocator_may_return_null=1:malloc_limit_mb=$1:detect_leaks=0" \
      "$V" -d "$DIR/db" --format=jsonl name e >"$DIR/out" 2>"$DIR/err" || status=$?
  else
    (ulimit -v "$1" && exec "$V" -d "$DIR/db" --format=jsonl name e) >"$DIR/out" 2>"$DIR/err" ||
      status=$?
  fi
  echo "$status"
}

# The least limit the program starts under at all (the loader needs some).
if [ "$sanitized" = 1 ]; then
  limits="1 2 4"
else
  start=1024
  while ! { (ulimit -v "$start" && exec "$V" --version) >/dev/null 2>&1; } 2>/dev/null; do
    start=$((start + 512))
    [ "$start" -lt 1048576 ] || { echo "the program does not start under any limit" >&2; exit 1; }
  done
  limits=""
  for step in 0 256 512 1024 1536 2048 3072 4096 6144 8192 12288 16384 32768 65536; do
    limits="$limits $((start + step))"
  done
fi

errors=0 answers=0
for limit in $limits; do
  status=$(limited "$limit")
  case "$status" in
    0)
      answers=$((answers + 1))
      cmp -s "$DIR/out" "$DIR/all.jsonl" || fail "limit $limit: status 0 with another answer"
      [ -s "$DIR/err" ] && fail "limit $limit: status 0 with a message: $(head -3 "$DIR/err")"
      ;;
    2)
      errors=$((errors + 1))
      grep -qxE 'vorelis: (out of memory|Fehler Nr\. 217 .*)' "$DIR/err" ||
        fail "limit $limit: status 2 without the out-of-memory message: $(head -3 "$DIR/err")"
      ;;
    *) fail "limit $limit: status $status: $(head -3 "$DIR/err")" ;;
  esac
done
if [ "$sanitized" = 1 ]; then
  [ "$errors" = 0 ] || fail "a query needed a block of a mebibyte or more"
else
  # The limits reach both ends: too little memory, and enough.
  [ "$errors" -gt 0 ] || fail "no limit ran the query out of memory"
  [ "$answers" -gt 0 ] || fail "no limit let the query answer"
fi

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed ($errors out of memory, $answers answered)"
